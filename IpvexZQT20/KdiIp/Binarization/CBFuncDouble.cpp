/*
 * Doubles a grey picture in both directions while slicing it to 1 bit. The plain method works a
 * line at a time through the base class loop, whereas the linear and cubic ones replace Rect,
 * because an odd row needs source rows on both sides of it. These two first compute a line of
 * horizontal midpoints per source row; evenRow slices a row with its midpoints, and oddRow slices
 * a value blended from several rows. Midpoint lines are kept in a small rotating buffer, so the
 * order in which rows are prepared and written matters. The last row and column have no further
 * neighbour and are extrapolated.
 */
#include "Binarization/CBFuncDouble.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Image/IpLastError.h"

namespace {

// Rounds down where C++ division rounds towards zero: −3 / 2 gives −2 here, not −1. The divisor
// must not be 0.
int32_t floorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

unsigned char clamp8(int32_t v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

// Last midpoint of a row: extrapolated from its last two pixels.
unsigned char lastMidpoint(const unsigned char* s, int32_t n) {
    // Continues the slope by half a pixel, which can leave the byte range: 100 then 200 gives 500
    // / 2 = 250, but 40 then 10 gives −5, clamped to 0. Needs at least two pixels.
    return clamp8(floorDiv(3 * s[n - 1] - s[n - 2], 2));
}

void linearMidpoints(const unsigned char* s, unsigned char* m, int32_t n) {
    for (int32_t x = 0; x + 1 < n; ++x) m[x] = static_cast<unsigned char>((s[x] + s[x + 1]) / 2);
    m[n - 1] = lastMidpoint(s, n);
}

// Writes the even destination row of a pair: pixel 2x from the source row, 2x + 1 from its
// midpoints.
void evenRow(unsigned char* row, const unsigned char* s, const unsigned char* m, int32_t n, int32_t slice) {
    for (int32_t x = 0; x < n; ++x) {
        const auto put = [&](int32_t px, bool dark) {
            const auto mask = static_cast<unsigned char>(0x80u >> (px & 7));
            row[px >> 3] = dark ? static_cast<unsigned char>(row[px >> 3] | mask)
                                : static_cast<unsigned char>(row[px >> 3] & ~mask);
        };
        put(2 * x, s[x] < slice);
        put(2 * x + 1, m[x] < slice);
    }
}

// The caller's test receives the source column and the half: 0 for destination column 2x, computed
// from source pixels, and 1 for 2x + 1, computed from midpoints. Passing a test instead of a value
// lets each caller compare a weighted sum with a scaled slice and skip the division and clamping.
template <typename Weighted>
void oddRow(unsigned char* row, int32_t n, Weighted dark) {
    for (int32_t x = 0; x < n; ++x) {
        for (int half = 0; half < 2; ++half) {
            const int32_t px = 2 * x + half;
            const auto mask = static_cast<unsigned char>(0x80u >> (px & 7));
            row[px >> 3] = dark(x, half) ? static_cast<unsigned char>(row[px >> 3] | mask)
                                         : static_cast<unsigned char>(row[px >> 3] & ~mask);
        }
    }
}

}  // namespace

bool CBFuncDouble::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    if (src->lBps != 8 || src->lSpp != 1 || dst->lBps != 1 || dst->lSpp != 1) return false;
    // The doubling is done in 64 bits so that a very large source size cannot overflow and slip
    // past the test.
    if (static_cast<int64_t>(dst->lWidth) < 2 * static_cast<int64_t>(src->lWidth) ||
        static_cast<int64_t>(dst->lHeight) < 2 * static_cast<int64_t>(src->lHeight))
        return false;
    return CBFunc::Start(dst, src, record);
}

