// Second half of the adaptive-region engine: class clean-up, mixing, the threshold surface
// and the binarisation itself.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "Binarization/AdaptRegionBin.h"
#include "Binarization/BlockInfo.h"
#include "Image/IpLastError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The eight neighbours in the order the clean-up visits them.
constexpr int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

bool isTexture(uint8_t c) { return c == KDI_BLOCK_TEXTURE_EDGE || c == KDI_BLOCK_TEXTURE; }

}  // namespace

// Works in place, so a block sees the new classes above and to its left but the old ones to its
// right and below; another scan order would give other results. The loops keep two blocks off
// every side so that the 5 × 5 window fits, which leaves a map under 5 blocks either way
// unchanged.
void ComplementEdge::RemoveIsolateInfo(CImageInfo& edge) {
    const int32_t bw = edge.Width();
    const int32_t bh = edge.Height();
    for (int32_t y = 2; y <= bh - 3; ++y)
        for (int32_t x = 2; x <= bw - 3; ++x) {
            int n[16] = {};
            for (const auto& d : kNeighbours) ++n[KdiGetNibble(edge, x + d[0], y + d[1])];
            int zeros = 0, textures = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const uint8_t c = KdiGetNibble(edge, x + dx, y + dy);
                    zeros += c == KDI_BLOCK_FLAT;
                    textures += c == KDI_BLOCK_TEXTURE;
                }
            const uint8_t cell = KdiGetNibble(edge, x, y);
            uint8_t next = cell;
            // Uniform surroundings win over the block's own class, so the cases below never meet
            // eight flat or eight texture neighbours.
            if (n[KDI_BLOCK_FLAT] == 8) {
                next = KDI_BLOCK_FLAT;
            } else if (n[KDI_BLOCK_TEXTURE] == 8) {
                next = KDI_BLOCK_TEXTURE;
            } else {
                const int n0 = n[0], n7 = n[7], n12 = n[12], n14 = n[14], n15 = n[15];
                switch (cell) {
                    case KDI_BLOCK_FLAT:
                        // Four 0 and four 14 around turn the block to 14; five 0 and three 14
                        // leave it flat.
                        if (n14 >= 4 && n0 + n14 == 8) next = KDI_BLOCK_TEXTURE;
                        break;
                    case KDI_BLOCK_WEAK_EDGE:
                        if (zeros > 22 || n0 + n14 == 8)
                            next = KDI_BLOCK_FLAT;
                        else if (n0 + n15 + n7 >= 8)
                            next = n15 == 0 ? static_cast<uint8_t>(KDI_BLOCK_STRONG_EDGE) : cell;
                        else if (n14 + n7 + n12 >= 7)
                            next = KDI_BLOCK_TEXTURE_EDGE;
                        break;
                    case KDI_BLOCK_TEXTURE_EDGE:
                        // Six flat, one weak edge and one texture neighbour sum to 7 with one edge
                        // among them, so the block goes flat; with three edges among the seven it
                        // becomes a weak edge.
                        if (textures > 20 || n14 == 7)
                            next = KDI_BLOCK_TEXTURE;
                        else if (n0 + n15 + n7 >= 7)
                            next = n15 + n7 <= 2 ? KDI_BLOCK_FLAT : KDI_BLOCK_WEAK_EDGE;
                        break;
                    case KDI_BLOCK_TEXTURE:
                        if (n0 + n14 + n15 + n7 >= 7 && n14 <= 1) next = KDI_BLOCK_FLAT;
                        break;
                    case KDI_BLOCK_STRONG_EDGE:
                        if (n12 + n14 == 8) next = KDI_BLOCK_TEXTURE_EDGE;
                        break;
                    default: break;
                }
            }
            KdiSetNibble(edge, x, y, next);
        }
}

