// The count-table stretcher for one-bit lines (eight pixels to a byte, leftmost in the
// most significant bit). Pixels are taken as 0 or 1 and a closed group keeps the truncated
// mean, so it is set only when every pixel of the group is set. The converter refuses
// one-bit pages before any line is stretched; this keeps the one-bit mode complete.
#pragma once

#include "Resolution/CStretchDataCore.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchBinData : public CStretchDataCore {
public:
    // Counts are pixels. Writes (dstCount + 7) / 8 bytes, the unused low bits of the last
    // byte cleared. -1 for missing buffers or table or no output pixels; else 0.
    int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                            int32_t srcCount, const int32_t* table) override;
};

}  // namespace Kdi::Ipvex
