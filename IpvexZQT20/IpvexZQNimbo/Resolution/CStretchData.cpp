/*
 * Resamples an 8-bit grey line in one walk over the count table, averaging held pixels and
 * repeating others; a group still open when the input ends writes nothing.
 */
#include "Resolution/CStretchData.h"

namespace Kdi::Ipvex {

int32_t CResolutionConvertNormal::CStretchData::StretchDataProc(unsigned char* dst, int32_t dstCount,
                                                                const unsigned char* src, int32_t srcCount,
                                                                const int32_t* table) {
    if (!dst || !src || !table || dstCount < 1) return -1;
    int32_t o = 0;
    int32_t sum = 0;
    int32_t held = 0;
    for (int32_t i = 0; i < srcCount && o < dstCount; ++i) {
        const int32_t k = table[i];
        const int32_t p = src[i];
        if (k == 0) {
            sum += p;
            ++held;
        } else if (held > 0) {
            // Table 0, 0, 1 over 10, 20, 31 writes 61 / 3 = 20, and a count above 1 here still
            // writes one pixel.
            dst[o++] = static_cast<unsigned char>((sum + p) / (held + 1));
            sum = 0;
            held = 0;
        } else {
            for (int32_t j = 0; j < k && o < dstCount; ++j) dst[o++] = static_cast<unsigned char>(p);
        }
    }
    return 0;
}

}  // namespace Kdi::Ipvex
