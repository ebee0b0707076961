// The scan run: Start, the scanner ready, pages arriving, the finish and written-page
// bookkeeping, the confirm view's output start, continuing a run, the cancel protocol,
// leaving for the main view, and the page list with its lock.
#include "PelScanRun.h"

#include "AppMainCntlr.h"

#include <algorithm>
#include <thread>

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

// Names the pending finish request, so that a new request can cancel the one before it.
const QString kFinishScanKey = QStringLiteral("finishScan");

}  // namespace

// One mark for the whole process: once a cancel reported by the device has been taken, further
// ones are ignored until setIsInvalidScanCancelOnMain(false) clears it.
std::atomic<bool> PelScanRun::sIsInvalidScanCancelOnMain{false};

// ---- Start ------------------------------------------------------------------------------

void PelScanRun::executeScan(int senderTag)
{
    // Open windows are closed and text editing is ended before the settings are checked, so the
    // check does not run in the middle of an edit.
    mCntlr.ui()->endProcWindow();
    mCntlr.ui()->closePrefsPanel();
    mCntlr.ui()->endEditingShortLifeText(true);
    AppMainCntlr::CntlSender sender;
    sender.tag = senderTag;
    if (!mCntlr.checkSettingValue(sender))
        return;
    if (!isCheckValidSyncDriver() || !isCheckValidSelectedJob())
        return;
    mCntlr.clearExceptTargetFuncByIndex(-1, true, false);
    executeScanOnCntlr();
}

bool PelScanRun::executeScanOnCntlr()
{
    // Clears the finish mark but not the count of written pages, because a continued run adds to
    // the pages it already has.
    clearIsFinScan();
    // A new scan must not start while pages are still being transferred or written; both belong to
    // the run before.
    if (isRunningScanThread() || readImgFileForJobScnCount() > 0)
        return false;
    // The three cancel marks of an earlier run, here, at the device and for the writers, are taken
    // back before the driver is opened. Left set, they would make the new run look cancelled from
    // its start.
    mIsScnCancelOnMain = false;
    if (mCntlr.deviceCntlr())
        mCntlr.deviceCntlr()->setIsScanCancel(false);
    mIsWriteFileCancel = false;
    if (!mCntlr.deviceCntlr())
        return false;
    return mCntlr.deviceCntlr()->openDS(mCntlr.curScnMdlApp(), false);
}

void PelScanRun::scanReadyByTwainCB()
{
    if (!mCntlr.isMainTopState())
        return;
    mCntlr.setIsErrInFinalOutput(false);
    mCntlr.setIsContinueScanState(mCntlr.isCurValidContinueScan());
    mCntlr.ui()->transitionViewToScanning();
    setIsOpenPDF(false);
    setWritedFilesSizePDF(0);
    // The flag is set for free scans (mode 0) and for jobs whose function is a plug-in.
    const bool newPluginFolder = mCntlr.curScanModeType() == 0 || mCntlr.curFuncTypeApp() == PelFuncSettingMdl::FuncPlugin;
    PelUtilsMethod::createTmpFolder(newPluginFolder);
    // Makes a page list when there is none and otherwise keeps the present one, so the pages of a
    // continued run are added behind the earlier ones.
    initImgInfoArray();
    mCntlr.setPageActivity(-1, AppMainCntlr::PageActivity::None);
    mCntlr.setAppState(AppMainCntlr::kStateReady);
    mCntlr.ui()->orderFrontMainWindow();
    mCntlr.ui()->changeKeyView();
}

