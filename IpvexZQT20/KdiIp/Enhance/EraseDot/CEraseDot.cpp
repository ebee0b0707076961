/*
 * Slides a 5 × 5 window over a 1-bit picture and removes from its middle 3 × 3 the dots that have
 * no path to the ring around it. Pixels change in place, so later windows see earlier removals.
 * The class method only supplies the picture and the dot colour to the free function that does the
 * work.
 */
#include "Enhance/EraseDot/CEraseDot.h"

#include <algorithm>

namespace {

// A 5 × 5 window packed with rows six bits apart, so that shifts by 1 and by 6 reach the
// left, right, upper and lower neighbours without wrapping into the next row.
constexpr uint32_t At(int r, int c) { return 1u << (r * 6 + c); }
constexpr uint32_t kInner = At(1, 1) | At(1, 2) | At(1, 3) | At(2, 1) | At(2, 2) | At(2, 3) | At(3, 1) | At(3, 2) |
                            At(3, 3);
// The four corners of the window are left out because they meet the middle only diagonally, which
// does not connect.
constexpr uint32_t kRing = At(0, 1) | At(0, 2) | At(0, 3) | At(4, 1) | At(4, 2) | At(4, 3) | At(1, 0) | At(2, 0) |
                           At(3, 0) | At(1, 4) | At(2, 4) | At(3, 4);

}  // namespace

void EraseDotInBitData(uint8_t* data, int32_t width, int32_t height, int32_t sync, bool setBitsAreDots) {
    if (width < 5 || height < 5) return;
    auto dotAt = [&](int32_t x, int32_t y) {
        const int bit = (data[static_cast<std::ptrdiff_t>(y) * sync + (x >> 3)] >> (7 - (x & 7))) & 1;
        return setBitsAreDots ? bit : 1 - bit;
    };
    for (int32_t i = 0; i + 5 <= height; ++i) {
        int32_t n = 0;
        for (;;) {
            uint32_t window = 0;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c)
                    if (dotAt(n + c, i + r)) window |= At(r, c);
            const uint32_t inner = window & kInner;
            int32_t step = 1;
            if ((window & kRing) && inner == kInner) {
                // Column n + 4 touches the full column n + 3, so its dots in the middle rows are
                // attached too and the next middle may start at n + 5.
                step = 4;
            } else if (inner == 0) {
                // Columns n + 1 to n + 3 hold no dots in these rows, so the next middle starts at
                // n + 4.
                step = 3;
            } else {
                uint32_t reach = window & kRing;
                for (;;) {
                    // Flood fill from the ring: each pass adds middle dots next to reached ones.
                    // The mask drops bits shifted into the spare sixth column.
                    const uint32_t grow = ((reach << 1) | (reach >> 1) | (reach << 6) | (reach >> 6)) & inner & ~reach;
                    if (grow == 0) break;
                    reach |= grow;
                }
                const uint32_t specks = inner & ~reach;
                for (int r = 1; r <= 3; ++r)
                    for (int c = 1; c <= 3; ++c)
                        if (specks & At(r, c)) {
                            uint8_t& b = data[static_cast<std::ptrdiff_t>(i + r) * sync + ((n + c) >> 3)];
                            const uint8_t m = static_cast<uint8_t>(0x80u >> ((n + c) & 7));
                            b = setBitsAreDots ? static_cast<uint8_t>(b & ~m) : static_cast<uint8_t>(b | m);
                        }
            }
            if (n == width - 5) break;
            // The last window is set flush with the right edge: for width 10 and steps of 3, n
            // runs 0, 3, 5 and stops.
            n = std::min(n + step, width - 5);
        }
    }
}

void CEraseDot::Erase(tagKDIIMAGEINFO& image) const {
    EraseDotInBitData(image.lpImage, image.lWidth, image.lHeight, image.lSync, m_variant != 0);
}
