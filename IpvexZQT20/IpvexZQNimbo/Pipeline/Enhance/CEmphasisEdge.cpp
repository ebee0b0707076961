/*
 * Runs one edge kernel over a whole page or over successive bands. setInfo makes the kernel;
 * m_edge then carries its handle and line count from call to call, and m_held the shape and number
 * of the lines still inside it. The start call may shorten its band, middle calls keep the height,
 * and the finish call returns the missing lines in a taller last band. A zero line count means
 * that no page is under way, which is how a middle or last band picks its routine.
 */
#include "Pipeline/Enhance/CEmphasisEdge.h"

#include <cstring>

#include "Enhance/Edge/EdgeFunc.h"
#include "Image/IpLastError.h"
#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex {

namespace {

tagKDIIMAGEINFO recordOf(CImg& image) { return KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(image)); }

void clearGeometry(Kdi::tagIMAGEINFO& d) {
    std::memset(&d, 0, sizeof d);
    d.ulSize = Kdi::IMAGEINFO_SIZE;
}

}  // namespace

CEmphasisEdge::CEmphasisEdge() {
    std::memset(&m_info, 0, sizeof m_info);
    std::memset(&m_edge, 0, sizeof m_edge);
    m_edge.dwSize = EDGEINFO_SIZE_PARAM;
    clearGeometry(m_held);
}

CEmphasisEdge::~CEmphasisEdge() { releaseEmphasisEdgeHandle(); }

int CEmphasisEdge::kernelFailure() const { return IpGetLastError() == IP_ERR_MEMORY ? RTN_MEMORY : RTN_PAR; }

void CEmphasisEdge::releaseEmphasisEdgeHandle() {
    // Values below EDGEKIND_LIMIT are kind codes and not kernels, so there is nothing to release.
    if (m_edge.hEdge < EDGEKIND_LIMIT) return;
    tagEDGEINFO rec = m_edge;
    rec.dwSize = EDGEINFO_SIZE_PARAM;
    ReleaseEdgeFuncHandle(&rec);
    m_edge.hEdge = rec.hEdge;
}

int CEmphasisEdge::setInfo(CImg& image, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagEMPHASISEDGESTEPINFO*>(info);
    if (rec->ulSize != EMPHASISEDGESTEPINFO_SIZE) return RTN_PAR;
    m_info = *rec;
    // A zero line count and cleared geometry make the next band a fresh start; otherwise a middle
    // or last band would be taken as a continuation of the page before.
    m_edge.lLines = 0;
    clearGeometry(m_held);
    if (m_info.lLevel == 0) return RTN_PAR;
    return createEmphasisEdgeHandle(image);
}

int CEmphasisEdge::createEmphasisEdgeHandle(CImg& image) {
    // The old kernel goes first, because the memset below would wipe its handle.
    releaseEmphasisEdgeHandle();
    std::memset(&m_edge, 0, sizeof m_edge);
    m_edge.dwSize = m_info.bParam ? EDGEINFO_SIZE_PARAM : EDGEINFO_SIZE_HANDLE;
    m_edge.lLevel = m_info.lLevel;
    // hEdge goes in as a kind code. Three samples in pixel order also raise the level; any other
    // order takes the line-order kind.
    m_edge.hEdge = EDGEKIND_GRAY;
    if (image.getSpp() == 3) {
        if (image.getRGBOrder() == Kdi::PIXEL_ORDER) {
            m_edge.hEdge = EDGEKIND_PIXEL_ORDER;
            m_edge.lLevel += EDGELEVEL_COLOR_V2;
        } else {
            m_edge.hEdge = EDGEKIND_LINE_ORDER;
        }
    }
    m_edge.bParam = m_info.bParam;
    if (m_info.bParam) std::memcpy(m_edge.lParam, m_info.lParam, sizeof m_edge.lParam);
    if (!CreateEdgeFuncHandle(&m_edge)) return kernelFailure();
    return RTN_OK;
}

