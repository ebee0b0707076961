/*
 * Grey images are prepared for region-wise binarization through maps with one entry per block,
 * blocks lying 4 pixels apart. IpDetectEdgeInfoAndSlice classes each block, and IpEdgeCorrection
 * then revises those classes by run-length filtering a one-bit map of them and changing the blocks
 * where the filter altered a bit. IpDetectAveAndSlice separately smooths a copy of the image and
 * derives a threshold for each block from it. A plain fixed-level conversion is also provided.
 */
#include "Binarization/AdaptRegionBin.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Binarization/BlockInfo.h"
#include "Image/BitOps.h"
#include "Image/IpLastError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Each product is divided and truncated on its own, so merging the divisions changes results: the
// line from (2, 10) to (9, 20) at x = 5 gives 10 + 50 / 7 - 20 / 7 = 15, while 30 / 7 would give
// 14. An x outside the two points is extrapolated, and the products must fit 32 bits.
int32_t GetLinearY(int32_t x, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 == x1 || y0 == y1) return y0;
    const int32_t dy = y1 - y0;
    const int32_t dx = x1 - x0;
    return y0 + (x * dy) / dx - (x0 * dy) / dx;
}

// Two entries share a byte with the even x in the high half, so x = 5 is the low half of byte 2.
// Coordinates are not checked.
uint8_t KdiGetNibble(const CImageInfo& map, int32_t x, int32_t y) {
    const unsigned char b = map.GetPtr()[static_cast<ptrdiff_t>(y) * map.Sync() + x / 2];
    return static_cast<uint8_t>((x & 1) ? (b & 0x0F) : (b >> 4));
}

void KdiSetNibble(CImageInfo& map, int32_t x, int32_t y, uint8_t value) {
    unsigned char& b = map.GetPtr()[static_cast<ptrdiff_t>(y) * map.Sync() + x / 2];
    // The other half of the byte belongs to the neighbouring entry and must be kept.
    b = (x & 1) ? static_cast<unsigned char>((b & 0xF0) | (value & 0x0F))
                : static_cast<unsigned char>((b & 0x0F) | (value << 4));
}

// ---- fixed level for pictures too small for a block ----

bool Bin::IpSimpleBin(CImageInfoPtr& dst, const CImageInfo& src, int32_t level) {
    CImageInfoPtr out;
    if (!out.CreateImage(src.Width(), KdiAlignedSync(src.Width(), 1), src.Height(), 1, 1, src.XResolution(),
                         src.YResolution()))
        return false;
    // Only samples below level write a bit; the others stay as CreateImage left them.
    for (int32_t y = 0; y < src.Height(); ++y)
        for (int32_t x = 0; x < src.Width(); ++x)
            if (src.PGET8(x, y) < level) out->PSET2(x, y, true);
    // dst is replaced only here, so a failed creation leaves it as it was.
    dst.Attach(out.Detach());
    return true;
}

// ---- run-length filter ----

void RunLenFilterRow(unsigned char* row, int32_t width, int32_t n) {
    if (width <= 0) return;
    struct Run {
        bool set;
        int32_t length;
    };
    std::vector<Run> runs;
    for (int32_t x = 0; x < width; ++x) {
        const bool on = GetBit(row, x) != 0;
        if (!runs.empty() && runs.back().set == on)
            ++runs.back().length;
        else
            runs.push_back(Run{on, 1});
    }
    auto merge = [&runs] {
        std::vector<Run> joined;
        for (const Run& r : runs) {
            if (!joined.empty() && joined.back().set == r.set)
                joined.back().length += r.length;
            else
                joined.push_back(r);
        }
        runs.swap(joined);
    };
    // Short set runs join the clear run after them, then short clear runs join the set run
    // before them; the row's first and last runs never change.
    for (bool flipSet : {true, false}) {
        // The bounds spare the first and last run and also hold for an empty or single-run list.
        // With n = 1, 0010011011 first loses its lone set bit, giving 0000011011, and then its
        // one-bit gap, giving 0000011111.
        for (size_t i = 1; i + 1 < runs.size(); ++i)
            if (runs[i].set == flipSet && runs[i].length <= n) runs[i].set = !flipSet;
        // Joining between the two rounds matters because clear runs must be measured at their new
        // length: in that example 2, 1 and 2 have become 5.
        merge();
    }
    int32_t x = 0;
    for (const Run& r : runs) {
        BitSet(row, x, r.set, r.length);
        x += r.length;
    }
}

