// Small pictures made in code for the algorithm layer's tests: a record over an owned
// vector of bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Image/KdiImageInfo.h"

namespace kditest {

struct Picture {
    std::vector<unsigned char> bytes;
    tagKDIIMAGEINFO info{};

    Picture(int32_t width, int32_t height, int32_t bps, int32_t spp, uint32_t order, int32_t sync = 0,
            unsigned char fill = 0) {
        const int32_t bits = order == KDI_LINE_ORDER ? bps : bps * spp;
        if (sync == 0) sync = KdiAlignedSync(width, bits);
        const int32_t planes = order == KDI_LINE_ORDER ? spp : 1;
        bytes.assign(static_cast<size_t>(sync) * height * planes, fill);
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = bytes.data();
        info.lWidth = width;
        info.lHeight = height;
        info.lSync = sync;
        info.tImageSize = static_cast<uint32_t>(bytes.size());
        info.lBps = bps;
        info.lSpp = spp;
        info.dwRGBOrder = order;
        info.lXResolution = 300;
        info.lYResolution = 300;
    }
    Picture(const Picture&) = delete;

    // Row y (for line order, the red line of row y).
    unsigned char* row(int32_t y) { return bytes.data() + static_cast<size_t>(y) * KdiRowStep(info); }
    unsigned char& at8(int32_t x, int32_t y) { return row(y)[x]; }
    bool bit(int32_t x, int32_t y) { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void setBit(int32_t x, int32_t y = 0, bool on = true) {
        unsigned char m = static_cast<unsigned char>(0x80u >> (x & 7));
        if (on)
            row(y)[x >> 3] |= m;
        else
            row(y)[x >> 3] &= static_cast<unsigned char>(~m);
    }
    // Row y's first `width` bits as '1'/'0' characters.
    std::string bits(int32_t y) {
        std::string s;
        for (int32_t x = 0; x < info.lWidth; ++x) s += bit(x, y) ? '1' : '0';
        return s;
    }
};

}  // namespace kditest
