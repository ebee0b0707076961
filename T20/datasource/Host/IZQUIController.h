// The data source's settings window as the TWAIN core drives it. The window lives in this
// module (T20/ui) and registers a maker for its controller under its class name; the data
// source looks the name up when it needs the window, and a missing name means the window
// cannot be opened. Tests register their own.
//
// The window reports back by notifications in the host process (DataSourceNotifications.h).
#pragma once

#include <QImage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class IZQUIController {
public:
    virtual ~IZQUIController() = default;

    // Prepares the window from the parameter dictionary ("CapabiltyObject",
    // "ScannerObject", "SupportedPapers", "UserGammaDatas"); scanning is true for the
    // scanning dialog, false for the settings-only dialog. False when it cannot set itself up.
    virtual bool setupMainUIWithParam(QVariantMap* parameters, bool scanning) = 0;
    virtual void showMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    virtual bool isMainWindowVisible() const = 0;

    virtual void setShield(bool on) = 0;
    // Enables the progress window's Cancel and runs the window modally (one event now).
    virtual void showProgressWindow() {}
    // Starts the modal run again while the progress window is visible.
    virtual void resumeProgressWindow() {}
    virtual void hideProgressWindow() = 0;
    virtual void suspendProgressWindow() = 0;
    // The floating scan panel for manual feeding.
    virtual void showScanPanel() {}
    virtual void hideScanPanel() = 0;
    // Bit 0 enables Scan, bit 1 Stop, bit 16 shows the scanning text instead of the waiting
    // text (kScanPanel* below).
    virtual void updateScanPanel(uint32_t flags) { (void)flags; }
    // Enables or disables the whole scan panel (while an alert of the window runs).
    virtual void setScanPanelEnabled(bool enabled) { (void)enabled; }
    virtual void setScanPanelWorksWhenModal(bool works) = 0;
    virtual bool isScanPanelVisible() const = 0;
    // One pending event of the scan panel (at most 0.1 s).
    virtual void idleScanPanel() = 0;
    // 2 after Stop was pressed, 1 after Scan, 0 otherwise.
    virtual int scanPanelStatus() const = 0;
    // Runs the scan panel modally until endScanPanelModalSession with the token; ending it
    // also clears the panel's button state.
    virtual int beginScanPanelModalSession() = 0;
    virtual void endScanPanelModalSession(int token) = 0;
    // One event of the progress window; true when the user pressed Cancel.
    virtual bool idleProgress() = 0;
    // After 0.1 s posts CloseRequestNotification with the flag as its object.
    virtual void closeRequest(bool save) = 0;
    // 1 retry, 3 continue with the pages read so far, anything else stop.
    virtual int runModalContinueModeAlert(bool endOfBatchDoubleFeed, const QString& message) = 0;
    // The roller (or pad) exchange reminder; 1 when suppressed or in the background form,
    // otherwise the tag of the button that ended it.
    virtual int runModalRollerExchangeAlert(const QString& message, bool pad, bool backgroundOnly) = 0;
    // Drops the window's delayed requests (before it is released).
    virtual void cancelPreviousPerformRequests() = 0;

    // After a prescan: the page for the preview, with params[0] the prescan resolution in
    // dpi and params[1] true for a positioning prescan; a null image drops the preview.
    virtual void setScanImage(const QImage& image, const QVariantList& params) {
        (void)image;
        (void)params;
    }
    // The colour-mode controls follow the capabilities again (a prescan without the dialog).
    virtual void updateColorModeControls() {}
};

// Flags of updateScanPanel as the data source sends them.
inline constexpr uint32_t kZQScanPanelScan = 0x1;
inline constexpr uint32_t kZQScanPanelStop = 0x2;
inline constexpr uint32_t kZQScanPanelScanningText = 0x10000;
inline constexpr uint32_t kZQScanPanelPrepared = kZQScanPanelScanningText | kZQScanPanelScan | kZQScanPanelStop;
inline constexpr uint32_t kZQScanPanelWaitingForFeed = kZQScanPanelScan | kZQScanPanelStop;
inline constexpr uint32_t kZQScanPanelStarted = kZQScanPanelScanningText | kZQScanPanelStop;

using ZQUIControllerMaker = std::unique_ptr<IZQUIController> (*)();

// The settings window's class name.
inline constexpr const char* kZQUIControllerClassName = "ComKestoElectronicsT20ZQUIController";

// Registers (or, with null, removes) the maker for a class name.
void RegisterZQUIControllerClass(const char* className, ZQUIControllerMaker maker);
// The maker registered under the name; null when none.
ZQUIControllerMaker LookUpZQUIControllerClass(const char* className);
