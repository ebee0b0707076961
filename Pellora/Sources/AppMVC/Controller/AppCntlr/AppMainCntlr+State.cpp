// The application state machine: the one writer of the state number, the predicates, the
// work each state starts and the automatic quit.
#include "AppMainCntlr.h"

#include "Foundation/MainThread.h"
#include "PelModelEnv.h"

namespace {

// Both ends belong to the range.
bool inRange(int s, int low, int high)
{
    return s >= low && s <= high;
}

// Functions whose output goes through the writers (all but print).
bool isWritingFunction(int f)
{
    return f == 0 || f == 1 || f == 3 || f == 4;
}

const QString kAutoCloseKey = QStringLiteral("terminateByAutoClose");

}  // namespace

void AppMainCntlr::setAppState(int state)
{
    const int current = appState();
    if ((state == kStateScanFinished || state == kStateScanFailed) && !inRange(current, 100, 105)) {
        // A late end of scan after the user left the scan run. Only going back from the
        // confirm view to scan more pages stores 104, and starts nothing.
        if (!(current == kStateConfirm && state == kStateScanFinished))
            return;
        mAppState = state;
        mUI->changeKeyView();
        mUI->setNeedsDisplayMainContent();
        return;
    }
    // Storing the current state again does nothing, so the work tied to a state is not started
    // twice.
    if (state == current)
        return;
    {
        const std::lock_guard lock(mOutputNameTimeLock);
        // The time is taken on first reaching the confirm view and kept through output and
        // repeated attempts, so output names stay the same. Any lower state stored below this
        // point drops it, and the next confirm takes a new one.
        if (state == kStateConfirm && !mOutputNameTime)
            mOutputNameTime = pelModelEnv().now();
        else if (state < kStateConfirm)
            mOutputNameTime.reset();
    }
    // The number is stored first because both steps below read it back. updateUIByAppState may
    // replace it: after a failed output, shiftNextDisposeByAppState already sees the confirm state
    // and starts nothing.
    mAppState = state;
    updateUIByAppState();
    shiftNextDisposeByAppState();
    mUI->changeKeyView();
    mUI->setNeedsDisplayMainContent();
}

void AppMainCntlr::setAppStateNum(const QVariant& number)
{
    // An invalid or non-numeric value is ignored rather than taken as 0, which is itself a
    // main-view state.
    if (!number.isValid())
        return;
    bool ok = false;
    const int state = number.toInt(&ok);
    if (!ok)
        return;
    performOnMainWaiting([this, state] { setAppState(state); });
}

std::optional<QDateTime> AppMainCntlr::outputNameTime() const
{
    const std::lock_guard lock(mOutputNameTimeLock);
    return mOutputNameTime;
}

// These ranges overlap on purpose of use, not by exclusion: 103 counts as executing and as
// scanning or writing, but not as plain scanning. A changed state number must be checked against
// each of them.
bool AppMainCntlr::isMainTopState() const { return inRange(appState(), 0, 99); }
bool AppMainCntlr::isExecuteScnState() const { return inRange(appState(), 100, 105); }
bool AppMainCntlr::isExeScningState() const { return inRange(appState(), 100, 102); }
bool AppMainCntlr::isScanningOrWritingState() const { return inRange(appState(), 100, 103); }
bool AppMainCntlr::isFinishScnState() const { return inRange(appState(), 104, 105); }
bool AppMainCntlr::isStandbyScnState() const
{
    // The two ended-scan states count as standby so that more pages can be scanned into the same
    // run.
    const int s = appState();
    return s == 0 || s == kStateStandby || s == kStateScanFinished || s == kStateScanFailed;
}
bool AppMainCntlr::isConfirmFuncState() const { return appState() == kStateConfirm; }
bool AppMainCntlr::isValidCancelState() const { return inRange(appState(), 100, 200); }
bool AppMainCntlr::isExecuteScnFuncState() const { return inRange(appState(), 100, 305); }
bool AppMainCntlr::isOutputProcessingState() const { return inRange(appState(), 300, 305); }
bool AppMainCntlr::isFinishState() const { return inRange(appState(), 300, 309); }
bool AppMainCntlr::isFinishFixState() const { return appState() > 305; }

bool AppMainCntlr::isValidAutoCloseApp() const
{
    // Quitting alone is only for a job that needs neither confirmation nor further pages, and only
    // in the done state itself, not in later ones.
    return isAutoCloseApp() && curScanModeType() == 1 && !isCurConfirmOutput() && !isCurValidContinueScan() &&
           !isContinueScanState() && appState() == kStateDone;
}

