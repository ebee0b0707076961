/*
 * Builds the grey image beside the colour page and swaps it in once all rows are done, so a failed
 * allocation leaves the page as it was.
 */
#include "Pipeline/Enhance/CColorToGray.h"

namespace Kdi::Ipvex {

int CColorToGray::setInfo(CImg& image, void*) {
    return image.getBps() == 8 && image.getSpp() == 3 ? RTN_OK : RTN_PAR;
}

int CColorToGray::ColorToGray(CImg& image) {
    if (image.isNull()) return RTN_OK;
    if (image.getBps() != 8 || image.getSpp() != 3) return RTN_PAR;
    if (image.getRGBOrder() != Kdi::PIXEL_ORDER) return RTN_NOT_SUPPORTED;
    const Kdi::tagIMAGEINFO& s = *static_cast<Kdi::tagIMAGEINFO*>(image);
    CImg grey;
    if (!grey.createImg(s.lXpos, s.lYpos, s.lWidth, s.lHeight, s.lWidth, 8, 1, Kdi::PIXEL_ORDER,
                        s.lXResolution, s.lYResolution))
        return RTN_PAR;
    if (grey.isNull()) return RTN_MEMORY;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(grey);
    for (int32_t y = 0; y < s.lHeight; ++y) {
        const uint8_t* src = s.pImage + static_cast<int64_t>(y) * s.lSync;
        uint8_t* dst = d.pImage + static_cast<int64_t>(y) * d.lSync;
        // The weights add up to 1000, so equal samples keep their value and white stays 255; pure
        // red gives 76245 / 1000 = 76.
        for (int32_t x = 0; x < s.lWidth; ++x, src += 3) dst[x] = CColorToGray::grey(src[0], src[1], src[2]);
    }
    // s refers to the page's own image record, so the swap has to follow the loop.
    image.attachImg(grey);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