void PelScanRun::addImgInfo(const PelScannedPage& page)
{
    if (page.record.isEmpty())
        return;
    int index = 0;
    {
        // The index is taken and the record appended under one lock, so the index names exactly
        // this page even when other threads use the list. Without a list the run has been left,
        // and the page is dropped.
        std::lock_guard lock(mImgInfoLck);
        if (!mImgInfoArray)
            return;
        index = int(mImgInfoArray->size());
        mImgInfoArray->push_back(page.record);
    }
    const int m = mCntlr.curScanModeType();
    const int f = mCntlr.curFuncTypeApp();
    // Every page is shown as it arrives, whatever its writer is doing.
    {
        // The images are captured by value, and the list lock is already released: the main thread
        // takes the same lock whenever it asks for the page list.
        const QImage preview = page.preview;
        const QImage thumbnail = page.thumbnail;
        mCntlr.performOnMainWaiting(
            [this, index, preview, thumbnail] { mCntlr.ui()->displayOfPreview(index, preview, thumbnail); });
    }
    mCntlr.refreshPageProgress();
    // Free scans and print jobs have no writer per page; their output starts after the confirm
    // step, in executeFunction.
    if (m == 0 || f == 2)
        return;
    // The writer is counted before its thread starts, so that nothing sees "no writer
    // alive" between the page's arrival and the writer's start.
    upReadImgFileForJobScnCount();
    // The writer thread holds its own share of the peers, so they stay alive until its page is
    // done.
    auto peers = mCntlr.sharedPeers();
    const QImage preview = page.preview;
    const QImage thumbnail = page.thumbnail;
    mCntlr.performOnNewThread([this, peers, index, preview, thumbnail] {
        peers->readImgFileForJobScn(index, preview, thumbnail);
        downReadImgFileForJobScnCount();
    });
}

namespace {

std::atomic<int> sPagesWaitingLimitForTesting{0};

}  // namespace

int PelScanRun::pagesWaitingLimit()
{
    // A positive test limit replaces the computed one; 0 means that none is set.
    if (const int limit = sPagesWaitingLimitForTesting.load(); limit > 0)
        return limit;
    // With 8 hardware threads this gives 9, or the constant when that is larger. An unknown thread
    // count is reported as 0 and gives 1, so the constant then acts as the floor.
    return std::max(kPagesWaitingLimit, int(std::thread::hardware_concurrency()) + 1);
}

void PelScanRun::setPagesWaitingLimitForTesting(int limit)
{
    // Negative limits are stored as 0, which brings the computed limit back.
    sPagesWaitingLimitForTesting.store(std::max(0, limit));
}

bool PelScanRun::hasRoomForNextPage() const
{
    // A cancelled write or a stopping controller also counts as room, so that nobody goes on
    // waiting for writers of a run that is being ended.
    return readImgFileForJobScnCount() < pagesWaitingLimit() || isWriteFileCancel() || mCntlr.isStoppingWorkThreads();
}

// ---- Finish and output start ------------------------------------------------------------

void PelScanRun::performFinishScanLater()
{
    // Requested for the controller, so that its end cancels it with its other requests.
    kd::Delayed::cancelPreviousPerformRequests(&mCntlr, kFinishScanKey);
    // A delay of 0 still goes through the run loop, so finishScan can ask for itself again without
    // recursing.
    kd::Delayed::performAfterDelay(&mCntlr, kFinishScanKey, [this] { finishScan(); }, 0.0, kd::RunLoopMode::Default);
}

void PelScanRun::finishScan()
{
    // Tries again on a later pass of the run loop until the transfer has ended and the last writer
    // has counted itself down. Only then is the page list complete enough for the confirm view.
    if (isRunningScanThread() || readImgFileForJobScnCount() > 0) {
        performFinishScanLater();
        return;
    }
    if (countOfImgInfoDict() == 0)
        return;
    // The confirm step works on a copy of the selected job, so changes made there do not touch the
    // job itself. A working copy that already exists, as in a continued run, is kept.
    if (!mCntlr.tmpJobSettingMdl()) {
        if (auto selected = mCntlr.selJobListMdl())
            mCntlr.setTmpJobSettingMdl(std::shared_ptr<PelJobListSettingMdl>(selected->copy()));
    }
    mIsScnCancelOnMain = false;
    if (mCntlr.deviceCntlr())
        mCntlr.deviceCntlr()->setIsScanCancel(false);
    mIsWriteFileCancel = false;
    mCntlr.ui()->transitionViewToConfirmOutput();
    mCntlr.setAppState(AppMainCntlr::kStateConfirm);
    // A job that does not ask for confirmation goes straight on to its output. The -1 marks a
    // start that did not come from a button.
    if (mCntlr.curScanModeType() == 1 && !mCntlr.isCurConfirmOutput())
        executeFunction(-1);
}

