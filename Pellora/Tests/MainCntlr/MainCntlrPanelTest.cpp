// The main settings panel: control changes into the job's models, the checks in the main
// state only, the key question, the folder sheet's end, the driver dialog's roll-back and
// the disclosure buttons.
#include "MainCntlrFakes.h"

#include <QHash>
#include <QTemporaryDir>

namespace {

using Sender = AppMainCntlr::CntlSender;

// Works on row 2 of three jobs of function type 0, with the controller still in its main state.
// Tests that need another state enter it themselves.
class PanelTest : public MainCntlrTest {
protected:
    void SetUp() override
    {
        MainCntlrTest::SetUp();
        makeJobs(3, 0);
        select(2);
    }
    // Fetches the model from the job at each call, so an assertion reads what the job holds now
    // and not a pointer kept from before a change.
    std::shared_ptr<PelScanSettingMdl> scan() { return job(2)->jList_ScanSettingMdl(); }
    std::shared_ptr<PelFuncSettingMdl> func() { return job(2)->jList_FuncSettingMdl(); }
};

// One row of the control table: a control tag and the value it sends, plus a reader that picks the
// affected setting out of the job. The expected value is separate because some controls store
// something other than what they send.
struct ControlCase {
    const char* name;
    int tag;
    QVariant value;
    std::function<QVariant(PelJobListSettingMdl&)> read;
    QVariant expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlTableTest : public PanelTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTableTest, WritesTheControlsValue)
{
    const ControlCase& c = GetParam();
    cntlr->changeMainSettings(Sender(c.tag, c.value));
    EXPECT_EQ(c.read(*job(2)), c.expected);
}

// Several rows show a conversion. The two-way controls 3009, 3011 and 4011 send 0 for on and 1 for
// off, so ConfirmOn sends 0 and reads true. Function value 6 is stored as type 4, the common type
// for plug-ins, while 1 stays 1. The format row reads slot 0 because the fixture's jobs have
// function type 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlTableTest,
    ::testing::Values(
        ControlCase{"Title", 3003, QStringLiteral("Receipts"),
                    [](PelJobListSettingMdl& j) { return QVariant(j.jList_Title().value_or(QString())); },
                    QStringLiteral("Receipts")},
        ControlCase{"FunctionMail", 3005, 1, [](PelJobListSettingMdl& j) { return QVariant(j.jList_FunctionType()); }, 1},
        ControlCase{"FunctionPluginIndex", 3005, 6,
                    [](PelJobListSettingMdl& j) { return QVariant(j.jList_FunctionType()); }, 4},
        ControlCase{"ConfirmOn", 3009, 0, [](PelJobListSettingMdl& j) { return QVariant(j.jList_IsConfirmOutput()); }, true},
        ControlCase{"ContinuousOff", 3011, 1,
                    [](PelJobListSettingMdl& j) { return QVariant(j.jList_IsContinueScan()); }, false},
        ControlCase{"Resolution", 4007, 4,
                    [](PelJobListSettingMdl& j) { return QVariant(j.jList_ScanSettingMdl()->scnStResType()); }, 4},
        ControlCase{"DeskewOff", 4011, 1,
                    [](PelJobListSettingMdl& j) { return QVariant(j.jList_ScanSettingMdl()->isRevisionSlope()); }, false},
        ControlCase{"FormatTiff", 5012, 1,
                    [](PelJobListSettingMdl& j) { return QVariant(j.jList_FuncSettingMdl()->fileFormatType(0)); }, 1},
        ControlCase{"PrintLayout", 5025, 1,
                    [](PelJobListSettingMdl& j) { return QVariant(j.jList_FuncSettingMdl()->printLayoutType()); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, AutomaticColourWithJpegIsRefusedInMainButStoredAtConfirm)
{
    // Format 2 is JPEG, stored in slot 0 for this job's function type. Colour value 3 is the
    // automatic choice that cannot be combined with it, and 1 is the valid setting that must
    // survive.
    func()->setFileFormatType(2, 0);
    scan()->setIsFullAutoMode(false);
    scan()->setScnStColType(1);
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagColor, 3));
    EXPECT_EQ(scan()->scnStColType(), 1);
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_NotCreateJpegFromAutoBW")});
    // The refused control still shows 3 until the event loop has run; only then is the panel set
    // back to the stored 1.
    kd::MainThread::runEventLoopFor(0.02);
    EXPECT_EQ(ui->controlValue(AppMainCntlr::kTagColor).toInt(), 1);

    // The same change is sent again in state 200. The JPEG check belongs to the main state, so the
    // value is now stored without an alert.
    enterState(101);
    enterState(200);
    alerts.clear();
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagColor, 3));
    EXPECT_EQ(scan()->scnStColType(), 3);
    EXPECT_TRUE(alerts.texts().isEmpty());
}

