/*
 * Measures 8 × 8 blocks either in a plain loop or with SSE2 and chooses between the two at run
 * time. BlockInfo serves a single block. BlockInfoRow serves a run of overlapping blocks: with
 * SSE2 it passes them to blockPair in groups of four and leaves the remainder to GetBlockInfo. A
 * build without SSE2 support sends the same entry points to the plain loop. No state is kept
 * between calls, but a change to one computation has to be made in the others too, since a caller
 * may get its numbers from any of them.
 */
#include "Binarization/BlockInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "Image/IpLastError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One pass gathers all three measures, and the tests on c and r keep the neighbour reads inside
// the block. With a top half of 0 and a bottom half of 100 the halves differ by 32 × 100 while
// left and right are equal, so G is 3200; eight vertical pairs cross the edge, so V is 800; S is
// 50.
tagBLOCKINFO IntegralGetBlockInfo(const unsigned char* p, int32_t step) {
    int32_t top = 0, bottom = 0, left = 0, right = 0, v = 0;
    int mx = 0, mn = 255;
    for (int r = 0; r < 8; ++r) {
        const unsigned char* row = p + static_cast<ptrdiff_t>(r) * step;
        for (int c = 0; c < 8; ++c) {
            const int px = row[c];
            (r < 4 ? top : bottom) += px;
            (c < 4 ? left : right) += px;
            mx = std::max(mx, px);
            mn = std::min(mn, px);
            if (c < 7) v += std::abs(row[c + 1] - px);
            if (r < 7) v += std::abs(row[c + step] - px);
        }
    }
    return tagBLOCKINFO{std::abs(bottom - top) + std::abs(right - left), v, (mx + mn) / 2};
}

#if defined(__SSE2__)
namespace {
inline int32_t sad(__m128i a) {
    const __m128i s = _mm_sad_epu8(a, _mm_setzero_si128());
    return _mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4);
}
// SSE2 has no absolute difference for unsigned bytes, so the smaller is taken from the larger,
// which cannot wrap: 10 and 200 give 190 in either order.
inline __m128i absdiff(__m128i a, __m128i b) { return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)); }
}  // namespace

tagBLOCKINFO GetBlockInfo(const unsigned char* p, int32_t step) {
    __m128i rows[8];
    for (int r = 0; r < 8; ++r)
        rows[r] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + static_cast<ptrdiff_t>(r) * step));
    const __m128i leftMask = _mm_set_epi32(0, 0, 0, -1);
    // Shifting a row down by one byte sets a zero against pixel 7, which has no right neighbour in
    // the block, so this mask drops the eighth byte.
    const __m128i sevenMask = _mm_set_epi32(0, 0, 0x00FFFFFF, -1);
    int32_t top = 0, bottom = 0, left = 0, total = 0, v = 0;
    __m128i mx = rows[0], mn = rows[0];
    for (int r = 0; r < 8; ++r) {
        const int32_t sum = sad(rows[r]);
        (r < 4 ? top : bottom) += sum;
        total += sum;
        left += sad(_mm_and_si128(rows[r], leftMask));
        // Each pixel against its right neighbour: seven pairs per row.
        v += sad(_mm_and_si128(absdiff(_mm_srli_epi64(rows[r], 8), rows[r]), sevenMask));
        if (r < 7) v += sad(absdiff(rows[r + 1], rows[r]));
        mx = _mm_max_epu8(mx, rows[r]);
        mn = _mm_min_epu8(mn, rows[r]);
    }
    alignas(16) unsigned char hi[16], lo[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), mx);
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), mn);
    // Only the low eight bytes are searched: the 8-byte loads zeroed the upper half, which would
    // pull the minimum down to 0.
    const int maxv = *std::max_element(hi, hi + 8);
    const int minv = *std::min_element(lo, lo + 8);
    const int32_t right = total - left;
    return tagBLOCKINFO{std::abs(bottom - top) + std::abs(right - left), v, (maxv + minv) / 2};
}

