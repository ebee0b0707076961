/*
 * Reduces a grey line by the fixed ratio three to two: whole groups go through the pair table, and
 * stretchLinear takes the tail from where the group loop left its pointers.
 */
#include "Resolution/CStretchFix2_3Data.h"

#include <algorithm>

namespace Kdi::Ipvex {

CResolutionConvertNormal::CStretchFix2_3Data::CStretchFix2_3Data() {
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            m_pair[static_cast<std::size_t>(i) * 256 + j] = static_cast<unsigned char>(std::min((2 * i + j) / 3, 255));
}

int32_t CResolutionConvertNormal::CStretchFix2_3Data::groups(int32_t dstCount, int32_t srcCount) {
    // One group is held back so the linear tail has pixels to work on: 9 input and 6 output pixels
    // give 3 - 1 = 2 groups, leaving 3 input and 2 output pixels.
    return std::min(srcCount / 3, dstCount / 2) - 1;
}

bool CResolutionConvertNormal::CStretchFix2_3Data::fits(int32_t dstCount, int32_t srcCount) {
    const int32_t n = groups(dstCount, srcCount);
    return n > 0 && dstCount - 2 * n > 1 && srcCount - 3 * n > 2;
}

int32_t CResolutionConvertNormal::CStretchFix2_3Data::StretchDataProc(unsigned char* dst, int32_t dstCount,
                                                                      const unsigned char* src,
                                                                      int32_t srcCount, const int32_t*) {
    if (!dst || !src || !fits(dstCount, srcCount)) return -1;
    const int32_t n = groups(dstCount, srcCount);
    const unsigned char* s = src;
    unsigned char* d = dst;
    for (int32_t g = 0; g < n; ++g, s += 3, d += 2) {
        // Values 100 and 40 give (200 + 40) / 3 = 80; the middle pixel s[1] counts in both
        // outputs.
        d[0] = pair(s[0], s[1]);
        d[1] = pair(s[2], s[1]);
    }
    return stretchLinear(d, dstCount - 2 * n, s, srcCount - 3 * n, 1);
}

}  // namespace Kdi::Ipvex