// A negative tag is the program's own start: it is treated as Execute but skips the settings
// check, which is made for a button press. Tags other than Execute and Cancel do nothing.
void PelScanRun::executeFunction(int senderTag)
{
    const int tag = senderTag < 0 ? AppMainCntlr::kTagConfirmExecute : senderTag;
    if (tag == AppMainCntlr::kTagConfirmCancel) {
        cancelToMain();
        return;
    }
    if (tag != AppMainCntlr::kTagConfirmExecute)
        return;
    try {
        if (senderTag >= 0) {
            AppMainCntlr::CntlSender sender;
            sender.tag = senderTag;
            if (!mCntlr.checkSettingValue(sender))
                return;
        }
        mCntlr.peers()->checkClosePDF();
        mCntlr.setAppState(AppMainCntlr::kStateOutputStarted);
        const int m = mCntlr.curScanModeType();
        if (m == 0) {
            // The free-scan slot remembers the output chosen at confirm.
            const auto work = mCntlr.tmpJobSettingMdl();
            const auto slot0 = mCntlr.jobListMdlAtIndex(PelJobListSettingMdl::kFreeScanSlot);
            // The working job may be the slot object itself, and then there is nothing to copy
            // over.
            if (work && slot0 && work != slot0) {
                slot0->setJList_FunctionType(work->jList_FunctionType());
                // The slot gets its own copy of the output settings, so later changes to the
                // working job do not reach it.
                if (work->jList_FuncSettingMdl())
                    slot0->setJList_FuncSettingMdl(std::shared_ptr<PelFuncSettingMdl>(work->jList_FuncSettingMdl()->copy()));
                slot0->setJList_PluginID(work->jList_PluginID());
                slot0->setJList_PluginGUID(work->jList_PluginGUID());
            }
            mCntlr.clearExceptTargetFuncByIndex(0, false, false);
        }
        // Read after slot 0 has been updated, so that the choice made at confirm is already in
        // place.
        const int f = mCntlr.curFuncTypeApp();
        // Printing wins in both modes. Otherwise a job (mode 1), whose pages were handed to
        // writers as they arrived, goes to the after-confirm state, while a free scan still has
        // all its pages to write.
        mCntlr.setAppState(f == 2 ? AppMainCntlr::kStatePrint
                                  : (m == 1 ? AppMainCntlr::kStateAfterConfirm : AppMainCntlr::kStateWriteAll));
    } catch (...) {
        KD_Message::showErrorPanel(std::current_exception());
    }
}

// ---- Continuing a run -------------------------------------------------------------------

void PelScanRun::backToScan()
{
    // The page list is left untouched, so the pages scanned so far stay in the run. The flag set
    // here is what againExeScan requires before it starts the next scan.
    mCntlr.setIsContinueScanState(true);
    mCntlr.ui()->transitionViewToScanning();
    mCntlr.setAppState(AppMainCntlr::kStateScanFinished);
}

void PelScanRun::againExeScan(bool senderEnabled)
{
    if (!senderEnabled)
        return;
    if (mCntlr.isContinueScanState())
        executeScan(-1);
}

// ---- The process window -----------------------------------------------------------------