void CBFuncDouble::Line() {
    const int32_t width = m_lWidth;
    const int32_t whole = width / 4;
    const int32_t rest = width % 4;
    unsigned char* even = m_pDst;
    unsigned char* odd = m_pDst + m_lDstSync;
    std::memset(even, 0, static_cast<size_t>(whole));
    // Each source pixel fills two bits, so a width of 6 fills one byte and the top 4 bits of the
    // next; 0xFF >> 4 keeps the other 4.
    if (rest) even[whole] = static_cast<unsigned char>(even[whole] & (0xFFu >> (2 * rest)));
    static constexpr unsigned char kPair[4] = {0xC0, 0x30, 0x0C, 0x03};
    for (int32_t x = 0; x < width; ++x)
        if (m_pSrc[x] < m_lSlice) even[x >> 2] = static_cast<unsigned char>(even[x >> 2] | kPair[x & 3]);
    std::memcpy(odd, even, static_cast<size_t>(whole));
    if (rest) {
        odd[whole] = static_cast<unsigned char>(odd[whole] & (0xFFu >> (2 * rest)));
        odd[whole] = static_cast<unsigned char>(odd[whole] | even[whole]);
    }
    // One source line makes two destination lines, so AdvanceLine, which moves the destination by
    // one, does not fit here. The line count still counts source lines.
    m_pDst += 2 * static_cast<ptrdiff_t>(m_lDstSync);
    m_pSrc += m_lSrcSync;
    ++m_lLineCount;
}

void CBFuncDouble_Linear::Rect() {
    const int32_t h = m_lLines;
    const int32_t n = m_lWidth;
    // The last row pair reads row h − 2 and the last midpoint reads pixel n − 2, so both sizes
    // must be at least 2.
    if (h < 2 || n < 2) {
        IpSetLastError(IP_ERR_BAD_IMAGE);
        return;
    }
    unsigned char* lines = new (std::nothrow) unsigned char[2 * static_cast<size_t>(n)];
    if (!lines) {
        IpSetLastError(IP_ERR_NO_MEMORY);
        return;
    }
    unsigned char* mCur = lines;
    unsigned char* mNext = lines + n;
    const int32_t slice = m_lSlice;
    linearMidpoints(SrcRow(0), mCur, n);
    for (int32_t k = 0; k + 1 < h; ++k) {
        const unsigned char* s0 = SrcRow(k);
        const unsigned char* s1 = SrcRow(k + 1);
        linearMidpoints(s1, mNext, n);
        evenRow(DstRow(2 * k), s0, mCur, n, slice);
        oddRow(DstRow(2 * k + 1), n, [&](int32_t x, int half) {
            return half == 0 ? s0[x] + s1[x] < 2 * slice : mCur[x] + mNext[x] < 2 * slice;
        });
        ++m_lLineCount;
        // The next row's midpoints become the current ones, so each row is computed just once.
        // With three source rows the loop writes destination rows 0 to 3, and the code after it
        // writes 4 and 5.
        std::swap(mCur, mNext);
    }
    // mCur holds the last row's midpoints, mNext the row before's.
    const unsigned char* sPrev = SrcRow(h - 2);
    const unsigned char* sLast = SrcRow(h - 1);
    evenRow(DstRow(2 * (h - 1)), sLast, mCur, n, slice);
    oddRow(DstRow(2 * h - 1), n, [&](int32_t x, int half) {
        return half == 0 ? 3 * sLast[x] - sPrev[x] < 2 * slice : 3 * mCur[x] - mNext[x] < 2 * slice;
    });
    ++m_lLineCount;
    // Freed through the original pointer, since after the swaps mCur may point at the second half.
    delete[] lines;
}

