// The scanner's data source: the generic TWAIN machinery specialised for this scanner.
// It connects the driver at OPENDS, adapts enable, disable and close to the scanner, runs
// the roller reminder and the device alerts, answers the custom pass-through commands and
// device events, and runs the steps that must happen before the host hears MSG_XFERREADY.
//
// The scan itself (preparing and scanning pages, image information, transfers, the end of
// each transfer) is the scan flow's; its entry points are grouped in
// CKestZQDS+ScanFlow.cpp.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "Core/CDataSource.h"
#include "Core/IZQDriver.h"
#include "ScanParam.h"
#include "Foundation/Timer.h"

struct SImageFilterParam;

class CKestZQDS : public CDataSource {
public:
    CKestZQDS();
    ~CKestZQDS() override;

    uint16_t OpenDS(TW_IDENTITY* origin, TW_IDENTITY* identity) override;
    uint16_t CloseDS(TW_IDENTITY* origin, TW_IDENTITY* identity) override;
    uint16_t EnableDS(TW_IDENTITY* origin, TW_USERINTERFACE* ui) override;
    uint16_t EnableDSUIOnly(TW_IDENTITY* origin, TW_USERINTERFACE* ui) override;
    uint16_t DisableDS(TW_IDENTITY* origin, TW_USERINTERFACE* ui) override;
    uint16_t ResetPendingXfers(TW_IDENTITY* origin, TW_PENDINGXFERS* pending) override;
    uint16_t GetDeviceEvent(TW_IDENTITY* origin, TW_DEVICEEVENT* event) override;
    uint16_t PassThru(TW_IDENTITY* origin, TW_PASSTHRU* passThru) override;
    uint16_t InvokeCallback(TW_CALLBACK* callback, const QVariant* param) override;

    // The host quits: a source left enabled is disabled and closed. A preview page the
    // settings window drops ends its scan.
    uint16_t HandleApplicationWillTerminate(const QVariant* object);
    uint16_t HandleDestroyImageRequest(const QVariant* object);

    uint16_t PendingEndXfers(TW_IDENTITY* origin, TW_PENDINGXFERS* pending) override;
    uint16_t GetImageInfo(TW_IDENTITY* origin, TW_IMAGEINFO* info) override;
    int32_t GetPendingDocumentCount() override;

    int32_t SetupScanner() override;
    uint16_t SetupScannerFailure() const override { return mSetupFault != 0 ? mSetupFault : TWCC_NODS; }
    int32_t TerminateScanner() override;
    // Adds the driver as "ScannerObject" (IZQDriver*) for the settings window.
    bool SetupUserInterfaceParameters(QVariantMap* parameters) override;
    void RecoverScan() override;

    // One idle tick of a running scan: the scan panel and progress window get their
    // events, and the maker's own host, enabled without the dialog, hears device event
    // 0x8004 (during which it may send the abort).
    virtual void Idle();

    // Alerts. ShowAlert: 0 nothing shown, 2 retry (OK on "no page"), 3 stop.
    // ShowContinueModeAlert: 2 retry, 0 continue, 3 stop.
    virtual uint32_t ShowAlert(uint32_t error);
    virtual uint32_t ShowContinueModeAlert(uint32_t error);
    virtual void ShowRollerExchangeAlert();
    // One reminder (roller or pad) where no window can show it: a message to the host.
    void RemindOfExchangeWithoutWindow(const QVariantMap& preferences, bool pad);
    // Manual feeding: runs the scan panel until the user or the panel key starts (false) or
    // stops (true); with autoStart, documents resting in the feeder for longer than the
    // auto-start delay start the scan.
    virtual bool WaitForUserAction(bool autoStart);
    // Documents in the feeder; *error (when given) receives the driver's answer.
    virtual bool IsDocumentReady(uint32_t* error);

    // The scan of one page (CKestZQDS+Scan.cpp), with TWAIN return codes and the condition
    // code left in the source; scanner errors reach the user through ShowAlert.
    uint16_t PrepareScan() override;
    uint16_t ReadImage(uint8_t* data, uint32_t bytesPerLine, uint32_t* lines) override;
    uint16_t FinishScan() override;
    virtual uint32_t ScanPage(tagScanParam* param);
    virtual uint32_t IsBlankPage(uint8_t* blank, tagScanParam* param);
    // The scan parameter record of the next scan, from the capabilities.
    tagScanParam BuildScanParam();
    // The final filter of a page the settings window scanned, with the parameters of the
    // capabilities as they are now; a scanner error.
    virtual uint32_t ApplyFinalImageFilter();
    SImageFilterParam BuildFinalImageFilterParam();

