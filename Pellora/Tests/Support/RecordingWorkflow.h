// A stand-in for the scan workflow: keeps an application state with the workflow's rules
// that the controller relies on, prepares the temporary page folder when a scan becomes
// ready, and records everything the device controller asks of it.
#pragma once

#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>

#include "PelDeviceCntlrDelegate.h"

class RecordingWorkflow : public PelDeviceCntlrDelegate {
public:
    // ---- Script ----
    unsigned pageListCount = 0;
    int scanModeType = 0;  // 0 free scan, 1 job
    int funcType = 0;
    bool allPagesWritten = true;
    QSizeF previewNow{400, 600};
    QSizeF previewAtMinimum{200, 300};
    std::atomic<bool> cancelOnMain{false};
    // Runs inside scanCancelOnMainFromDeviveCntlr, on the main thread.
    std::function<void()> onScanCancel;

    // ---- Record ----
    int state = 0;
    QList<int> states;
    int scanReadyCalls = 0;
    std::atomic<int> scanCancelCalls{0};
    QList<PelScannedPage> pages;
    bool writeFileCancel = false;
    bool invalidScanCancel = true;
    QList<bool> watchingDeviceBtn;
    QList<QStringList> statusLines;
    QList<int> finScanQueries;
    bool callsOffMainThread = false;

    void scanReadyByTwainCB() override;
    void setAppState(int newState) override;
    int appState() const override { return state; }
    bool isScnCancelOnMain() const override { return cancelOnMain.load(); }
    void scanCancelOnMainFromDeviveCntlr() override;
    void setIsInvalidScanCancelOnMain(bool invalid) override { invalidScanCancel = invalid; }
    unsigned countOfImgInfoDict() const override { return pageListCount; }
    int curScanModeType() const override { return scanModeType; }
    int curFuncTypeApp() const override { return funcType; }
    bool isFinScanAndWritedFile(bool value, int index) override;
    void addImgInfo(const PelScannedPage& page) override;
    void setIsWriteFileCancel(bool cancel) override { writeFileCancel = cancel; }
    void sendChangeValidWatchingDeviceBtn(bool valid) override { watchingDeviceBtn.append(valid); }
    QSizeF previewSizeByMainWindow(bool atMinimum) const override { return atMinimum ? previewAtMinimum : previewNow; }
    void setStateInfoStrForProcWinForPfm(const QStringList& pair) override;

private:
    void checkMainThread();
};
