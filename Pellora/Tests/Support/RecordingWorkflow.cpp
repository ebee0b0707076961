/*
 * Records what a device controller asks of its delegate while keeping enough application state for
 * the controller's own decisions. Scan-ready prepares the temporary folder before moving the state
 * to 101, and setAppState drops refused or repeated changes.
 */
#include "RecordingWorkflow.h"

#include "Foundation/MainThread.h"
#include "PelUtilsMethod.h"

void RecordingWorkflow::checkMainThread() {
    if (!kd::MainThread::isMainThread()) callsOffMainThread = true;
}

void RecordingWorkflow::scanReadyByTwainCB() {
    checkMainThread();
    ++scanReadyCalls;
    if (state > 99) return;
    PelUtilsMethod::createTmpFolder(false);
    setAppState(101);
}

void RecordingWorkflow::setAppState(int newState) {
    checkMainThread();
    // 104 and 105 are accepted only from states 100 to 105; asked for in state 0, they leave no
    // entry in states.
    if ((newState == 104 || newState == 105) && !(state >= 100 && state <= 105)) return;
    if (newState == state) return;
    state = newState;
    states.append(newState);
}

void RecordingWorkflow::scanCancelOnMainFromDeviveCntlr() {
    // Counted on the calling thread, before the hop to the main thread, hence the atomic counter.
    ++scanCancelCalls;
    // The workflow's cancel handling runs on the main thread, and its caller waits for it.
    kd::MainThread::perform(
        [this] {
            if (onScanCancel) onScanCancel();
        },
        kd::PerformOptions{true, kd::RunLoopMode::Default, 10000});
}

bool RecordingWorkflow::isFinScanAndWritedFile(bool, int index) {
    checkMainThread();
    finScanQueries.append(index);
    return index < 0 ? allPagesWritten : false;
}

void RecordingWorkflow::addImgInfo(const PelScannedPage& page) {
    checkMainThread();
    pages.append(page);
}

void RecordingWorkflow::setStateInfoStrForProcWinForPfm(const QStringList& pair) {
    checkMainThread();
    statusLines.append(pair);
}
