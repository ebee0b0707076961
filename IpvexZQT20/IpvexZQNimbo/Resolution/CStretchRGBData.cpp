/*
 * Resamples a three-sample line by the count table, keeping one sum per sample but a single held
 * count, since a table entry stands for a whole pixel.
 */
#include "Resolution/CStretchRGBData.h"

namespace Kdi::Ipvex {

int32_t CResolutionConvertNormal::CStretchRGBData::StretchDataProc(unsigned char* dst, int32_t dstCount,
                                                                   const unsigned char* src,
                                                                   int32_t srcCount, const int32_t* table) {
    if (!dst || !src || !table || dstCount < 1) return -1;
    int32_t o = 0;
    int32_t sum[3] = {0, 0, 0};
    int32_t held = 0;
    for (int32_t i = 0; i < srcCount && o < dstCount; ++i) {
        const int32_t k = table[i];
        // The 64-bit index keeps 3 x i from overflowing on long lines.
        const unsigned char* p = src + 3 * static_cast<int64_t>(i);
        if (k == 0) {
            for (int s = 0; s < 3; ++s) sum[s] += p[s];
            ++held;
        } else if (held > 0) {
            unsigned char* d = dst + 3 * static_cast<int64_t>(o++);
            for (int s = 0; s < 3; ++s) {
                // For one sample, held values 10 and 20 closed by 31 give 61 / 3 = 20; the sum is
                // cleared at once for the next group.
                d[s] = static_cast<unsigned char>((sum[s] + p[s]) / (held + 1));
                sum[s] = 0;
            }
            held = 0;
        } else {
            for (int32_t j = 0; j < k && o < dstCount; ++j) {
                unsigned char* d = dst + 3 * static_cast<int64_t>(o++);
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
        }
    }
    return 0;
}

}  // namespace Kdi::Ipvex
