/*
 * Interpolates a colour line by running the grey routine three times, once per sample with a
 * stride of 3.
 */
#include "Resolution/CStretchLinearRGBData.h"

namespace Kdi::Ipvex {

int32_t CResolutionConvertNormal::CStretchLinearRGBData::StretchDataProc(unsigned char* dst, int32_t dstCount,
                                                                         const unsigned char* src,
                                                                         int32_t srcCount, const int32_t*) {
    // Checked here because the results of the three calls below are dropped.
    if (dstCount < 1 || !dst || !src || srcCount < 1) return -1;
    for (int s = 0; s < 3; ++s) stretchLinear(dst + s, dstCount, src + s, srcCount, 3);
    return 0;
}

}  // namespace Kdi::Ipvex
