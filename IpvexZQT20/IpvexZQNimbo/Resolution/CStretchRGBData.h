// The count-table stretcher for three samples per pixel in pixel order: the single-sample
// rule applied to each sample, the table indexed by pixel.
#pragma once

#include "Resolution/CStretchDataCore.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchRGBData : public CStretchDataCore {
public:
    // Counts are pixels. -1 for missing buffers or table or no output pixels; else 0.
    int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                            int32_t srcCount, const int32_t* table) override;
};

}  // namespace Kdi::Ipvex
