// The job list and the window geometry through the user defaults, the settings-version
// rule, the backup blobs, and the window frame chosen at launch.
#include "MainCntlrFakes.h"

#include <QFile>
#include <QFileInfo>

#include "Foundation/UserDefaults.h"

namespace {

TEST_F(MainCntlrTest, JobListAndGeometryRoundTripThroughTheUserDefaults)
{
    // Four jobs of function type 3 fill rows 2 to 5, after the free scan in row 0 and the
    // separator in row 1. That gives the 6 displayed rows checked below, although the stored array
    // has 12 slots.
    makeJobs(4, 3);
    job(3)->setJList_Title(QStringLiteral("Invoices"));
    job(3)->setJList_ScanBtnStatus(1);
    ui->setMainWindowFrame(QRect(40, 60, 1000, 700));
    ui->setJobListViewSize(QSize(220, 650));
    cntlr->settingsStore().saveJobListMdlToFile();
    // Geometry is stored as text, origin before size and x before y, in the braces form that
    // rectFromString and sizeFromString read back.
    EXPECT_EQ(defaults->objectForKey("MainWindowFrameKey").toString(), QStringLiteral("{{40, 60}, {1000, 700}}"));
    EXPECT_EQ(defaults->objectForKey("JobListViewSizeKey").toString(), QStringLiteral("{220, 650}"));
    EXPECT_EQ(defaults->objectForKey("FileVerKey").toUInt(), PelSettingsStore::currentFileVersion());

    // A second controller on the same defaults stands in for a restart. Its own recording UI makes
    // sure that the geometry comes from the stored strings and not from the first window.
    auto otherUI = std::make_shared<RecordingUI>();
    AppMainCntlr loaded(otherUI, device, peers);
    ASSERT_EQ(loaded.jobListMdlArray().size(), 12u);
    EXPECT_EQ(loaded.countOfJLMdlForMainJLDisp(), 6);
    EXPECT_EQ(*loaded.jobListMdlAtIndex(3)->jList_Title(), QStringLiteral("Invoices"));
    EXPECT_EQ(loaded.jobListMdlAtIndex(3)->jList_ScanBtnStatus(), 1);
    EXPECT_EQ(loaded.jobListMdlAtIndex(3)->jList_FunctionType(), 3);
    // A job's number is its slot minus one, from -1 for slot 0 up to 10 for slot 11. Blank slots
    // are numbered too, so the whole array is checked.
    for (int slot = 0; slot < 12; ++slot)
        EXPECT_EQ(loaded.jobListMdlAtIndex(slot)->jList_Num(), slot - 1);

    // The constructor loads the job list, but the window frame and list size are applied only at
    // this launch step.
    loaded.applicationWillFinishLaunching();
    EXPECT_EQ(otherUI->mainWindowFrame(), QRect(40, 60, 1000, 700));
    EXPECT_EQ(otherUI->jobListViewSize(), QSize(220, 650));
}

TEST_F(MainCntlrTest, AnotherStoredVersionIgnoresTheStoredList)
{
    makeJobs(4);
    cntlr->settingsStore().saveJobListMdlToFile();
    // Saving wrote the current version, so the number is changed afterwards to make the complete
    // stored list count as foreign.
    defaults->setObject("FileVerKey", PelSettingsStore::currentFileVersion() + 1);
    AppMainCntlr loaded(std::make_shared<RecordingUI>(), device, peers);
    const auto factory = PelJobListSettingMdl::initWithJobIndex(2);
    // With four stored jobs slot 5 would be filled. Finding it blank, with slot 2 carrying the
    // factory title, shows that nothing of the stored list was used.
    EXPECT_EQ(loaded.jobListMdlAtIndex(2)->jList_Title(), factory->jList_Title());
    EXPECT_TRUE(loaded.jobListMdlAtIndex(5)->isBlankJob());
}

TEST_F(MainCntlrTest, UndecodableStoredListGivesTheFactoryJobs)
{
    // The version has to match here, otherwise the list would be skipped before the decoder ever
    // saw the bytes.
    defaults->setObject("FileVerKey", PelSettingsStore::currentFileVersion());
    defaults->setObject("MainJobJLMdlKey", QByteArray("not a property list"));
    AppMainCntlr loaded(std::make_shared<RecordingUI>(), device, peers);
    ASSERT_EQ(loaded.jobListMdlArray().size(), 12u);
    EXPECT_EQ(loaded.jobListMdlAtIndex(2)->jList_Title(), PelJobListSettingMdl::initWithJobIndex(2)->jList_Title());
}

TEST_F(MainCntlrTest, BackupBlobsRestoreTheListAndTheAppSettings)
{
    makeJobs(2);
    job(2)->setJList_Title(QStringLiteral("Backup"));
    cntlr->appSettingObj()->setSelJobIndex(3);
    // Jobs and app settings are separate blobs. Both are taken before the live state is cleared,
    // so the restored title and index can only come from them.
    const QByteArray jobs = cntlr->settingsStore().jobJLMdlDictData();
    const QByteArray app = cntlr->settingsStore().appStngMdlDictData();
    makeJobs(0);
    cntlr->appSettingObj()->setSelJobIndex(0);
    // A failed load returns false and leaves the current list as it was: slot 2 is still blank,
    // not replaced by a factory job.
    EXPECT_FALSE(cntlr->settingsStore().loadJobJLMdlFromData(QByteArray("junk")));
    EXPECT_TRUE(cntlr->jobListMdlAtIndex(2)->isBlankJob());
    ASSERT_TRUE(cntlr->settingsStore().loadJobJLMdlFromData(jobs));
    ASSERT_TRUE(cntlr->settingsStore().loadAppStngMdlFromData(app));
    EXPECT_EQ(*cntlr->jobListMdlAtIndex(2)->jList_Title(), QStringLiteral("Backup"));
    EXPECT_EQ(cntlr->appSettingObj()->selJobIndex(), 3);
}

TEST_F(MainCntlrTest, RectAndSizeStrings)
{
    // Fractions are rounded to the nearest integer, 7.4 to 7 and 200.5 to 201, and negative
    // origins are allowed. A size string passed as a rectangle gives no value instead of a partly
    // filled one.
    EXPECT_EQ(PelSettingsStore::rectFromString(QStringLiteral("{{-5, 7.4}, {800, 600}}")), QRect(-5, 7, 800, 600));
    EXPECT_FALSE(PelSettingsStore::rectFromString(QStringLiteral("{800, 600}")));
    EXPECT_EQ(PelSettingsStore::sizeFromString(QStringLiteral("{200.5, 300}")), QSize(201, 300));
    EXPECT_FALSE(PelSettingsStore::sizeFromString(QString()));
}

TEST_F(MainCntlrTest, LaunchWithoutAStoredFrameUsesNinetyPercentCentred)
{
    ui->setVisibleScreenFrame(QRect(0, 0, 2000, 1000));
    cntlr->applicationWillFinishLaunching();
    // 90 percent of 2000 x 1000 is 1800 x 900. On the 700 x 500 screen below it would be 630 x
    // 450, so the minimum of 800 x 600 applies even though it exceeds the screen.
    EXPECT_EQ(ui->mainWindowFrame().size(), QSize(1800, 900));
    EXPECT_EQ(ui->mainWindowFrame().center(), QRect(0, 0, 2000, 1000).center());
    EXPECT_TRUE(cntlr->isInitialized());

    ui->setVisibleScreenFrame(QRect(0, 0, 700, 500));
    cntlr->applicationWillFinishLaunching();
    EXPECT_EQ(ui->mainWindowFrame().size(), QSize(800, 600));
}

TEST_F(MainCntlrTest, LaunchMovesAStoredFrameOnScreen)
{
    ui->setVisibleScreenFrame(QRect(0, 0, 1280, 800));
    defaults->setObject("MainWindowFrameKey", QStringLiteral("{{900, 500}, {1000, 700}}"));
    cntlr->applicationWillFinishLaunching();
    // The stored right edge is 900 + 1000 = 1900, past 1280, so x becomes 1280 - 1000 = 280.
    // Vertically 500 + 700 = 1200 passes 800, which gives 800 - 700 = 100. The size is kept.
    EXPECT_EQ(ui->mainWindowFrame(), QRect(280, 100, 1000, 700));
}

TEST_F(MainCntlrTest, LaunchSelectsTheStoredJob)
{
    makeJobs(3);
    // The stored index is a table row, counted with the free scan and the separator, so 3 is the
    // second real job.
    cntlr->appSettingObj()->setSelJobIndex(3);
    cntlr->applicationWillFinishLaunching();
    EXPECT_EQ(ui->selectedRowOfJobTable(), 3);
}

// The version rule works on the real preferences file.
TEST(MainCntlrVersionRule, AMissingOrDifferentVersionDeletesThePreferencesFile)
{
    // Pins the current version: raising it makes every existing preferences file count as
    // outdated, so the change has to be made here as well.
    ASSERT_EQ(PelSettingsStore::currentFileVersion(), 4u);
    auto& standard = kd::UserDefaults::standard();
    const QString path = PelSettingsStore::userPreferencesFilePath();
    standard.setObject("SomeSetting", 7);
    standard.setObject("FileVerKey", PelSettingsStore::currentFileVersion());
    // With a matching version the check must leave both the file and its values alone.
    PelSettingsStore::checkAppPlistIfDiffRemove();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(standard.integerForKey("SomeSetting"), 7);

    // The value is checked as well as the file, because settings still held in memory after the
    // deletion could be written out again.
    standard.setObject("FileVerKey", PelSettingsStore::currentFileVersion() + 1);
    PelSettingsStore::checkAppPlistIfDiffRemove();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(standard.objectForKey("SomeSetting").isValid());

    standard.setObject("SomeSetting", 8);
    // A missing version counts as a different one. The setting is stored again first so that there
    // is something to remove.
    standard.removeObject("FileVerKey");
    PelSettingsStore::checkAppPlistIfDiffRemove();
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