namespace {
void filterRows(CImageInfo& map, int32_t n) {
    for (int32_t y = 0; y < map.Height(); ++y)
        RunLenFilterRow(map.GetPtr() + static_cast<ptrdiff_t>(y) * map.Sync(), map.Width(), n);
}
}  // namespace

// A right turn makes the columns into rows, and the left turn after it restores the upright
// position, so each n filters columns and rows alternately, twice each. The limit grows from 1 to
// 4 so that small specks go before longer runs are judged. After a failed turn the map may be left
// rotated or partly filtered.
bool RunLenFilter(CImageInfoPtr& map) {
    for (int32_t n = 1; n <= 4; ++n) {
        for (int pass = 0; pass < 4; ++pass) {
            const bool turned = pass % 2 == 0 ? map.Rotate90R() : map.Rotate90L();
            if (!turned) return false;
            filterRows(*map.Get(), n);
        }
    }
    return true;
}

// ---- edge correction ----

void EdgeCorrection::EdgeInfoToRoughBin(CImageInfo& rough, const CImageInfo& edge) {
    for (int32_t y = 0; y < edge.Height(); ++y)
        for (int32_t x = 0; x < edge.Width(); ++x) {
            const uint8_t c = KdiGetNibble(edge, x, y);
            rough.PSET2(x, y, c != KDI_BLOCK_TEXTURE_EDGE && c != KDI_BLOCK_TEXTURE);
        }
}

// Here a set bit in rough means that the block must change sides between texture and non-texture.
// The mapping does not undo itself: a strong edge becomes a texture edge, and a second pass would
// make that a weak edge. Maps of unequal size or wrong depth leave edge untouched.
void EdgeCorrection::FeedbackRoughBinToEdgeInfo(CImageInfo& edge, const CImageInfo& rough) {
    if (edge.Width() != rough.Width() || edge.Height() != rough.Height() || edge.Bps() != 4 || rough.Bps() != 1)
        return;
    for (int32_t y = 0; y < edge.Height(); ++y)
        for (int32_t x = 0; x < edge.Width(); ++x) {
            if (!rough.PGET2(x, y)) continue;
            uint8_t c = KdiGetNibble(edge, x, y);
            switch (c) {
                case KDI_BLOCK_FLAT: c = KDI_BLOCK_TEXTURE; break;
                case KDI_BLOCK_WEAK_EDGE: c = KDI_BLOCK_TEXTURE_EDGE; break;
                case KDI_BLOCK_STRONG_EDGE: c = KDI_BLOCK_TEXTURE_EDGE; break;
                case KDI_BLOCK_TEXTURE_EDGE: c = KDI_BLOCK_WEAK_EDGE; break;
                case KDI_BLOCK_TEXTURE: c = KDI_BLOCK_FLAT; break;
                default: break;
            }
            KdiSetNibble(edge, x, y, c);
        }
}

// Filters a copy and then replaces rough with the difference, so a bit ends up set exactly where
// the filter changed it. On failure rough keeps its contents.
bool ComplementEdge::RoughBinFilter(CImageInfoPtr& rough) {
    CImageInfoPtr filtered;
    if (!CopyCImageInfo(filtered, *rough.Get())) return false;
    if (!RunLenFilter(filtered)) return false;
    CImageInfo& r = *rough.Get();
    const CImageInfo& f = *filtered.Get();
    for (int32_t y = 0; y < r.Height(); ++y)
        for (int32_t x = 0; x < r.Width(); ++x) r.PSET2(x, y, (r.PGET2(x, y) != 0) != (f.PGET2(x, y) != 0));
    return true;
}

