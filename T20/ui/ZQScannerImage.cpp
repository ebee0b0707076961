/*
 * Copies raw 8-bit rows of one or three samples per pixel into a QImage and reports the same two
 * layouts for an existing image.
 */
#include "ui/ZQScannerImage.h"

#include <cstring>

// On false, *geometry keeps its old content.
bool ZQImageGeometryOf(const QImage& image, ZQImageGeometry* geometry) {
    if (image.isNull() || geometry == nullptr) return false;
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        *geometry = {8, 1};
        return true;
    case QImage::Format_RGB888:
        *geometry = {8, 3};
        return true;
    default:
        return false;
    }
}

QImage ZQImageFromPixels(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerLine,
                         uint32_t samplesPerPixel) {
    if (pixels == nullptr || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return QImage();
    QImage::Format format = QImage::Format_Invalid;
    if (samplesPerPixel == 1) format = QImage::Format_Grayscale8;
    else if (samplesPerPixel == 3) format = QImage::Format_RGB888;
    // Computed in 64 bits, since three samples at the largest accepted width exceed 32 bits.
    const uint64_t rowBytes = uint64_t(width) * samplesPerPixel;
    if (format == QImage::Format_Invalid || bytesPerLine < rowBytes) return QImage();
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) return QImage();
    // Rows are copied one by one because the strides can differ: QImage aligns rows to 4 bytes, so
    // 5 RGB pixels take 15 bytes of 16.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), pixels + uint64_t(y) * bytesPerLine, rowBytes);
    return image;
}
