#include "ui/ZQScannerImage.h"

#include <QByteArray>

#include <cstring>

#include "ImageFilterParam.h"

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
    const uint64_t rowBytes = uint64_t(width) * samplesPerPixel;
    if (format == QImage::Format_Invalid || bytesPerLine < rowBytes) return QImage();
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) return QImage();
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), pixels + uint64_t(y) * bytesPerLine, rowBytes);
    return image;
}

namespace {

bool ReadTable(const QVariantMap& attributes, const char* key, std::array<uint8_t, 256>* table) {
    const QVariant value = attributes.value(QString::fromLatin1(key));
    if (!value.isValid()) return false;
    const QByteArray bytes = value.toByteArray();
    // A table of any other length is no table.
    if (bytes.size() != 256) return false;
    std::memcpy(table->data(), bytes.constData(), 256);
    return true;
}

template <typename T>
void ReadInt(const QVariantMap& attributes, const char* key, T* field) {
    const QVariant value = attributes.value(QString::fromLatin1(key));
    if (value.isValid()) *field = static_cast<T>(value.toLongLong());
}

}  // namespace

SImageFilterParam ZQFilterParamFromDictionary(const QVariantMap& attributes) {
    SImageFilterParam f;
    ReadInt(attributes, "Brightness", &f.Brightness);
    ReadInt(attributes, "Contrast", &f.Contrast);
    ReadInt(attributes, "CheckBlankPage", &f.CheckBlankPage);
    ReadInt(attributes, "GrayToBin", &f.GrayToBin);
    ReadInt(attributes, "Inverse", &f.Inverse);
    f.hasGrayGammaTable = ReadTable(attributes, "GrayGammaTable", &f.GrayGammaTable);
    f.hasRedGammaTable = ReadTable(attributes, "RedGammaTable", &f.RedGammaTable);
    f.hasGreenGammaTable = ReadTable(attributes, "GreenGammaTable", &f.GreenGammaTable);
    f.hasBlueGammaTable = ReadTable(attributes, "BlueGammaTable", &f.BlueGammaTable);
    ReadInt(attributes, "EmphasisEdge", &f.EmphasisEdge);
    ReadInt(attributes, "Orientation", &f.Orientation);
    ReadInt(attributes, "ColorSaturation", &f.ColorSaturation);
    ReadInt(attributes, "TextImageDirection", &f.TextImageDirection);
    ReadInt(attributes, "AutoResolution", &f.AutoResolution);
    ReadInt(attributes, "EPubFilter", &f.EPubFilter);
    return f;
}
