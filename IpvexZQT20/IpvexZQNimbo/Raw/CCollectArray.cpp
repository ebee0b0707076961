/*
 * Unpacks, mirrors and separates raw sensor rows, one row per call. The row functions are static
 * and keep no state, so the caller supplies the buffers and sample counts; the settings record is
 * held apart from them, filled by takeRecord. Both 12-bit functions first unpack through
 * Extend12To16BitCore into a temporary row and then reorder it, while 8-bit rows are split
 * directly.
 */
#include "Raw/CCollectArray.h"

#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kdi::Ipvex::ZQNimbo {

CCollectArray::CCollectArray() { std::memset(&m_info, 0, sizeof m_info); }

CCollectArray::~CCollectArray() = default;

void CCollectArray::getBackImage(CImg&) {}
void CCollectArray::setBackImage(CImg&) {}

// The stored record is replaced only after both checks pass, so a refused one leaves the earlier
// settings in force.
int CCollectArray::takeRecord(void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagCOLLECTARRAYINFO*>(info);
    if (rec->ulSize != static_cast<int32_t>(sizeof(tagCOLLECTARRAYINFO))) return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

void CCollectArray::Extend12To16BitCore(uint16_t* dst, const uint8_t* src, int64_t n) {
    if (!dst || !src || n <= 0) return;
    int64_t i = 0;
    // Four samples take six bytes. The bytes 34 12 AB (hex) give 234 and AB1: the middle byte
    // lends its low half to the first sample and its high half to the second.
    for (; i + 4 <= n; i += 4, src += 6, dst += 4) {
        dst[0] = static_cast<uint16_t>(src[0] | (src[1] & 0x0F) << 8);
        dst[1] = static_cast<uint16_t>(src[1] >> 4 | src[2] << 4);
        dst[2] = static_cast<uint16_t>(src[3] | (src[4] & 0x0F) << 8);
        dst[3] = static_cast<uint16_t>(src[4] >> 4 | src[5] << 4);
    }
    // One to three samples remain, and src and dst already point at them. Each is read only if
    // wanted, so a single last sample touches two bytes, not three.
    const int64_t rest = n - i;
    if (rest >= 1) dst[0] = static_cast<uint16_t>(src[0] | (src[1] & 0x0F) << 8);
    if (rest >= 2) dst[1] = static_cast<uint16_t>(src[1] >> 4 | src[2] << 4);
    if (rest >= 3) dst[2] = static_cast<uint16_t>(src[3] | (src[4] & 0x0F) << 8);
}

// Returns false only when the temporary row cannot be allocated; null pointers or an empty row
// count as done.
bool CCollectArray::Extend12To16BitAndArrayCollect(uint16_t* dst, const uint8_t* src, int64_t n,
                                                   const tagDUMMYPIXELS&) {
    if (!dst || !src || n <= 0) return true;
    std::unique_ptr<uint16_t[]> scratch(new (std::nothrow) uint16_t[n]());
    if (!scratch) return false;
    Extend12To16BitCore(scratch.get(), src, n);
    for (int64_t i = 0; i < n; ++i) dst[i] = scratch[n - 1 - i];
    return true;
}

bool CCollectArray::Extend12To16BitAndSeparate(uint16_t* front, uint16_t* back,
                                               const uint8_t* src, int64_t n,
                                               const tagDUMMYPIXELS&) {
    if (!front || !back || !src || n <= 0) return true;
    std::unique_ptr<uint16_t[]> scratch(new (std::nothrow) uint16_t[n]());
    if (!scratch) return false;
    Extend12To16BitCore(scratch.get(), src, n);
    // An odd last sample has no partner and is dropped. Six samples s0 to s5 give front s4 s2 s0
    // and back s1 s3 s5.
    const int64_t h = n / 2;
    for (int64_t k = 0; k < h; ++k) {
        front[h - 1 - k] = scratch[2 * k];
        back[k] = scratch[2 * k + 1];
    }
    return true;
}

// The front is filled from its end while the source is read from its start, so the output rows
// must not overlap the source.
void CCollectArray::Separate(uint8_t* front, uint8_t* back, const uint8_t* src, int64_t n) {
    if (!front || !back || !src) return;
    const int64_t h = n / 2;
    int64_t k = 0;
#if defined(__SSE2__)
    // Sixteen pairs at a time: the even bytes (front) and odd bytes (back) of 32 source
    // bytes, the front's sixteen reversed end for end.
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; k + 16 <= h; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * k + 16));
        // Masking and shifting leave every word within 0 to 255, so the saturating pack changes no
        // sample.
        const __m128i even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(back + k), odd);
        // Bytes swapped within each word, then the eight words reversed.
        __m128i r = _mm_or_si128(_mm_slli_epi16(even, 8), _mm_srli_epi16(even, 8));
        r = _mm_shufflelo_epi16(r, _MM_SHUFFLE(0, 1, 2, 3));
        r = _mm_shufflehi_epi16(r, _MM_SHUFFLE(0, 1, 2, 3));
        r = _mm_shuffle_epi32(r, _MM_SHUFFLE(1, 0, 3, 2));
        // Blocks fill the front backwards. With h = 40 the first lands at 24 to 39, the second at
        // 8 to 23, and the loop below fills 7 down to 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(front + h - k - 16), r);
    }
#endif
    for (; k < h; ++k) {
        front[h - 1 - k] = src[2 * k];
        back[k] = src[2 * k + 1];
    }
}

}  // namespace Kdi::Ipvex::ZQNimbo
