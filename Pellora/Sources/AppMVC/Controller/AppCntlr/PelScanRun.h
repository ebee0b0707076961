// PelScanRun: the scan run of the main controller: Start, the scanner ready, pages arriving,
// the finish and written-page bookkeeping, the confirm view's output start, continuing a
// run, the cancel protocol, leaving for the main view, and the page list with its lock.
//
// The controller owns one for its whole life and offers its calls under their own names;
// the run reaches the window, the device port, the peers and the state machine through the
// controller. Page-list and bookkeeping calls may come from any thread: every access to the
// list is under the page-list lock, and the flags are atomic. The lock order is the finish
// lock, then the page-list lock.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "PelDeviceCntlrDelegate.h"

class AppMainCntlr;

class PelScanRun {
public:
    // Page record keys (the device controller's record).
    static constexpr const char* kImgInfoNameKey = "ImgInfo_NameKey";
    static constexpr const char* kImgInfoRotateKey = "ImgInfo_RotateKey";

    // The sender of a request to leave the scan run for the main view.
    enum class LeaveSender { None, Number, JobTable, Other };

    explicit PelScanRun(AppMainCntlr& cntlr) : mCntlr(cntlr) {}
    PelScanRun(const PelScanRun&) = delete;
    PelScanRun& operator=(const PelScanRun&) = delete;

    // ---- Scan flow (main thread) -------------------------------------------------------
    // The Start button (MainWindowTag::Start) or nothing (-1).
    void executeScan(int senderTag);
    bool executeScanOnCntlr();
    void scanReadyByTwainCB();
    void addImgInfo(const PelScannedPage& page);
    void finishScan();
    // finishScan on the next turn of the main event loop (one request at a time).
    void performFinishScanLater();
    // The confirm view's buttons; -1 counts as execute (MainWindowTag::ConfirmExecute) without a settings check.
    void executeFunction(int senderTag);
    void backToScan();
    // The scan-again button; acts only when it is enabled.
    void againExeScan(bool senderEnabled);
    // The process window's buttons (ProcessWindowTag::Cancel, ::BackToMain, ::OpenFolder).
    void actionFromProcWindow(int senderTag);
    bool clearProcessAndShiftToMain(LeaveSender sender);
    void cancelToMain();
    // The folder the open-folder button opens; empty when none.
    QString outputFolderForOpen() const;
    // The question before leaving a scan run or quitting: 1 delete written files, 0
    // cancel, -1 keep them.
    int askLeaveScanRun(bool forQuit, bool senderIsJobTable);

    // ---- Cancel protocol ---------------------------------------------------------------
    void scanCancelOnMain();
    void scanCancelOnMainFromDeviveCntlr();
    void setIsScnCancelOnMain(bool value) { mIsScnCancelOnMain.store(value); }
    bool isScnCancelOnMain() const { return mIsScnCancelOnMain.load(); }
    void setIsInvalidScanCancelOnMain(bool invalid);
    bool isInvalidScanCancelOnMain() const;
    // The writers' stop flag.
    void setIsWriteFileCancel(bool cancel) { mIsWriteFileCancel.store(cancel); }
    bool isWriteFileCancel() const { return mIsWriteFileCancel.load(); }

    // ---- Device-controller wrappers ----------------------------------------------------
    bool isReadyScan() const;
    uint32_t curDSStateOnCntlr() const;
    bool wasSentCancelToDSOnCntlr() const;
    // Sets the device controller's scan-cancel flag (on the main thread, waiting).
    void cancelDriver(bool cancel);
    bool isCancelDriver() const;
    bool isRunningScanThread() const;
    bool isFinishScan() const;
    bool isValidSyncDriver() const;
    bool isCheckValidSyncDriver();
    bool isCheckValidSelectedJob();