// ---- smoothing ----

namespace {

// Horizontal sums a[x − 1] + 2a[x] + a[x + 1] of one row, edges repeated.
void horizontalSums(const unsigned char* a, uint16_t* out, int32_t w, bool vector) {
    // The missing left neighbour is replaced by a[0] itself, and in a row of width 1 the right one
    // as well, which gives 4 × a[0].
    out[0] = static_cast<uint16_t>(a[0] + 2 * a[0] + a[w > 1 ? 1 : 0]);
    int32_t x = 1;
#if defined(__SSE2__)
    if (vector) {
        const __m128i zero = _mm_setzero_si128();
        // The right neighbours reach a[x + 8], so that index must still lie inside the row; the
        // scalar loop finishes the rest and repeats the last sample.
        for (; x + 8 < w; x += 8) {
            const __m128i l = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x - 1)), zero);
            const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)), zero);
            const __m128i r = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x + 1)), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_add_epi16(_mm_add_epi16(l, r), _mm_add_epi16(c, c)));
        }
    }
#else
    (void)vector;
#endif
    for (; x < w; ++x) out[x] = static_cast<uint16_t>(a[x - 1] + 2 * a[x] + a[x + 1 < w ? x + 1 : w - 1]);
}

// One output row: (above + 2 × here + below) / 16.
void verticalSums(const uint16_t* above, const uint16_t* here, const uint16_t* below, unsigned char* out, int32_t w,
                  bool vector) {
    int32_t x = 0;
#if defined(__SSE2__)
    if (vector) {
        for (; x + 8 <= w; x += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
            const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
            // The largest sum is 16 × 255 = 4080, so 16 bits are enough and the shift gives the
            // same truncated value as the scalar division.
            const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), _mm_add_epi16(h, h)), 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(sum, sum));
        }
    }
#else
    (void)vector;
#endif
    for (; x < w; ++x) out[x] = static_cast<unsigned char>((above[x] + 2 * here[x] + below[x]) / 16);
}

}  // namespace

int Filter::FilterFunc(CImageInfo& image) { return FilterFunc(image, IsSSE2FeatureAvailable()); }

// Smooths in place with weights 1, 2, 1 in both directions, holding the sums of only three rows. A
// lone 255 among zeros becomes 63, its direct neighbours 31 and its diagonal ones 15.
int Filter::FilterFunc(CImageInfo& image, bool vector) {
    const int32_t w = image.Width();
    const int32_t h = image.Height();
    if (w <= 0 || h <= 0) return 0;
    uint16_t* lines = new (std::nothrow) uint16_t[3 * static_cast<size_t>(w)];
    if (!lines) return IP_ERR_MEMORY;
    auto row = [&](int32_t y) {
        return image.GetPtr() + static_cast<ptrdiff_t>(std::clamp(y, 0, h - 1)) * image.Sync();
    };
    uint16_t* above = lines;
    uint16_t* here = lines + w;
    uint16_t* below = lines + 2 * w;
    horizontalSums(row(0), above, w, vector);  // row −1 repeats row 0
    horizontalSums(row(0), here, w, vector);
    for (int32_t y = 0; y < h; ++y) {
        horizontalSums(row(y + 1), below, w, vector);  // read before row y is overwritten
        verticalSums(above, here, below, row(y), w, vector);
        // The two swaps move the window down one row: here becomes above, below becomes here, and
        // the oldest buffer is reused for the next row.
        std::swap(above, here);
        std::swap(here, below);
    }
    delete[] lines;
    return 0;
}

// ---- block analysis ----

