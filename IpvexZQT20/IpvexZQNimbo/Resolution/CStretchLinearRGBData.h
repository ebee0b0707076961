// Linear interpolation of a three-sample pixel-order line, each sample as the
// single-sample linear stretcher does it. The count table is not used.
#pragma once

#include "Resolution/CStretchLinearData.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchLinearRGBData : public CStretchLinearData {
public:
    // Counts are pixels. -1 when dstCount < 1 (or a buffer is missing); else 0.
    int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                            int32_t srcCount, const int32_t* table) override;
};

}  // namespace Kdi::Ipvex
