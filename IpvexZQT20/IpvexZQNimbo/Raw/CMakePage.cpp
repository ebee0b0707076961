/*
 * Rearranges the samples of a page in place, one row at a time, using a scratch copy of the row
 * being rewritten. The settings choose the target order and must come before the page. Both
 * directions then update the descriptor, so that the row step and order tag match the moved data.
 */
#include "Raw/CMakePage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Kdi::Ipvex {

namespace {
// 16-bit samples (unpacked raw data that no shading turned into 8 bits) move as pairs of
// bytes; everything else byte by byte.
std::size_t sampleBytes(const Kdi::tagIMAGEINFO& i) { return i.lBps == 16 ? 2 : 1; }
}  // namespace

int CMakePage::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    // The value is judged in MakePage, so an order that cannot be produced is reported when the
    // page is processed, not here.
    m_order = *static_cast<const uint32_t*>(info);
    return RTN_OK;
}

int CMakePage::MakePage(CImg& page) {
    switch (m_order) {
    case Kdi::PIXEL_ORDER: return toPixelOrder(page);
    case Kdi::LINE_ORDER: return toLineOrder(page);
    case 2: return RTN_NOT_SUPPORTED;
    // Any other target is met only by a page whose order is already JPEG_ORDER or above; nothing
    // is converted for it.
    default: return page.getRGBOrder() >= Kdi::JPEG_ORDER ? RTN_OK : RTN_NOT_SUPPORTED;
    }
}

int CMakePage::toLineOrder(CImg& page) {
    Kdi::tagIMAGEINFO* i = page;
    if (i->ulRGBOrder == Kdi::LINE_ORDER) return RTN_OK;
    if (i->ulRGBOrder >= Kdi::JPEG_ORDER) return RTN_NOT_SUPPORTED;
    // With one sample per pixel both orders have the same layout, so changing the tag is enough.
    if (i->lSpp == 1) {
        i->ulRGBOrder = Kdi::LINE_ORDER;
        return RTN_OK;
    }
    if (!i->pImage) return RTN_OK;
    const int32_t n = i->lSync / 3;
    const std::size_t b = sampleBytes(*i);
    // Limits the pixels to what a colour line can hold: lSync 12 gives n 4, so at most 4 samples
    // of 8 bits or 2 of 16 bits.
    const int32_t width = std::min<int64_t>(i->lWidth, n / static_cast<int32_t>(b));
    // The extra byte keeps the request above zero when n is 0.
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[3 * static_cast<std::size_t>(n) + 1]);
    if (!scratch) return RTN_MEMORY;
    for (int32_t y = 0; y < i->lHeight; ++y) {
        // If lSync is not a multiple of 3, rows move closer together. Row y ends at 3 * n * (y +
        // 1), never beyond its old end, so rows still to be read are not overwritten.
        uint8_t* line = i->pImage + static_cast<std::size_t>(y) * 3 * n;
        const uint8_t* src = i->pImage + static_cast<std::size_t>(y) * i->lSync;
        std::memcpy(scratch.get(), src, 3 * static_cast<std::size_t>(n));
        std::memset(line, 0, 3 * static_cast<std::size_t>(n));
        for (int32_t j = 0; j < width; ++j)
            for (int c = 0; c < 3; ++c)
                std::memcpy(line + c * n + j * b, scratch.get() + (3 * j + c) * b, b);
    }
    i->lSync = n;
    i->tImageSize = static_cast<uint32_t>(CImg::calcSize(n, i->lHeight, 3, Kdi::LINE_ORDER));
    i->ulRGBOrder = Kdi::LINE_ORDER;
    return RTN_OK;
}

int CMakePage::toPixelOrder(CImg& page) {
    Kdi::tagIMAGEINFO* i = page;
    if (i->ulRGBOrder == Kdi::PIXEL_ORDER) return RTN_OK;
    if (i->ulRGBOrder >= Kdi::JPEG_ORDER) return RTN_NOT_SUPPORTED;
    if (i->lSpp == 1) {
        i->ulRGBOrder = Kdi::PIXEL_ORDER;
        return RTN_OK;
    }
    if (!i->pImage) return RTN_OK;
    const std::size_t a = static_cast<std::size_t>(i->lSync);
    const std::size_t b = sampleBytes(*i);
    const int32_t width = std::min<int64_t>(i->lWidth, i->lSync / static_cast<int32_t>(b));
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[3 * a + 1]);
    if (!scratch) return RTN_MEMORY;
    // Each row: its three colour lines interleaved into pixels, the rest of the row zeroed.
    const std::size_t filled = 3 * static_cast<std::size_t>(std::max(width, 0)) * b;
    for (int32_t y = 0; y < i->lHeight; ++y) {
        uint8_t* line = i->pImage + static_cast<std::size_t>(y) * 3 * a;
        std::memcpy(scratch.get(), line, 3 * a);
        const uint8_t* r = scratch.get();
        const uint8_t* g = r + a;
        const uint8_t* bl = g + a;
        if (b == 1) {
            for (int32_t j = 0; j < width; ++j) {
                line[3 * j] = r[j];
                line[3 * j + 1] = g[j];
                line[3 * j + 2] = bl[j];
            }
        } else {
            for (int32_t j = 0; j < width; ++j)
                for (int c = 0; c < 3; ++c)
                    std::memcpy(line + (3 * j + c) * b, scratch.get() + c * a + j * b, b);
        }
        std::memset(line + filled, 0, 3 * a - filled);
    }
    // Three colour lines become one row of the same total length, so tImageSize needs no change.
    i->lSync = static_cast<int32_t>(3 * a);
    i->ulRGBOrder = Kdi::PIXEL_ORDER;
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
