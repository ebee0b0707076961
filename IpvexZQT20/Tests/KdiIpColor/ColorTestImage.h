// Small pictures made in code for the colour tests: 8-bit grey or 24-bit pixel order, rows
// padded to 4 bytes so that row padding is exercised.
#pragma once

#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"

namespace ctest {

// Holds a pixel buffer together with the image record that points into it, so a test can paint
// samples and hand the same memory to the function it checks.
struct Pic {
    int32_t w, h, spp, sync;
    std::vector<uint8_t> px;
    tagKDIIMAGEINFO info{};

    // Member order matters here: px is sized from sync, so sync has to be declared, and thereby
    // set, before it.
    Pic(int32_t width, int32_t height, int32_t samples, uint8_t fill = 0)
        : w(width), h(height), spp(samples), sync(KdiAlignedSync(width, 8 * samples)),
          px(static_cast<size_t>(sync) * height, fill) {
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = px.data();
        info.lWidth = w;
        info.lHeight = h;
        info.lSync = sync;
        info.tImageSize = static_cast<uint32_t>(px.size());
        info.lBps = 8;
        info.lSpp = spp;
        info.dwRGBOrder = KDI_PIXEL_ORDER;
        info.lXResolution = 300;
        info.lYResolution = 300;
    }
    // A copied info.lpImage would still point into the source object's px.
    Pic(const Pic&) = delete;
    // x and y must lie inside the picture. With width 5, 3 samples and rows of 16 bytes, pixel (2,
    // 1) starts at 16 + 6 = 22.
    uint8_t* at(int32_t x, int32_t y) { return px.data() + static_cast<size_t>(y) * sync + static_cast<size_t>(x) * spp; }
    uint8_t g(int32_t x, int32_t y) { return *at(x, y); }
    void set(int32_t x, int32_t y, uint8_t v) { *at(x, y) = v; }
    void rgb(int32_t x, int32_t y, uint8_t r, uint8_t gg, uint8_t b) {
        uint8_t* p = at(x, y);
        p[0] = r;
        p[1] = gg;
        p[2] = b;
    }
    void fillRgb(uint8_t r, uint8_t gg, uint8_t b) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) rgb(x, y, r, gg, b);
    }
};

}  // namespace ctest