void PelScanRun::actionFromProcWindow(int senderTag)
{
    if (senderTag == AppMainCntlr::kTagProcCancel) {
        if (mCntlr.appState() != AppMainCntlr::kStateScanning)
            return;
        const auto scan = mCntlr.curScnMdlApp();
        // The prescan matters when the job is not fully automatic, either uses the driver's
        // settings or has a non-zero colour type, and has prescan switched on.
        const bool prescanCounts = scan && !scan->isFullAutoMode() &&
                                   (scan->isUseDriverSetting() || scan->scnStColType() != 0) &&
                                   scan->ccap_KDI_PRESCAN() != 0;
        const unsigned pages = countOfImgInfoDict();
        const bool dialogMode = mCntlr.deviceCntlr() && mCntlr.deviceCntlr()->isOpenScnPanel();
        // With the driver's own panel open, Cancel is accepted. Without it, the ZQ window must be
        // closed, and either a page must have arrived or no prescan be in play. For example, 0
        // pages with prescan on is ignored, while 1 page with prescan on goes through.
        if (!dialogMode && !(!mCntlr.isOpenZQWin() && (pages > 0 || !prescanCounts)))
            return;
        // The question is asked only when there are pages to lose; any answer but the first lets
        // the scan go on.
        if (pages > 0 &&
            KD_Message::showPanel("Confirm", "Cnfm_ScanCancelYesOrNo", "OK", "Cancel", nullptr, 1, 1, true) !=
                KD_Message::kResultFirst)
            return;
        // The state is tested again because the scan may have moved on while the question was
        // open.
        if (mCntlr.appState() == AppMainCntlr::kStateScanning) {
            mCntlr.ui()->setStateInfoStrForProcWin(PelBundleAccess::localizedString("ScanState_ScningCancel"),
                                                   QString());
            mCntlr.ui()->disableProcCancelButton();
            // This just raises the mark and does not call the driver, unlike scanCancelOnMain.
            mIsScnCancelOnMain = true;
        }
    } else if (senderTag == AppMainCntlr::kTagProcBackToMain) {
        mCntlr.ui()->endProcWindow();
        cancelToMain();
    } else if (senderTag == AppMainCntlr::kTagProcOpenFolder) {
        mCntlr.setIsAutoCloseApp(false);
        const QString folder = outputFolderForOpen();
        // A folder that does not exist, or the empty path given when there are no output settings,
        // opens nothing.
        if (KD_Func::isDirectory(folder)) {
            // The folder is one argument of the opener, never a command line. The opener runs
            // on its own: a file manager that stays does not hold the window up.
            const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
            if (!opener.isEmpty())
                QProcess::startDetached(opener, {folder});
        }
    }
}

QString PelScanRun::outputFolderForOpen() const
{
    const auto func = mCntlr.curFuncMdlApp();
    if (!func)
        return QString();
    // The save type and the folder are looked up by the function's index, not by its type number,
    // hence the conversion.
    const int fIndex = PelFuncSettingMdl::fIndexByFType(mCntlr.curFuncTypeApp());
    return AppMainCntlr::saveFolderForType(func.get(), fIndex, func->saveType(fIndex));
}

// Picks the question that fits the situation. The first answer leaves the run and the second
// stays. In the three-button form, the third answer leaves but keeps the files already written.
int PelScanRun::askLeaveScanRun(bool forQuit, bool senderIsJobTable)
{
    const unsigned pages = countOfImgInfoDict();
    if (pages == 0 && (forQuit || senderIsJobTable))
        return KD_Message::showPanel("Confirm", "Cnfm_QuitAppYesOrNo", "OK", "Cancel", nullptr, 1, 1, true);
    const QString firstWritten = mCntlr.peers()->firstWrittenFilePath();
    // The three-way question needs a job run (mode 1) waiting at confirm, an output other than
    // mail and at least one written file, since only then is there something on disk to keep or
    // delete.
    if (pages > 0 && mCntlr.curScanModeType() == 1 && mCntlr.curFuncTypeApp() != PelFuncSettingMdl::FuncMail &&
        mCntlr.appState() == AppMainCntlr::kStateConfirm && !firstWritten.isEmpty()) {
        const QString folder = QFileInfo(firstWritten).absolutePath();
        const QString text =
            kd::formatString(PelBundleAccess::localizedString("Cnfm_ScanCancelToMainYesOrNoOrCancel"), {folder});
        return KD_Message::showPanelLocalizedStr("Confirm", text, "Cnfm_ScanCancelToMainYes", "Cancel",
                                                 "Cnfm_ScanCancelToMainNo", 1, 2, true);
    }
    return KD_Message::showPanel("Confirm", "Cnfm_ScanCancelToMainYesOrNo", "OK", "Cancel", nullptr, 1, 1, true);
}

