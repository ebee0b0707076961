/*
 * Plays the scanner's part for the settings window tests and builds the fixture around it. The
 * scripted driver answers from public fields, so a test sets them before the call and reads the
 * recorded filter arguments and copy flags after it. Before each test the preferences file is
 * removed and the capability pool fills the parameter map, which also carries the driver;
 * controllers are then set up from that map. Saved preferences live in the file, so they pass from
 * one controller to the next within a test.
 */
#include "StateTestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <thread>

#include "CDataSourcePreferences.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "ui/ZQControlsByTag.h"

uint32_t WindowDriver::GetStatus(const char* key, void* value) {
    const std::string k = key;
    // Tested before the buffer is touched, so a failed read leaves the caller's value as it was.
    if (failingKey != nullptr && k == failingKey) return 0x20000;
    if (k == kStatusScannerInfo) {
        // The reply is 97 bytes: name from 0, version from 64, flag at 96. The texts are copied
        // without terminators, which the zeroed buffer supplies, so the name must stay under 64
        // characters and the version under 32.
        auto* bytes = static_cast<uint8_t*>(value);
        std::memset(bytes, 0, 97);
        std::memcpy(bytes, name, std::strlen(name));
        std::memcpy(bytes + 64, version, std::strlen(version));
        bytes[96] = ultrasonic ? 1 : 0;
    } else if (k == kStatusServiceData) {
        std::memcpy(value, service, sizeof service);
    } else if (k == kStatusMaxScanLength) {
        std::memcpy(value, &maxLength, 4);
    }
    return 0;
}

uint32_t WindowDriver::ApplyImageFilter(uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                                        uint32_t bitsPerSample, uint32_t samplesPerPixel, uint32_t resolution,
                                        const SImageFilterParam& filter) {
    ++filterCalls;
    lastResolution = resolution;
    lastBitsPerSample = bitsPerSample;
    lastSamplesPerPixel = samplesPerPixel;
    lastFilter = filter;
    if (newSize) {
        // One byte per sample and no padding: 10 pixels of 3 samples make rows of 30 bytes. A set
        // filterError is returned together with the new buffer.
        const uint32_t bpl = newSize->first * samplesPerPixel;
        auto* fresh = new uint8_t[size_t(bpl) * newSize->second];
        std::memset(fresh, fill, size_t(bpl) * newSize->second);
        *pixels = fresh;
        *width = newSize->first;
        *height = newSize->second;
        *bytesPerLine = bpl;
        return filterError;
    }
    if (filterError != 0) return filterError;
    for (uint32_t y = 0; y < *height; ++y)
        for (uint32_t x = 0; x < *width * samplesPerPixel; ++x) (*pixels)[size_t(y) * *bytesPerLine + x] ^= 0xFF;
    return 0;
}

uint32_t WindowDriver::GetThumbnailImageInfo(uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                                             uint32_t* bitsPerSample, uint32_t* samplesPerPixel) {
    *width = pageWidth;
    *height = pageHeight;
    *bytesPerLine = pageWidth + 3;  // rows padded, as the driver's buffers may be
    *bitsPerSample = 8;
    *samplesPerPixel = 1;
    // The buffer size the caller needs, padding included: 43 * 30 = 1290 bytes for the default
    // page.
    return (pageWidth + 3) * pageHeight;
}

uint32_t WindowDriver::CopyThumbnailImage(uint8_t* dst, uint8_t (*cancel)(void*), void* context) {
    copyStarted = true;
    const uint32_t bpl = pageWidth + 3;
    for (uint32_t y = 0; y < pageHeight; ++y) {
        for (uint32_t x = 0; x < pageWidth; ++x) dst[size_t(y) * bpl + x] = uint8_t(x * 4 + y);
        uint8_t answer = cancel(context);
        // Held: the copy waits for the alert to give the page up, at most 5 s.
        for (int i = 0; holdCopy && answer == 0 && i < 500; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            answer = cancel(context);
        }
        if (answer != 0) {
            // Set before copyEnded, so a thread that waits for the end already sees whether it was
            // a cancel.
            copyCancelled = true;
            copyEnded = true;
            return answer;
        }
    }
    copyEnded = true;
    return 0;
}

// Texts come from the staged bundle's strings.
void StateTest::SetUpTestSuite() { kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds")); }

void StateTest::SetUp() {
    QFile::remove(CDataSourcePreferences::FilePath());
    ASSERT_TRUE(caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}));
    pool = caps.Pool();
    caps.SetupUserInterfaceParameters(&parameters);
    // QVariant keeps the static type, so the cast makes it hold an IZQDriver pointer and not a
    // WindowDriver one.
    parameters.insert(QStringLiteral("ScannerObject"), QVariant::fromValue(static_cast<IZQDriver*>(&driver)));
}

std::unique_ptr<StateController> StateTest::MakeController(bool scanning, bool setUp) {
    auto controller = std::make_unique<StateController>(QStringLiteral(KD_SOURCE_DIR "/T20/Resources/KestZQUI.ui"));
    EXPECT_NE(controller->mainWindow(), nullptr);
    if (setUp) {
        EXPECT_TRUE(controller->setupMainUIWithParam(&parameters, scanning));
    }
    return controller;
}

void StateTest::ClickWhenShown(QWidget* alert, int tag, std::function<void()> beforeClick) {
    QPointer<QWidget> guarded(alert);
    auto* timer = new QTimer(alert);
    // Shared because the count must outlive this call. 300 ticks of 10 ms give a hidden alert 3 s
    // before it is answered anyway.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [guarded, tag, beforeClick, timer, ticks] {
        if (guarded == nullptr) return;
        ++*ticks;
        if (!guarded->isVisible() && *ticks < 300) return;
        // Stopped first, so an event loop run by beforeClick or the click cannot fire it again.
        timer->stop();
        timer->deleteLater();
        if (beforeClick) beforeClick();
        if (auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(guarded, tag))) {
            button->click();
        } else {
            guarded->close();
        }
    });
    timer->start(10);
}

QVariantMap Preferences() { return CDataSourcePreferences::Read().value_or(QVariantMap()); }

void WritePreferences(const QVariantMap& preferences) { ASSERT_TRUE(CDataSourcePreferences::Write(preferences)); }
