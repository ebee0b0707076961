// The settings checks: each refusal with its message key, the control put back, and the
// confirm-view name checks against written files.
#include "MainCntlrFakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Sender = AppMainCntlr::CntlSender;

// Feeds the controller's check methods with one valid job and spoils one setting or control value
// at a time. The checks read the title and the free name from the window's controls and the other
// settings from the job's models, so tests write to whichever side is being checked. A refusal
// shows as a false result plus one recorded alert, whose text is the bare message key because the
// fixture's localizer returns its argument. The confirm-view tests first walk the controller
// through state 101 to 200.
class ChecksTest : public MainCntlrTest {
protected:
    // The base fixture must run first, since it builds the controller that makeJobs and job() use.
    // The two models belong to the selected job itself, so a setter call in a test changes what
    // the controller checks.
    void SetUp() override
    {
        MainCntlrTest::SetUp();
        makeJobs(3, 0);
        select(2);
        func = job(2)->jList_FuncSettingMdl();
        scan = job(2)->jList_ScanSettingMdl();
        ASSERT_TRUE(folder.isValid());
        // The second argument picks the function slot, 0 being the one a job of function type 0
        // uses.
        func->setSaveType(3, 0);
        func->setFileSavePath(folder.path(), 0);
    }
    std::shared_ptr<PelFuncSettingMdl> func;
    std::shared_ptr<PelScanSettingMdl> scan;
    QTemporaryDir folder;
};

TEST_F(ChecksTest, AValidJobPasses)
{
    ui->setControlValue(AppMainCntlr::kTagJobTitle, QStringLiteral("Job 2"));
    EXPECT_TRUE(cntlr->checkSettingValue(Sender(AppMainCntlr::kTagStart)));
    EXPECT_TRUE(alerts.texts().isEmpty());
}

// Three blanks trim to nothing and are refused. The field is then refilled at once from the model,
// where makeJobs stored "Job 2" for slot 2; no event loop has to run first, unlike the file-format
// control.
TEST_F(ChecksTest, BlankTitleIsRefusedAndTheFieldShowsTheStoredTitle)
{
    ui->setControlValue(AppMainCntlr::kTagJobTitle, QStringLiteral("   "));
    EXPECT_FALSE(cntlr->checkSettingValue(Sender(AppMainCntlr::kTagStart)));
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_NonJobTitle")});
    EXPECT_EQ(ui->controlValue(AppMainCntlr::kTagJobTitle).toString(), QStringLiteral("Job 2"));
    // A title with blanks around it passes trimmed.
    alerts.clear();
    ui->setControlValue(AppMainCntlr::kTagJobTitle, QStringLiteral("  Bills "));
    EXPECT_TRUE(cntlr->checkJobTitle(Sender(AppMainCntlr::kTagJobTitle)));
    EXPECT_EQ(ui->controlValue(AppMainCntlr::kTagJobTitle).toString(), QStringLiteral("Bills"));
}

// One row of the format table: the stored settings first, then the control being changed, then the
// expected answer. Rows are filled by position, so a new field means editing each row.
struct FormatCase {
    const char* name;
    bool jpeg;
    bool fullAuto;
    bool driver;
    int color;
    int detect;
    int detectMode;
    int pixelType;
    // A negative tag means that no control is being changed, and senderValue is then ignored.
    int senderTag;
    int senderValue;
    bool accepted;
};

// Lets a failing case print its name instead of its raw bytes. It has to sit in the namespace of
// FormatCase for the test library to find it.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileFormatTest : public ChecksTest, public ::testing::WithParamInterface<FormatCase> {};

