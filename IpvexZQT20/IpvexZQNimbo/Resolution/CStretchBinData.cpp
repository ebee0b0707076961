/*
 * Shrinks or widens a one-bit line by walking the count table once per input pixel, gathering
 * pixels in sum and held until a nonzero count closes the group.
 */
#include "Resolution/CStretchBinData.h"

#include <cstring>

namespace Kdi::Ipvex {

namespace {
inline int32_t bitAt(const unsigned char* line, int32_t x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; }
inline void setBit(unsigned char* line, int32_t x) { line[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7)); }
}  // namespace

int32_t CResolutionConvertNormal::CStretchBinData::StretchDataProc(unsigned char* dst, int32_t dstCount,
                                                                   const unsigned char* src,
                                                                   int32_t srcCount, const int32_t* table) {
    if (!dst || !src || !table || dstCount < 1) return -1;
    // setBit can only turn bits on, so the line has to start out clear.
    std::memset(dst, 0, (static_cast<std::size_t>(dstCount) + 7) / 8);
    int32_t o = 0;
    int32_t sum = 0;
    int32_t held = 0;
    for (int32_t i = 0; i < srcCount && o < dstCount; ++i) {
        const int32_t k = table[i];
        const int32_t p = bitAt(src, i);
        if (k == 0) {
            sum += p;
            ++held;
        } else if (held > 0) {
            // With table 0, 0, 1 and pixels 1, 1, 0 the quotient is 2 / 3 = 0 and the output pixel
            // stays clear.
            if ((sum + p) / (held + 1)) setBit(dst, o);
            ++o;
            sum = 0;
            held = 0;
        } else {
            for (int32_t j = 0; j < k && o < dstCount; ++j, ++o)
                if (p) setBit(dst, o);
        }
    }
    return 0;
}

}  // namespace Kdi::Ipvex