    // Hand-off points of the scan flow (CKestZQDS+ScanFlow.cpp).
    // The settings window's preview (UI scan modes 1 and 2): scans a page, hands it to the
    // window and shows the window. Mode 1 only shows the page and ends its scan; mode 2
    // keeps it for the transfer that continues the scan.
    virtual uint16_t Prescan();
    // Scans ahead to the next page worth transferring, dropping blank ones; a scanner error.
    // *skipped (when given) receives whether the last sheet scanned was blank.
    virtual uint32_t PerformSkipBlankPages(uint8_t* skipped = nullptr);
    // At the end of a hand-fed page: waits at the panel until the user feeds the next sheet
    // (-1, more pages) or stops (0, stop flag set).
    int32_t WaitForManualFeed(bool autoStart);
    // After a page: scans the next image of the batch (the back of the sheet or the next
    // sheet), judged for blankness with checkBlank. Continuous-feeding errors go to the
    // continuous-mode alert: retry feeds again (*rescan), stop ends with the error and
    // clears *jamless, continue keeps what was read. A scanner error.
    uint32_t ScanNextImage(bool checkBlank, bool* jamless, uint8_t* blank, bool* rescan);

    // The localizable keys of an error's alert, as the alert table gives them.
    struct SAlertTexts {
        const char* message;  // null: no alert
        const char* info;
        bool withCancel;
    };
    static SAlertTexts AlertTextsFor(uint32_t error);
    // The message text of the continuous-feeding alert.
    static QString ContinueModeMessage(uint32_t error);

    IZQDriver* Driver() const { return mDriver.get(); }
    uint32_t CurrentDeviceEvent() const { return mCurrentDeviceEvent; }
    int32_t PendingSheetImages() const { return mPendingSheetImages; }
    int32_t ContinueCount() const { return mContinueCount; }
    uint32_t UIScanMode() const { return mUIScanMode; }
    bool StopFlag() const { return mStopFlag; }
    bool IsRollerCheckPending() const { return mRollerCheckPending; }

protected:
    // Signals a device event to the host (MSG_DEVICEEVENT through the callback).
    void SignalDeviceEvent(uint32_t event);
    bool IsMakerHost() const;
    bool IsBackgroundOnlyHost() const;
    void InvalidateTransferReadyTimer();
    // Batch operation: an ordinary scan fed automatically with an open page count, or the
    // driver's batch feeding still running.
    bool IsBatchOperation();
    // A repeating idle timer on the host's thread for the length of one driver call.
    std::shared_ptr<kd::Timer> StartIdleTimer(double interval);
    // Hands the filter parameters to the driver that holds the page.
    virtual uint32_t ApplyDriverImageFilter(const SImageFilterParam& filter);
    // A localized text of the data source bundle.
    static QString LocalizedText(const char* key);
    // A host that enabled the source without its dialog and without progress indicators,
    // and draws no alerts of its own: nobody would see an alert, so a device fault reaches
    // it as a condition code instead (ShowAlert).
    bool IsHostWithoutInterface() const;
    // The scanner failed its check at OPENDS with `error`: the open fails with the fault's
    // condition code, and the maker's own host also shows its alert. Returns 0
    // (SetupScanner's failure).
    int32_t FailScannerCheck(uint32_t error);
    // The condition code that names a scanner error to such a host.
    static uint16_t FaultConditionCode(uint32_t error);
    // The continuous-feeding alert where no window can be answered (such a host, or the
    // maker's host running without a window): the settings window's answer for it.
    int AnswerContinueModeAlertWithoutWindow(uint32_t error);
    // The end of a scan step after ShowAlert answered `answer`: a failure with the fault's
    // condition code when the fault went to the host as one, else the answer.
    uint16_t EndAfterAlert(uint16_t answer);
    // The halftone is error diffusion: black-and-white pages are diffused, not thresholded.
    static bool IsErrorDiffusionHalftone(CCapPool* pool);

    std::unique_ptr<IZQDriver> mDriver;
    int32_t mPendingSheetImages = 0;
    int32_t mContinueCount = 0;
    bool mStopFlag = false;
    // A failed image information for the hosts that must keep hearing it until the page ends.
    bool mImageInfoFailed = false;
    bool mRollerCheckPending = false;
    uint32_t mUIScanMode = 0;
    // The condition code of a device fault ShowAlert gave a host without interface, until a
    // scan step returns it.
    uint16_t mFaultCondition = 0;
    // The last such fault, kept after a scan step returned it (scanning ahead reports it
    // once it has given up).
    uint16_t mLastFaultCondition = 0;
    // The condition code of the fault that made the scanner's check at OPENDS fail.
    uint16_t mSetupFault = 0;
    std::shared_ptr<kd::Timer> mTransferReadyTimer;
    // The current scan was started with a card in the card path.
    bool mCardScan = false;
    uint32_t mCurrentDeviceEvent = 0x8001;
    // The driver judged the last page scanned blank.
    bool mLastPageBlank = false;
    // A scan with preview reads its page for the window first; the page then stays the
    // driver's current one for the host's transfer.
    bool mKeepPreviewPage = false;
};
