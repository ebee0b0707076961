// The scan run: Start, the scanner ready, pages arriving, the finish and written-page
// bookkeeping, the confirm view's output start, continuing a run, the cancel protocol,
// leaving for the main view, and the page list with its lock.
#include "AppMainCntlr.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "KD_Func.h"
#include "KD_Message.h"
#include "PelBundleAccess.h"
#include "PelError.h"
#include "PelUtilsMethod.h"

namespace {

// The same key is used to cancel and to schedule, so a newly requested finish replaces a pending
// one.
const QString kFinishScanKey = QStringLiteral("finishScan");

}  // namespace

// ---- Start ------------------------------------------------------------------------------

void AppMainCntlr::executeScan(int senderTag)
{
    mUI->endProcWindow();
    mUI->closePrefsPanel();
    mUI->endEditingShortLifeText(true);
    CntlSender sender;
    sender.tag = senderTag;
    if (!checkSettingValue(sender))
        return;
    // The checks stop at the first failure, so the user sees one error panel at most, with the
    // driver's before the job's.
    if (!isCheckValidSyncDriver() || !isCheckValidSelectedJob())
        return;
    clearExceptTargetFuncByIndex(-1, true, false);
    executeScanOnCntlr();
}

// Returns false without opening the scanner while a transfer runs, while a page writer is still
// counted, or when there is no device controller; otherwise the result is that of openDS.
bool AppMainCntlr::executeScanOnCntlr()
{
    // Only the finished flag is dropped. The written-page count stays, because a continued run
    // appends to the same page list and compares its size with that count.
    clearIsFinScan();
    if (isRunningScanThread() || readImgFileForJobScnCount() > 0)
        return false;
    // scanCancelOnMain and the process window leave these flags raised, so they are lowered before
    // the scanner opens; otherwise the new run would begin as cancelled.
    mIsScnCancelOnMain = false;
    if (mDeviceCntlr)
        mDeviceCntlr->setIsScanCancel(false);
    mIsWriteFileCancel = false;
    if (!mDeviceCntlr)
        return false;
    return mDeviceCntlr->openDS(curScnMdlApp(), false);
}

void AppMainCntlr::scanReadyByTwainCB()
{
    // A continued run arrives here in state 104, which lies outside 0 to 99, so it returns at once
    // and keeps its pages, its temporary folder and its continue flag.
    if (!isMainTopState())
        return;
    setIsErrInFinalOutput(false);
    setIsContinueScanState(isCurValidContinueScan());
    mUI->transitionViewToScanning();
    setIsOpenPDF(false);
    setWritedFilesSizePDF(0);
    // In mode 0 the output can still be chosen at the confirm view, so the flag is set there for
    // every function; in other modes only function 4, which hands its files to a plugin, sets it.
    const bool newPluginFolder = curScanModeType() == 0 || curFuncTypeApp() == 4;
    PelUtilsMethod::createTmpFolder(newPluginFolder);
    initImgInfoArray();
    setPageActivity(-1, PageActivity::None);
    setAppState(kStateReady);
    mUI->orderFrontMainWindow();
    mUI->changeKeyView();
}

// Stores the page, shows it, and outside mode 0 and printing starts one writer thread for it. A
// page with an empty record is dropped, as is one that arrives after the list was released.
void AppMainCntlr::addImgInfo(const PelScannedPage& page)
{
    if (page.record.isEmpty())
        return;
    int index = 0;
    {
        // The lock ends with this block because the display step below waits for the main thread,
        // and main-thread code takes the same lock to count or read pages. Holding it across that
        // wait could deadlock.
        std::lock_guard lock(mImgInfoLck);
        if (!mImgInfoArray)
            return;
        // The size before the append is the new page's index, so the first page gets 0. Both steps
        // share one lock, so two pages cannot get the same index.
        index = int(mImgInfoArray->size());
        mImgInfoArray->push_back(page.record);
    }
    const int m = curScanModeType();
    const int f = curFuncTypeApp();
    // Every page is shown as it arrives, whatever its writer is doing.
    {
        const QImage preview = page.preview;
        const QImage thumbnail = page.thumbnail;
        performOnMainWaiting([this, index, preview, thumbnail] { mUI->displayOfPreview(index, preview, thumbnail); });
    }
    refreshPageProgress();
    // In mode 0 the pages are written together after the confirm view, and function 2 prints them,
    // so neither needs a writer per page.
    if (m == 0 || f == 2)
        return;
    // The writer is counted before its thread starts, so that nothing sees "no writer
    // alive" between the page's arrival and the writer's start.
    upReadImgFileForJobScnCount();
    auto peers = mPeers;
    const QImage preview = page.preview;
    const QImage thumbnail = page.thumbnail;
    performOnNewThread([this, peers, index, preview, thumbnail] {
        peers->readImgFileForJobScn(index, preview, thumbnail);
        // Counted down only after the read has returned: finishScan and executeScanOnCntlr both
        // treat a count of zero as no writer at work.
        downReadImgFileForJobScnCount();
    });
}

