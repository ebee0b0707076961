// PelDeviceCntlrDelegate: what the device controller needs of the application's scan
// workflow and main window (the application's delegate, the main controller). The device
// controller calls these on the main thread unless a comment says otherwise.
#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <QVariantMap>

// One page handed over by the memory transfer: the page record, the preview (a bitmap of
// the preview's pixel size, shown at its display size) and a thumbnail fitted into 50 x 50.
struct PelScannedPage {
    QVariantMap record;
    QImage preview;
    QSize previewDisplaySize;
    QImage thumbnail;
};

class PelDeviceCntlrDelegate {
public:
    virtual ~PelDeviceCntlrDelegate() = default;

    // Application states: 0..99 idle, 100..105 a scan (101 waiting for paper, 102 scanning
    // a page, 103 scan done and pages still being written, 104 done, 105 cancelled or
    // failed), 200 and up other work.
    virtual void scanReadyByTwainCB() = 0;
    virtual void setAppState(int state) = 0;
    virtual int appState() const = 0;
    virtual bool isExecuteScnState() const {
        const int s = appState();
        return s >= 100 && s <= 105;
    }
    virtual bool isExeScningState() const {
        const int s = appState();
        return s >= 100 && s <= 102;
    }
    // Readable from any thread.
    virtual bool isScnCancelOnMain() const = 0;
    virtual void scanCancelOnMainFromDeviveCntlr() = 0;
    virtual void setIsInvalidScanCancelOnMain(bool invalid) = 0;
    virtual unsigned countOfImgInfoDict() const = 0;
    virtual int curScanModeType() const = 0;
    virtual int curFuncTypeApp() const = 0;
    virtual bool isFinScanAndWritedFile(bool value, int index) = 0;
    virtual void addImgInfo(const PelScannedPage& page) = 0;
    // Readable from any thread: whether the next page may be transferred now. Pages wait
    // for their writer in memory; while too many wait the transfer holds back, so that a
    // scanner faster than the writing fills the driver's bounded read-ahead and pauses,
    // instead of the pages piling up here.
    virtual bool hasRoomForNextPage() const { return true; }
    virtual void setIsWriteFileCancel(bool cancel) = 0;
    virtual void sendChangeValidWatchingDeviceBtn(bool valid) = 0;

    // The main window: the preview area's size now (atMinimumWindowSize false) or at the
    // window's minimum size (true), and the process window's status line.
    virtual QSizeF previewSizeByMainWindow(bool atMinimumWindowSize) const = 0;
    virtual void setStateInfoStrForProcWinForPfm(const QStringList& stateAndInfo) = 0;
};
