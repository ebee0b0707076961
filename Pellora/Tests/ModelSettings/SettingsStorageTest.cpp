// The stored forms as their owners keep them: the preferences and application settings in
// the application's user-defaults file, and the settings backup file with the archived
// dictionaries of the application settings, the preferences and the job list.
#include <gtest/gtest.h>

#include "ModelTestEnv.h"
#include "PelAppSettingMdl.h"
#include "PelJobList.h"
#include "PelPrefsSettingMdl.h"
#include "PelUtilsMethod.h"

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Stands in for the workflow's and the preferences window's side of the settings backup:
// it owns the three kinds of settings, hands out their archived dictionaries and replaces
// them from such data, and records what it was asked to do.
class FakeSettingsOwner {
public:
    // Starts from the factory job list and newly constructed models, so two owners are equal until
    // a test changes one of them or loads data into it.
    FakeSettingsOwner()
        : jobs(PelJobList::factoryJobList()),
          app(std::make_unique<PelAppSettingMdl>()),
          prefs(std::make_unique<PelPrefsSettingMdl>())
    {
    }

    QByteArray jobJLMdlDictData() { calls << QStringLiteral("jobJLMdlDictData"); return PelJobList::jobListToData(jobs); }
    QByteArray appStngMdlDictData()
    {
        calls << QStringLiteral("appStngMdlDictData");
        // If encoding fails the result is an empty array, which the load methods treat as
        // undecodable and ignore.
        return PelUtilsMethod::encodeDictToData(app->appSttingToDict()).value_or(QByteArray());
    }
    QByteArray prefsStngMdlDictData()
    {
        calls << QStringLiteral("prefsStngMdlDictData");
        return PelUtilsMethod::encodeDictToData(prefs->prefsSttingToDict()).value_or(QByteArray());
    }
    // Undecodable data changes nothing.
    void loadJobJLMdlFromData(const QByteArray& data)
    {
        // The call is recorded before decoding is tried, so the list also names loads that changed
        // nothing.
        calls << QStringLiteral("loadJobJLMdlFromData");
        if (auto list = PelJobList::jobListFromData(data))
            jobs = *list;
    }
    void loadAppStngMdlFromData(const QByteArray& data)
    {
        calls << QStringLiteral("loadAppStngMdlFromData");
        // A successful load builds a new model and destroys the previous one, so a pointer taken
        // from app earlier must not be used afterwards. The preferences are replaced in the same
        // way.
        if (auto dict = PelUtilsMethod::decodeDataToDict(data))
            app = PelAppSettingMdl::initWithAppSttingDict(&*dict);
    }
    void loadPrefsStngMdlFromData(const QByteArray& data)
    {
        calls << QStringLiteral("loadPrefsStngMdlFromData");
        if (auto dict = PelUtilsMethod::decodeDataToDict(data))
            prefs = PelPrefsSettingMdl::initWithPrefsSttingDict(&*dict);
    }

    PelJobListArray jobs;
    std::unique_ptr<PelAppSettingMdl> app;
    std::unique_ptr<PelPrefsSettingMdl> prefs;
    // Holds the method names in the order of the calls, for exports and loads alike.
    QStringList calls;
};

class SettingsBackupTest : public ModelEnvTest {};

// Takes changed settings through the whole path: models to dictionaries, dictionaries to archived
// data, data into a property list file, and back again into a second owner.
TEST_F(SettingsBackupTest, BackupFileRestoresEverySetting)
{
    FakeSettingsOwner before;
    before.app->setSelJobIndex(3);
    before.app->setIsSelectedOutputSetting(true);
    before.prefs->setMailAttachLimit(25);
    before.prefs->setThemeType(10);
    before.prefs->setIsPELResiding(false);
    // Relies on the factory list having at least four jobs, as index 3 is used throughout this
    // test.
    before.jobs[3]->setJList_Title(QStringLiteral("Mail receipts"));
    // -20.25 has an exact float form, so the comparison after reading back can be exact.
    before.jobs[3]->jList_ScanSettingMdl()->setICAP_CONTRAST(-20.25f);
    before.jobs[3]->jList_ScanSettingMdl()->setCAP_XFERCOUNT(-1);
    before.jobs[3]->jList_FuncSettingMdl()->setMultiPageNum_PDF(12, 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("backup.plist"));
    const QVariantMap backup{{QStringLiteral("FileVerKey"), 4u},
                             {QStringLiteral("BackUpAppStngMdlKey"), before.appStngMdlDictData()},
                             {QStringLiteral("BackUpPrefsStngMdlKey"), before.prefsStngMdlDictData()},
                             {QStringLiteral("BackUpJobJLMdlKey"), before.jobJLMdlDictData()}};
    ASSERT_TRUE(kd::PropertyList::writeDictionary(file, backup));

    const auto read = kd::PropertyList::readDictionary(file);
    ASSERT_TRUE(read);
    // Begins with default settings, so the changed values can only have come from the file.
    FakeSettingsOwner after;
    after.loadAppStngMdlFromData(read->value(QStringLiteral("BackUpAppStngMdlKey")).toByteArray());
    after.loadPrefsStngMdlFromData(read->value(QStringLiteral("BackUpPrefsStngMdlKey")).toByteArray());
    after.loadJobJLMdlFromData(read->value(QStringLiteral("BackUpJobJLMdlKey")).toByteArray());

    EXPECT_EQ(after.app->appSttingToDict(), before.app->appSttingToDict());
    EXPECT_EQ(after.prefs->prefsSttingToDict(), before.prefs->prefsSttingToDict());
    // The jobs are reached through pointers, so the two lists are compared by their dictionary
    // forms and not element by element.
    EXPECT_EQ(PelJobList::jobListToDict(after.jobs), PelJobList::jobListToDict(before.jobs));
    EXPECT_EQ(after.jobs[3]->jList_ScanSettingMdl()->icap_CONTRAST(), -20.25f);
    EXPECT_EQ(after.jobs[3]->jList_ScanSettingMdl()->cap_XFERCOUNT(), -1);
    // Only loads appear, in the order made above, because nothing was exported from this owner.
    EXPECT_EQ(after.calls, (QStringList{QStringLiteral("loadAppStngMdlFromData"),
                                        QStringLiteral("loadPrefsStngMdlFromData"),
                                        QStringLiteral("loadJobJLMdlFromData")}));
}