// ---- Finish and output start ------------------------------------------------------------

void AppMainCntlr::performFinishScanLater()
{
    // Repeated requests collapse into one pending finishScan. The zero delay queues it on the run
    // loop instead of calling it from within the current state change.
    kd::Delayed::cancelPreviousPerformRequests(this, kFinishScanKey);
    kd::Delayed::performAfterDelay(this, kFinishScanKey, [this] { finishScan(); }, 0.0, kd::RunLoopMode::Default);
}

void AppMainCntlr::finishScan()
{
    // While the transfer or a writer is still busy, the method queues itself again rather than
    // blocking, so the main thread stays free for the page displays that the scan waits on.
    if (isRunningScanThread() || readImgFileForJobScnCount() > 0) {
        performFinishScanLater();
        return;
    }
    // A run without pages never reaches the confirm view; the state stays as it was.
    if (countOfImgInfoDict() == 0)
        return;
    // The confirm view works on a copy, so changes made there do not touch the selected job. An
    // existing copy is kept, which preserves earlier choices when more pages were scanned from the
    // confirm view.
    if (!tmpJobSettingMdl()) {
        if (auto selected = selJobListMdl())
            setTmpJobSettingMdl(std::shared_ptr<PelJobListSettingMdl>(selected->copy()));
    }
    mIsScnCancelOnMain = false;
    if (mDeviceCntlr)
        mDeviceCntlr->setIsScanCancel(false);
    mIsWriteFileCancel = false;
    mUI->transitionViewToConfirmOutput();
    setAppState(kStateConfirm);
    // A job that asks for no confirmation goes straight on to output. The tag -1 marks this as a
    // call from the program, not from a button.
    if (curScanModeType() == 1 && !isCurConfirmOutput())
        executeFunction(-1);
}

void AppMainCntlr::executeFunction(int senderTag)
{
    // A negative tag counts as the execute button but skips the settings check below, which is
    // meant for a real control. Any tag other than execute and cancel is ignored.
    const int tag = senderTag < 0 ? kTagConfirmExecute : senderTag;
    if (tag == kTagConfirmCancel) {
        cancelToMain();
        return;
    }
    if (tag != kTagConfirmExecute)
        return;
    try {
        if (senderTag >= 0) {
            CntlSender sender;
            sender.tag = senderTag;
            if (!checkSettingValue(sender))
                return;
        }
        mPeers->checkClosePDF();
        // This state only refreshes the animation. The output work itself is started by the second
        // setAppState at the end of the block.
        setAppState(kStateOutputStarted);
        const int m = curScanModeType();
        if (m == 0) {
            // The free-scan slot remembers the output chosen at confirm.
            const auto work = tmpJobSettingMdl();
            const auto slot0 = jobListMdlAtIndex(PelJobListSettingMdl::kFreeScanSlot);
            // The working model may be the slot itself, in which case there is nothing to carry
            // over. Otherwise the function settings are copied, so the slot does not share an
            // object with the working model, which is dropped when the run ends.
            if (work && slot0 && work != slot0) {
                slot0->setJList_FunctionType(work->jList_FunctionType());
                if (work->jList_FuncSettingMdl())
                    slot0->setJList_FuncSettingMdl(std::shared_ptr<PelFuncSettingMdl>(work->jList_FuncSettingMdl()->copy()));
                slot0->setJList_PluginID(work->jList_PluginID());
                slot0->setJList_PluginGUID(work->jList_PluginGUID());
            }
            clearExceptTargetFuncByIndex(0, false, false);
        }
        // Printing takes the same state in both modes. Otherwise mode 1 already wrote its pages
        // during the scan and goes on to the rotation check, while mode 0 writes everything now.
        // With function 3, for example, mode 1 leads to checkRotateAndRemakeImg and mode 0 to
        // readImgFiles.
        const int f = curFuncTypeApp();
        setAppState(f == 2 ? kStatePrint : (m == 1 ? kStateAfterConfirm : kStateWriteAll));
    } catch (...) {
        // Only exceptions thrown on this thread arrive here; the output steps started on threads
        // of their own are outside this try block.
        KD_Message::showErrorPanel(std::current_exception());
    }
}

