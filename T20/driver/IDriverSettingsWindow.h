// What the data source and the driver use of the settings window, its progress window and
// its scan panel. The window itself lives with the data source's interface code; the driver
// side only sees this interface (a fake in tests). The window receives the driver as
// "ScannerObject" and calls it for status queries, maintenance and the preview filter.
//
// No operation throws across this interface: setupMainUI reports failure by its result.
#pragma once

#include <cstdint>
#include <string>

class CKestZQ;

// The parameters the window is prepared from.
struct SMainUIParam {
    void* capabilityObject = nullptr;   // "CapabiltyObject": the capability pool
    CKestZQ* scannerObject = nullptr;   // "ScannerObject": the driver
    const void* supportedPapers = nullptr;  // "SupportedPapers": original and custom papers
    const void* userGammaDatas = nullptr;   // "UserGammaDatas"
};

// Scan panel flags of updateScanPanel.
constexpr uint32_t kScanPanelScanEnabled = 0x1;
constexpr uint32_t kScanPanelStopEnabled = 0x2;
constexpr uint32_t kScanPanelScanningText = 0x10000;

// Answers of runModalContinueModeAlert.
constexpr int32_t kContinueAlertRetry = 1;
constexpr int32_t kContinueAlertKeepPages = 3;

// Scan panel states of scanPanelStatus.
constexpr int32_t kScanPanelIdle = 0;
constexpr int32_t kScanPanelScanPressed = 1;
constexpr int32_t kScanPanelStopPressed = 2;

class IDriverSettingsWindow {
public:
    virtual ~IDriverSettingsWindow() = default;

    // scanDialog: true for the scanning dialog, false for the settings-only dialog and for a
    // window made only for the progress window and the scan panel. False: not prepared.
    virtual bool setupMainUI(const SMainUIParam& param, bool scanDialog) = 0;
    virtual void showMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    virtual bool isMainWindowVisible() const = 0;
    virtual void setShield(bool on) = 0;

    virtual void showProgressWindow() = 0;
    virtual void resumeProgressWindow() = 0;
    virtual void hideProgressWindow() = 0;
    virtual void suspendProgressWindow() = 0;
    // Handles one event (at most 0.1 s); true when the user pressed Cancel.
    virtual bool idleProgress() = 0;

    virtual void showScanPanel() = 0;
    virtual void hideScanPanel() = 0;
    virtual bool isScanPanelVisible() const = 0;
    virtual void idleScanPanel() = 0;
    virtual int32_t scanPanelStatus() const = 0;
    virtual intptr_t beginScanPanelModalSession() = 0;
    virtual void endScanPanelModalSession(intptr_t session) = 0;
    virtual void setScanPanelWorksWhenModal(bool on) = 0;
    virtual void updateScanPanel(uint32_t flags) = 0;

    virtual void closeRequest(bool saveSettings) = 0;
    // 1 retry, 3 continue with the pages read so far, anything else stop.
    virtual int32_t runModalContinueModeAlert(bool endOfBatchDoubleFeed, const std::string& message) = 0;
    virtual void runModalRollerExchangeAlert(const std::string* message, bool pad, bool backgroundOnly) = 0;
    virtual void updateColorModeControls() = 0;
    // An 8-bit preview page (interleaved samples) for the preview frame.
    virtual void setScanImage(const uint8_t* pixels, uint32_t width, uint32_t height,
                              uint32_t bytesPerLine, uint32_t samplesPerPixel,
                              uint32_t xResolution, bool prescan) = 0;
};
