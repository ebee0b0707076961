/*
 * Pixel access for lines split into three planes, and a conversion that reads through this get and
 * writes through the target's put, which interleaves the samples.
 */
#include "Detection/Image/CColorImg2.h"

#include <cstddef>

void CColorImg2::put(int32_t x, int32_t y, uint32_t value) {
    if (!inside(x, y)) return;
    uint8_t* line = m_pImg + static_cast<size_t>(y) * m_sync;
    // The plane offset comes from the line length and not from the width: with 304 bytes per line,
    // pixel 5 has its samples at 5, 106 and 207.
    const int32_t plane = m_sync / 3;
    line[x] = static_cast<uint8_t>(value);
    line[plane + x] = static_cast<uint8_t>(value >> 8);
    line[2 * plane + x] = static_cast<uint8_t>(value >> 16);
}

uint32_t CColorImg2::get(int32_t x, int32_t y) const {
    if (!inside(x, y)) return 0;
    const uint8_t* line = m_pImg + static_cast<size_t>(y) * m_sync;
    const int32_t plane = m_sync / 3;
    return uint32_t(line[x]) | (uint32_t(line[plane + x]) << 8) | (uint32_t(line[2 * plane + x]) << 16);
}

CImg* CColorImg2::color() const {
    tagIMGSET set{nullptr, m_width, m_height, 0, m_xdpi, m_ydpi, 24, 0};
    CImg* out = Create(set);
    if (!out) return nullptr;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) out->put(x, y, get(x, y));
    return out;
}
