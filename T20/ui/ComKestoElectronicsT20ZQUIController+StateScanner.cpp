// The settings window's direct calls into the scanner driver: what is not a capability.
// The driver is the one the data source put into the parameter dictionary as
// "ScannerObject"; without it every call fails quietly.
#include <QImage>

#include <cstring>
#include <new>

#include "CapValueFunctions.h"
#include "Core/IZQDriver.h"
#include "ImageFilterParam.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQScannerImage.h"
#include "ui/ZQToneFilterParam.h"

namespace {

const QString kScannerObjectKey = QStringLiteral("ScannerObject");

// "ScannerInfo": name at 0 (64 bytes), firmware version at 64 (32 bytes), ultrasonic
// double-feed support at 96.
constexpr size_t kScannerInfoSize = 97;
constexpr size_t kScannerNameOffset = 0;
constexpr size_t kScannerNameSize = 64;
constexpr size_t kScannerVersionOffset = 64;
constexpr size_t kScannerVersionSize = 32;
constexpr size_t kUltrasonicOffset = 96;

// A fixed-width text field of the scanner: up to its first zero byte, without the spaces
// that pad it to its width (they would show in the window's title and the panels).
QString CString(const uint8_t* bytes, size_t size) {
    size_t length = 0;
    while (length < size && bytes[length] != 0) ++length;
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)).trimmed();
}

struct CancelContext {
    const std::function<bool()>* progress;
};

// The driver asks after each row; a true answer of the caller's check stops the copy.
uint8_t ThumbnailImageCancelCallback(void* context) {
    const auto* cancel = static_cast<const CancelContext*>(context);
    return (cancel != nullptr && cancel->progress != nullptr && *cancel->progress && (*cancel->progress)()) ? 1 : 0;
}

}  // namespace

IZQDriver* ComKestoElectronicsT20ZQUIController::scanner() const {
    return mUIParameters.value(kScannerObjectKey).value<IZQDriver*>();
}

std::optional<QVariantMap> ComKestoElectronicsT20ZQUIController::getScannerInfo() {
    IZQDriver* driver = scanner();
    if (driver == nullptr) return std::nullopt;
    uint8_t info[kScannerInfoSize] = {};
    uint32_t service[4] = {};
    uint32_t maxLength = 0;
    if (driver->GetStatus(kStatusScannerInfo, info) != 0) return std::nullopt;
    if (driver->GetStatus(kStatusServiceData, service) != 0) return std::nullopt;
    if (driver->GetStatus(kStatusMaxScanLength, &maxLength) != 0) return std::nullopt;
    QVariantMap result;
    result.insert(QStringLiteral("ScannerName"), CString(info + kScannerNameOffset, kScannerNameSize));
    result.insert(QStringLiteral("ScannerVersion"), CString(info + kScannerVersionOffset, kScannerVersionSize));
    result.insert(QStringLiteral("SupportDfdByUSS"), info[kUltrasonicOffset] != 0);
    result.insert(QStringLiteral("TotalScanCount"), service[0]);
    result.insert(QStringLiteral("RollerCount"), service[1]);
    result.insert(QStringLiteral("PadCount"), service[2]);
    result.insert(QStringLiteral("TotalCardScanCount"), service[3]);
    result.insert(QStringLiteral("MaxScanLength"), maxLength);
    result.insert(QStringLiteral("VerticalScalingControlValue"), 0.0);
    return result;
}

QImage ComKestoElectronicsT20ZQUIController::applyFilterWithImage(QImage& image, const QVariantMap& attributes) {
    return applyFilterWithImage(image, ZQToneImageFilterParam(attributes));
}

QImage ComKestoElectronicsT20ZQUIController::applyFilterWithImage(QImage& image, const SImageFilterParam& filter) {
    IZQDriver* driver = scanner();
    ZQImageGeometry geometry;
    if (driver == nullptr || !ZQImageGeometryOf(image, &geometry)) return QImage();
    // bits() detaches a shared image, so the pixels filtered in place are the caller's own.
    uint8_t* const original = image.bits();
    uint8_t* pixels = original;
    uint32_t width = static_cast<uint32_t>(image.width());
    uint32_t height = static_cast<uint32_t>(image.height());
    uint32_t bytesPerLine = static_cast<uint32_t>(image.bytesPerLine());
    const uint32_t resolution = GetCapUIntValue(mSettings, ICAP_XRESOLUTION);
    const uint32_t rc = driver->ApplyImageFilter(&pixels, &width, &height, &bytesPerLine, geometry.bitsPerSample,
                                                 geometry.samplesPerPixel, resolution, filter);
    if (pixels == original) return QImage();
    // From here the buffer is the driver's, and ours to free.
    QImage result;
    if (rc == 0) result = ZQImageFromPixels(pixels, width, height, bytesPerLine, geometry.samplesPerPixel);
    delete[] pixels;
    return result;
}

bool ComKestoElectronicsT20ZQUIController::clearRollerCount(bool pad) {
    IZQDriver* driver = scanner();
    return driver != nullptr && driver->ClearRollerCounter(pad ? 1 : 0) == 0;
}

bool ComKestoElectronicsT20ZQUIController::setMaxScanLength(uint32_t length) {
    IZQDriver* driver = scanner();
    return driver != nullptr && driver->SetMaxScanLength(length) == 0;
}

bool ComKestoElectronicsT20ZQUIController::setVerticalScalingControlValue(double value) {
    IZQDriver* driver = scanner();
    return driver != nullptr && driver->SetVerticalScalingControlValue(value) == 0;
}

QImage ComKestoElectronicsT20ZQUIController::createThumbnailImage(const std::function<bool()>& progress,
                                                                  const QVariantMap& filter) {
    IZQDriver* driver = scanner();
    if (driver == nullptr) return QImage();
    uint32_t width = 0, height = 0, bytesPerLine = 0, bitsPerSample = 0, samplesPerPixel = 0;
    driver->GetThumbnailImageInfo(&width, &height, &bytesPerLine, &bitsPerSample, &samplesPerPixel);
    if (width == 0 || height == 0 || bitsPerSample != 8 || (samplesPerPixel != 1 && samplesPerPixel != 3) ||
        bytesPerLine < width * samplesPerPixel)
        return QImage();
    // The driver copies bytesPerLine a row; the image's own rows may be padded wider.
    auto* rows = new (std::nothrow) uint8_t[size_t(bytesPerLine) * height];
    if (rows == nullptr) return QImage();
    CancelContext context{&progress};
    uint32_t rc = driver->CopyThumbnailImage(rows, &ThumbnailImageCancelCallback, &context);
    QImage image;
    if (rc == 0) image = ZQImageFromPixels(rows, width, height, bytesPerLine, samplesPerPixel);
    delete[] rows;
    if (image.isNull()) return QImage();
    if (GetCapSIntValue(mSettings, CCAP_KDI_PRESCAN) == 1) {
        // The preview filter in place. A driver that answers with another size does not show
        // the held page as it lies; that result is dropped with its buffer.
        uint8_t* const original = image.bits();
        uint8_t* pixels = original;
        uint32_t w = width, h = height, bpl = static_cast<uint32_t>(image.bytesPerLine());
        rc = driver->ApplyImageFilter(&pixels, &w, &h, &bpl, bitsPerSample, samplesPerPixel,
                                      GetCapUIntValue(mSettings, ICAP_XRESOLUTION),
                                      ZQToneImageFilterParam(filter));
        if (pixels != original) {
            delete[] pixels;
            return QImage();
        }
        if (rc != 0) return QImage();
    }
    return image;
}
