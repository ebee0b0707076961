/*
 * Builds a new page of the requested size, fills it with the platen colour if a shading step is
 * given, copies the clipped source area over it and then puts it in place of the old page.
 * Failures return before that last step, so the caller keeps the old page.
 */
#include "Pipeline/Geometry/CCutOut.h"

#include <algorithm>
#include <cstring>

#include "Calibration/CShading.h"

namespace Kdi::Ipvex::ZQNimbo {

CCutOut::CCutOut() { std::memset(&m_info, 0, sizeof m_info); }

int CCutOut::setInfo(CImg&, void* info) {
    if (!info || static_cast<const tagCUTOUTINFO*>(info)->ulSize != CUTOUTINFO_SIZE) return RTN_PAR;
    m_info = *static_cast<const tagCUTOUTINFO*>(info);
    return RTN_OK;
}

int CCutOut::CutOut(CImg& page) {
    if (page.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO& src = *static_cast<Kdi::tagIMAGEINFO*>(page);
    if (src.lBps != 8) return RTN_PAR;
    if (m_info.lOutHeight == 0) return RTN_OK;

    CImg out;
    if (!out.createImg(0, 0, m_info.lOutWidth, m_info.lOutHeight, m_info.lOutWidth * src.lSpp, src.lBps, src.lSpp,
                       src.ulRGBOrder, src.lXResolution, src.lYResolution))
        return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    if (src.ulRGBOrder != Kdi::PIXEL_ORDER) return RTN_PAR;

    int64_t sx = m_info.lSrcX, sy = m_info.lSrcY, w = m_info.lWidth, h = m_info.lHeight;
    int64_t dx = m_info.lDstX, dy = m_info.lDstY;
    // A negative offset on either side moves both starts so the two areas stay in step.
    if (dx < 0 || sx < 0) {
        // Source x -20 and destination x 5 give by = 20: the source starts at 0, the destination
        // at 25, and the width shrinks by 20.
        const int64_t by = -std::min(dx, sx);
        dx += by, sx += by, w -= by;
    }
    if (dy < 0 || sy < 0) {
        const int64_t by = -std::min(dy, sy);
        dy += by, sy += by, h -= by;
    }
    // Width and height are limited by both pages; an area wholly outside gives 0 and copies
    // nothing.
    w = std::max<int64_t>(0, std::min({w, int64_t{m_info.lOutWidth} - dx, int64_t{src.lWidth} - sx}));
    h = std::max<int64_t>(0, std::min({h, int64_t{m_info.lOutHeight} - dy, int64_t{src.lHeight} - sy}));

    if (m_info.pShading) {
        // The fill covers the new page, so it has to come before the copy.
        const int rc = m_info.pShading->fixPlatenImage(out);
        // A platen colour of the other kind leaves the zero fill.
        if (rc == RTN_MEMORY) return rc;
    }
    const Kdi::tagIMAGEINFO& dst = *static_cast<Kdi::tagIMAGEINFO*>(out);
    const int64_t spp = src.lSpp;
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(dst.pImage + (dy + y) * dst.lSync + dx * spp, src.pImage + (sy + y) * src.lSync + sx * spp,
                    static_cast<size_t>(w * spp));
    page.attachImg(out);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
