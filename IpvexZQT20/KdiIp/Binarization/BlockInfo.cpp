#include "Binarization/BlockInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "Image/IpLastError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
inline __m128i absdiff(__m128i a, __m128i b) { return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)); }
}  // namespace

tagBLOCKINFO GetBlockInfo(const unsigned char* p, int32_t step) {
    __m128i rows[8];
    for (int r = 0; r < 8; ++r)
        rows[r] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + static_cast<ptrdiff_t>(r) * step));
    const __m128i leftMask = _mm_set_epi32(0, 0, 0, -1);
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
    const int maxv = *std::max_element(hi, hi + 8);
    const int minv = *std::min_element(lo, lo + 8);
    const int32_t right = total - left;
    return tagBLOCKINFO{std::abs(bottom - top) + std::abs(right - left), v, (maxv + minv) / 2};
}
#else
tagBLOCKINFO GetBlockInfo(const unsigned char* p, int32_t step) { return IntegralGetBlockInfo(p, step); }
#endif

tagBLOCKINFO BlockInfo(const unsigned char* p, int32_t step) {
    return IsSSE2FeatureAvailable() ? GetBlockInfo(p, step) : IntegralGetBlockInfo(p, step);
}
