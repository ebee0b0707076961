// The image descriptor that every image object embeds, and the constants of its words.
// The descriptor is part of the library's interface: the data source reads and patches it
// in place through CImg's conversion operator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kdi {

// Thirteen words; every word is a 32-bit integer except the pixel pointer, which keeps the
// natural 64-bit layout.
struct tagIMAGEINFO {
    uint32_t ulSize;        // IMAGEINFO_SIZE in a built descriptor, 0 in an empty image
    unsigned char* pImage;  // first byte of the pixel buffer, null when empty
    int32_t lXpos;          // position within a larger page, pixels
    int32_t lYpos;          // position within a larger page, lines
    int32_t lWidth;         // pixels, above 0
    int32_t lHeight;        // lines, above 0; -1 for compressed data
    int32_t lSync;          // bytes from one line (one colour row in line order) to the next
    uint32_t tImageSize;    // bytes in the buffer
    int32_t lBps;           // bits per sample: 1, 4, 8, 16 (12 for raw sensor data)
    int32_t lSpp;           // samples per pixel: 1 or 3
    uint32_t ulRGBOrder;    // PIXEL_ORDER, LINE_ORDER or JPEG_ORDER
    int32_t lXResolution;   // dots per inch
    int32_t lYResolution;   // dots per inch
};

// Value of ulSize in every descriptor the library builds.
inline constexpr uint32_t IMAGEINFO_SIZE = static_cast<uint32_t>(sizeof(tagIMAGEINFO));

// Size of the descriptor in the on-disk dumps (13 little-endian 32-bit words).
inline constexpr uint32_t IMAGEINFO_FILE_SIZE = 52;

enum : uint32_t {
    PIXEL_ORDER = 0,  // the samples of a pixel side by side
    LINE_ORDER = 1,   // per image line: the red, green and blue rows one after another
    JPEG_ORDER = 3,   // JPEG-compressed data
};

}  // namespace Kdi