bool PelScanRun::clearProcessAndShiftToMain(LeaveSender sender)
{
    // Leaves the run for the main view. The return value tells whether a running scan was
    // cancelled, not whether the view changed: outside a cancellable state, a sender other than
    // Number still clears everything and gets false.
    bool deleteFiles = false;
    bool cancelled = false;
    if (mCntlr.isValidCancelState()) {
        // A Number sender is not asked and its written files are deleted. Outside a cancellable
        // state it is turned away below, before anything is cleared.
        if (sender == LeaveSender::Number) {
            deleteFiles = true;
        } else if (countOfImgInfoDict() > 0 || sender != LeaveSender::None) {
            const int answer = askLeaveScanRun(false, sender == LeaveSender::JobTable);
            // A refused panel counts as the answer to stay, so nothing is cleared without the
            // user's consent.
            if (answer == KD_Message::kResultSecond || answer == KD_Message::kResultRefused)
                return false;
            // The third answer also gets this far, but with deleteFiles false, so the written
            // files are kept.
            deleteFiles = answer == KD_Message::kResultFirst;
        }
        // The writers and the driver are told to stop before the PDF, the page list and the
        // temporary folder are taken away from them.
        mCntlr.performOnMainWaiting([this] { scanCancelOnMain(); });
        cancelled = true;
    } else if (sender == LeaveSender::Number) {
        return false;
    }
    mCntlr.peers()->checkClosePDF();
    mCntlr.ui()->transitionViewToMain();
    mCntlr.setAppState(AppMainCntlr::kStateMain);
    mCntlr.setTmpJobSettingMdl(nullptr);
    mCntlr.peers()->clearTmpWriteFileNames();
    releaseImgInfoArray(deleteFiles);
    PelUtilsMethod::removeTmpFolder();
    return cancelled;
}

void PelScanRun::cancelToMain()
{
    clearProcessAndShiftToMain(LeaveSender::None);
}

// ---- Cancel protocol --------------------------------------------------------------------

void PelScanRun::scanCancelOnMain()
{
    // The writers' mark is set before the driver is told, so pages that still arrive during the
    // cancel already find it.
    mIsWriteFileCancel = true;
    cancelDriver(true);
}

void PelScanRun::scanCancelOnMainFromDeviveCntlr()
{
    // In states 100 to 102 the report counts only if a cancel was really sent to the driver; from
    // 103 to 199 it counts in any case. State 101 without a sent cancel is ignored, while 150
    // passes.
    const int s = mCntlr.appState();
    const bool pass = (s >= 100 && s <= 102 && wasSentCancelToDSOnCntlr()) || (s >= 103 && s <= 199);
    if (!pass)
        return;
    bool expected = false;
    // The compare-exchange lets exactly one of several simultaneous reports through. The mark then
    // stays set, so later reports stop here too.
    if (!sIsInvalidScanCancelOnMain.compare_exchange_strong(expected, true))
        return;
    mCntlr.performOnMainWaiting([this] { scanCancelOnMain(); });
}

void PelScanRun::setIsInvalidScanCancelOnMain(bool invalid)
{
    sIsInvalidScanCancelOnMain = invalid;
}

bool PelScanRun::isInvalidScanCancelOnMain() const
{
    return sIsInvalidScanCancelOnMain.load();
}

// ---- Device-controller wrappers ---------------------------------------------------------

uint32_t PelScanRun::curDSStateOnCntlr() const
{
    // Without a device the state is 10, which isReadyScan does not accept, so a missing device
    // reads as not ready.
    return mCntlr.deviceCntlr() ? mCntlr.deviceCntlr()->curDSState() : 10;
}

bool PelScanRun::isReadyScan() const
{
    const uint32_t state = curDSStateOnCntlr();
    return state == 30 || state == 80;
}

bool PelScanRun::wasSentCancelToDSOnCntlr() const
{
    return mCntlr.deviceCntlr() && mCntlr.deviceCntlr()->wasSentCancelToDS();
}

void PelScanRun::cancelDriver(bool cancel)
{
    if (!mCntlr.deviceCntlr())
        return;
    AppMainCntlrDevice* device = mCntlr.deviceCntlr();
    mCntlr.performOnMainWaiting([device, cancel] { device->setIsScanCancel(cancel); });
}

bool PelScanRun::isCancelDriver() const
{
    return mCntlr.deviceCntlr() && mCntlr.deviceCntlr()->isScanCancel();
}