int CEmphasisEdge::IPMiddle(CImg& band) { return started() ? EmphasisEdgeCont(band) : EmphasisEdgeStart(band); }

int CEmphasisEdge::IPLast(CImg& band) { return started() ? EmphasisEdgeFinish(band) : EmphasisEdge(band); }

int CEmphasisEdge::EmphasisEdge(CImg& image) {
    clearGeometry(m_held);
    if (image.isNull()) return RTN_OK;
    tagKDIIMAGEINFO page = recordOf(image);
    if (EdgeFuncEx(&page, &page, &m_edge) != 0) return kernelFailure();
    return RTN_OK;
}

int CEmphasisEdge::EmphasisEdgeStart(CImg& band) {
    clearGeometry(m_held);
    if (band.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO& b = *static_cast<Kdi::tagIMAGEINFO*>(band);
    tagKDIIMAGEINFO src = recordOf(band);
    // dst shares the band's pixels; the kernel reports in its height how many lines it finished.
    // From 100 lines with 98 finished, 2 are held and the band is cut to 98.
    tagKDIIMAGEINFO dst = src;
    if (EdgeFuncStartEx(&dst, &src, &m_edge) != 0) return kernelFailure();
    const int32_t finished = dst.lHeight;
    if (finished >= b.lHeight) return RTN_OK;
    // b is the band's own record, so the geometry is saved before the band is deleted or replaced.
    m_held = b;
    m_held.pImage = nullptr;
    m_held.lHeight = b.lHeight - finished;
    if (finished <= 0) {
        // Every line of a short first band is still inside the kernel.
        band.deleteImg();
        return RTN_OK;
    }
    CImg shorter;
    if (!shorter.createImg(b.lXpos, b.lYpos, b.lWidth, finished, b.lSync, b.lBps, b.lSpp, b.ulRGBOrder,
                           b.lXResolution, b.lYResolution))
        return RTN_PAR;
    if (shorter.isNull()) return RTN_MEMORY;
    std::memcpy(static_cast<Kdi::tagIMAGEINFO*>(shorter)->pImage, b.pImage, shorter.getImageSize());
    band.attachImg(shorter);
    return RTN_OK;
}

int CEmphasisEdge::EmphasisEdgeCont(CImg& band) {
    if (band.isNull()) return RTN_OK;
    tagKDIIMAGEINFO src = recordOf(band);
    tagKDIIMAGEINFO dst = src;
    if (EdgeFuncContEx(&dst, &src, &m_edge) != 0) return kernelFailure();
    return RTN_OK;
}

int CEmphasisEdge::EmphasisEdgeFinish(CImg& band) {
    if (m_held.lHeight > 0) {
        const Kdi::tagIMAGEINFO& g = m_held;
        const int64_t lines = static_cast<int64_t>(g.lHeight) + (band.isNull() ? 0 : band.getHeight());
        if (lines > INT32_MAX) return RTN_PAR;
        CImg fresh;
        if (!fresh.createImg(g.lXpos, g.lYpos, g.lWidth, static_cast<int32_t>(lines), g.lSync, g.lBps, g.lSpp,
                             g.ulRGBOrder, g.lXResolution, g.lYResolution))
            return RTN_PAR;
        if (fresh.isNull()) return RTN_MEMORY;
        tagKDIIMAGEINFO dst = recordOf(fresh);
        tagKDIIMAGEINFO src = recordOf(band);
        // The output has room for held plus new lines, 2 + 50 = 52 for instance; an empty last
        // band goes in as a null source.
        if (EdgeFuncFinishEx(&dst, band.isNull() ? nullptr : &src, &m_edge) != 0) return kernelFailure();
        band.attachImg(fresh);
    } else if (!band.isNull()) {
        tagKDIIMAGEINFO src = recordOf(band);
        tagKDIIMAGEINFO dst = src;
        if (EdgeFuncFinishEx(&dst, &src, &m_edge) != 0) return kernelFailure();
    } else {
        releaseEmphasisEdgeHandle();
    }
    clearGeometry(m_held);
    m_edge.lLines = 0;
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