// Neighbours are visited in kNeighbours order and the first rule that fires ends the visit. Five
// texture neighbours in the first five places therefore make a flat block texture even when a
// strong edge follows. The outermost ring of blocks is left as it is.
void ComplementEdge::StrainEdge(CImageInfo& edge, CImageInfo& edgeSlice, CImageInfo& thresholds) {
    const int32_t bw = edge.Width();
    const int32_t bh = edge.Height();
    for (int32_t y = 1; y <= bh - 2; ++y)
        for (int32_t x = 1; x <= bw - 2; ++x) {
            const uint8_t cell = KdiGetNibble(edge, x, y);
            int textures = 0, weak = 0, edges = 0;
            for (const auto& d : kNeighbours) {
                const int32_t nx = x + d[0], ny = y + d[1];
                const uint8_t c = KdiGetNibble(edge, nx, ny);
                if (cell == KDI_BLOCK_FLAT) {
                    // One strong edge is enough, weak edges need two, and the slice comes from the
                    // neighbour that completed the count. Class 9 counts as neither, so completion
                    // does not spread from one filled block to the next.
                    if (c == KDI_BLOCK_STRONG_EDGE || (c == KDI_BLOCK_WEAK_EDGE && ++weak == 2)) {
                        KdiSetNibble(edge, x, y, KDI_BLOCK_COMPLETED_EDGE);
                        edgeSlice.PSET8(x, y, static_cast<uint8_t>(edgeSlice.PGET8(nx, ny)));
                        break;
                    }
                    if (isTexture(c) && ++textures == 5) {
                        KdiSetNibble(edge, x, y, KDI_BLOCK_TEXTURE);
                        break;
                    }
                } else if (cell == KDI_BLOCK_TEXTURE) {
                    // The third edge neighbour lends its threshold. MixtureSrc has no case for
                    // class 11, so the value stored here is the one that reaches the
                    // interpolation.
                    if ((c == KDI_BLOCK_WEAK_EDGE || c == KDI_BLOCK_TEXTURE_EDGE || c == KDI_BLOCK_STRONG_EDGE) &&
                        ++edges == 3) {
                        KdiSetNibble(edge, x, y, KDI_BLOCK_EDGE_IN_TEXTURE);
                        thresholds.PSET8(x, y, static_cast<uint8_t>(thresholds.PGET8(nx, ny)));
                        break;
                    }
                } else if (cell == KDI_BLOCK_STRONG_EDGE) {
                    if (isTexture(c) && ++textures == 5) {
                        KdiSetNibble(edge, x, y, KDI_BLOCK_TEXTURE_EDGE);
                        break;
                    }
                } else {
                    break;
                }
            }
        }
}

// The clean-up has to come first: StrainEdge copies slices and thresholds to suit the classes it
// finds, while the clean-up changes classes only and would leave a copied value under another
// class.
void ComplementEdge::CompEdgeInfo(CImageInfo& edge, CImageInfo& edgeSlice, CImageInfo& thresholds) {
    RemoveIsolateInfo(edge);
    StrainEdge(edge, edgeSlice, thresholds);
}

// Classes 11 and 12 keep both the threshold already in the map and the smoothed pixels; texture
// takes p6 but stays smoothed too. Only the low eight bits of p5 and p6 count, so 300 would act as
// 44.
void MixImage::MixtureSrc(CImageInfo& smoothed, const CImageInfo& source, CImageInfo& thresholds,
                          const CImageInfo& edge, const CImageInfo& edgeSlice, int32_t p5, int32_t p6) {
    for (int32_t y = 0; y < edge.Height(); ++y)
        for (int32_t x = 0; x < edge.Width(); ++x) {
            bool copySource = false;
            switch (KdiGetNibble(edge, x, y)) {
                case KDI_BLOCK_FLAT:
                    thresholds.PSET8(x, y, static_cast<uint8_t>(p5));
                    copySource = true;
                    break;
                case KDI_BLOCK_TEXTURE: thresholds.PSET8(x, y, static_cast<uint8_t>(p6)); break;
                case KDI_BLOCK_WEAK_EDGE:
                case KDI_BLOCK_COMPLETED_EDGE:
                case KDI_BLOCK_STRONG_EDGE:
                    thresholds.PSET8(x, y, static_cast<uint8_t>(edgeSlice.PGET8(x, y)));
                    copySource = true;
                    break;
                default: break;
            }
            if (!copySource) continue;
            // Blocks start every four pixels, so each copies just its upper left quarter and no
            // two write the same pixel: block (3, 2) fills columns 12 to 15 of rows 8 to 11.
            for (int r = 0; r < 4; ++r)
                std::memcpy(smoothed.GetPtr(4 * x, 4 * y + r), source.GetPtr(4 * x, 4 * y + r), 4);
        }
}