TEST_F(PanelTest, KeyRadioAsksBeforeTakingTheKeyFromAnotherJob)
{
    // Job 3 already owns key 1, and -1 means that a job has no key. Control value 0 asks for key
    // 1, so the controller has to ask before moving it.
    job(3)->setJList_ScanBtnStatus(1);
    alerts.answers = {1};
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagDeviceBtn, 0));
    EXPECT_EQ(job(2)->jList_ScanBtnStatus(), -1);  // nothing until the answer
    // The question is not put inside changeMainSettings but later, from the event loop. After the
    // yes answer the key moves as a pair of changes: job 2 gets 1 and job 3 falls back to -1, so
    // no two jobs share a key.
    ASSERT_TRUE(waitFor([&] { return !alerts.texts().isEmpty(); }));
    EXPECT_EQ(job(2)->jList_ScanBtnStatus(), 1);
    EXPECT_EQ(job(3)->jList_ScanBtnStatus(), -1);
}

TEST_F(PanelTest, FolderSheetEndsWithSaveTypeThreeWhateverTheAnswer)
{
    QTemporaryDir kept;
    func()->setFileSavePath(kept.path(), 0);
    // Starts from a save type other than 3, so the wait below can only succeed if the end of the
    // sheet set it.
    func()->setSaveType(0, 0);
    // A cancelled sheet still selects save type 3 but leaves the stored folder alone.
    cntlr->savePlacePanelDidEnd(false, QString());
    ASSERT_TRUE(waitFor([&] { return func()->saveType(0) == 3; }));
    EXPECT_EQ(func()->fileSavePath(0).value_or(QString()), kept.path());

    // The type is set to 1 again so that the next wait proves the second call and not the first.
    // The path is 301 characters long, which is refused with an alert, and the earlier folder
    // stays.
    func()->setSaveType(1, 0);
    cntlr->savePlacePanelDidEnd(true, QStringLiteral("/") + QString(300, u'a'));
    ASSERT_TRUE(waitFor([&] { return func()->saveType(0) == 3 && !alerts.texts().isEmpty(); }));
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_TooLongPath")});
    EXPECT_EQ(func()->fileSavePath(0).value_or(QString()), kept.path());

    QTemporaryDir chosen;
    // An accepted path of normal length replaces the folder before the call returns, so no wait is
    // needed.
    cntlr->savePlacePanelDidEnd(true, chosen.path());
    EXPECT_EQ(func()->fileSavePath(0).value_or(QString()), chosen.path());
}

TEST_F(PanelTest, DriverDialogSettingsThatBreakJpegAreDropped)
{
    // The job starts valid: driver settings in use, pixel type 2 and JPEG output. That is the
    // state the roll-back has to restore.
    scan()->setIsFullAutoMode(false);
    scan()->setIsUseDriverSetting(true);
    scan()->setICAP_PIXELTYPE(2);
    func()->setFileFormatType(2, 0);
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagDriverButton));
    // The driver button opens the data source with its own dialog, unlike a normal scan start,
    // which opens it without the panel.
    ASSERT_EQ(device->openDSCalls.load(), 1);
    EXPECT_TRUE(device->openedPanel);
    // The dialog read back black and white.
    device->openedWith->setICAP_PIXELTYPE(0);
    // Closing the dialog with OK runs the JPEG check on what was read back. Pixel type 0 fails it,
    // so the job returns to 2 and the user is told why.
    cntlr->driver_MSG_CLOSEDSOK_Notification();
    EXPECT_EQ(scan()->icap_PIXELTYPE(), 2);
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_NotCreateJpegFromAutoBW")});

    // Settings that still work stay.
    alerts.clear();
    // Resolution has no bearing on the JPEG check, so the second OK must keep 5 and not roll back
    // to the earlier value.
    scan()->setScnStResType(5);
    cntlr->driver_MSG_CLOSEDSOK_Notification();
    EXPECT_EQ(scan()->scnStResType(), 5);
}

TEST_F(PanelTest, OpeningOneSettingsPaneClosesTheOther)
{
    // The two disclosure flags exclude each other: opening one pane clears the other flag, while
    // closing a pane changes only its own, which leaves both closed at the end.
    cntlr->showOrHideSettingView(AppMainCntlr::kTagScanDisclosure, true);
    EXPECT_TRUE(cntlr->appSettingObj()->isSelectedScanSetting());
    EXPECT_FALSE(cntlr->appSettingObj()->isSelectedOutputSetting());
    cntlr->showOrHideSettingView(AppMainCntlr::kTagOutputDisclosure, true);
    EXPECT_FALSE(cntlr->appSettingObj()->isSelectedScanSetting());
    EXPECT_TRUE(cntlr->appSettingObj()->isSelectedOutputSetting());
    cntlr->showOrHideSettingView(AppMainCntlr::kTagOutputDisclosure, false);
    EXPECT_FALSE(cntlr->appSettingObj()->isSelectedOutputSetting());
}

