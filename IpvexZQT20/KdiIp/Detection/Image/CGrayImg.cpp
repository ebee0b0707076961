/*
 * Grey pixels are bytes indexed directly by line and column; widening to colour repeats the byte,
 * and appending first converts the other image to grey so that its lines match this layout.
 */
#include "Detection/Image/CGrayImg.h"

#include <cstddef>

#include <memory>

void CGrayImg::put(int32_t x, int32_t y, uint32_t value) {
    if (!inside(x, y)) return;
    m_pImg[static_cast<size_t>(y) * m_sync + x] = static_cast<uint8_t>(value);
}

uint32_t CGrayImg::get(int32_t x, int32_t y) const {
    if (!inside(x, y)) return 0;
    return m_pImg[static_cast<size_t>(y) * m_sync + x];
}

CImg* CGrayImg::binary(int32_t) const { return nullptr; }
CImg* CGrayImg::gray() const { return clone(); }

CImg* CGrayImg::color() const {
    tagIMGSET set{nullptr, m_width, m_height, 0, m_xdpi, m_ydpi, 24, 0};
    CImg* out = Create(set);
    if (!out) return nullptr;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            const uint32_t g = get(x, y);
            // A grey of 0x40 becomes 0x404040, so channel 1 gives the original value back when the
            // result is converted to grey again.
            out->put(x, y, g | (g << 8) | (g << 16));
        }
    return out;
}

int32_t CGrayImg::black(int32_t x, int32_t y, int32_t threshold) const {
    return static_cast<int32_t>(get(x, y)) < threshold ? 1 : 0;
}

void CGrayImg::add(const CImg* other) {
    if (!other) return;
    // The temporary is owned here and freed on return; it may be null, in which case appendLines
    // copies nothing.
    std::unique_ptr<CImg> converted(other->gray());
    appendLines(converted.get(), other->height());
}
