// A settings window controller made from the source .ui files with a capability pool as
// the data source sets it up, a scripted driver as its "ScannerObject", and alerts that
// either run for real (answered by a click the test schedules) or are answered at once.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CZQCapabilities.h"
#include "Core/IZQDriver.h"
#include "ImageFilterParam.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"

// A driver that answers the window's status, maintenance, filter and held-page calls from
// its fields.
class WindowDriver : public IZQDriver {
public:
    uint32_t OpenSession() override { return 0; }
    uint32_t CloseSession() override { return 0; }
    uint32_t StartScan(tagScanParam*) override { return 0; }
    uint32_t FinishScan() override { return 0; }
    uint32_t AbortScan() override { return 0; }
    uint32_t GetStatus(const char* key, void* value) override;
    uint32_t GetState() const override { return 1; }
    uint32_t GetLocationID() override { return 1; }
    void SetScannerError(uint32_t) override {}
    void Refresh() override {}
    void SetOcrPath(const char*) override {}
    uint32_t ClearRollerCounter(uint8_t pad) override {
        calls.push_back(pad ? "ClearRollerCounter:pad" : "ClearRollerCounter:roller");
        return maintenanceError;
    }
    uint32_t SetScanCounter(const uint32_t*) override { return 0; }
    uint32_t SetSerialNumber(const char*) override { return 0; }
    uint32_t SetMaxScanLength(uint32_t length) override {
        calls.push_back("SetMaxScanLength:" + std::to_string(length));
        return maintenanceError;
    }
    uint32_t SetVerticalScalingControlValue(double value) override {
        calls.push_back("SetVerticalScalingControlValue:" + std::to_string(value));
        return maintenanceError;
    }
    uint32_t ApplyImageFilter(uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                              uint32_t bitsPerSample, uint32_t samplesPerPixel, uint32_t resolution,
                              const SImageFilterParam& filter) override;
    uint32_t GetThumbnailImageInfo(uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                                   uint32_t* bitsPerSample, uint32_t* samplesPerPixel) override;
    uint32_t CopyThumbnailImage(uint8_t* dst, uint8_t (*cancel)(void*), void* context) override;

    // Status.
    const char* name = "T-20";
    const char* version = "1.02";
    bool ultrasonic = true;
    uint32_t service[4] = {1000, 200, 30, 4};
    uint32_t maxLength = 2540;
    const char* failingKey = nullptr;  // this status read fails
    uint32_t maintenanceError = 0;
    std::vector<std::string> calls;

    // Preview filter: in place it inverts the samples; with newSize it answers a buffer
    // of that size filled with `fill`.
    uint32_t filterError = 0;
    std::optional<std::pair<uint32_t, uint32_t>> newSize;
    uint8_t fill = 0x55;
    uint32_t lastResolution = 0;
    uint32_t lastBitsPerSample = 0;
    uint32_t lastSamplesPerPixel = 0;
    SImageFilterParam lastFilter;
    int filterCalls = 0;

    // The held page: a grey ramp of this size; with holdCopy the copy waits after its
    // first row until the cancel callback answers (bounded).
    uint32_t pageWidth = 40;
    uint32_t pageHeight = 30;
    bool holdCopy = false;
    std::atomic<bool> copyStarted{false};
    std::atomic<bool> copyEnded{false};
    std::atomic<bool> copyCancelled{false};
};

class StateController : public ComKestoElectronicsT20ZQUIController {
public:
    explicit StateController(const QString& nib) : ComKestoElectronicsT20ZQUIController(nib) {}
    using ComKestoElectronicsT20ZQUIController::adoptTopLevelWindow;
    using ComKestoElectronicsT20ZQUIController::advanceModeView;
    using ComKestoElectronicsT20ZQUIController::insertPanel;
    using ComKestoElectronicsT20ZQUIController::previewFrameBox;
    using ComKestoElectronicsT20ZQUIController::scanAreaSettingView;
    using ComKestoElectronicsT20ZQUIController::simpleModeView;
    using ComKestoElectronicsT20ZQUIController::hidePalettes;
    using ComKestoElectronicsT20ZQUIController::restorePalettes;
    using ComKestoElectronicsT20ZQUIController::savePalettes;
    using ComKestoElectronicsT20ZQUIController::saveMainUISettings;

    // Without a script the alerts run their real modal loop.
    std::function<int(QWidget*)> answerAlert;
    QStringList alertsRun;
    std::optional<std::optional<bool>> notificationAnswer;  // set: the background form's answer
    QStringList notifications;
    QStringList helpPagesOpened;

protected:
    int runModalAlertWindow(QWidget* alert) override {
        alertsRun << alert->objectName();
        if (answerAlert) return answerAlert(alert);
        // A real run that nobody answers would never end: it is closed after 10 s, and
        // the test fails.
        QPointer<QWidget> guarded(alert);
        QTimer::singleShot(10000, alert, [guarded] {
            if (guarded == nullptr || !guarded->isVisible()) return;
            ADD_FAILURE() << "alert " << qPrintable(guarded->objectName()) << " was not answered";
            guarded->close();
        });
        return ComKestoElectronicsT20ZQUIController::runModalAlertWindow(alert);
    }
    std::optional<bool> runUserNotification(const QString& header, const QString& button,
                                            const QString& checkBox) override {
        notifications << header << button << checkBox;
        if (notificationAnswer) return *notificationAnswer;
        return ComKestoElectronicsT20ZQUIController::runUserNotification(header, button, checkBox);
    }
    bool openHelpPage(const QString& path) override {
        helpPagesOpened << path;
        return true;
    }
};

class StateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // A controller from the source .ui files, set up as the data source sets it up.
    std::unique_ptr<StateController> MakeController(bool scanning = true, bool setUp = true);
    // Presses the alert's button with `tag` once the alert is on screen (from inside its
    // modal run); the run is ended anyway after a few seconds so no test can hang.
    void ClickWhenShown(QWidget* alert, int tag, std::function<void()> beforeClick = {});

    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    QVariantMap parameters;
    WindowDriver driver;
};

QVariantMap Preferences();
void WritePreferences(const QVariantMap& preferences);
