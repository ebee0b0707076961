// Stretches an 8-bit single-sample line with a spread count table: a count of 0 holds the
// pixel, a count k > 0 either closes the held group (writing its truncated mean, this pixel
// included) or, with nothing held, writes the pixel k times.
#pragma once

#include "Resolution/CStretchDataCore.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchData : public CStretchDataCore {
public:
    // -1 for missing buffers or table or no output pixels; else 0. Never writes more than
    // dstCount pixels.
    int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                            int32_t srcCount, const int32_t* table) override;
};

}  // namespace Kdi::Ipvex