void AppMainCntlr::setIsAutoCloseApp(bool value)
{
    // The exchange yields the old value, so the notice is cleared only on a real change from on to
    // off.
    const bool was = mIsAutoCloseApp.exchange(value);
    if (!value && was && appState() == kStateDone)
        mUI->clearAutoCloseNotice();
}

void AppMainCntlr::updateUIByAppState()
{
    const int s = appState();
    if (s == kStateScanFinished || s == kStateScanFailed) {
        if (s == kStateScanFailed || isCurValidContinueScan() || isContinueScanState())
            setIsContinueScanState(true);
    } else if (s == kStateOutputFailed || s == kStateOutputFailed2) {
        // A failed output step goes back to the confirm view; the next attempt renames and
        // moves the files again.
        setIsErrInFinalOutput(true);
        // Stored directly, since setAppState would start a second round of updates from inside
        // this one. The view below still receives the failed state's number, held in s.
        mAppState = kStateConfirm;
    }
    mUI->updateUIByAppState(s);
}

void AppMainCntlr::shiftNextDisposeByAppState()
{
    const int s = appState();
    const int m = curScanModeType();
    const int f = curFuncTypeApp();
    if (inRange(s, 0, 99)) {
        setIsAutoCloseApp(false);
    } else if (inRange(s, 100, 103)) {
        mUI->redisplayAnimationView();
    } else if (s == kStateScanFinished) {
        mUI->redisplayAnimationView();
        // When the run may continue, nothing is scheduled and the scanning view waits for the
        // user.
        if (!isCurValidContinueScan() && !isContinueScanState())
            performFinishScanLater();
        removeDisusedTmpFile();
    } else if (s == kStateScanFailed) {
        mUI->redisplayAnimationView();
        setIsAutoCloseApp(false);
        removeDisusedTmpFile();
    } else if (s == kStateOutputStarted) {
        mUI->redisplayAnimationView();
    } else if (s == kStateWriteAll) {
        // An earlier attempt may have failed and returned to the confirm view, so counts, sizes
        // and paths start afresh. The reset must finish before the thread starts, and the argument
        // false keeps files already written.
        if (m == 0 && isWritingFunction(f)) {
            clearIsFinScanAndWritedFile();
            resetWritedFileSize();
            setIsCheckedMailSize(false);
            setIsCancelMailAttached(false);
            mPeers->releaseWriteFilePathArray(false);
            mPeers->initWriteFilePathArray();
            setIsOpenPDF(false);
            setWritedFilesSizePDF(0);
            auto peers = mPeers;
            performOnNewThread([peers] { peers->readImgFiles(); });
        }
    } else if (s == kStatePrint) {
        if (f == 2) {
            auto peers = mPeers;
            // Printing and the plugin hand-over are queued for the main thread, while the file
            // work of the other states runs on new threads.
            performOnMainLater([peers] { peers->exePrintImgFiles(); });
        }
    } else if (s == kStateAfterConfirm) {
        if (m == 1 && isWritingFunction(f)) {
            auto peers = mPeers;
            performOnNewThread([peers] { peers->checkRotateAndRemakeImg(); });
        }
    } else if (s == kStateRenameAndMove) {
        if (m == 1 && isWritingFunction(f)) {
            auto peers = mPeers;
            performOnNewThread([peers] { peers->renameAndMoveFiles(); });
        }
    } else if (s == kStateHandOver) {
        auto peers = mPeers;
        // Functions 0 and 2 have nothing to hand over, so nothing is started for them here.
        if (f == 1 || f == 3)
            performOnNewThread([peers] { peers->openFileOnApp(true); });
        else if (f == 4)
            performOnMainLater([peers] { peers->sendFileToPlugin(); });
    } else if (s >= kStateDone) {
        if (isValidAutoCloseApp()) {
            // Cancelling first leaves one timer at most. The division by 1000.0 turns milliseconds
            // into seconds and keeps the fraction.
            kd::Delayed::cancelPreviousPerformRequests(this, kAutoCloseKey);
            kd::Delayed::performAfterDelay(this, kAutoCloseKey, [this] { terminateByAutoClose(); },
                                           kAutoCloseDelayMs / 1000.0, kd::RunLoopMode::Common);
        }
    }
}

void AppMainCntlr::terminateByAutoClose()
{
    // The state, the flag or an open dialog may have changed during the delay, so all are tested
    // again. The result is taken before the flag is cleared, as clearing it first would make the
    // test fail each time.
    const bool quit = appState() == kStateDone && isAutoCloseApp() && !isModalWindow();
    setIsAutoCloseApp(false);
    if (quit)
        terminatePel();
}