// ---- Continuing a run -------------------------------------------------------------------

void AppMainCntlr::backToScan()
{
    // Set by hand because going from the confirm view to state 104 returns early in setAppState,
    // before updateUIByAppState, which sets the flag after a normal end of scan.
    setIsContinueScanState(true);
    mUI->transitionViewToScanning();
    setAppState(kStateScanFinished);
}

void AppMainCntlr::againExeScan(bool senderEnabled)
{
    if (!senderEnabled)
        return;
    if (isContinueScanState())
        executeScan(-1);
}

// ---- The process window -----------------------------------------------------------------

void AppMainCntlr::actionFromProcWindow(int senderTag)
{
    if (senderTag == kTagProcCancel) {
        if (appState() != kStateScanning)
            return;
        const auto scan = curScnMdlApp();
        // True when the scan is not fully automatic, has a prescan value other than 0, and either
        // uses the driver's settings or has a colour type other than 0.
        const bool prescanCounts = scan && !scan->isFullAutoMode() &&
                                   (scan->isUseDriverSetting() || scan->scnStColType() != 0) &&
                                   scan->ccap_KDI_PRESCAN() != 0;
        const unsigned pages = countOfImgInfoDict();
        const bool dialogMode = mDeviceCntlr && mDeviceCntlr->isOpenScnPanel();
        // With the scanner's own panel open, cancelling is accepted. Without it, isOpenZQWin must
        // be false, and if a prescan counts, at least one page must have arrived: with 0 pages the
        // click is ignored, with 1 it goes on.
        if (!dialogMode && !(!isOpenZQWin() && (pages > 0 || !prescanCounts)))
            return;
        // With no pages there is nothing to lose, so the question is skipped.
        if (pages > 0 &&
            KD_Message::showPanel("Confirm", "Cnfm_ScanCancelYesOrNo", "OK", "Cancel", nullptr, 1, 1, true) !=
                KD_Message::kResultFirst)
            return;
        // The scan can end while the question is on screen, so the state is tested again before
        // the cancel is recorded.
        if (appState() == kStateScanning) {
            mUI->setStateInfoStrForProcWin(PelBundleAccess::localizedString("ScanState_ScningCancel"), QString());
            mUI->disableProcCancelButton();
            // Only the request is recorded here; the driver is not called and the view does not
            // change.
            mIsScnCancelOnMain = true;
        }
    } else if (senderTag == kTagProcBackToMain) {
        mUI->endProcWindow();
        cancelToMain();
    } else if (senderTag == kTagProcOpenFolder) {
        // Someone who opens the folder is still using the application, so the pending automatic
        // quit is called off; terminateByAutoClose finds the flag cleared.
        setIsAutoCloseApp(false);
        const QString folder = outputFolderForOpen();
        if (KD_Func::isDirectory(folder)) {
            // The folder is one argument of the opener, never a command line.
            const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
            if (!opener.isEmpty())
                QProcess::execute(opener, {folder});
        }
    }
}

QString AppMainCntlr::outputFolderForOpen() const
{
    const auto func = curFuncMdlApp();
    if (!func)
        return QString();
    // The save type and the folder are looked up by the settings model's own index, so the
    // function type is converted first.
    const int fIndex = PelFuncSettingMdl::fIndexByFType(curFuncTypeApp());
    return saveFolderForType(func.get(), fIndex, func->saveType(fIndex));
}