// Holds the first threshold for four pixels, runs a four-pixel ramp between each neighbouring pair
// and holds the last threshold to the end. Thresholds 100 and 130 give 100 four times, then 100,
// 110, 120, 130, then 130. The ramp offsets are fixed for a blockSize of 4.
void Hokan::Hokan(unsigned char* line, int32_t width, const unsigned char* t, int32_t blockSize, int32_t blockCount) {
    if (width <= 0) return;
    if (blockCount == 0) {
        std::memset(line, 128, static_cast<size_t>(width));
        return;
    }
    // The ramps may reach at most two pixels past the line, and put drops those. Width 10 with
    // five blocks gives n = 3, whose last ramp covers 8 to 11, so 10 and 11 are not written.
    const int32_t n = std::min(blockCount, (width + 2) / blockSize);
    if (n <= 1) {
        std::memset(line, t[0], static_cast<size_t>(width));
        return;
    }
    auto put = [&](int32_t x, int v) {
        if (x < width) line[x] = static_cast<unsigned char>(v);
    };
    for (int32_t x = 0; x < 4; ++x) put(x, t[0]);
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int a = t[k], b = t[k + 1];
        put(4 + 4 * k, a);
        put(5 + 4 * k, (2 * a + b) / 3);
        put(6 + 4 * k, (a + 2 * b) / 3);
        put(7 + 4 * k, b);
    }
    for (int32_t x = 4 + 4 * (n - 1); x < width; ++x) line[x] = t[n - 1];
}

// The quarter points are averaged from the already rounded middle, and each halving rounds up. For
// a = 100 and b = 131 the middle is 116 and phases 0 to 3 give 100, 108, 116, 124. Equal ends
// return their own value in every phase.
int Hokan::PhaseThreshold(int a, int b, int phase) {
    const int m = (a + b + 1) / 2;
    switch (phase & 3) {
        case 0: return a;
        case 1: return (a + m + 1) / 2;
        case 2: return m;
        default: return (b + m + 1) / 2;
    }
}

// The leftmost pixel is the top bit of its byte: x = 10 gives byte 1 and mask 0x20. Bits past
// width in the last byte keep what they held.
void Hokan::Binalise(unsigned char* row, const unsigned char* values, const unsigned char* thresholds, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        const auto mask = static_cast<unsigned char>(0x80u >> (x & 7));
        if (values[x] < thresholds[x])
            row[x >> 3] = static_cast<unsigned char>(row[x >> 3] & ~mask);
        else
            row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | mask);
    }
}

void Hokan::SSEBinalise(unsigned char* row, const unsigned char* values, const unsigned char* thresholds,
                         int32_t width) {
    // Stays 0 in a build without SSE2, and the call at the end then does the whole row.
    int32_t x = 0;
#if defined(__SSE2__)
    // Byte i of a 16-pixel group is pixel i; the movemask bit order is reversed per byte.
    static constexpr auto kReverse = [] {
        std::array<unsigned char, 256> t{};
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b)) r |= 0x80 >> b;
            // Pixel 0 arrives in bit 0 but belongs in bit 7, so 0x06 becomes 0x60.
            t[v] = static_cast<unsigned char>(r);
        }
        return t;
    }();
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + x));
        // SSE2 orders bytes only as signed values, which would put 200 below 100. The larger of v
        // and t equals v exactly when v ≥ t, so a pixel at its threshold is set, as in Binalise.
        const int light = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, t), v));  // v ≥ t
        row[x / 8] = kReverse[light & 0xFF];
        row[x / 8 + 1] = kReverse[(light >> 8) & 0xFF];
    }
