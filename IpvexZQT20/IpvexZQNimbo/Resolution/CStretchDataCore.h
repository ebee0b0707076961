// Base of the line stretchers of the resolution converter. A stretcher writes one output
// line of dstCount pixels from one input line of srcCount pixels; the count-table
// stretchers walk the horizontal spread table, the linear ones interpolate.
#pragma once

#include <cstdint>

#include "Resolution/CResolutionConvertNormal.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchDataCore {
public:
    CStretchDataCore() = default;
    virtual ~CStretchDataCore();
    CStretchDataCore(const CStretchDataCore&) = delete;
    CStretchDataCore& operator=(const CStretchDataCore&) = delete;

    // Writes one output line; a negative result means nothing usable was written.
    virtual int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                                    int32_t srcCount, const int32_t* table) = 0;

    // positions[i] = i x LINER_UNIT x (src - 1) / (dst - 1) for i below dst, in 64-bit
    // arithmetic; nothing when src < 1 or dst < 2.
    void makeLinearCountTable(int32_t* positions, int32_t dst, int32_t src) const;
};

}  // namespace Kdi::Ipvex