TEST_F(PanelTest, EditedNamesAtConfirmFollowTheList)
{
    enterState(101);
    enterState(200);
    // The first list holds the written paths and the second the editable names, matched by
    // position. The edit at row 1 replaces "b"; row 5 lies past the two entries and must be
    // dropped without growing the list.
    cntlr->setWrittenFilesForTesting({QStringLiteral("/x/a.pdf"), QStringLiteral("/x/b.pdf")},
                                     {QStringLiteral("a"), QStringLiteral("b")});
    cntlr->controlTextDidChange(AppMainCntlr::kTagFileNameList, QStringLiteral("renamed"), 1);
    cntlr->controlTextDidChange(AppMainCntlr::kTagFileNameList, QStringLiteral("ignored"), 5);
    EXPECT_EQ(cntlr->tmpWriteFileNamesForTesting(), (QStringList{QStringLiteral("a"), QStringLiteral("renamed")}));
}

}  // namespace

namespace {

// Two plug-ins with working jobs; each hands out numbered per-job ids.
class PluginPeers : public RecordingPeers {
public:
    // Gives each plug-in a working job of its own, in which the controller can leave that
    // plug-in's settings while another function is selected.
    PluginPeers()
    {
        for (const char* id : {"plugin.a", "plugin.b"})
            work.insert(QString::fromLatin1(id), std::make_shared<PelJobListSettingMdl>());
    }
    // Positions count plug-ins only: function value 4 in the tests reaches index 0 and value 5
    // reaches index 1. Any other index yields an empty id.
    QString pluginIDAtIndex(int index) const override
    {
        return index == 0 ? QStringLiteral("plugin.a") : index == 1 ? QStringLiteral("plugin.b") : QString();
    }
    // An unknown id gives a null pointer, since QHash::value falls back to a default-constructed
    // one.
    std::shared_ptr<PelJobListSettingMdl> pluginModData(const QString& id) const override { return work.value(id); }
    // One counter serves both plug-ins, so the number in an id shows when it was made: the first
    // is plugin.a#1 and the next plugin.b#2. A repeated request would show up as a higher number.
    int createPluginJobID(const QString& id, QString* newID) override
    {
        *newID = id + QStringLiteral("#%1").arg(++created);
        return 0;
    }
    QHash<QString, std::shared_ptr<PelJobListSettingMdl>> work;
    int created = 0;
};

class PluginSwitchTest : public MainCntlrTest {
protected:
    // The order matters. The base fixture has already built a controller, so the peers are swapped
    // and the controller is built again to pick them up. The jobs and the selection come last
    // because they belong to the new controller.
    void SetUp() override
    {
        MainCntlrTest::SetUp();
        pluginPeers = std::make_shared<PluginPeers>();
        peers = pluginPeers;
        makeController();
        makeJobs(3, 0);
        select(2);
    }
    std::shared_ptr<PluginPeers> pluginPeers;
};

TEST_F(PluginSwitchTest, SwitchingBackBringsThePluginsOwnSettingsBack)
{
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagFunction, 4));  // plug-in A
    EXPECT_EQ(job(2)->jList_FunctionType(), 4);
    EXPECT_EQ(job(2)->jList_PluginID().value_or(QString()), QStringLiteral("plugin.a"));
    EXPECT_EQ(job(2)->jList_PluginGUID().value_or(QString()), QStringLiteral("plugin.a#1"));
    // Slot 3 holds the plug-in's format. Setting it on the job, not on the plug-in's working job,
    // lets the next switch show that the value is carried over.
    job(2)->jList_FuncSettingMdl()->setFileFormatType(1, 3);  // A's job writes TIFF

    // Leaving A must first store the job's id and settings in A's working job, then take a new id
    // for B. Without that step, the TIFF choice and plugin.a#1 would be lost here.
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagFunction, 5));  // plug-in B
    EXPECT_EQ(job(2)->jList_PluginGUID().value_or(QString()), QStringLiteral("plugin.b#2"));
    EXPECT_EQ(pluginPeers->work.value("plugin.a")->jList_PluginGUID().value_or(QString()), QStringLiteral("plugin.a#1"));
    EXPECT_EQ(pluginPeers->work.value("plugin.a")->jList_FuncSettingMdl()->fileFormatType(3), 1);

    // Coming back copies A's working job into the list job again. The counter staying at 2 proves
    // that the old id was reused and not requested anew.
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagFunction, 4));  // back to A: no new id
    EXPECT_EQ(job(2)->jList_PluginGUID().value_or(QString()), QStringLiteral("plugin.a#1"));
    EXPECT_EQ(job(2)->jList_FuncSettingMdl()->fileFormatType(3), 1);
    EXPECT_EQ(pluginPeers->created, 2);

    // A built-in function has no plug-in behind it, so both the plug-in id and the per-job id are
    // emptied.
    cntlr->changeMainSettings(Sender(AppMainCntlr::kTagFunction, 0));  // save
    EXPECT_EQ(job(2)->jList_FunctionType(), 0);
    EXPECT_TRUE(job(2)->jList_PluginID().value_or(QString()).isEmpty());
    EXPECT_TRUE(job(2)->jList_PluginGUID().value_or(QString()).isEmpty());
}

}  // namespace