namespace BinFunc_Cubic_Function {

// The first midpoint and the one before the last lack an outer neighbour and use the plain
// average. Elsewhere the negative outer weight sharpens edges and can overshoot: 0, 255, 255, 0
// gives 20400 / 64 = 318, clamped to 255, and 255, 0, 0, 255 gives −64, clamped to 0.
void ChargeOneLine(const unsigned char* s, unsigned char* m, int32_t n) {
    constexpr int32_t outer = contrast_binfunc_cubic;
    constexpr int32_t inner = 32 - contrast_binfunc_cubic;
    m[0] = static_cast<unsigned char>((s[0] + s[1]) / 2);
    for (int32_t x = 1; x <= n - 3; ++x)
        m[x] = clamp8(floorDiv(outer * (s[x - 1] + s[x + 2]) + inner * (s[x] + s[x + 1]), 64));
    m[n - 2] = static_cast<unsigned char>((s[n - 2] + s[n - 1]) / 2);
    m[n - 1] = lastMidpoint(s, n);
}

void OutputDstLine(const unsigned char* const s[4], const unsigned char* const m[4], unsigned char* dst,
                   int32_t dstStep, int32_t n, int32_t slice) {
    constexpr int32_t outer = contrast_binfunc_cubic;
    constexpr int32_t inner = 32 - contrast_binfunc_cubic;
    evenRow(dst, s[1], m[1], n, slice);
    oddRow(dst + dstStep, n, [&](int32_t x, int half) {
        const unsigned char* const* r = half == 0 ? s : m;
        // The four weights add up to 64, hence the scaled slice: a flat area of 100 sums to 6400,
        // which is dark at slice 101 but not at 100.
        return outer * (r[0][x] + r[3][x]) + inner * (r[1][x] + r[2][x]) < 64 * slice;
    });
}

void OutputDstLineLinear(const unsigned char* sa, const unsigned char* ma, const unsigned char* sb,
                         const unsigned char* mb, unsigned char* dst, int32_t dstStep, int32_t n, int32_t slice) {
    evenRow(dst, sa, ma, n, slice);
    oddRow(dst + dstStep, n, [&](int32_t x, int half) {
        return half == 0 ? sa[x] + sb[x] < 2 * slice : ma[x] + mb[x] < 2 * slice;
    });
}

void OutputDstLineLast(const unsigned char* sPrev, const unsigned char* mPrev, const unsigned char* sLast,
                       const unsigned char* mLast, unsigned char* dst, int32_t dstStep, int32_t n, int32_t slice) {
    evenRow(dst, sLast, mLast, n, slice);
    oddRow(dst + dstStep, n, [&](int32_t x, int half) {
        return half == 0 ? 3 * sLast[x] - sPrev[x] < 2 * slice : 3 * mLast[x] - mPrev[x] < 2 * slice;
    });
}

}  // namespace BinFunc_Cubic_Function

void CBFuncDouble_Cubic::Rect() {
    using namespace BinFunc_Cubic_Function;
    const int32_t h = m_lLines;
    const int32_t n = m_lWidth;
    if (h < 4 || n < 4) {
        IpSetLastError(IP_ERR_BAD_IMAGE);
        return;
    }
    unsigned char* lines = new (std::nothrow) unsigned char[4 * static_cast<size_t>(n)];
    if (!lines) {
        IpSetLastError(IP_ERR_NO_MEMORY);
        return;
    }
    // Midpoints of row k live in line k mod 4; four rows are in use at a time.
    auto mid = [&](int32_t k) { return lines + static_cast<size_t>(k & 3) * n; };
    const int32_t slice = m_lSlice;
    const int32_t step = m_lDstSync;
    // Rows 0 to 2 are prepared ahead, so that each pass of the main loop has to add only row k +
    // 2.
    for (int32_t k = 0; k < 3; ++k) ChargeOneLine(SrcRow(k), mid(k), n);
    OutputDstLineLinear(SrcRow(0), mid(0), SrcRow(1), mid(1), DstRow(0), step, n, slice);
    for (int32_t k = 1; k <= h - 3; ++k) {
        ChargeOneLine(SrcRow(k + 2), mid(k + 2), n);
        const unsigned char* s[4] = {SrcRow(k - 1), SrcRow(k), SrcRow(k + 1), SrcRow(k + 2)};
        const unsigned char* m[4] = {mid(k - 1), mid(k), mid(k + 1), mid(k + 2)};
        OutputDstLine(s, m, DstRow(2 * k), step, n, slice);
    }
    // The cubic needs a row beyond the next one, which is missing here, so this pair is averaged
    // like the first. With h = 4, pair 0 is linear, 1 cubic, 2 linear and 3 extrapolated.
    OutputDstLineLinear(SrcRow(h - 2), mid(h - 2), SrcRow(h - 1), mid(h - 1), DstRow(2 * (h - 2)), step, n, slice);
    OutputDstLineLast(SrcRow(h - 2), mid(h - 2), SrcRow(h - 1), mid(h - 1), DstRow(2 * (h - 1)), step, n, slice);
    delete[] lines;
}