bool PelScanRun::isRunningScanThread() const
{
    return mCntlr.deviceCntlr() && mCntlr.deviceCntlr()->isRunningMemXfer();
}

bool PelScanRun::isFinishScan() const
{
    return mCntlr.deviceCntlr() && mCntlr.deviceCntlr()->isFinishMSGReset();
}

bool PelScanRun::isValidSyncDriver() const
{
    // The driver may be used when no transfer is running, the device state is 30 or 80, and the
    // controller itself is on standby.
    return !isRunningScanThread() && isReadyScan() && mCntlr.isStandbyScnState();
}

bool PelScanRun::isCheckValidSyncDriver()
{
    if (isValidSyncDriver())
        return true;
    KD_Message::showPanel("Error", "Err_NotUseScannerDriver", "OK", nullptr, nullptr, 2, 0, true);
    return false;
}

bool PelScanRun::isCheckValidSelectedJob()
{
    // Free scanning (mode 0) needs no job; for the other modes, -1 means that no row of the job
    // table is selected.
    if (mCntlr.curScanModeType() == 0 || mCntlr.selectedIndexOfMainJobTableView() != -1)
        return true;
    KD_Message::showPanel("Error", "Err_NoSelectedJob", "OK", nullptr, nullptr, 2, 0, true);
    return false;
}

// ---- Page list --------------------------------------------------------------------------

void PelScanRun::initImgInfoArray()
{
    {
        std::lock_guard lock(mImgInfoLck);
        // An existing list is kept with its pages. An empty list and no list are different things:
        // addImgInfo accepts pages into the first and drops them for the second.
        if (!mImgInfoArray)
            mImgInfoArray.emplace();
    }
    mCntlr.peers()->initWriteFilePathArray();
}

void PelScanRun::releaseImgInfoArray(bool deleteWrittenFiles)
{
    {
        // The lock covers just the removal of the list, and the clean-up below runs without it.
        // Whoever finds the list already gone returns at once, so the clean-up runs once for each
        // list.
        std::lock_guard lock(mImgInfoLck);
        if (!mImgInfoArray)
            return;
        mImgInfoArray.reset();
    }
    if (mCntlr.deviceCntlr())
        mCntlr.deviceCntlr()->resetTmpFileIndex();
    clearIsFinScanAndWritedFile();
    mCntlr.resetWritedFileSize();
    mCntlr.setIsCheckedMailSize(false);
    mCntlr.setIsCancelMailAttached(false);
    mCntlr.setSizeOverIndex(-2);
    // The caller decides whether the output files written so far are deleted or just forgotten.
    mCntlr.peers()->releaseWriteFilePathArray(deleteWrittenFiles);
    setIsOpenPDF(false);
    setWritedFilesSizePDF(0);
    mCntlr.setTmpJobSettingMdl(nullptr);
    mCntlr.peers()->clearTmpWriteFileNames();
    mCntlr.ui()->resetPreviewArea();
}

bool PelScanRun::hasImgInfoArray() const
{
    std::lock_guard lock(mImgInfoLck);
    return mImgInfoArray.has_value();
}

// Gives a copy, so the record stays usable after the lock is released, but changing it does not
// change the list. Without a list or with an index out of range there is no result.
std::optional<QVariantMap> PelScanRun::imgInfoAtIndex(int index) const
{
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray || index < 0 || size_t(index) >= mImgInfoArray->size())
        return std::nullopt;
    return (*mImgInfoArray)[size_t(index)];
}

std::optional<QVariantMap> PelScanRun::imgInfoByName(const QString& name) const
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

unsigned PelScanRun::countOfImgInfoDict() const
{
    std::lock_guard lock(mImgInfoLck);
    return mImgInfoArray ? unsigned(mImgInfoArray->size()) : 0U;
}

// A snapshot lets callers walk through the pages without holding the lock; pages added later are
// not in it.
std::vector<QVariantMap> PelScanRun::imgInfoArrayCopy() const
{
    std::lock_guard lock(mImgInfoLck);
    return mImgInfoArray ? *mImgInfoArray : std::vector<QVariantMap>();
}