// A sender's value counts in place of the stored one. FullAutoSwitchedOff stores the same settings
// as JpegWithFullAuto, which passes, yet is refused because sender 3013 announces the change
// before the model has it.
TEST_P(FileFormatTest, JpegNeedsAKnownColour)
{
    const FormatCase& c = GetParam();
    func->setFileFormatType(c.jpeg ? 2 : 0, 0);
    scan->setIsFullAutoMode(c.fullAuto);
    scan->setIsUseDriverSetting(c.driver);
    scan->setScnStColType(c.color);
    scan->setCCAP_KDI_DETECTPAGETYPE(c.detect);
    scan->setCCAP_KDI_DETECTPAGETYPE_MODE(c.detectMode);
    scan->setICAP_PIXELTYPE(uint16_t(c.pixelType));
    const Sender sender = c.senderTag < 0 ? Sender() : Sender(c.senderTag, c.senderValue);
    EXPECT_EQ(cntlr->checkFileFormat(sender), c.accepted);
    EXPECT_EQ(alerts.texts().isEmpty(), c.accepted);
    if (!c.accepted && c.senderTag >= 0) {
        // The control goes back to the stored value after the control's own action.
        EXPECT_TRUE(ui->controlChanges.isEmpty());
        // The put-back is queued for the main event loop, so nothing is recorded until the loop
        // runs. The test writes no control itself, which is why exactly one change must be the
        // controller's.
        kd::MainThread::runEventLoopFor(0.02);
        ASSERT_EQ(ui->controlChanges.size(), 1);
    }
}

