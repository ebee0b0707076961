// The state machine: the setter's filter, the work each state starts (and on which thread),
// the output flow from the confirm view, the fall-back of failed output, the automatic quit
// and the quit guard.
#include "MainCntlrFakes.h"

#include "Foundation/MainThread.h"

namespace {

// Drives the controller through its numeric application states and checks what each one stores,
// refreshes and starts, with fakes recording the window, peer, device and alert side. Table-driven
// suites pair a case struct with a fixture, and single tests cover sequences that a table row
// cannot express. The usual order is to make the jobs, select a row and then enter states, because
// the work a state starts depends on the selected row and its function. Work can start late or on
// another thread, so expected work is polled for, and absent work is checked only after the event
// loop has run for a moment.
struct FilterCase {
    const char* name;
    int from;
    int to;
    int expectedState;
    bool refreshed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. A failure then shows the case name instead of raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateFilterTest : public MainCntlrTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(StateFilterTest, AppliesTheFilter)
{
    const FilterCase& c = GetParam();
    makeJobs(3);
    select(2);
    // Confirm (200) is reached through 101, as in a run. A `from` of 0 enters nothing, because the
    // controller already starts there.
    if (c.from == 200) {
        enterState(101);
        enterState(200);
    } else if (c.from != 0) {
        enterState(c.from);
    }
    // The set-up states refresh the window too, so the records are emptied here to leave only the
    // effect of the one call under test.
    ui->refreshed.clear();
    peers->clear();
    cntlr->setAppState(c.to);
    EXPECT_EQ(cntlr->appState(), c.expectedState);
    EXPECT_EQ(!ui->refreshed.empty(), c.refreshed);
    // Nothing of a late or repeated value starts work.
    if (!c.refreshed) {
        // Work that was wrongly posted needs a moment to show up. Without this wait the checks
        // below would pass before it could be recorded.
        kd::MainThread::runEventLoopFor(0.02);
        EXPECT_TRUE(peers->work().empty());
        EXPECT_FALSE(ui->transitions.contains("confirm"));
    }
}

// Storing and refreshing are separate outcomes: 104 from 200 is stored without a refresh, 105 from
// 200 is dropped, and 104 from 102 does both. The names become test-name suffixes, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateFilterTest,
    ::testing::Values(FilterCase{"LateScanFinishedInMain", 0, 104, 0, false},
                      FilterCase{"LateScanFailedInMain", 0, 105, 0, false},
                      FilterCase{"ScanFinishedInConfirmIsStoredOnly", 200, 104, 104, false},
                      FilterCase{"ScanFailedInConfirmIsIgnored", 200, 105, 200, false},
                      FilterCase{"SameValueTwice", 101, 101, 101, false},
                      FilterCase{"ReadyFromMain", 0, 101, 101, true},
                      FilterCase{"ScanningFromReady", 101, 102, 102, true},
                      FilterCase{"ScanFinishedWhileScanning", 102, 104, 104, true},
                      FilterCase{"ConfirmBackToMain", 200, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCntlrTest, SetAppStateNumFromAWorkerWaitsForTheMainThread)
{
    std::atomic<bool> returned{false};
    std::thread worker([this, &returned] {
        cntlr->setAppStateNum(QVariant(101));
        // QVariant::toInt() gives 0 for both this text and the empty value below, and 0 is the
        // main state. Ending in 101 with a single refresh shows that neither was taken as a
        // number.
        cntlr->setAppStateNum(QVariant(QStringLiteral("not a number")));
        cntlr->setAppStateNum(QVariant());
        returned = true;
    });
    // Poll before joining: a setter that waits for the main thread could never return while that
    // thread is blocked in join().
    ASSERT_TRUE(waitFor([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(cntlr->appState(), 101);
    EXPECT_EQ(ui->refreshed, std::vector<int>({101}));
}

struct DispatchCase {
    const char* name;
    int row;       // 0 free scan, 2 job
    int function;  // 0 save, 1 mail, 2 print, 3 application, 4 plug-in
    int state;
    const char* expected;  // peer work, or "" for none
    // Compared only when `expected` names some work; in the rows with "" it has no effect.
    bool onMain;
};

void PrintTo(const DispatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateDispatchTest : public MainCntlrTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(StateDispatchTest, StartsTheStateWork)
{
    const DispatchCase& c = GetParam();
    makeJobs(3, c.function);
    select(c.row);
    enterState(c.state);
    // Tests the first character for the end of the string, so `expected` may be empty but must not
    // be null.
    if (*c.expected) {
        ASSERT_TRUE(waitFor([&] { return peers->has(c.expected); })) << c.expected;
        const auto work = peers->work();
        ASSERT_EQ(work.size(), 1u);
        // Reads the last recorded call, so the thread check relies on the state's work being
        // recorded after any preparatory call.
        EXPECT_EQ(peers->calls().back().onMain, c.onMain);
    } else {
        kd::MainThread::runEventLoopFor(0.05);
        EXPECT_TRUE(peers->work().empty());
    }
}

// In these rows 301 writes only for a free scan that saves or goes to a plug-in, while 303 and 304
// need a job. 302 and 305 go by the function: in 305, mail and application open the file off the
// main thread, the plug-in is served on it, and save starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateDispatchTest,
    ::testing::Values(DispatchCase{"FreeScanSaveWritesAll", 0, 0, 301, "readImgFiles", false},
                      DispatchCase{"FreeScanPluginWritesAll", 0, 4, 301, "readImgFiles", false},
                      DispatchCase{"JobScanDoesNotWriteAll", 2, 0, 301, "", false},
                      DispatchCase{"FreeScanPrintDoesNotWriteAll", 0, 2, 301, "", false},
                      DispatchCase{"PrintJobPrintsOnMain", 2, 2, 302, "exePrintImgFiles", true},
                      DispatchCase{"SaveJobDoesNotPrint", 2, 0, 302, "", false},
                      DispatchCase{"JobScanAfterConfirm", 2, 1, 303, "checkRotateAndRemakeImg", false},
                      DispatchCase{"FreeScanHasNoAfterConfirm", 0, 1, 303, "", false},
                      DispatchCase{"JobScanRenames", 2, 3, 304, "renameAndMoveFiles", false},
                      DispatchCase{"FreeScanDoesNotRename", 0, 0, 304, "", false},
                      DispatchCase{"MailHandOverOnWorker", 2, 1, 305, "openFileOnApp", false},
                      DispatchCase{"ApplicationHandOverOnWorker", 0, 3, 305, "openFileOnApp", false},
                      DispatchCase{"PluginHandOverOnMain", 2, 4, 305, "sendFileToPlugin", true},
                      DispatchCase{"SaveHasNoHandOver", 2, 0, 305, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCntlrTest, WriteAllResetsTheRunCountersBeforeWriting)
{
    makeJobs(3, 1);
    select(0);
    // Every value is first moved away from its fresh state; otherwise the checks after 301 would
    // pass even if nothing were reset.
    cntlr->setIsCheckedMailSize(true);
    cntlr->setIsCancelMailAttached(true);
    cntlr->setIsOpenPDF(true);
    cntlr->setWritedFilesSizePDF(99);
    // Called for its effect on the run's counters, so the result is ignored.
    cntlr->isFinScanAndWritedFile(true, -1);
    cntlr->isFinScanAndWritedFile(false, 4);
    enterState(301);
    // Once the write is recorded the resets must already be visible, so they are checked without
    // any further wait.
    ASSERT_TRUE(waitFor([&] { return peers->has("readImgFiles"); }));
    EXPECT_FALSE(cntlr->isCheckedMailSize());
    EXPECT_FALSE(cntlr->isCancelMailAttached());
    EXPECT_FALSE(cntlr->isOpenPDF());
    EXPECT_EQ(cntlr->writedFilesSizePDF(), 0u);
    EXPECT_EQ(cntlr->scanRun().countWritedFile(), 0);
    EXPECT_TRUE(peers->has("releaseWriteFilePathArray:keep"));
    EXPECT_TRUE(peers->has("initWriteFilePathArray"));
}

TEST_F(MainCntlrTest, FailedOutputFallsBackToConfirmWithTheErrorFlag)
{
    makeJobs(3);
    select(2);
    // Both failures run on one controller, with a return to 0 between them, so the second must
    // fall back just as the first did.
    for (int failed : {307, 308}) {
        enterState(101);
        enterState(200);
        enterState(300);
        // The previous round leaves the flag set, so it is cleared to prove that this failure sets
        // it again.
        cntlr->setIsErrInFinalOutput(false);
        ui->refreshed.clear();
        cntlr->setAppState(failed);
        EXPECT_EQ(cntlr->appState(), 200);
        EXPECT_TRUE(cntlr->isErrInFinalOutput());
        // The window is refreshed with the failed value only; the fall-back to 200 changes the
        // state without a refresh of its own.
        EXPECT_EQ(ui->refreshed, std::vector<int>({failed}));
        enterState(0);
    }
}

TEST_F(MainCntlrTest, ScanEndSetsTheContinuousFlag)
{
    makeJobs(3);
    select(2);
    // First half: a failed scan (105) sets the flag even though the job was not marked continuous.
    enterState(101);
    enterState(105);
    EXPECT_TRUE(cntlr->isContinueScanState());

    enterState(0);
    // Cleared because the first half left it set. From here only the job's own setting combined
    // with 104 can raise it.
    cntlr->setIsContinueScanState(false);
    job(2)->setJList_IsContinueScan(true);
    enterState(101);
    enterState(104);
    EXPECT_TRUE(cntlr->isContinueScanState());
    // A continuous run waits for the user: no finish is posted.
    kd::MainThread::runEventLoopFor(0.05);
    EXPECT_FALSE(ui->transitions.contains("confirm"));
}

struct OutputFlowCase {
    const char* name;
    int row;
    int function;
    // The exact refreshes in order, so an extra or a missing state fails the test.
    std::vector<int> states;
};

void PrintTo(const OutputFlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputFlowTest : public MainCntlrTest, public ::testing::WithParamInterface<OutputFlowCase> {};

TEST_P(OutputFlowTest, ExecuteFunctionMovesThroughTheOutputStates)
{
    const OutputFlowCase& c = GetParam();
    makeJobs(3, c.function);
    select(c.row);
    enterState(101);
    enterState(200);
    ui->refreshed.clear();
    // A tag of -1 takes the output path, unlike kTagConfirmCancel, which leaves for main.
    cntlr->executeFunction(-1);
    EXPECT_EQ(ui->refreshed, c.states);
    EXPECT_TRUE(peers->has("checkClosePDF"));
}

// 300 comes first in every row. Printing then goes to 302 for free scan and job alike; otherwise a
// free scan goes to 301 and a job to 303.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFlowTest,
                         ::testing::Values(OutputFlowCase{"FreeScan", 0, 0, {300, 301}},
                                           OutputFlowCase{"JobScan", 2, 1, {300, 303}},
                                           OutputFlowCase{"PrintJob", 2, 2, {300, 302}},
                                           OutputFlowCase{"FreeScanPrint", 0, 2, {300, 302}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCntlrTest, FreeScanOutputKeepsTheConfirmChoiceInSlotZero)
{
    makeJobs(3, 0);
    select(0);
    enterState(101);
    // This copy stands for the settings being edited in the confirm view. Slot 0 itself stays
    // untouched until the output starts.
    std::shared_ptr<PelJobListSettingMdl> work(job(0)->copy());
    work->setJList_FunctionType(3);
    work->setJList_PluginID(QStringLiteral("plug"));
    cntlr->setTmpJobSettingMdl(work);
    enterState(200);
    cntlr->executeFunction(-1);
    EXPECT_EQ(job(0)->jList_FunctionType(), 3);
    EXPECT_EQ(job(0)->jList_PluginID().value_or(QString()), QStringLiteral("plug"));
    // The slot needs a function-settings object of its own; with a shared one, later edits to the
    // working copy would also change the slot.
    EXPECT_NE(job(0)->jList_FuncSettingMdl(), work->jList_FuncSettingMdl());
}

TEST_F(MainCntlrTest, ConfirmCancelButtonLeavesForMain)
{
    makeJobs(3);
    select(2);
    enterState(101);
    enterState(200);
    cntlr->executeFunction(AppMainCntlr::kTagConfirmCancel);
    EXPECT_EQ(cntlr->appState(), 0);
    EXPECT_TRUE(ui->transitions.contains("main"));
}

// ---- Automatic quit --------------------------------------------------------------------

struct AutoCloseCase {
    const char* name;
    bool armed;
    int row;
    bool confirm;
    bool continuousJob;
    bool continuousRun;
    bool valid;
};

void PrintTo(const AutoCloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoCloseTest : public MainCntlrTest, public ::testing::WithParamInterface<AutoCloseCase> {};

TEST_P(AutoCloseTest, ValidOnlyForAnArmedPlainJobScan)
{
    const AutoCloseCase& c = GetParam();
    makeJobs(3);
    select(c.row);
    job(c.row)->setJList_IsConfirmOutput(c.confirm);
    job(c.row)->setJList_IsContinueScan(c.continuousJob);
    cntlr->setIsAutoCloseApp(c.armed);
    enterState(300);
    // Set after 300 and right before 306, so nothing on the way into the output can overwrite it.
    cntlr->setIsContinueScanState(c.continuousRun);
    enterState(306);
    EXPECT_EQ(cntlr->isValidAutoCloseApp(), c.valid);
    // The quit is a delayed call registered for the controller, so one must be pending exactly
    // when the automatic quit is valid.
    EXPECT_EQ(kd::Delayed::pendingCount(cntlr.get()) > 0, c.valid);
}

// Each refused row differs from ArmedJobScan in one value, which shows that each condition blocks
// the quit by itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoCloseTest,
    ::testing::Values(AutoCloseCase{"ArmedJobScan", true, 2, false, false, false, true},
                      AutoCloseCase{"NotArmed", false, 2, false, false, false, false},
                      AutoCloseCase{"FreeScan", true, 0, false, false, false, false},
                      AutoCloseCase{"JobConfirms", true, 2, true, false, false, false},
                      AutoCloseCase{"JobAllowsContinuous", true, 2, false, true, false, false},
                      AutoCloseCase{"RunIsContinuous", true, 2, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCntlrTest, AutoCloseQuitsWhenNoModalWindowAndAlwaysDisarms)
{
    makeJobs(3);
    select(2);
    cntlr->setIsAutoCloseApp(true);
    enterState(300);
    enterState(306);
    ui->modal = true;
    // Called directly instead of waiting for the timer. The open modal window stops the quit, yet
    // the arming and the notice are still cleared.
    cntlr->terminateByAutoClose();
    EXPECT_EQ(ui->terminateRequests, 0);
    EXPECT_FALSE(cntlr->isAutoCloseApp());
    EXPECT_EQ(ui->clearedNotices, 1);
    // Disarmed: a later timer does nothing either.
    ui->modal = false;
    cntlr->terminateByAutoClose();
    EXPECT_EQ(ui->terminateRequests, 0);

    // Armed again with no modal window, the same call now asks to quit, and it disarms once more.
    cntlr->setIsAutoCloseApp(true);
    cntlr->terminateByAutoClose();
    EXPECT_EQ(ui->terminateRequests, 1);
    EXPECT_FALSE(cntlr->isAutoCloseApp());
}

TEST_F(MainCntlrTest, AutoCloseIsDisarmedByMainAndByAFailedScan)
{
    makeJobs(3);
    select(2);
    cntlr->setIsAutoCloseApp(true);
    enterState(101);
    enterState(105);
    EXPECT_FALSE(cntlr->isAutoCloseApp());
    // The failed scan has already disarmed it, so without arming it again the check after state 0
    // would prove nothing.
    cntlr->setIsAutoCloseApp(true);
    enterState(0);
    EXPECT_FALSE(cntlr->isAutoCloseApp());
}

// ---- Quit guard ------------------------------------------------------------------------

struct QuitCase {
    const char* name;
    int state;
    bool modal;
    bool transfer;
    bool allowed;
    const char* alert;  // "" for none
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitGuardTest : public MainCntlrTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitGuardTest, RefusesOrAllows)
{
    const QuitCase& c = GetParam();
    makeJobs(3);
    select(2);
    // Scan states are entered through 101, because 104 and 105 are dropped when they arrive in
    // main. For example, 103 is reached as 0, 101, 103, while 306 is entered directly.
    if (c.state >= 102 && c.state <= 105)
        enterState(101);
    if (c.state)
        enterState(c.state);
    ui->modal = c.modal;
    device->runningXfer = c.transfer;
    alerts.clear();
    EXPECT_EQ(cntlr->isValidAppTerminate(), c.allowed);
    if (*c.alert) {
        // Compares the whole list, so a second alert would fail as well as a wrong text.
        EXPECT_EQ(alerts.texts(), QStringList{QString::fromLatin1(c.alert)});
    } else {
        EXPECT_TRUE(alerts.texts().isEmpty());
    }
    device->runningXfer = false;
}

// A modal window or a transfer in main refuses without a word. During a scan the state's own alert
// appears even when a transfer is running, and from 300 to 305 the text changes to the processing
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitGuardTest,
    ::testing::Values(QuitCase{"MainState", 0, false, false, true, ""},
                      QuitCase{"Finished", 306, false, false, true, ""},
                      QuitCase{"ModalWindowSilently", 0, true, false, false, ""},
                      QuitCase{"TransferInMainSilently", 0, false, true, false, ""},
                      QuitCase{"TransferWhileScanning", 102, false, true, false, "Err_NotQuitAppInScanning"},
                      QuitCase{"Ready", 101, false, false, false, "Err_NotQuitAppInScanning"},
                      QuitCase{"Writing", 103, false, false, false, "Err_NotQuitAppInScanning"},
                      QuitCase{"OutputStarted", 300, false, false, false, "Err_NotQuitAppInProcessing"},
                      QuitCase{"HandOver", 305, false, false, false, "Err_NotQuitAppInProcessing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The question is asked once per process, so one test walks through it.
TEST_F(MainCntlrTest, QuitInConfirmOfAWrittenJobScanAsksThreeWaysOnce)
{
    makeJobs(3, 0);
    select(2);
    enterState(0);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    // The page must have been read before confirm is entered, so that the quit question meets a
    // finished job scan.
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    enterState(200);
    // The question names the folder, not the file: this path must appear as /tmp/out in the text
    // checked below.
    peers->firstWritten = QStringLiteral("/tmp/out/Job 2.pdf");

    alerts.answers = {0};  // Cancel
    EXPECT_FALSE(cntlr->isValidAppTerminate());
    ASSERT_EQ(alerts.requests.size(), 1u);
    EXPECT_EQ(alerts.requests[0].buttons.size(), 3);
    EXPECT_EQ(alerts.requests[0].informativeText, QStringLiteral("Delete the files in /tmp/out?"));
    // Cancelling must leave the run as it was, with its one page still held.
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 1u);

    alerts.answers = {-1};  // keep the written files
    EXPECT_TRUE(cntlr->isValidAppTerminate());
    EXPECT_FALSE(peers->has("releaseWriteFilePathArray:delete"));
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 1u);

    alerts.clear();
    // The state is still confirm, but this time quitting is allowed without any question.
    EXPECT_TRUE(cntlr->isValidAppTerminate());
    EXPECT_TRUE(alerts.requests.empty());
}

}  // namespace