// Chooses the wording for leaving a run and returns the raw panel result. The caller reads the
// first result as leave and delete written files, the second or a refusal as stay, and anything
// else as leave and keep the files.
int AppMainCntlr::askLeaveScanRun(bool forQuit, bool senderIsJobTable)
{
    const unsigned pages = countOfImgInfoDict();
    if (pages == 0 && (forQuit || senderIsJobTable))
        return KD_Message::showPanel("Confirm", "Cnfm_QuitAppYesOrNo", "OK", "Cancel", nullptr, 1, 1, true);
    const QString firstWritten = mPeers->firstWrittenFilePath();
    // The three-way question appears only when a job run is at the confirm view and has already
    // written a file. It names that file's folder, so the user can decide whether the files stay
    // there.
    if (pages > 0 && curScanModeType() == 1 && curFuncTypeApp() != 1 && appState() == kStateConfirm &&
        !firstWritten.isEmpty()) {
        const QString folder = QFileInfo(firstWritten).absolutePath();
        const QString text =
            kd::formatString(PelBundleAccess::localizedString("Cnfm_ScanCancelToMainYesOrNoOrCancel"), {folder});
        return KD_Message::showPanelLocalizedStr("Confirm", text, "Cnfm_ScanCancelToMainYes", "Cancel",
                                                 "Cnfm_ScanCancelToMainNo", 1, 2, true);
    }
    return KD_Message::showPanel("Confirm", "Cnfm_ScanCancelToMainYesOrNo", "OK", "Cancel", nullptr, 1, 1, true);
}

// Returns true only if a run in states 100 to 200 was cancelled. False means either that nothing
// changed or that the main view was restored with no run to cancel.
bool AppMainCntlr::clearProcessAndShiftToMain(LeaveSender sender)
{
    bool deleteFiles = false;
    bool cancelled = false;
    if (isValidCancelState()) {
        // This sender is never asked: within a run its files are deleted, and outside one the
        // method returns without doing anything. A None sender with no pages also skips the
        // question, but keeps written files.
        if (sender == LeaveSender::Number) {
            deleteFiles = true;
        } else if (countOfImgInfoDict() > 0 || sender != LeaveSender::None) {
            const int answer = askLeaveScanRun(false, sender == LeaveSender::JobTable);
            if (answer == KD_Message::kResultSecond || answer == KD_Message::kResultRefused)
                return false;
            deleteFiles = answer == KD_Message::kResultFirst;
        }
        // Waits until the cancel flags are set, so that they are already up when the page list and
        // the temporary folder go away.
        performOnMainWaiting([this] { scanCancelOnMain(); });
        cancelled = true;
    } else if (sender == LeaveSender::Number) {
        return false;
    }
    mPeers->checkClosePDF();
    mUI->transitionViewToMain();
    setAppState(kStateMain);
    // releaseImgInfoArray clears the same two things but returns early when no list exists, so
    // they are cleared here for that case too.
    setTmpJobSettingMdl(nullptr);
    mPeers->clearTmpWriteFileNames();
    releaseImgInfoArray(deleteFiles);
    PelUtilsMethod::removeTmpFolder();
    return cancelled;
}

void AppMainCntlr::cancelToMain()
{
    clearProcessAndShiftToMain(LeaveSender::None);
}

// ---- Cancel protocol --------------------------------------------------------------------

void AppMainCntlr::scanCancelOnMain()
{
    // The writers' flag is raised first, because cancelDriver waits for the main thread before it
    // returns.
    mIsWriteFileCancel = true;
    cancelDriver(true);
}

void AppMainCntlr::scanCancelOnMainFromDeviveCntlr()
{
    const int s = appState();
    // In states 100 to 102 the device's cancel counts only if one was sent to the driver; from 103
    // to 199 it always counts. State 101 without a sent cancel is therefore ignored, as is any
    // state from 200 on.
    const bool pass = (s >= 100 && s <= 102 && wasSentCancelToDSOnCntlr()) || (s >= 103 && s <= 199);
    if (!pass)
        return;
    // The exchange lets one caller through, however many threads report the cancel at once. Later
    // reports are dropped until setIsInvalidScanCancelOnMain(false) opens the gate again.
    bool expected = false;
    if (!sIsInvalidScanCancelOnMain.compare_exchange_strong(expected, true))
        return;
    performOnMainWaiting([this] { scanCancelOnMain(); });
}

void AppMainCntlr::setIsInvalidScanCancelOnMain(bool invalid)
{
    sIsInvalidScanCancelOnMain = invalid;
}

bool AppMainCntlr::isInvalidScanCancelOnMain() const
{
    return sIsInvalidScanCancelOnMain.load();
}

// ---- Device-controller wrappers ---------------------------------------------------------

uint32_t AppMainCntlr::curDSStateOnCntlr() const
{
    // Without a device the value is 10, which isReadyScan does not accept, so a missing scanner
    // reads as not ready.
    return mDeviceCntlr ? mDeviceCntlr->curDSState() : 10;
}

