// PelDeviceCntlr: the application's one device controller. It owns the TWAIN host wrapper,
// opens the Data Source Manager for the whole run, finds and opens the scanner's data
// source, sends it a job's scan settings as capabilities (PelDeviceCntlr+Capability.cpp),
// enables it for a scan or for its own settings dialog, follows its callbacks, device events
// and cancel, and pulls every page by memory transfer into a raw page file with a preview
// and a thumbnail on a thread of its own (PelDeviceCntlr+Transfer.cpp).
//
// Every Data Source Manager call is made on the main thread; the transfer thread reaches
// the data source and the workflow only through waited main-thread calls. The workflow is
// reached through the delegate (PelDeviceCntlrDelegate); with no delegate the controller
// still talks to the data source but hands nothing over.
#pragma once

#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "KD_TWAINHandler.h"
#include "PelDeviceCntlrDelegate.h"
#include "PelScanSettingMdl.h"
#include "kd/Twain.h"

// The record of the 'GtDI' pass-through: four counters.
struct tagDeviceInfo {
    uint32_t counters[4];
};
static_assert(sizeof(tagDeviceInfo) == 16);

// Posted (no object) after the data source's settings dialog was closed with OK and the
// edited settings were read back into the current scan setting model.
inline constexpr const char* Driver_MSG_CLOSEDSOK_Notification = "Driver_MSG_CLOSEDSOK_Notification";

extern "C" TW_UINT16 TWAIN_ScanCallback(pTW_IDENTITY origin, pTW_IDENTITY destination, TW_UINT32 group,
                                        TW_UINT16 dataType, TW_UINT16 message, TW_MEMREF data);

class PelDeviceCntlr {
public:
    // The singleton, created on first use (main thread). Its wrapper talks to DSM_Entry
    // unless setManagerEntryForTesting named another entry before the creation.
    static PelDeviceCntlr* sharedDeviceCntlr();
    // Destroys the singleton (it disables and closes what is still open and closes the
    // manager); the next sharedDeviceCntlr makes a new one.
    static void terminateDeviceCntlr();
    // The singleton when it exists, else null (never creates it).
    static PelDeviceCntlr* existingDeviceCntlr();
    static void setManagerEntryForTesting(DSMENTRYPROC entry);

    // The workflow; not owned. Null means the application has no delegate.
    static void setDelegate(PelDeviceCntlrDelegate* delegate);
    static PelDeviceCntlrDelegate* delegate();

    ~PelDeviceCntlr();
    PelDeviceCntlr(const PelDeviceCntlr&) = delete;
    PelDeviceCntlr& operator=(const PelDeviceCntlr&) = delete;

    KD_TWAINHandler* twHandler() const { return mTWAINHandler.get(); }
    // The wrapper's state code: 10, 30, 40, 50, 55, 60, 70, 80 (30 and 80: ready to scan).
    uint32_t curDSState() const;

    void setCurScanSettingMdl(std::shared_ptr<PelScanSettingMdl> model);
    const std::shared_ptr<PelScanSettingMdl>& curScanSettingMdl() const { return mCurScanSettingMdl; }
    void setIsOpenScnPanel(bool open) { mIsOpenScnPanel = open; }
    bool isOpenScnPanel() const { return mIsOpenScnPanel; }
    void resetTmpFileIndex() { mTmpFileIndex = 0; }
    int32_t tmpFileIndex() const { return mTmpFileIndex; }

    bool wasSentCancelToDS() const;
    // Sends the abort pass-through 'AbRq' at most once per scan.
    void sendCancelToDS();
    // The data source's condition code; 0xFFFF when the status cannot be read.
    uint16_t getStatusCC();

    // Finds the first data source whose identity is the scanner's and opens it. A TWAIN
    // return code (7 when none was found).
    int32_t findDSAndOpenDS();
    // Opens the data source, sends the model's settings and enables it for a scan (panel
    // false) or for its settings dialog (true). False after an alert.
    bool openDS(std::shared_ptr<PelScanSettingMdl> model, bool isOpenScnPanel);