#endif
    if (x < width) {
        // The rest of the row, bit by bit, from a pixel that starts a byte.
        Binalise(row + x / 8, values + x, thresholds + x, width - x);
    }
}

int AdaptRegionBin::AdaptRegionBin(CImageInfoPtr& dst, CImageInfoPtr& src, int32_t p1, int32_t p2, int32_t p3,
                                   int32_t p4, int32_t p5, int32_t p6) {
    const CImageInfo& s = *src.Get();
    if (s.Bps() != 8 || s.Spp() != 1) return IP_ERR_ALGORITHM_FAILED;
    const int32_t w = s.Width();
    const int32_t h = s.Height();
    if (w < 8 || h < 8) return Bin::IpSimpleBin(dst, s, 128) ? 0 : IP_ERR_ALGORITHM_FAILED;

    CImageInfoPtr edge, edgeSlice, smoothed, thresholds;
    if (!IpDetectEdgeInfoAndSlice(edge, edgeSlice, s, p1, p2, p3, p4)) return IP_ERR_ALGORITHM_FAILED;
    if (!IpEdgeCorrection(*edge.Get())) return IP_ERR_ALGORITHM_FAILED;
    if (int rc = IpDetectAveAndSlice(smoothed, thresholds, s)) return rc;
    std::vector<unsigned char> a, b;
    try {
        a.resize(static_cast<size_t>(w));
        b.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
        return IP_ERR_ALGORITHM_FAILED;
    }
    // The class repair needs the slice and threshold maps filled, and MixtureSrc needs the final
    // classes, so these two calls keep this order and follow the detection steps.
    ComplementEdge::CompEdgeInfo(*edge.Get(), *edgeSlice.Get(), *thresholds.Get());
    MixImage::MixtureSrc(*smoothed.Get(), s, *thresholds.Get(), *edge.Get(), *edgeSlice.Get(), p5, p6);

    // Every working image exists: only now is the caller's destination touched.
    CImageInfo& d = *dst.Get();
    // Rows are written for the source's width and height, so the destination has to hold at least
    // that.
    std::memset(d.GetPtr(), 0, d.GetSize());
    const int32_t bw = thresholds.Width();
    const int32_t bh = thresholds.Height();
    auto thresholdRow = [&](int32_t k) { return thresholds.GetPtr() + static_cast<ptrdiff_t>(k) * thresholds.Sync(); };
    const CImageInfo& mixed = *smoothed.Get();
    std::vector<unsigned char> phase(static_cast<size_t>(w));
    const bool vector = IsSSE2FeatureAvailable();
    for (int32_t y = 0; y < h; ++y) {
        // Rows 4 to 7 run from threshold row 0 towards row 1. With three threshold rows, rows 12
        // to 15 have k = 3 and take both lines from row 2, so the last threshold simply carries
        // on.
        const int32_t k = y / 4;
        const int32_t p = y % 4;
        if (p == 0) {
            // Group k lies between threshold rows k − 1 and k (the first group on row 0).
            // A is the previous group's B line, so it stops at the last threshold row as B does.
            Hokan::Hokan(a.data(), w, thresholdRow(std::clamp(k - 1, 0, bh - 1)), 4, bw);
            Hokan::Hokan(b.data(), w, thresholdRow(std::min(k, bh - 1)), 4, bw);
        }
        const unsigned char* th = a.data();
        // Phase 0 is line a itself, and in the first group a and b come from the same row, so
        // blending is needed only elsewhere.
        if (k >= 1 && p != 0) {
            for (int32_t x = 0; x < w; ++x) phase[x] = static_cast<unsigned char>(Hokan::PhaseThreshold(a[x], b[x], p));
            th = phase.data();
        }
        unsigned char* out = d.GetPtr() + static_cast<ptrdiff_t>(y) * d.Sync();
        if (vector)
            Hokan::SSEBinalise(out, mixed.GetPtr(0, y), th, w);
        else
            Hokan::Binalise(out, mixed.GetPtr(0, y), th, w);
    }
    d.Reverse();
    return 0;
}