namespace {
// The 64-bit halves of _mm_sad_epu8: the sums of bytes 0-7 and 8-15.
inline int32_t sadLow(__m128i s) { return _mm_cvtsi128_si32(s); }
// Sixteen bits are enough even for the accumulated sums, the largest being V with at most 112 ×
// 255 = 28560.
inline int32_t sadHigh(__m128i s) { return _mm_extract_epi16(s, 4); }

// Two blocks side by side, eight pixels apart: one 16-byte row holds a row of each, and
// every measure of GetBlockInfo stays within its 8-byte half.
void blockPair(const unsigned char* p, int32_t step, tagBLOCKINFO* out) {
    __m128i rows[8];
    for (int r = 0; r < 8; ++r)
        rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + static_cast<ptrdiff_t>(r) * step));
    const __m128i zero = _mm_setzero_si128();
    const __m128i leftMask = _mm_set_epi32(0, -1, 0, -1);
    const __m128i sevenMask = _mm_set_epi32(0x00FFFFFF, -1, 0x00FFFFFF, -1);
    __m128i top = zero, bottom = zero, left = zero, v = zero;
    __m128i mx = rows[0], mn = rows[0];
    for (int r = 0; r < 8; ++r) {
        const __m128i sum = _mm_sad_epu8(rows[r], zero);
        if (r < 4)
            top = _mm_add_epi32(top, sum);
        else
            bottom = _mm_add_epi32(bottom, sum);
        left = _mm_add_epi32(left, _mm_sad_epu8(_mm_and_si128(rows[r], leftMask), zero));
        v = _mm_add_epi32(v, _mm_sad_epu8(_mm_and_si128(absdiff(_mm_srli_epi64(rows[r], 8), rows[r]), sevenMask), zero));
        if (r < 7) v = _mm_add_epi32(v, _mm_sad_epu8(absdiff(rows[r + 1], rows[r]), zero));
        mx = _mm_max_epu8(mx, rows[r]);
        mn = _mm_min_epu8(mn, rows[r]);
    }
    alignas(16) unsigned char hi[16], lo[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), mx);
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), mn);
    const int32_t t[2] = {sadLow(top), sadHigh(top)}, b[2] = {sadLow(bottom), sadHigh(bottom)};
    const int32_t l[2] = {sadLow(left), sadHigh(left)}, vv[2] = {sadLow(v), sadHigh(v)};
    for (int k = 0; k < 2; ++k) {
        const int maxv = *std::max_element(hi + 8 * k, hi + 8 * k + 8);
        const int minv = *std::min_element(lo + 8 * k, lo + 8 * k + 8);
        const int32_t right = t[k] + b[k] - l[k];
        // Neighbouring blocks start four pixels apart, so the half that lies eight pixels on is
        // two entries further; the entry between them belongs to the caller's other call.
        out[2 * k] = tagBLOCKINFO{std::abs(b[k] - t[k]) + std::abs(right - l[k]), vv[k], (maxv + minv) / 2};
    }
}
}  // namespace

void BlockInfoRow(const unsigned char* p, int32_t step, int32_t count, tagBLOCKINFO* out) {
    if (!IsSSE2FeatureAvailable()) {
        for (int32_t i = 0; i < count; ++i) out[i] = IntegralGetBlockInfo(p + 4 * i, step);
        return;
    }
    // Blocks i and i + 2 share a 16-byte row, as do i + 1 and i + 3.
    int32_t i = 0;
    // Four blocks span 20 pixels and the second call's loads end at the twentieth, so no pixel
    // outside the four blocks is read. With a count of 7, blocks 0 to 3 are done here and 4 to 6
    // singly below.
    for (; i + 4 <= count; i += 4) {
        blockPair(p + 4 * i, step, out + i);
        blockPair(p + 4 * i + 4, step, out + i + 1);
    }
    for (; i < count; ++i) out[i] = GetBlockInfo(p + 4 * i, step);
}
#else
tagBLOCKINFO GetBlockInfo(const unsigned char* p, int32_t step) { return IntegralGetBlockInfo(p, step); }

void BlockInfoRow(const unsigned char* p, int32_t step, int32_t count, tagBLOCKINFO* out) {
    for (int32_t i = 0; i < count; ++i) out[i] = IntegralGetBlockInfo(p + 4 * i, step);
}
#endif

tagBLOCKINFO BlockInfo(const unsigned char* p, int32_t step) {
    return IsSSE2FeatureAvailable() ? GetBlockInfo(p, step) : IntegralGetBlockInfo(p, step);
}