void PelScanRun::replaceImgInfoByParam(int index, const QString& key, const QVariant& value)
{
    // Rotation is the one entry that may be changed from outside. Other keys, invalid values and
    // values that do not convert to a whole number are ignored without notice.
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

bool PelScanRun::removeImgInfoAtIndex(int index)
{
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray || index < 0 || size_t(index) >= mImgInfoArray->size())
        return false;
    // The pages behind the removed one move down by one, so indexes taken earlier no longer fit.
    mImgInfoArray->erase(mImgInfoArray->begin() + index);
    return true;
}

bool PelScanRun::moveImgInfo(int from, int to)
{
    std::lock_guard lock(mImgInfoLck);
    if (!mImgInfoArray)
        return false;
    auto& pages = *mImgInfoArray;
    const int count = int(pages.size());
    if (from < 0 || to < 0 || from >= count || to >= count)
        return false;
    // Moves one page and shifts those in between. With A B C D, moving 0 to 2 gives B C A D, and
    // moving 3 to 1 gives A D B C. Equal indexes take the second branch, which then changes
    // nothing.
    if (from < to)
        std::rotate(pages.begin() + from, pages.begin() + from + 1, pages.begin() + to + 1);
    else
        std::rotate(pages.begin() + to, pages.begin() + from, pages.begin() + from + 1);
    return true;
}

void PelScanRun::removeImgInfoOverIndex(int keep)
{
    std::lock_guard lock(mImgInfoLck);
    // Cuts the list back only while a write cancel is in force. The argument is the last index to
    // keep: with 5 pages, 1 leaves two and -1 leaves none.
    if (isWriteFileCancel() && mImgInfoArray && !mImgInfoArray->empty()) {
        while (mImgInfoArray->size() > size_t(keep + 1))
            mImgInfoArray->pop_back();
    }
}

void PelScanRun::removeDisusedTmpFile()
{
    const QString folder = PelUtilsMethod::tmpImageFolderPath();
    auto names = KD_Func::directoryFilesAtPath(folder);
    if (!names)
        return;
    {
        // Names still in the page list are struck off the folder's listing, so their files
        // survive. The lock is released before the slow file deletions start. Without a list,
        // every temporary image counts as disused.
        std::lock_guard lock(mImgInfoLck);
        if (mImgInfoArray) {
            for (const auto& record : *mImgInfoArray)
                names->removeAll(record.value(QString::fromLatin1(kImgInfoNameKey)).toString());
        }
    }
    for (const QString& name : *names) {
        // Other files in the folder are left alone, even though no page refers to them.
        if (name.contains(QLatin1String("tmpImg_")))
            KD_Func::isRemoveFile(QDir(folder).filePath(name));
    }
}

bool PelScanRun::isFinScanAndWritedFile(bool finished, int index)
{
    // Serves two callers: a negative index records whether the scan has ended, any other index
    // records a written page and ignores the flag. With 3 pages, writing index 2 sets the count to
    // 3, and the result turns true once the end is recorded too, in either order. Storing and
    // comparing under one lock keeps two threads from each missing the other's news.
    std::lock_guard finishLock(mFinScanAndWritedFileLck);
    if (index < 0)
        mIsFinScanLastIndex = finished;
    else
        mCountWritedFile = index + 1;
    // Lock order: the finish lock, then the page-list lock (inside countOfImgInfoDict).
    return mIsFinScanLastIndex && countOfImgInfoDict() == unsigned(mCountWritedFile);
}

void PelScanRun::clearIsFinScanAndWritedFile()
{
    // Both values are reset together, so no thread sees the old count beside a cleared mark.
    std::lock_guard lock(mFinScanAndWritedFileLck);
    mIsFinScanLastIndex = false;
    mCountWritedFile = 0;
}

void PelScanRun::clearIsFinScan()
{
    // Leaves the count alone: after 3 written pages it stays 3, and writing index 3 in the
    // continued run makes it 4.
    std::lock_guard lock(mFinScanAndWritedFileLck);
    mIsFinScanLastIndex = false;
}

int PelScanRun::countWritedFile() const
{
    std::lock_guard lock(mFinScanAndWritedFileLck);
    return mCountWritedFile;
}