TEST_F(SettingsBackupTest, UndecodableEntriesChangeNothing)
{
    FakeSettingsOwner owner;
    owner.app->setSelJobIndex(5);
    owner.prefs->setMailAttachLimit(9);
    owner.jobs[2]->setJList_Title(QStringLiteral("Kept"));
    // Three ways to fail: no data, bytes that are not a property list, and a well-formed property
    // list whose root is an array where a dictionary is needed. Each setting was first moved to a
    // value of its own, so a reset to the defaults would be noticed too.
    for (const QByteArray& data : {QByteArray(), QByteArray("garbage"),
                                   kd::PropertyList::toData(QVariantList{1, 2}, kd::PropertyList::Format::Binary)}) {
        owner.loadAppStngMdlFromData(data);
        owner.loadPrefsStngMdlFromData(data);
        owner.loadJobJLMdlFromData(data);
    }
    EXPECT_EQ(owner.app->selJobIndex(), 5);
    EXPECT_EQ(owner.prefs->mailAttachLimit(), 9);
    EXPECT_EQ(owner.jobs[2]->jList_Title(), QStringLiteral("Kept"));
}

// The platform's user defaults, in the file of the application's bundle identifier.
class UserDefaultsFileTest : public ::testing::Test {
protected:
    // Turns a temporary directory into the main bundle. The Info.plist is written before the path
    // is set, so the identifier that selects the defaults file is there as soon as the bundle is
    // looked at.
    void SetUp() override
    {
        ASSERT_TRUE(bundle.isValid());
        const QVariantMap info{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.models-test")}};
        ASSERT_TRUE(kd::PropertyList::writeDictionary(QDir(bundle.path()).filePath(QStringLiteral("Info.plist")), info));
        kd::Bundle::setMainBundlePath(bundle.path());
    }
    // Runs before the fixture's members are destroyed, so the main bundle path no longer names the
    // directory when QTemporaryDir deletes it.
    void TearDown() override { kd::Bundle::setMainBundlePath(QString()); }

    QTemporaryDir bundle;
};

TEST_F(UserDefaultsFileTest, PreferencesAndWindowStateSurviveTheFile)
{
    PelModelEnvScope scope(PelModelEnv{});  // the platform's own user defaults
    PelPrefsSettingMdl prefs;
    // Nothing has been saved under this identifier yet, so the constructor yields the default of
    // 5.
    EXPECT_EQ(prefs.mailAttachLimit(), 5);
    prefs.setMailAttachLimit(33);
    prefs.setThemeType(9);
    prefs.setIsShowMsgLimitOver(false);
    prefs.savePrefsSttingToFile();
    PelAppSettingMdl app;
    app.setSelJobIndex(-1);
    app.setIsSelectedScanSetting(true);
    app.saveAppSttingToFile();

    auto& defaults = kd::UserDefaults::forIdentifier(QStringLiteral("com.example.models-test"));
    // The pending values have to reach the disk first, because the next step reads the file
    // directly and not through the defaults object.
    ASSERT_TRUE(defaults.synchronize());
    const auto file = kd::PropertyList::readDictionary(defaults.filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value(QStringLiteral("PrefsMailAttachLimitKey")).toInt(), 33);
    // The flag must still be a boolean in the file, not the number 0, since the type is part of
    // the stored form.
    EXPECT_EQ(file->value(QStringLiteral("PrefsIsShowMsgLimitOverKey")).metaType().id(), QMetaType::Bool);

    // The constructor itself picks up the saved values; no separate load call is made.
    PelPrefsSettingMdl reread;
    EXPECT_EQ(reread.prefsSttingToDict(), prefs.prefsSttingToDict());
    PelAppSettingMdl rereadApp;
    EXPECT_EQ(rereadApp.selJobIndex(), -1);
    EXPECT_TRUE(rereadApp.isSelectedScanSetting());
}

}  // namespace
