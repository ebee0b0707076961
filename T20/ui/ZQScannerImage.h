// Pixels between the settings window's images and the driver: the driver works on 8-bit
// samples, one (grey) or three (RGB, interleaved) a pixel, rows bytesPerLine apart.
#pragma once

#include <QImage>

#include <cstdint>

struct ZQImageGeometry {
    uint32_t bitsPerSample = 0;
    uint32_t samplesPerPixel = 0;
};

// The geometry of a grey or RGB image; false for any other format.
bool ZQImageGeometryOf(const QImage& image, ZQImageGeometry* geometry);
// A new image holding a copy of the driver's rows; null for other sample counts or an
// impossible geometry.
QImage ZQImageFromPixels(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerLine,
                         uint32_t samplesPerPixel);
