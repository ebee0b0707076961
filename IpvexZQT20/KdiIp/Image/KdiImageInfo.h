// The algorithm layer's image record. Every detection and analysis function takes its
// pictures as tagKDIIMAGEINFO; the pipeline fills one from its own Kdi::tagIMAGEINFO word by
// word (KdiImageInfoFrom) before it calls into the layer.
//
// Layout rules the whole layer follows:
//  - row step = lSync × lSpp in line order, lSync otherwise;
//  - pixel (x, y) lies at lpImage + y × row step + x × lBps / 8 (x × 3 for 3-sample pixel order);
//  - bi-level pixels: leftmost pixel in the most significant bit, a set bit is dark;
//  - 16-bit samples in the processor's byte order;
//  - rows the layer computes itself are padded to 4 bytes: ((width × bits + 31) / 32) × 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/ImageInfo.h"

// Thirteen words, the same as the pipeline's descriptor. The pixel pointer keeps its natural
// 64-bit layout, so the size word is KDIIMAGEINFO_SIZE, not a literal.
struct tagKDIIMAGEINFO {
    uint32_t dwSize;        // KDIIMAGEINFO_SIZE in every record the layer builds
    unsigned char* lpImage; // first byte of the top line
    int32_t lXpos;          // carried, not used by the buffer operations
    int32_t lYpos;          // carried; the binarisers start at this line
    int32_t lWidth;         // pixels per line
    int32_t lHeight;        // lines
    int32_t lSync;          // bytes from one line (one colour line in line order) to the next
    uint32_t tImageSize;    // bytes of pixel data
    int32_t lBps;           // bits per sample: 1, 4, 8 or 16
    int32_t lSpp;           // samples per pixel: 1 or 3
    uint32_t dwRGBOrder;    // KDI_PIXEL_ORDER, KDI_LINE_ORDER (KDI_JPEG_ORDER is never accepted)
    int32_t lXResolution;   // dots per inch
    int32_t lYResolution;   // dots per inch
};

inline constexpr uint32_t KDIIMAGEINFO_SIZE = static_cast<uint32_t>(sizeof(tagKDIIMAGEINFO));

// Values of dwRGBOrder; the same numbers as the pipeline's ulRGBOrder.
enum : uint32_t {
    KDI_PIXEL_ORDER = 0,  // the samples of a pixel side by side, red first
    KDI_LINE_ORDER = 1,   // each image line stored as a red, a green and a blue line
    KDI_JPEG_ORDER = 3,   // compressed data; no function of the layer takes it
};

// Bits per pixel.
inline int32_t KdiBitCount(const tagKDIIMAGEINFO& i) { return i.lBps * i.lSpp; }

// Bytes from one image row to the next (three colour lines in line order).
inline int32_t KdiRowStep(const tagKDIIMAGEINFO& i) {
    return i.dwRGBOrder == KDI_LINE_ORDER ? i.lSync * i.lSpp : i.lSync;
}

// Row length the layer gives the rows it computes: whole 32-bit units.
inline int32_t KdiAlignedSync(int32_t width, int32_t bits) {
    return static_cast<int32_t>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
}

// The pipeline's descriptor copied word by word into the layer's record, and back.
inline tagKDIIMAGEINFO KdiImageInfoFrom(const Kdi::tagIMAGEINFO& s) {
    tagKDIIMAGEINFO d{};
    d.dwSize = KDIIMAGEINFO_SIZE;
    d.lpImage = s.pImage;
    d.lXpos = s.lXpos;
    d.lYpos = s.lYpos;
    d.lWidth = s.lWidth;
    d.lHeight = s.lHeight;
    d.lSync = s.lSync;
    d.tImageSize = s.tImageSize;
    d.lBps = s.lBps;
    d.lSpp = s.lSpp;
    d.dwRGBOrder = s.ulRGBOrder;
    d.lXResolution = s.lXResolution;
    d.lYResolution = s.lYResolution;
    return d;
}

inline void KdiImageInfoTo(Kdi::tagIMAGEINFO& d, const tagKDIIMAGEINFO& s) {
    d.pImage = s.lpImage;
    d.lXpos = s.lXpos;
    d.lYpos = s.lYpos;
    d.lWidth = s.lWidth;
    d.lHeight = s.lHeight;
    d.lSync = s.lSync;
    d.tImageSize = s.tImageSize;
    d.lBps = s.lBps;
    d.lSpp = s.lSpp;
    d.ulRGBOrder = s.dwRGBOrder;
    d.lXResolution = s.lXResolution;
    d.lYResolution = s.lYResolution;
}
