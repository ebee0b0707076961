// Whole lines of 8-bit samples summed sample by sample into 16 bits, for the area reducers
// that average blocks of lines: a line costs one vector addition per sixteen samples, and the
// blocks' column sums are taken from the total once per block. Up to kMaxLines lines fit.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LineSums {

inline constexpr int32_t kMaxLines = 65535 / 255;

// sums = line (the first line of a block) or sums + line, n samples.
inline void add(uint16_t* sums, const uint8_t* line, size_t n, bool first) {
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= n; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + j));
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        auto* s = reinterpret_cast<__m128i*>(sums + j);
        if (!first) {
            lo = _mm_add_epi16(lo, _mm_loadu_si128(s));
            hi = _mm_add_epi16(hi, _mm_loadu_si128(s + 1));
        }
        _mm_storeu_si128(s, lo);
        _mm_storeu_si128(s + 1, hi);
    }
#endif
    for (; j < n; ++j) sums[j] = static_cast<uint16_t>((first ? 0 : sums[j]) + line[j]);
}

}  // namespace LineSums
