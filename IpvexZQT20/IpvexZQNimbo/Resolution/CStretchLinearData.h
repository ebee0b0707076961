// Linear interpolation of an 8-bit single-sample line: output pixel i sits at
// i x (src - 1) / (dst - 1) source pixels, in 1/LINER_UNIT steps; the last output pixel is
// the last input pixel. The count table is not used.
#pragma once

#include "Resolution/CStretchDataCore.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchLinearData : public CStretchDataCore {
public:
    // -1 when dstCount < 1 (or a buffer is missing or the source is empty); else 0.
    int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                            int32_t srcCount, const int32_t* table) override;

protected:
    // The interpolation on samples `stride` bytes apart (1 grey, 3 for one colour sample).
    int32_t stretchLinear(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                          int32_t srcCount, int32_t stride);
};

}  // namespace Kdi::Ipvex