// JPEG with colour type 3 is refused unless full auto is on, while PDF takes it. With the driver's
// settings and page detection 1, mode 1 passes but 0 and 2 do not. The last row stores the driver
// flag as off; sender 4015 switches it on, giving the same refusal as DriverBlackAndWhite. The row
// names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileFormatTest,
    ::testing::Values(
        FormatCase{"JpegWithFullAuto", true, true, false, 3, 0, 0, 2, -1, 0, true},
        FormatCase{"JpegWithAutoColour", true, false, false, 3, 0, 0, 2, -1, 0, false},
        FormatCase{"JpegWithFixedColour", true, false, false, 1, 0, 0, 2, -1, 0, true},
        FormatCase{"PdfWithAutoColour", false, false, false, 3, 0, 0, 2, -1, 0, true},
        FormatCase{"FullAutoSwitchedOff", true, true, false, 3, 0, 0, 2, 3013, 1, false},
        FormatCase{"JpegChosenWithAutoColour", false, false, false, 3, 0, 0, 2, 5012, 2, false},
        FormatCase{"DriverDetectMode1", true, false, true, 1, 1, 1, 2, -1, 0, true},
        FormatCase{"DriverDetectMode0", true, false, true, 1, 1, 0, 2, -1, 0, false},
        FormatCase{"DriverDetectMode2", true, false, true, 1, 1, 2, 2, -1, 0, false},
        FormatCase{"DriverBlackAndWhite", true, false, true, 1, 0, 1, 0, -1, 0, false},
        FormatCase{"DriverChosenWithBlackAndWhite", true, false, false, 1, 0, 1, 0, 4015, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty path and a path that does not exist give different keys, and the recorded order shows
// which call raised which.
TEST_F(ChecksTest, SaveFolderRefusals)
{
    func->setFileSavePath(QString(), 0);
    EXPECT_FALSE(cntlr->checkSavePath());
    func->setFileSavePath(folder.path() + QStringLiteral("/gone"), 0);
    EXPECT_FALSE(cntlr->checkSavePath());
    EXPECT_EQ(alerts.texts(), (QStringList{QStringLiteral("Err_NonSaveFilePath"), QStringLiteral("Err_NotFindSaveFPath")}));
    // The save-folder pop-up's new choice is tested and put back.
    alerts.clear();
    // The valid folder has to return first, because choice 3 is tested against it and "/gone"
    // would be refused again.
    func->setFileSavePath(folder.path(), 0);
    EXPECT_TRUE(cntlr->checkSavePath(Sender(AppMainCntlr::kTagSaveFolder, 3)));
    EXPECT_TRUE(cntlr->checkSavePath(Sender(AppMainCntlr::kTagSaveFolder, 4)));  // choose: not tested
}

// Function type 2 makes the printer name matter. No sender is passed, so the check has just the
// controller's state and job to go by.
TEST_F(ChecksTest, PrintJobWithoutPrinterIsRefusedAtConfirm)
{
    job(2)->setJList_FunctionType(2);
    func->setPrinterName(QString());
    enterState(101);
    enterState(200);
    EXPECT_FALSE(cntlr->checkSettingValue());
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_NotFoundPrinter")});
}

TEST_F(ChecksTest, MissingApplicationIsRefused)
{
    job(2)->setJList_FunctionType(3);
    func->setSendAppType(1);
    func->setApplicationName(folder.path() + QStringLiteral("/NoSuchApp"));
    EXPECT_FALSE(cntlr->checkSendToApplication());
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_NonAppPath")});
    // The path still names the missing application, so passing here depends on the type alone.
    func->setSendAppType(2);  // choose at output: not tested
    EXPECT_TRUE(cntlr->checkSendToApplication());
}

// The free scan is selected while still in the main state, since the table refuses rows in state
// 101. Three names give two alerts, so the accepted "scan" raised none.
TEST_F(ChecksTest, FreeScanFreeNameAtConfirm)
{
    select(0);
    job(0)->jList_FuncSettingMdl()->setIsUseFNSetting(false, 0);
    enterState(101);
    enterState(200);
    ui->setControlValue(AppMainCntlr::kTagFreeFileName, QString());
    EXPECT_FALSE(cntlr->checkFoaConfirm_FreeFileName());
    ui->setControlValue(AppMainCntlr::kTagFreeFileName, QStringLiteral(".hidden"));
    EXPECT_FALSE(cntlr->checkFoaConfirm_FreeFileName());
    ui->setControlValue(AppMainCntlr::kTagFreeFileName, QStringLiteral("scan"));
    EXPECT_TRUE(cntlr->checkFoaConfirm_FreeFileName());
    EXPECT_EQ(alerts.texts(), (QStringList{QStringLiteral("Err_NonFileNameForJobScan"),
                                           QStringLiteral("Err_HeadCharDotFileName")}));
    // With the naming rule the free name is not tested.
    job(0)->jList_FuncSettingMdl()->setIsUseFNSetting(true, 0);
    // The same empty name was refused above; the switched naming rule is the one difference.
    ui->setControlValue(AppMainCntlr::kTagFreeFileName, QString());
    EXPECT_TRUE(cntlr->checkFoaConfirm_FreeFileName());
}

// A job scan in the confirm view with written files and edited names, made through the
// peers' file list.
class ConfirmNamesTest : public ChecksTest {
protected:
    // Peers that keep the written-file and edited-name lists in the controller's fields.
    void SetUp() override
    {
        ChecksTest::SetUp();
        enterState(101);
        enterState(200);
        // The files must really exist, because the name check also looks for them on disk. They
        // can stay empty.
        for (const char* name : {"Job_0001.pdf", "Job_0002.pdf"}) {
            QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            written.append(f.fileName());
        }
    }
    // Names pair with the written files by index and carry no extension: names[0] is the new name
    // of Job_0001.pdf.
    bool check(const QStringList& names)
    {
        cntlr->setWrittenFilesForTesting(written, names);
        return cntlr->checkJobConfirm_FileName();
    }
    QStringList written;
};

TEST_F(ConfirmNamesTest, NameRules)
{
    EXPECT_TRUE(check({QStringLiteral("A"), QStringLiteral("B")}));
    // Renaming a page to its own current name is no clash.
    EXPECT_TRUE(check({QStringLiteral("Job_0001"), QStringLiteral("B")}));
    EXPECT_FALSE(check({QStringLiteral("A"), QString()}));
    EXPECT_FALSE(check({QStringLiteral(".A"), QStringLiteral("B")}));
    EXPECT_FALSE(check({QStringLiteral("A"), QStringLiteral("A")}));
    // Refused although page 2 is itself being renamed to B: the file Job_0002.pdf still exists at
    // the time of the check.
    EXPECT_FALSE(check({QStringLiteral("Job_0002"), QStringLiteral("B")}));
    EXPECT_EQ(alerts.texts(), (QStringList{QStringLiteral("Err_NonFileNameForJobScan"),
                                           QStringLiteral("Err_HeadCharDotFileName"),
                                           QStringLiteral("Err_EqualFileNameForJobScan"),
                                           QStringLiteral("Err_AlreadySameFileForJobScan")}));
}

// Both new names are fine, so the missing first file is the sole reason for the refusal.
TEST_F(ConfirmNamesTest, AWrittenFileThatVanishedIsRefused)
{
    QFile::remove(written.first());
    EXPECT_FALSE(check({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_NotFoundFile")});
}

}  // namespace
