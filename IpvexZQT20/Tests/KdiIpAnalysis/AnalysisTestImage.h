// Small pictures made in code for the analysis tests: a record over an owned vector.
#pragma once

#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"

namespace atest {

// The record points into the vector, so bytes must not be resized once built. The accessors go
// through bytes and not info.lpImage, so they still work after a test clears that pointer; none of
// them checks its coordinates.
struct Pic {
    std::vector<unsigned char> bytes;
    tagKDIIMAGEINFO info{};

    // 1-bit, 8-bit grey (spp 1) or 24-bit pixel order (spp 3); rows padded to 4 bytes unless
    // sync is given.
    Pic(int32_t width, int32_t height, int32_t bps, int32_t spp, unsigned char fill = 0, int32_t sync = 0,
        int32_t res = 300) {
        // For example, 10 pixels take 4 bytes a row at 1 bit and 32 at 24 bits.
        if (sync == 0) sync = KdiAlignedSync(width, bps * spp);
        bytes.assign(static_cast<size_t>(sync) * static_cast<size_t>(height), fill);
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = bytes.data();
        info.lWidth = width;
        info.lHeight = height;
        info.lSync = sync;
        info.tImageSize = static_cast<uint32_t>(bytes.size());
        info.lBps = bps;
        info.lSpp = spp;
        info.dwRGBOrder = KDI_PIXEL_ORDER;
        info.lXResolution = res;
        info.lYResolution = res;
    }
    // A copied record would still point at the first picture's bytes.
    Pic(const Pic&) = delete;

    unsigned char* row(int32_t y) { return bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(info.lSync); }
    unsigned char& g(int32_t x, int32_t y) { return row(y)[x]; }
    void rgb(int32_t x, int32_t y, unsigned char r, unsigned char gr, unsigned char b) {
        unsigned char* p = row(y) + 3 * x;
        p[0] = r;
        p[1] = gr;
        p[2] = b;
    }
    // Writes pixels only; the row padding keeps the constructor's fill.
    void fillRgb(unsigned char r, unsigned char gr, unsigned char b) {
        for (int32_t y = 0; y < info.lHeight; ++y)
            for (int32_t x = 0; x < info.lWidth; ++x) rgb(x, y, r, gr, b);
    }
    // The leftmost pixel is the highest bit: x = 10 gives byte 1 and mask 0x20.
    void setBit(int32_t x, int32_t y, bool on = true) {
        const auto m = static_cast<unsigned char>(0x80u >> (x & 7));
        if (on)
            row(y)[x >> 3] |= m;
        else
            row(y)[x >> 3] &= static_cast<unsigned char>(~m);
    }
    bool bit(int32_t x, int32_t y) { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
};

}  // namespace atest