    // ---- Page list (any thread; every access under the page-list lock) -----------------
    void initImgInfoArray();
    void releaseImgInfoArray(bool deleteWrittenFiles);
    bool hasImgInfoArray() const;
    std::optional<QVariantMap> imgInfoAtIndex(int index) const;
    std::optional<QVariantMap> imgInfoByName(const QString& name) const;
    unsigned countOfImgInfoDict() const;
    // A copy of the whole list (empty without a list).
    std::vector<QVariantMap> imgInfoArrayCopy() const;
    // [index, key, value]: only the rotation key is replaced.
    void replaceImgInfoByParam(int index, const QString& key, const QVariant& value);
    // Removes a page the user deleted from the preview; false when out of range.
    bool removeImgInfoAtIndex(int index);
    // Moves a page the user dragged in the preview to `to` (an index after its removal), in one
    // locked step; false when either index is out of range.
    bool moveImgInfo(int from, int to);
    // After a cancelled write only: drops every page after index `keep`, in one locked step.
    void removeImgInfoOverIndex(int keep);
    void removeDisusedTmpFile();
    // Finish bookkeeping: index < 0 marks the last page in (finished), else the page
    // index written. True when the last page is in and every page is written.
    bool isFinScanAndWritedFile(bool finished, int index);
    void clearIsFinScanAndWritedFile();
    void clearIsFinScan();
    int countWritedFile() const;
    // Job-scan page writers alive (changed atomically by the writers).
    void upReadImgFileForJobScnCount() { mReadImgFileForJobScnCount.fetch_add(1); }
    void downReadImgFileForJobScnCount() { mReadImgFileForJobScnCount.fetch_sub(1); }
    int readImgFileForJobScnCount() const { return mReadImgFileForJobScnCount.load(); }
    void resetReadImgFileForJobScnCount() { mReadImgFileForJobScnCount.store(0); }
    // Whether the scanner may hand over its next page now (any thread): not while as many
    // pages as pagesWaitingLimit() wait for their writer, unless the writing was cancelled
    // or the controller is going away, when nothing more is written anyway.
    bool hasRoomForNextPage() const;
    // The fewest pages that may wait for their writer.
    static constexpr int kPagesWaitingLimit = 3;
    // How many pages may wait: a page waiting is a page whose text layer is being recognised
    // (its writer hands it to the recognition workers as it arrives), so as many as there
    // are workers, one a core, besides the page being written; never fewer than
    // kPagesWaitingLimit. Bounded all the same: memory stays flat however fast the scanner.
    static int pagesWaitingLimit();
    // Tests: a limit of their own (0: the machine's again).
    static void setPagesWaitingLimitForTesting(int limit);
    // The PDF bookkeeping the scan run resets.
    void setIsOpenPDF(bool open) { mIsOpenPDF.store(open); }
    bool isOpenPDF() const { return mIsOpenPDF.load(); }
    void setWritedFilesSizePDF(uint64_t size) { mWritedFilesSizePDF.store(size); }
    uint64_t writedFilesSizePDF() const { return mWritedFilesSizePDF.load(); }

private:
    AppMainCntlr& mCntlr;
    // The page list of the running scan run (none outside a run) and its lock. The lock
    // lives as long as the controller, so a thread waiting on it never finds it gone.
    std::optional<std::vector<QVariantMap>> mImgInfoArray;
    mutable std::mutex mImgInfoLck;
    bool mIsFinScanLastIndex = false;
    int mCountWritedFile = 0;
    mutable std::mutex mFinScanAndWritedFileLck;
    std::atomic<bool> mIsScnCancelOnMain{false};
    std::atomic<int> mReadImgFileForJobScnCount{0};
    std::atomic<bool> mIsWriteFileCancel{false};
    std::atomic<bool> mIsOpenPDF{false};
    std::atomic<uint64_t> mWritedFilesSizePDF{0};

    // The user's cancel of this scan has been passed on.
    static std::atomic<bool> sIsInvalidScanCancelOnMain;
};
