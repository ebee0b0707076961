/*
 * Walks the image once in raster order and feeds each chromatic pixel's hue to two running states,
 * one for its column and one for its line. A state adds up how far the hue has turned in one
 * direction; once that passes 256 units, step returns a run length and FilterProcess blackens that
 * many pixels backwards from the current one. Column states live across lines, while the line
 * state starts anew on each. Only pixels whose hue has been read are overwritten, so no later hue
 * is affected.
 */
#include "Analysis/Color/CHalftoneColorGapFilter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace {

struct HueState {
    uint8_t dir = 0;  // 0 none, 1 started, 2 rising hue, 3 falling hue
    int32_t lastHue = 0;
    int32_t run = 0;
    int32_t travel = 0;
};

// Advances a state by one chromatic pixel of hue h; returns the number of run pixels ending
// at this one that must turn black (0 for none).
int32_t step(HueState& s, int32_t h) {
    if (h == s.lastHue || s.dir == 0) {
        s = HueState{1, h, 1, 0};
        return 0;
    }
    // The forward distance modulo 256 copes with the wrap at red: from 250 to 4 it is 10, a rise
    // of 10; from 4 to 250 it is 246, a fall of 10.
    const int32_t e = ((h - s.lastHue) % 256 + 256) % 256;
    s.travel += std::min(e, 256 - e);
    s.lastHue = h;
    const uint8_t d = e < 128 ? 2 : 3;
    if (s.dir == 1) {
        s.dir = d;
        ++s.run;
    } else if (s.dir != d) {
        s.dir = d;
        s.run = 1;
        s.travel = 0;
    } else if (s.travel > 256) {
        // travel is not reset here, so further pixels turning the same way return 1 each and are
        // blackened singly. The cap below keeps run at 16 or less.
        const int32_t n = s.run;
        s.run = 1;
        return n;
    } else if (s.run <= 15) {
        ++s.run;
    }
    return 0;
}

}  // namespace

int32_t CHalftoneColorGapFilter::Hue(const uint8_t* p) {
    const double r = p[0], g = p[1], b = p[2];
    double a = std::atan2(std::sqrt(3.0) * (g - b), 2.0 * r - g - b);
    if (a < 0) a += 2.0 * std::numbers::pi;
    return std::clamp(static_cast<int32_t>(std::floor(a * 128.0 / std::numbers::pi)), 0, 255);
}

int32_t CHalftoneColorGapFilter::FilterProcess(tagKDIIMAGEINFO* image) {
    if (!image || !image->lpImage || KdiBitCount(*image) != 24 || image->lWidth <= 0) return 0;
    int32_t chroma[256];
    // The least spread that counts as chromatic grows with the largest sample: 255 gives 12. Below
    // 21 the entry is 0, so even black passes, with hue 0.
    for (int32_t i = 0; i < 256; ++i) chroma[i] = i * m_lChromaStep / 1024;
    std::vector<HueState> columns;
    try {
        columns.resize(static_cast<size_t>(image->lWidth));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const size_t stride = static_cast<size_t>(image->lSync);
    for (int32_t y = 0; y < image->lHeight; ++y) {
        uint8_t* row = image->lpImage + static_cast<size_t>(y) * stride;
        HueState rowState;
        for (int32_t x = 0; x < image->lWidth; ++x) {
            uint8_t* p = row + 3 * static_cast<size_t>(x);
            const int32_t mx = std::max({p[0], p[1], p[2]});
            const int32_t mn = std::min({p[0], p[1], p[2]});
            HueState& col = columns[static_cast<size_t>(x)];
            if (mx - mn < chroma[mx]) {
                col.dir = 0;
                rowState.dir = 0;
                continue;
            }
            // Taken before either pass below, because the column pass may already turn this pixel
            // black.
            const int32_t h = Hue(p);
            if (int32_t n = step(col, h))
                for (int32_t k = 0; k < n && y - k >= 0; ++k) {
                    uint8_t* q = image->lpImage + static_cast<size_t>(y - k) * stride + 3 * static_cast<size_t>(x);
                    q[0] = q[1] = q[2] = 0;
                }
            if (int32_t n = step(rowState, h))
                for (int32_t k = 0; k < n && x - k >= 0; ++k) {
                    uint8_t* q = row + 3 * static_cast<size_t>(x - k);
                    q[0] = q[1] = q[2] = 0;
                }
        }
    }
    return 1;
}