bool AdaptRegionBin::IpDetectEdgeInfoAndSlice(CImageInfoPtr& edge, CImageInfoPtr& edgeSlice, const CImageInfo& src,
                                              int32_t p1, int32_t p2, int32_t p3, int32_t p4) {
    const int32_t bw = BlockCount(src.Width());
    const int32_t bh = BlockCount(src.Height());
    if (bw == 0 || bh == 0) return false;
    if (!edge.CreateImage(bw, KdiAlignedSync(bw, 4), bh, 4, 1, 0, 0)) return false;
    if (!edgeSlice.CreateImage(bw, KdiAlignedSync(bw, 8), bh, 8, 1, 0, 0)) return false;
    std::vector<tagBLOCKINFO> blocks(static_cast<size_t>(bw));
    for (int32_t by = 0; by < bh; ++by) {
        BlockInfoRow(src.GetPtr(0, 4 * by), src.Sync(), bw, blocks.data());
        for (int32_t bx = 0; bx < bw; ++bx) {
            const tagBLOCKINFO& b = blocks[static_cast<size_t>(bx)];
            uint8_t c;
            // The order of the tests decides: G above 8 × p1 is a strong edge whatever V is, and
            // p3 only matters once V exceeds 8 × p4. With p1 = 50, G must reach 401.
            if (b.G > 8 * p1)
                c = KDI_BLOCK_STRONG_EDGE;
            else if (b.V > 8 * p4)
                c = b.G > 8 * p3 ? KDI_BLOCK_TEXTURE_EDGE : KDI_BLOCK_TEXTURE;
            else if (b.G > 8 * p2)
                c = KDI_BLOCK_WEAK_EDGE;
            else
                c = KDI_BLOCK_FLAT;
            KdiSetNibble(*edge.Get(), bx, by, c);
            edgeSlice->PSET8(bx, by, static_cast<uint8_t>(b.S));
        }
    }
    return true;
}

// The classes are written back only after the filter has succeeded, so a failure leaves edge
// unchanged.
bool AdaptRegionBin::IpEdgeCorrection(CImageInfo& edge) {
    CImageInfoPtr rough;
    if (!rough.CreateImage(edge.Width(), KdiAlignedSync(edge.Width(), 1), edge.Height(), 1, 1, 0, 0)) return false;
    EdgeCorrection::EdgeInfoToRoughBin(*rough.Get(), edge);
    if (!ComplementEdge::RoughBinFilter(rough)) return false;
    EdgeCorrection::FeedbackRoughBinToEdgeInfo(edge, *rough.Get());
    return true;
}

// Works on a smoothed copy, so src is not altered. A failure code from the smoothing is passed on,
// while failed copies or creations give IP_ERR_ALGORITHM_FAILED.
int AdaptRegionBin::IpDetectAveAndSlice(CImageInfoPtr& smoothed, CImageInfoPtr& thresholds, const CImageInfo& src) {
    if (!CopyCImageInfo(smoothed, src)) return IP_ERR_ALGORITHM_FAILED;
    if (int rc = Filter::FilterFunc(*smoothed.Get())) return rc;
    const int32_t bw = BlockCount(src.Width());
    const int32_t bh = BlockCount(src.Height());
    if (!thresholds.CreateImage(bw, KdiAlignedSync(bw, 8), bh, 8, 1, 0, 0)) return IP_ERR_ALGORITHM_FAILED;
    std::memset(thresholds.GetPtr(), 128, thresholds.GetSize());
    const CImageInfo& s = *smoothed.Get();
    for (int32_t by = 0; by < bh; ++by)
        for (int32_t bx = 0; bx < bw; ++bx) {
            int mx = 0, mn = 255;
            // Each window is 8 × 8 but starts 4 pixels after the last, so neighbours overlap by
            // half. The block counts must therefore leave 8 full pixels from the last start in
            // both directions.
            for (int r = 0; r < 8; ++r) {
                const unsigned char* row = s.GetPtr(4 * bx, 4 * by + r);
                for (int c = 0; c < 8; ++c) {
                    mx = std::max<int>(mx, row[c]);
                    mn = std::min<int>(mn, row[c]);
                }
            }
            // The threshold is the middle of the range, not the mean: extremes of 200 and 60 give
            // 130 however many pixels lie near either.
            thresholds->PSET8(bx, by, static_cast<uint8_t>((mx + mn) / 2));
        }
    return 0;
}
