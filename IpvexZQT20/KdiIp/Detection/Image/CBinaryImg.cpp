/*
 * Packed one-bit pixel access, plus a cutout that copies whole lines; conversion to grey or colour
 * yields null, so callers have to test the result.
 */
#include "Detection/Image/CBinaryImg.h"

#include <cstddef>

#include <cstring>

void CBinaryImg::put(int32_t x, int32_t y, uint32_t value) {
    if (!inside(x, y)) return;
    uint8_t& byte = m_pImg[static_cast<size_t>(y) * m_sync + x / 8];
    // Pixel 10 lies in byte 1 with mask 0x80 >> 2 = 0x20; get shifts that same byte right by 5 to
    // bring the bit down.
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x % 8));
    if (value) byte |= mask;
    else byte &= static_cast<uint8_t>(~mask);
}

uint32_t CBinaryImg::get(int32_t x, int32_t y) const {
    if (!inside(x, y)) return 0;
    return (m_pImg[static_cast<size_t>(y) * m_sync + x / 8] >> (7 - x % 8)) & 1u;
}

CImg* CBinaryImg::binary(int32_t) const { return clone(); }
CImg* CBinaryImg::gray() const { return nullptr; }
CImg* CBinaryImg::color() const { return nullptr; }

int32_t CBinaryImg::black(int32_t x, int32_t y, int32_t) const { return get(x, y) ? 1 : 0; }

CImg* CBinaryImg::cutout(int32_t, int32_t, int32_t w, int32_t h) const {
    if (w < 0 || h < 0 || w > m_width || h > m_height) return nullptr;
    tagIMGSET set{nullptr, w, h, m_sync, m_xdpi, m_ydpi, 1, 0};
    CImg* out = Create(set);
    if (!out) return nullptr;
    // The line length is kept, so one block copy moves h complete lines, including the bits beyond
    // w.
    std::memcpy(out->img(), m_pImg, static_cast<size_t>(m_sync) * static_cast<size_t>(h));
    return out;
}
