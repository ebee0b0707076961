/*
 * Builds the settings record for a resolution conversion by scaling the page size by the ratio of
 * output to input resolution.
 */
#include "Resolution/ResolutionConvertInfo.h"

namespace Kdi::Ipvex {

tagRESOLUTIONCONVERTINFO makeResolutionConvertInfo(const Kdi::tagIMAGEINFO& image, int32_t outXResolution,
                                                    int32_t outYResolution) {
    tagRESOLUTIONCONVERTINFO r{};
    r.ulSize = RESOLUTIONCONVERTINFO_SIZE;
    // Returning here also keeps the divisions below from dividing by zero.
    if (!image.pImage || image.lXResolution <= 0 || image.lYResolution <= 0) return r;
    // A width of 100 pixels at 300 dpi brought to 200 dpi gives 20000 / 300 = 66.
    r.lOutWidth = static_cast<int32_t>(static_cast<int64_t>(image.lWidth) * outXResolution / image.lXResolution);
    r.lOutHeight = static_cast<int32_t>(static_cast<int64_t>(image.lHeight) * outYResolution / image.lYResolution);
    r.lOutXResolution = outXResolution;
    r.lOutYResolution = outYResolution;
    r.lInWidth = image.lWidth;
    r.lInHeight = image.lHeight;
    r.lInXResolution = image.lXResolution;
    r.lInYResolution = image.lYResolution;
    return r;
}

}  // namespace Kdi::Ipvex
