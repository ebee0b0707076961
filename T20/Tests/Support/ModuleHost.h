// A host of the staged data source module: the virtual scanner daemon of the test's private
// runtime folder, the Data Source Manager, the maker's host identity (its alerts are noted,
// not shown) and the settings window the module opens, driven by its controls. Every test
// starts with a fresh scanner and an empty feeder. The library defines KdAlert_runModal: a
// test program that exports it (ENABLE_EXPORTS) answers the source's alerts with OK and
// notes their texts in sAlerts.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "TWAIN/DataSourceManager.h"

class QAbstractButton;
class QWidget;

namespace modulehost {

// What the host heard: callback messages and alert texts.
extern std::vector<TW_INT16> sHeard;
extern std::vector<std::string> sAlerts;
// Called with every callback message the host hears (reset after each test).
extern std::function<void(TW_INT16)> sOnCallback;

// A TWAIN host's identity: protocol 1.9, the control and image groups.
TW_IDENTITY HostIdentity(const char* manufacturer, const char* product, const char* family = "");
// The virtual scanner daemon of the test's private runtime folder, started and waited for
// until its socket is up (10 s at most); ended with SIGTERM (SIGKILL after 5 s).
pid_t StartScannerDaemon();
void StopScannerDaemon(pid_t daemon);

struct Page {
    TW_IMAGEINFO info{};
    std::vector<uint8_t> bytes;
    uint32_t bytesPerRow = 0;
    TW_UINT16 pendingAfter = 0;
    int strips = 0;
    // Mean of the rows [y0, y1) and columns [x0, x1) (grey pages).
    double Mean(int x0, int y0, int x1, int y1) const;
};

class ModuleHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scanner's control tool.
    static void Ctl(const std::vector<std::string>& words);
    // A white sheet at 300 dpi with a black block, as a PNM file in the private home.
    static std::string BlockSheet(const char* name, int width, int height, int x0, int y0, int x1, int y1);
    // The data source's preferences, written before the source opens.
    static void WritePreferences(const QVariantMap& preferences);
    static QVariantMap ReadPreferences();

    // Opens the manager as this host and registers the callback; what was heard is cleared.
    void StartHost(const char* manufacturer, const char* product);
    TW_UINT16 Dsm(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Status();
    void OpenSource();
    // Drops what is pending, disables and closes the source.
    void CloseSource();
    TW_UINT16 SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item);
    TW_UINT16 SetResolution(float dpi);
    // A custom pass-through command with its data; *transferred (when given) receives
    // DataBytesXfered.
    TW_UINT16 PassThru(uint32_t code, void* data, uint32_t dataBytes, uint32_t* transferred = nullptr);
    // The current value of a one-value integer capability; INT32_MIN when it cannot be read.
    int32_t CurrentInt(TW_UINT16 cap);
    TW_UINT16 Enable(bool showUI = false);
    TW_UINT16 Disable();
    // One page by memory transfer in strips of `stripRows` lines, without MSG_ENDXFER;
    // `checkStrips` checks each strip's offset and byte count.
    TW_UINT16 ReceiveByMemory(Page& page, uint32_t stripRows, bool checkStrips);
    // MSG_ENDXFER; the pages still pending go to page.pendingAfter.
    TW_UINT16 EndTransfer(Page& page);
    // The whole page by memory transfer, then MSG_ENDXFER.
    TW_UINT16 TransferPage(Page& page);

public:
    // What `virtual-scanner ctl status` prints (the feeder's sheets, what was scanned).
    static std::string ScannerStatus();
    // The scanner daemon's socket in the test's runtime folder.
    static std::string Socket();
    // Where the data source keeps its preferences.
    static QString PreferencesPath();
    // The module's settings window while it is visible.
    static QWidget* SettingsWindow();
    // The visible control with the tag inside the window (any depth); null when none.
    static QWidget* Control(QWidget* window, int tag);
    // Clicks the control with the tag; fails the test when it is missing or disabled.
    static void Click(QWidget* window, int tag);
    // Where a click presses the button.
    static QPoint ClickPoint(QAbstractButton* button);
    // The preview as the user sees it; a null image when the preview area is not shown.
    static QImage RenderedPreview(QWidget* window);

protected:
    // The product name the host opens the manager under in SetUp.
    const char* hostProduct = "Test Host";
    pid_t daemon = -1;
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    bool open = false;
    bool enabled = false;
};

}  // namespace modulehost
