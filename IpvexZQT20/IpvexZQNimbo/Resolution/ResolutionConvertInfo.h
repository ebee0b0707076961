// Settings record of the resolution-conversion steps: the page handed to the step and the
// page wanted, built by the model pipeline for every call.
#pragma once

#include <cstdint>

#include "Core/ImageInfo.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

struct tagRESOLUTIONCONVERTINFO {
    int32_t ulSize;           // RESOLUTIONCONVERTINFO_SIZE; the steps refuse any other value
    int32_t lOutWidth;        // input width x output x resolution / input x resolution
    int32_t lOutHeight;       // input height x output y resolution / input y resolution
    int32_t lOutXResolution;  // dots per inch
    int32_t lOutYResolution;
    int32_t lInWidth;  // the page handed to the step
    int32_t lInHeight;
    int32_t lInXResolution;
    int32_t lInYResolution;
};
static_assert(sizeof(tagRESOLUTIONCONVERTINFO) == 36);

inline constexpr int32_t RESOLUTIONCONVERTINFO_SIZE = 36;

// The record for bringing `image` to the given output resolutions, as the pipeline builds
// it: output sizes by truncating integer division (64-bit intermediates). An empty image,
// or one without resolutions, gives a record whose words after the size are all 0, which
// the steps refuse.
IPVEX_EXPORT tagRESOLUTIONCONVERTINFO makeResolutionConvertInfo(const Kdi::tagIMAGEINFO& image,
                                                                 int32_t outXResolution,
                                                                 int32_t outYResolution);

}  // namespace Kdi::Ipvex