    // Main-thread handlers of the callback.
    void deviceEvent();
    void closeRequest();
    void closeOK();

    // Operations nothing in the application calls; each is one wrapper call.
    int closeDSForAppQuit();
    uint32_t getDeviceBtnStatus();
    tagDeviceInfo getDeviceInfo();
    void resetRollerCount(uint32_t command);

    // ---- Capability mapping (PelDeviceCntlr+Capability.cpp) ------------------------------
    // Sends the current model's values. True when every MSG_SET answered 0; otherwise
    // false and *result holds the first non-zero code when it was 0 on entry.
    bool setCCAPsValues(TW_INT16* result);
    // Reads every value back. Clears *result first. The model changes only when every
    // read succeeded; otherwise false with the first non-zero code in *result.
    bool getCCAPsValues(TW_INT16* result);

    // ---- Memory transfer (PelDeviceCntlr+Transfer.cpp) -------------------------------------
    void setIsRunningMemXfer(bool running);
    bool isRunningMemXfer() const { return mIsRunningMemXfer.load(); }
    void setIsScanCancel(bool cancel);
    bool isScanCancel() const { return mIsScanCancel.load(); }
    // The transfer holds back its next page until the pages handed over are written.
    bool isWaitingForRoomForNextPage() const { return mIsWaitingForRoom.load(); }
    void setIsFinishMSGReset(bool finished) { mIsFinishMSGReset.store(finished); }
    bool isFinishMSGReset() const { return mIsFinishMSGReset.load(); }
    int32_t scnErr() const { return mScnErr.load(); }
    // Main thread: waits (running the event loop) for the previous transfer thread to end,
    // then starts the next page's transfer thread.
    void xferReady();
    // Main thread: reports the end of the scan to the workflow.
    void sendMSGReset(bool ok);

    // Fits width x height into `box` without enlarging; bad sizes are left alone.
    static void sizeForPreImg(int* width, int* height, QSizeF box);

private:
    explicit PelDeviceCntlr(DSMENTRYPROC entry);

    // The transfer thread's steps.
    void completeMemoryXfer();
    void terminateScan(bool ok);
    // Holds the transfer back while the workflow has no room for another page.
    void waitForRoomForNextPage();
    void getImageInfoOnMain();
    void getPendingXfersOnMain();
    void getSetupMemXferOnMain();
    void getImageMemXferOnMain();
    void endxferPendingXfersOnMain();
    void resetPendingXfersOnMain();
    void disableDSOnMain();
    void closeDSOnMain();
    void cancelNotice();
    // Runs fn on the main thread and waits for it (default run-loop mode).
    static void onMainWaiting(const std::function<void()>& fn);
    void setAppStateNumOnMain(int state);
    void showMemFullAlert();

    int sendPassThru(uint32_t command, void* data, uint32_t dataBytes);
    void showErrorAlert(const char* msgKey);

    std::unique_ptr<KD_TWAINHandler> mTWAINHandler;
    std::shared_ptr<PelScanSettingMdl> mCurScanSettingMdl;
    bool mIsOpenScnPanel = false;
    std::atomic<bool> mIsRunningMemXfer{false};
    std::atomic<bool> mIsScanCancel{false};
    std::atomic<bool> mIsWaitingForRoom{false};
    std::mutex mRunningMemXferLck;
    std::mutex mScanCancelLck;
    std::atomic<bool> mIsFinishMSGReset{false};
    std::atomic<int32_t> mScnErr{0};
    TW_IMAGEINFO mImageInfo{};
    TW_SETUPMEMXFER mSetupMemXfer{};
    TW_IMAGEMEMXFER mImageMemXfer{};
    TW_PENDINGXFERS mPendingXfers{};
    TW_USERINTERFACE mUserInterface{};
    TW_STATUS mDSStatus{};
    std::atomic<int32_t> mTmpFileIndex{0};
    std::thread mXferThread;
    // The last search found the scanner's own source and asked it to open.
    bool mOpenedOurSource = false;

    friend TW_UINT16 TWAIN_ScanCallback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);
};
