/*
 * Helpers for background flattening that work on packed one-bit maps and on region outlines.
 * GetEdgeImage marks pixels beside strong local differences, EraseIsolatedPoint thins such a map
 * in place, and the two geometry functions turn a region's sides into one x per row. Maps hold
 * (width + 7) / 8 bytes per row with the leftmost pixel in the top bit. The functions keep no
 * state between calls.
 */
#include "Color/ColorSaturationFunc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace COLOR_SATURATION_FUNC {

namespace {

// Pixel x = 10 lands in byte 1 under mask 0x20. The OR keeps bits set by earlier pairs.
inline void setBit(uint8_t* map, int32_t bpr, int32_t x, int32_t y) {
    map[static_cast<size_t>(y) * bpr + (x >> 3)] |= static_cast<uint8_t>(0x80u >> (x & 7));
}

}  // namespace

// Only sets bits, so the caller must pass a zeroed map of full size. Differences are summed over
// the samples: 5, 4 and 3 make 12, which does not exceed a threshold of 12. Both pixels of a
// differing pair are marked.
int32_t GetEdgeImage(uint8_t* map, const tagKDIIMAGEINFO* image, int32_t threshold) {
    if (!map || !image || !image->lpImage) return 13;
    const int32_t w = image->lWidth, h = image->lHeight;
    const int32_t bpr = (w + 7) / 8;
    const int32_t n = image->lBps * image->lSpp == 24 ? 3 : 1;
    for (int32_t y = 0; y + 1 < h; ++y) {
        const uint8_t* row = image->lpImage + static_cast<ptrdiff_t>(y) * image->lSync;
        const uint8_t* below = row + image->lSync;
        // Stopping one short keeps the right neighbour inside the row, as the outer loop does for
        // the row below.
        for (int32_t x = 0; x + 1 < w; ++x) {
            const uint8_t* p = row + static_cast<ptrdiff_t>(x) * n;
            const uint8_t* pd = below + static_cast<ptrdiff_t>(x) * n;
            const uint8_t* pr = p + n;
            int32_t dv = 0, dh = 0;
            for (int32_t s = 0; s < n; ++s) {
                dv += std::abs(p[s] - pd[s]);
                dh += std::abs(p[s] - pr[s]);
            }
            if (dv > threshold) {
                setBit(map, bpr, x, y);
                setBit(map, bpr, x, y + 1);
            }
            if (dh > threshold) {
                setBit(map, bpr, x, y);
                setBit(map, bpr, x + 1, y);
            }
        }
    }
    return 0;
}

// The caller owns the zero-initialized map; null means an empty image, no memory or a failed
// marking.
std::unique_ptr<uint8_t[]> GetEdgeImage(const tagKDIIMAGEINFO* image, int32_t threshold) {
    if (!image || image->lWidth <= 0 || image->lHeight <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>((image->lWidth + 7) / 8) * static_cast<size_t>(image->lHeight);
    std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[bytes]());
    if (!map) return nullptr;
    if (GetEdgeImage(map.get(), image, threshold) != 0) return nullptr;
    return map;
}

// Returns 1 on success and 0 on failure, the reverse of GetEdgeImage.
int32_t EraseIsolatedPoint(uint8_t* map, int32_t bytesPerRow, int32_t rows) {
    if (!map) return 0;
    if (bytesPerRow <= 0 || rows <= 0) return 1;
    const size_t total = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(rows);
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[total]);
    if (!work) return 0;

    // Horizontal pass: a set bit needs a set bit beside it, looking across byte borders.
    std::memcpy(work.get(), map, total);
    // The first and last byte of each row have no byte on one side and keep their bits, so rows of
    // one or two bytes skip this pass.
    if (bytesPerRow > 2) {
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* src = map + static_cast<size_t>(y) * bytesPerRow;
            uint8_t* dst = work.get() + static_cast<size_t>(y) * bytesPerRow;
            for (int32_t b = 1; b < bytesPerRow - 1; ++b) {
                // The byte with its neighbours' edge bits, as a 10-bit window.
                const uint32_t wide = (static_cast<uint32_t>(src[b - 1] & 1u) << 9) | (static_cast<uint32_t>(src[b]) << 1) |
                                      (static_cast<uint32_t>(src[b + 1]) >> 7);
                // Bit b collects its right and left neighbour. Alone, byte 0x18 gives 0x3C and
                // survives, while 0x10 gives 0x28 and is erased.
                const uint32_t neighbours = ((wide << 1) | (wide >> 1)) >> 1;
                dst[b] = static_cast<uint8_t>(src[b] & neighbours & 0xFFu);
            }
        }
    }
    // The vertical pass must see the thinned rows. Both buffers are now equal, so the first and
    // last rows, which it skips, come through the final copy unchanged.
    std::memcpy(map, work.get(), total);

    // Vertical pass on the result: a set bit needs a set bit above or below it.
    for (int32_t y = 1; y + 1 < rows; ++y) {
        const uint8_t* up = map + static_cast<size_t>(y - 1) * bytesPerRow;
        const uint8_t* mid = up + bytesPerRow;
        const uint8_t* down = mid + bytesPerRow;
        uint8_t* dst = work.get() + static_cast<size_t>(y) * bytesPerRow;
        // Reads come from map and writes go to work, so erasing a bit cannot affect the row below.
        for (int32_t b = 0; b < bytesPerRow; ++b) dst[b] = static_cast<uint8_t>(mid[b] & (up[b] | down[b]));
    }
    std::memcpy(map, work.get(), total);
    return 1;
}

// Gives the x of the line through both points at row y, cut toward zero: from (0, 0) to (10, 4),
// row 1 gives 2. A horizontal line gives its smaller x.
int32_t GetOnPoint(int32_t y, const tagSATPOINT* p1, const tagSATPOINT* p2) {
    if (p1->y == p2->y) return std::min(p1->x, p2->x);
    // Corner coordinates come from the caller unchecked; the product needs more than 64 bits.
    const __int128 v = static_cast<__int128>(p1->x) +
                       static_cast<__int128>(static_cast<int64_t>(p2->x) - p1->x) * (static_cast<int64_t>(y) - p1->y) /
                           (static_cast<int64_t>(p2->y) - p1->y);
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// Appends one x per row from p1 down to the row before p2, so a following side that starts at p2
// repeats no row. From (0, 0) to (10, 4) it adds 0, 2, 5, 7. Sides that do not descend add nothing
// and still return 1.
int32_t GetShapeFrom2Poiunt(const tagSATPOINT* p1, const tagSATPOINT* p2, std::vector<int32_t>& list,
                            size_t maxEntries) {
    if (!p1 || !p2) return 0;
    if (p1->y == p2->y || p2->y < 0) return 1;
    tagSATPOINT a = *p1;
    if (a.y < 0) {
        // Rows above the image are cut off: from (0, -4) to (10, 4) the side starts at (5, 0).
        a = tagSATPOINT{GetOnPoint(0, p1, p2), 0};
        if (p2->y == 0) return 1;
    }
    const int64_t dy = static_cast<int64_t>(p2->y) - a.y;
    if (dy <= 0) return 1;
    const int64_t dx = static_cast<int64_t>(p2->x) - a.x;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t sign = dx < 0 ? -1 : 1;
    // maxEntries limits the whole list, including entries from earlier calls.
    for (int64_t n = 0; n < dy && list.size() < maxEntries; ++n) {
        const __int128 v = a.x + sign * (static_cast<__int128>(n) * adx / dy);
        list.push_back(static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)));
    }
    return 1;
}

}  // namespace COLOR_SATURATION_FUNC
