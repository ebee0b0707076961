/*
 * Applies the three-to-two reduction to each colour sample of a pixel-order line, using its own
 * pair table and the length rules of CStretchFix2_3Data, then interpolates the tail one sample at
 * a time.
 */
#include "Resolution/CStretchFix2_3RGBData.h"

#include <algorithm>

#include "Resolution/CStretchFix2_3Data.h"

namespace Kdi::Ipvex {

CResolutionConvertNormal::CStretchFix2_3RGBData::CStretchFix2_3RGBData() {
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            m_pair[static_cast<std::size_t>(i) * 256 + j] = static_cast<unsigned char>(std::min((2 * i + j) / 3, 255));
}

int32_t CResolutionConvertNormal::CStretchFix2_3RGBData::StretchDataProc(unsigned char* dst, int32_t dstCount,
                                                                         const unsigned char* src,
                                                                         int32_t srcCount, const int32_t*) {
    if (!dst || !src || !CStretchFix2_3Data::fits(dstCount, srcCount)) return -1;
    const int32_t n = CStretchFix2_3Data::groups(dstCount, srcCount);
    const unsigned char* s = src;
    unsigned char* d = dst;
    // A group is three pixels of three bytes in and two pixels out, hence the steps of 9 and 6.
    for (int32_t g = 0; g < n; ++g, s += 9, d += 6) {
        for (int c = 0; c < 3; ++c) {
            d[c] = pair(s[c], s[3 + c]);
            d[3 + c] = pair(s[6 + c], s[3 + c]);
        }
    }
    const int32_t restDst = dstCount - 2 * n;
    const int32_t restSrc = srcCount - 3 * n;
    // s and d now stand at the first pixel after the groups, and stride 3 keeps each pass on its
    // own sample.
    for (int c = 0; c < 3; ++c) stretchLinear(d + c, restDst, s + c, restSrc, 3);
    return 0;
}

}  // namespace Kdi::Ipvex
