/*
 * Colour pixels are packed into and out of three neighbouring bytes, and channel 1 alone stands
 * for brightness in both the grey and the black-and-white conversion. The conversions go through
 * the virtual get and put, so a subclass with another byte layout can inherit them unchanged.
 */
#include "Detection/Image/CColorImg.h"

#include <cstddef>

#include <memory>

void CColorImg::put(int32_t x, int32_t y, uint32_t value) {
    if (!inside(x, y)) return;
    uint8_t* p = m_pImg + static_cast<size_t>(y) * m_sync + static_cast<size_t>(x) * 3;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
}

uint32_t CColorImg::get(int32_t x, int32_t y) const {
    if (!inside(x, y)) return 0;
    const uint8_t* p = m_pImg + static_cast<size_t>(y) * m_sync + static_cast<size_t>(x) * 3;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

CImg* CColorImg::binary(int32_t threshold) const {
    // The zero sync lets Create compute a tight line length, so padding in the source lines is not
    // carried over.
    tagIMGSET set{nullptr, m_width, m_height, 0, m_xdpi, m_ydpi, 1, 0};
    CImg* out = Create(set);
    if (!out) return nullptr;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) out->put(x, y, black(x, y, threshold));
    return out;
}

CImg* CColorImg::gray() const {
    tagIMGSET set{nullptr, m_width, m_height, 0, m_xdpi, m_ydpi, 8, 0};
    CImg* out = Create(set);
    if (!out) return nullptr;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) out->put(x, y, (get(x, y) >> 8) & 0xFFu);
    return out;
}

CImg* CColorImg::color() const { return clone(); }

int32_t CColorImg::black(int32_t x, int32_t y, int32_t threshold) const {
    // With threshold 128 a sample of 127 gives 1 and 128 gives 0; a position outside the image
    // reads as 0 and so counts as dark for a positive threshold.
    return static_cast<int32_t>((get(x, y) >> 8) & 0xFFu) < threshold ? 1 : 0;
}

void CColorImg::add(const CImg* other) {
    if (!other) return;
    std::unique_ptr<CImg> converted(other->color());
    appendLines(converted.get(), other->height());
}
