// The scan run: Start and its refusals, the page list under its lock, job-scan writers
// counted before they start, the finish bookkeeping in both orders, the once-per-scan
// cancel, finishing into the confirm view or the output, and leaving for the main view.
#include "MainCntlrFakes.h"

#include <QDir>
#include <QFile>

#include "PelUtilsMethod.h"

namespace {

TEST_F(MainCntlrTest, StartOpensTheDataSourceWithTheSelectedJobsSettings)
{
    makeJobs(3);
    select(3);
    cntlr->executeScan(-1);
    EXPECT_EQ(device->openDSCalls.load(), 1);
    // The device gets the job's own scan settings object, not those of another row, and without
    // the driver's panel.
    EXPECT_EQ(device->openedWith, job(3)->jList_ScanSettingMdl());
    EXPECT_FALSE(device->openedPanel);
    EXPECT_TRUE(alerts.texts().isEmpty());
}

// One refused start: the selected row, the data source state, the controller state (0 means stay
// in main) and the one alert expected.
struct StartRefusal {
    const char* name;
    int row;
    uint32_t dsState;
    int state;
    const char* alert;
};

void PrintTo(const StartRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class StartRefusalTest : public MainCntlrTest, public ::testing::WithParamInterface<StartRefusal> {};

TEST_P(StartRefusalTest, RefusesWithItsAlert)
{
    const StartRefusal& c = GetParam();
    makeJobs(3);
    select(c.row);
    device->dsState = c.dsState;
    if (c.state)
        enterState(c.state);
    // Each case must end before the data source is opened, so the open count stays at 0 and
    // exactly one alert is shown.
    cntlr->executeScan(-1);
    EXPECT_EQ(device->openDSCalls.load(), 0);
    EXPECT_EQ(alerts.texts(), QStringList{QString::fromLatin1(c.alert)});
}

// Each row breaks one condition and keeps the others good. Row -1 is no selection and row 1 the
// separator, which is not a job. Data source state 30 is the ready one, so 40 is refused, and
// state 102 is refused although the scanner is ready.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefusalTest,
    ::testing::Values(StartRefusal{"NoJobSelected", -1, 30, 0, "Err_NoSelectedJob"},
                      StartRefusal{"SeparatorRowSelected", 1, 30, 0, "Err_NoSelectedJob"},
                      StartRefusal{"ScannerNotReady", 2, 40, 0, "Err_NotUseScannerDriver"},
                      StartRefusal{"NotAStandbyState", 2, 30, 102, "Err_NotUseScannerDriver"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCntlrTest, ScannerReadyStartsTheRunOnlyFromMain)
{
    makeJobs(3);
    select(2);
    job(2)->setJList_IsContinueScan(true);
    // Leaves an error flag as if from an earlier run; starting a new run has to clear it.
    cntlr->setIsErrInFinalOutput(true);
    cntlr->scanReadyByTwainCB();
    EXPECT_EQ(cntlr->appState(), 101);
    EXPECT_TRUE(cntlr->scanRun().hasImgInfoArray());
    EXPECT_FALSE(cntlr->isErrInFinalOutput());
    EXPECT_TRUE(cntlr->isContinueScanState());
    EXPECT_TRUE(QDir(PelUtilsMethod::tmpImageFolderPath()).exists());
    ui->refreshed.clear();
    // A second ready report during scanning must not throw the run back to 101.
    enterState(102);
    cntlr->scanReadyByTwainCB();
    EXPECT_EQ(cntlr->appState(), 102);
}

TEST_F(MainCntlrTest, PageListKeepsRecordsInArrivalOrder)
{
    makeJobs(3);
    select(0);
    // The list exists only from the ready report on, so a page that arrives earlier is dropped
    // instead of creating one.
    cntlr->addImgInfo(page(0));  // no list yet: ignored
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 0u);
    cntlr->scanReadyByTwainCB();
    PelScannedPage empty;
    // A page without content is ignored as well, which is why the count below is 4 and not 5.
    cntlr->addImgInfo(empty);
    for (int i = 0; i < 4; ++i)
        cntlr->addImgInfo(page(i));
    ASSERT_EQ(cntlr->countOfImgInfoDict(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cntlr->imgInfoAtIndex(i)->value("ImgInfo_NameKey").toString(), QStringLiteral("tmpImg_%1").arg(i));
    // Positions outside 0 to 3 and unknown names give an empty result, so callers have to test it
    // before use.
    EXPECT_FALSE(cntlr->imgInfoAtIndex(4));
    EXPECT_FALSE(cntlr->imgInfoAtIndex(-1));
    EXPECT_EQ(cntlr->scanRun().imgInfoByName("tmpImg_2")->value("ImgInfo_NameKey").toString(), QStringLiteral("tmpImg_2"));
    EXPECT_FALSE(cntlr->scanRun().imgInfoByName("tmpImg_9"));
    // A free scan shows its pages and writes them at output time.
    EXPECT_EQ(ui->previewed, std::vector<int>({0, 1, 2, 3}));
    EXPECT_TRUE(peers->work().empty());
}

TEST_F(MainCntlrTest, ReplaceImgInfoChangesOnlyTheRotation)
{
    makeJobs(3);
    select(0);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    // Of the four calls only this one takes effect. Another key, an index past the single page and
    // an invalid value must each leave the record alone, so the rotation stays 3 and the name
    // tmpImg_0.
    cntlr->replaceImgInfoByParam(0, "ImgInfo_RotateKey", 3);
    cntlr->replaceImgInfoByParam(0, "ImgInfo_NameKey", QStringLiteral("other"));
    cntlr->replaceImgInfoByParam(5, "ImgInfo_RotateKey", 1);
    cntlr->replaceImgInfoByParam(0, "ImgInfo_RotateKey", QVariant());
    EXPECT_EQ(cntlr->imgInfoAtIndex(0)->value("ImgInfo_RotateKey").toInt(), 3);
    EXPECT_EQ(cntlr->imgInfoAtIndex(0)->value("ImgInfo_NameKey").toString(), QStringLiteral("tmpImg_0"));
}

TEST_F(MainCntlrTest, MoveImgInfoPutsTheDraggedPageAtItsNewPlace)
{
    makeJobs(3);
    select(0);
    EXPECT_FALSE(cntlr->moveImgInfo(0, 0)) << "no list yet";
    cntlr->scanReadyByTwainCB();
    for (int i = 0; i < 4; ++i)
        cntlr->addImgInfo(page(i));
    // Reads the page order back as numbers by cutting the seven characters of "tmpImg_" from each
    // name.
    auto order = [this] {
        std::vector<int> names;
        for (unsigned i = 0; i < cntlr->countOfImgInfoDict(); ++i)
            names.push_back(cntlr->imgInfoAtIndex(int(i))->value("ImgInfo_NameKey").toString().mid(7).toInt());
        return names;
    };
    struct Case {
        int from, to;
        bool moved;
        std::vector<int> after;
    };
    // The cases run one after another on the same list. The target is the page's index after the
    // move: 0 to 2 turns 0 1 2 3 into 1 2 0 3, and 3 to 0 then gives 3 1 2 0. Moving a page onto
    // itself succeeds without a change; an index outside the list fails and keeps the order.
    for (const Case& c : {Case{0, 2, true, {1, 2, 0, 3}}, Case{3, 0, true, {3, 1, 2, 0}}, Case{1, 1, true, {3, 1, 2, 0}},
                          Case{4, 0, false, {3, 1, 2, 0}}, Case{0, -1, false, {3, 1, 2, 0}}}) {
        EXPECT_EQ(cntlr->moveImgInfo(c.from, c.to), c.moved) << c.from << "->" << c.to;
        EXPECT_EQ(order(), c.after) << c.from << "->" << c.to;
    }
}

TEST_F(MainCntlrTest, JobScanWritersAreCountedAndBlockANewScan)
{
    makeJobs(3, 0);
    select(2);
    cntlr->scanReadyByTwainCB();
    // The closed gate holds the fake writers back, so the count and the refusal below can be
    // checked while both are still pending.
    peers->closeGate();
    cntlr->addImgInfo(page(0));
    cntlr->addImgInfo(page(1));
    // Counted from the page's arrival, before the writer threads run.
    EXPECT_EQ(cntlr->readImgFileForJobScnCount(), 2);
    // A new scan is refused while writers are at work, even before the data source is touched. The
    // same call succeeds at the end, once the count is back to 0.
    EXPECT_FALSE(cntlr->scanRun().executeScanOnCntlr());
    EXPECT_EQ(device->openDSCalls.load(), 0);
    peers->openGate();
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    EXPECT_TRUE(peers->has("readImgFileForJobScn:0"));
    EXPECT_TRUE(peers->has("readImgFileForJobScn:1"));
    for (const auto& call : peers->calls()) {
        // Matches by prefix because the page index is part of the recorded name. Writing on the
        // main thread would block the user interface.
        if (call.name.rfind("readImgFileForJobScn", 0) == 0) {
            EXPECT_FALSE(call.onMain);
        }
    }
    EXPECT_TRUE(cntlr->scanRun().executeScanOnCntlr());
    EXPECT_EQ(device->openDSCalls.load(), 1);
}

TEST_F(MainCntlrTest, PrintJobPagesAreOnlyShown)
{
    // Function type 2 prints, so its pages are previewed like those of a free scan and no writer
    // is started on arrival.
    makeJobs(3, 2);
    select(2);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    EXPECT_EQ(cntlr->readImgFileForJobScnCount(), 0);
    EXPECT_EQ(ui->previewed, std::vector<int>({0}));
}

TEST_F(MainCntlrTest, FinishBookkeepingIsTrueOnceInEitherOrder)
{
    makeJobs(3);
    select(2);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    cntlr->addImgInfo(page(1));
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));

    // The last writer finishes after the scan ended.
    EXPECT_FALSE(cntlr->isFinScanAndWritedFile(false, 0));
    EXPECT_FALSE(cntlr->isFinScanAndWritedFile(true, -1));
    EXPECT_TRUE(cntlr->isFinScanAndWritedFile(false, 1));

    // The last writer finishes before the scan ends.
    cntlr->clearIsFinScanAndWritedFile();
    EXPECT_FALSE(cntlr->isFinScanAndWritedFile(false, 0));
    EXPECT_FALSE(cntlr->isFinScanAndWritedFile(false, 1));
    EXPECT_TRUE(cntlr->isFinScanAndWritedFile(true, -1));

    // Clearing the finish only keeps the written count.
    cntlr->scanRun().clearIsFinScan();
    EXPECT_EQ(cntlr->scanRun().countWritedFile(), 2);
    EXPECT_FALSE(cntlr->isFinScanAndWritedFile(false, 1));
}

TEST_F(MainCntlrTest, FinishBookkeepingUnderConcurrentWriters)
{
    makeJobs(3);
    select(2);
    cntlr->scanReadyByTwainCB();
    constexpr int kPages = 40;
    for (int i = 0; i < kPages; ++i)
        cntlr->addImgInfo(page(i));
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    // Exactly one caller may get true, since that caller goes on to finish the run. If the scan's
    // end comes first, the report for page 39 gets it; if it comes last, the end report does. With
    // no true the run would hang, and with two it would finish twice.
    std::atomic<int> trueCount{0};
    std::vector<std::thread> writers;
    // Writers report in page order as the page-writing lock makes them; the scan's end
    // arrives from another thread somewhere in between.
    writers.emplace_back([&] {
        for (int i = 0; i < kPages; ++i)
            if (cntlr->isFinScanAndWritedFile(false, i))
                ++trueCount;
    });
    writers.emplace_back([&] {
        if (cntlr->isFinScanAndWritedFile(true, -1))
            ++trueCount;
    });
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(trueCount.load(), 1);
}

TEST_F(MainCntlrTest, CancelFromTheDeviceControllerIsPassedOnOncePerScan)
{
    makeJobs(3);
    select(2);
    // The flag blocks further cancels within a scan, so it is cleared first, as opening a scan
    // does.
    cntlr->setIsInvalidScanCancelOnMain(false);
    enterState(101);
    // Scanning and the abort not yet sent: not passed on.
    cntlr->scanCancelOnMainFromDeviveCntlr();
    EXPECT_EQ(device->cancelRequests.load(), 0);
    device->sentCancel = true;
    // The call comes from another thread, as it may from the device side. The main thread waits
    // for the request before joining, so its event loop is not held up by the join.
    std::thread other([&] { cntlr->scanCancelOnMainFromDeviveCntlr(); });
    ASSERT_TRUE(waitFor([&] { return device->cancelRequests.load() == 1; }));
    other.join();
    // Neither a repeat nor a later state may send a second request during the same scan, so the
    // count stays at 1 through both calls.
    cntlr->scanCancelOnMainFromDeviveCntlr();
    enterState(103);
    cntlr->scanCancelOnMainFromDeviveCntlr();
    EXPECT_EQ(device->cancelRequests.load(), 1);
    EXPECT_TRUE(cntlr->isWriteFileCancel());
    EXPECT_TRUE(device->isScanCancel());
    // The next scan's open clears the once-per-scan flag.
    cntlr->setIsInvalidScanCancelOnMain(false);
    cntlr->scanCancelOnMainFromDeviveCntlr();
    EXPECT_EQ(device->cancelRequests.load(), 2);
}

// One click on Cancel: the scan settings, the number of pages already received, whether the driver
// dialog is in use, and whether the click should take effect.
struct CancelClick {
    const char* name;
    bool prescan;
    bool fullAuto;
    int pages;
    bool dialogMode;
    bool accepted;
};

void PrintTo(const CancelClick& c, std::ostream* os)
{
    *os << c.name;
}

class CancelClickTest : public MainCntlrTest, public ::testing::WithParamInterface<CancelClick> {};

TEST_P(CancelClickTest, UserCancelIsConsideredOnlyWhenItCanWork)
{
    const CancelClick& c = GetParam();
    makeJobs(3);
    select(0);
    auto scan = job(0)->jList_ScanSettingMdl();
    scan->setIsFullAutoMode(c.fullAuto);
    scan->setScnStColType(1);
    scan->setCCAP_KDI_PRESCAN(c.prescan ? 1 : 0);
    device->openScnPanel = c.dialogMode;
    cntlr->scanReadyByTwainCB();
    for (int i = 0; i < c.pages; ++i)
        cntlr->addImgInfo(page(i));
    enterState(102);
    cntlr->actionFromProcWindow(AppMainCntlr::kTagProcCancel);
    EXPECT_EQ(cntlr->isScnCancelOnMain(), c.accepted);
    // A question is asked only when pages would be lost. With no pages an accepted cancel takes
    // effect at once, and a refused click shows nothing.
    EXPECT_EQ(alerts.requests.size(), c.accepted && c.pages > 0 ? 1u : 0u);
    if (c.accepted) {
        EXPECT_EQ(ui->statusLines.last(), QStringLiteral("ScanState_ScningCancel|"));
    }
}

// Prescan blocks the cancel only until the first page arrives, and only when the driver dialog is
// not in use and full auto is off. The second row meets all of this and is the one refusal; each
// of the rows after it lifts one condition.
INSTANTIATE_TEST_SUITE_P(
    Cases, CancelClickTest,
    ::testing::Values(CancelClick{"NoPrescan", false, false, 0, false, true},
                      CancelClick{"PrescanBeforeAnyPage", true, false, 0, false, false},
                      CancelClick{"PrescanInDialogMode", true, false, 0, true, true},
                      CancelClick{"PrescanIgnoredInFullAuto", true, true, 0, false, true},
                      CancelClick{"PrescanAfterPagesAsks", true, false, 2, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCntlrTest, CancelClickOutsideScanningIsIgnored)
{
    makeJobs(3);
    select(0);
    // State 101 comes before scanning proper. The same click counts in 102, as the table above
    // shows.
    enterState(101);
    cntlr->actionFromProcWindow(AppMainCntlr::kTagProcCancel);
    EXPECT_FALSE(cntlr->isScnCancelOnMain());
}

TEST_F(MainCntlrTest, FinishWithoutPagesStaysInScanFinished)
{
    makeJobs(3);
    select(2);
    cntlr->scanReadyByTwainCB();
    enterState(104);
    // Gives a queued finish step time to run, so staying in 104 means that it found no pages and
    // went no further.
    kd::MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(cntlr->appState(), 104);
    EXPECT_FALSE(ui->transitions.contains("confirm"));
}

TEST_F(MainCntlrTest, FinishWaitsForTheTransferThreadThenStartsTheJobOutput)
{
    makeJobs(3, 0);
    select(2);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    // The transfer thread is still busy when the scan ends, so the finish step has to keep waiting
    // in 104 and not start output on a list that may still grow.
    device->runningXfer = true;
    enterState(104);
    kd::MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(cntlr->appState(), 104);
    device->runningXfer = false;
    ASSERT_TRUE(waitFor([&] { return peers->has("checkRotateAndRemakeImg"); }));
    EXPECT_EQ(cntlr->appState(), 303);
    ASSERT_TRUE(cntlr->tmpJobSettingMdl());
    // Output works on a copy of the job: a different object with the same number. Later changes in
    // the job list then do not reach the running output.
    EXPECT_NE(cntlr->tmpJobSettingMdl(), job(2));
    EXPECT_EQ(cntlr->tmpJobSettingMdl()->jList_Num(), job(2)->jList_Num());
}

TEST_F(MainCntlrTest, FinishOfAConfirmingJobStopsInConfirm)
{
    makeJobs(3, 0);
    select(2);
    job(2)->setJList_IsConfirmOutput(true);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    enterState(104);
    ASSERT_TRUE(waitFor([&] { return cntlr->appState() == 200; }));
    // Runs the loop once more to show that the confirm view is a resting place and that no output
    // starts behind it.
    kd::MainThread::runEventLoopFor(0.02);
    EXPECT_EQ(cntlr->appState(), 200);
    // Scanning more pages from the confirm view stores 104 without finishing again.
    cntlr->backToScan();
    EXPECT_EQ(cntlr->appState(), 104);
    EXPECT_TRUE(cntlr->isContinueScanState());
    // If storing 104 had started the finish step again, the page already in the list would have
    // taken the run back to 200 here.
    kd::MainThread::runEventLoopFor(0.02);
    EXPECT_EQ(cntlr->appState(), 104);
}

TEST_F(MainCntlrTest, ContinuedBatchAppendsToTheSameList)
{
    makeJobs(3, 0);
    select(0);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    cntlr->addImgInfo(page(1));
    enterState(104);
    ASSERT_TRUE(waitFor([&] { return cntlr->appState() == 200; }));
    // Going back to the scan comes first, because againExeScan starts from the finished state and
    // not from the confirm view. The single open shows that the new batch reaches the device once.
    cntlr->backToScan();
    cntlr->againExeScan(true);
    EXPECT_EQ(device->openDSCalls.load(), 1);
    // The device controller reports ready; the list stays.
    enterState(101);
    cntlr->addImgInfo(page(2));
    // The new page is previewed as index 2, after the first batch, so the earlier pages are
    // neither dropped nor shown again.
    EXPECT_EQ(ui->previewed, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 3u);
}

TEST_F(MainCntlrTest, LeavingAScanRunAsksAndReleasesTheList)
{
    makeJobs(3, 0);
    select(2);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    enterState(200);
    // Pretends that an output file already exists, so leaving also has to settle what happens to
    // written files.
    peers->firstWritten = QStringLiteral("/tmp/out/a.pdf");

    // Answer 0 refuses to leave: the state stays 200 and the page is still there, so the user can
    // carry on.
    alerts.answers = {0};
    EXPECT_FALSE(cntlr->clearProcessAndShiftToMain(AppMainCntlr::LeaveSender::Other));
    EXPECT_EQ(cntlr->appState(), 200);
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 1u);

    alerts.answers = {-1};  // keep the written files
    EXPECT_TRUE(cntlr->clearProcessAndShiftToMain(AppMainCntlr::LeaveSender::Other));
    EXPECT_EQ(cntlr->appState(), 0);
    // Leaving must undo everything that belongs to the run: the page list, the working job copy
    // and the mail index, which returns to -2 for none. The write-cancel flag is set so that a
    // late writer stops.
    EXPECT_FALSE(cntlr->scanRun().hasImgInfoArray());
    EXPECT_TRUE(peers->has("releaseWriteFilePathArray:keep"));
    EXPECT_FALSE(peers->has("releaseWriteFilePathArray:delete"));
    EXPECT_TRUE(cntlr->isWriteFileCancel());
    EXPECT_FALSE(cntlr->tmpJobSettingMdl());
    EXPECT_EQ(cntlr->mailLimit().sizeOverIndex(), -2);
}

TEST_F(MainCntlrTest, LeavingByNumberDeletesWithoutAsking)
{
    makeJobs(3, 0);
    select(2);
    cntlr->scanReadyByTwainCB();
    cntlr->addImgInfo(page(0));
    ASSERT_TRUE(waitFor([&] { return cntlr->readImgFileForJobScnCount() == 0; }));
    // State 105 is one that allows a cancel. A number sender leaves from it at once, without a
    // question, and the written files are deleted.
    enterState(105);
    EXPECT_TRUE(cntlr->clearProcessAndShiftToMain(AppMainCntlr::LeaveSender::Number));
    EXPECT_TRUE(alerts.requests.empty());
    EXPECT_TRUE(peers->has("releaseWriteFilePathArray:delete"));
    // Outside a cancellable state a number sender does nothing.
    EXPECT_FALSE(cntlr->clearProcessAndShiftToMain(AppMainCntlr::LeaveSender::Number));
}

TEST_F(MainCntlrTest, JobTableLeaveWithoutPagesAsksTheQuitQuestion)
{
    makeJobs(3, 0);
    select(2);
    cntlr->scanReadyByTwainCB();
    alerts.answers = {1};
    // With no pages there is no work to lose, so the question is the quit one, and answer 1 lets
    // the call succeed.
    EXPECT_TRUE(cntlr->clearProcessAndShiftToMain(AppMainCntlr::LeaveSender::JobTable));
    ASSERT_EQ(alerts.texts(), QStringList{QStringLiteral("Cnfm_QuitAppYesOrNo")});
}

TEST_F(MainCntlrTest, RemovesOnlyRawPageFilesNoRecordNames)
{
    makeJobs(3);
    select(0);
    cntlr->scanReadyByTwainCB();
    const QDir folder(PelUtilsMethod::tmpImageFolderPath());
    // Three files carry raw page names and one does not, while only pages 0 and 2 get a record. So
    // tmpImg_1 is the one file that is both a raw page and unclaimed.
    for (const char* name : {"tmpImg_0", "tmpImg_1", "tmpImg_2", "keep.txt"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    cntlr->addImgInfo(page(0));
    cntlr->addImgInfo(page(2));
    // Both tests are needed to delete a file: without the record check pages still in use would
    // vanish, and without the name check keep.txt would.
    cntlr->removeDisusedTmpFile();
    EXPECT_TRUE(folder.exists("tmpImg_0"));
    EXPECT_FALSE(folder.exists("tmpImg_1"));
    EXPECT_TRUE(folder.exists("tmpImg_2"));
    EXPECT_TRUE(folder.exists("keep.txt"));
}

}  // namespace