bool AppMainCntlr::isReadyScan() const
{
    const uint32_t state = curDSStateOnCntlr();
    return state == 30 || state == 80;
}

bool AppMainCntlr::wasSentCancelToDSOnCntlr() const
{
    return mDeviceCntlr && mDeviceCntlr->wasSentCancelToDS();
}

void AppMainCntlr::cancelDriver(bool cancel)
{
    if (!mDeviceCntlr)
        return;
    auto device = mDeviceCntlr;
    performOnMainWaiting([device, cancel] { device->setIsScanCancel(cancel); });
}

bool AppMainCntlr::isCancelDriver() const
{
    return mDeviceCntlr && mDeviceCntlr->isScanCancel();
}

bool AppMainCntlr::isRunningScanThread() const
{
    return mDeviceCntlr && mDeviceCntlr->isRunningMemXfer();
}

bool AppMainCntlr::isFinishScan() const
{
    return mDeviceCntlr && mDeviceCntlr->isFinishMSGReset();
}

bool AppMainCntlr::isValidSyncDriver() const
{
    // The standby test also accepts an ended scan, states 104 and 105, which is what lets a
    // continued run pass.
    return !isRunningScanThread() && isReadyScan() && isStandbyScnState();
}

bool AppMainCntlr::isCheckValidSyncDriver()
{
    if (isValidSyncDriver())
        return true;
    KD_Message::showPanel("Error", "Err_NotUseScannerDriver", "OK", nullptr, nullptr, 2, 0, true);
    return false;
}

bool AppMainCntlr::isCheckValidSelectedJob()
{
    // Mode 0 works without a job; in other modes a selected index of -1 means that no row is
    // chosen.
    if (curScanModeType() == 0 || selectedIndexOfMainJobTableView() != -1)
        return true;
    KD_Message::showPanel("Error", "Err_NoSelectedJob", "OK", nullptr, nullptr, 2, 0, true);
    return false;
}

// ---- Page list --------------------------------------------------------------------------

void AppMainCntlr::initImgInfoArray()
{
    {
        std::lock_guard lock(mImgInfoLck);
        // An existing list keeps its pages; only a missing one is created.
        if (!mImgInfoArray)
            mImgInfoArray.emplace();
    }
    mPeers->initWriteFilePathArray();
}

// Ends the run's bookkeeping. A second call finds no list and returns, so nothing is reset twice.
// The lock covers only the list itself and is released before the peers and the view are called.
void AppMainCntlr::releaseImgInfoArray(bool deleteWrittenFiles)
{
    {
        std::lock_guard lock(mImgInfoLck);
        if (!mImgInfoArray)
            return;
        mImgInfoArray.reset();
    }
    if (mDeviceCntlr)
        mDeviceCntlr->resetTmpFileIndex();
    // Both the finished flag and the count must go: a count left from this run could match the
    // next run's page number too early.
    clearIsFinScanAndWritedFile();
    resetWritedFileSize();
    setIsCheckedMailSize(false);
    setIsCancelMailAttached(false);
    setSizeOverIndex(-2);
    mPeers->releaseWriteFilePathArray(deleteWrittenFiles);
    setIsOpenPDF(false);
    setWritedFilesSizePDF(0);
    setTmpJobSettingMdl(nullptr);
    mPeers->clearTmpWriteFileNames();
    mUI->resetPreviewArea();
}

bool AppMainCntlr::hasImgInfoArray() const
{
    std::lock_guard lock(mImgInfoLck);
    // Tells an empty list from none at all; countOfImgInfoDict gives 0 for both.
    return mImgInfoArray.has_value();
}

std::optional<QVariantMap> AppMainCntlr::imgInfoAtIndex(int index) const
{
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray || index < 0 || size_t(index) >= mImgInfoArray->size())
        return std::nullopt;
    // Returns a copy, so the caller may keep it after the lock is released, but changes to it do
    // not reach the list.
    return (*mImgInfoArray)[size_t(index)];
}

std::optional<QVariantMap> AppMainCntlr::imgInfoByName(const QString& name) const
{
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray)
        return std::nullopt;
    for (const auto& record : *mImgInfoArray) {
        if (record.value(QString::fromLatin1(kImgInfoNameKey)).toString() == name)
            return record;
    }
    return std::nullopt;
}

unsigned AppMainCntlr::countOfImgInfoDict() const
{
    std::lock_guard lock(mImgInfoLck);
    return mImgInfoArray ? unsigned(mImgInfoArray->size()) : 0U;
}

std::vector<QVariantMap> AppMainCntlr::imgInfoArrayCopy() const
{
    std::lock_guard lock(mImgInfoLck);
    // A snapshot: callers can walk it without the lock, and pages added later do not appear in it.
    return mImgInfoArray ? *mImgInfoArray : std::vector<QVariantMap>();
}

void AppMainCntlr::replaceImgInfoByParam(int index, const QString& key, const QVariant& value)
{
    // Rotation is the one entry that may be changed this way. The value is stored as the converted
    // integer, so a text "90" becomes the number 90.
    if (key != QLatin1String(kImgInfoRotateKey) || !value.isValid())
        return;
    bool ok = false;
    const int rotate = value.toInt(&ok);
    if (!ok)
        return;
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray || index < 0 || size_t(index) >= mImgInfoArray->size())
        return;
    QVariantMap record = (*mImgInfoArray)[size_t(index)];
    record.insert(key, rotate);
    (*mImgInfoArray)[size_t(index)] = record;
}

bool AppMainCntlr::removeImgInfoAtIndex(int index)
{
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray || index < 0 || size_t(index) >= mImgInfoArray->size())
        return false;
    // Later pages move down by one, so indexes taken before the call no longer fit them.
    mImgInfoArray->erase(mImgInfoArray->begin() + index);
    return true;
}

bool AppMainCntlr::moveImgInfo(int from, int to)
{
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray)
        return false;
    auto& pages = *mImgInfoArray;
    const int count = int(pages.size());
    if (from < 0 || to < 0 || from >= count || to >= count)
        return false;
    // Only the stretch between the two positions shifts. With A B C D, moving 0 to 2 gives B C A
    // D, and moving 3 to 1 gives A D B C. Equal positions change nothing and still return true.
    if (from < to)
        std::rotate(pages.begin() + from, pages.begin() + from + 1, pages.begin() + to + 1);
    else
        std::rotate(pages.begin() + to, pages.begin() + from, pages.begin() + from + 1);
    return true;
}

void AppMainCntlr::removeDisusedTmpFile()
{
    const QString folder = PelUtilsMethod::tmpImageFolderPath();
    auto names = KD_Func::directoryFilesAtPath(folder);
    if (!names)
        return;
    {
        // Names still used by a page are struck from the directory listing under the lock; the
        // slower deletions follow without it. With no page list, nothing is struck out.
        std::lock_guard lock(mImgInfoLck);
        if (mImgInfoArray) {
            for (const auto& record : *mImgInfoArray)
                names->removeAll(record.value(QString::fromLatin1(kImgInfoNameKey)).toString());
        }
    }
    for (const QString& name : *names) {
        // Files without this marker in their names are left alone, even if no page refers to them.
        if (name.contains(QLatin1String("tmpImg_")))
            KD_Func::isRemoveFile(QDir(folder).filePath(name));
    }
}

// Takes two kinds of report: a negative index carries the end of the scan, any other index says
// that page was written. With 3 pages, (false, 2) sets the count to 3 and returns false; a later
// (true, -1) returns true. The order may also be reversed, since both values are kept under one
// lock.
bool AppMainCntlr::isFinScanAndWritedFile(bool finished, int index)
{
    std::lock_guard finishLock(mFinScanAndWritedFileLck);
    if (index < 0)
        mIsFinScanLastIndex = finished;
    else
        mCountWritedFile = index + 1;
    // Lock order: the finish lock, then the page-list lock (inside countOfImgInfoDict).
    return mIsFinScanLastIndex && countOfImgInfoDict() == unsigned(mCountWritedFile);
}

void AppMainCntlr::clearIsFinScanAndWritedFile()
{
    std::lock_guard lock(mFinScanAndWritedFileLck);
    mIsFinScanLastIndex = false;
    mCountWritedFile = 0;
}

void AppMainCntlr::clearIsFinScan()
{
    std::lock_guard lock(mFinScanAndWritedFileLck);
    mIsFinScanLastIndex = false;
}

int AppMainCntlr::countWritedFile() const
{
    std::lock_guard lock(mFinScanAndWritedFileLck);
    return mCountWritedFile;
}
