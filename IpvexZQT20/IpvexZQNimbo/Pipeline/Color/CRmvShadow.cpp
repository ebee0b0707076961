/*
 * Turns the stored record into one or two engine runs over the same page: first the edge that
 * bTopEdge names, then the opposite one when both edges are wanted. setInfo has to supply the
 * length beforehand, as the bottom edge is worked out from it.
 */
#include "Pipeline/Color/CRmvShadow.h"

#include <cstring>

#include "Color/RemoveShadow.h"
#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

CRmvShadow::CRmvShadow() { std::memset(&m_info, 0, sizeof m_info); }

int CRmvShadow::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagRMVSHADOWINFO*>(info);
    if (rec->ulSize != RMVSHADOWINFO_SIZE || rec->lLength <= 0) return RTN_PAR;
    // Copied field by field, so the reserved bytes keep the constructor's zeros.
    m_info.ulSize = rec->ulSize;
    m_info.lLength = rec->lLength;
    m_info.lEdgeMargin = rec->lEdgeMargin;
    m_info.bTopEdge = rec->bTopEdge;
    return RTN_OK;
}

int32_t CRmvShadow::edgeLine() const {
    return m_info.bTopEdge ? m_info.lEdgeMargin : m_info.lLength + m_info.lEdgeMargin;
}

int CRmvShadow::RmvShadow(CImg& image) {
    if (image.isNull()) return RTN_OK;
    tagKDIIMAGEINFO page = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(image));
    auto remove = [&](bool top) {
        tagREMOVE_SHADOW_INFO rec;
        std::memset(&rec, 0, sizeof rec);
        rec.dwSize = REMOVE_SHADOW_INFO_SIZE;
        rec.bTop = top ? 1 : 0;
        // The margin lies before the page's top edge whichever way it was fed.
        rec.lEdgeLine = top ? m_info.lEdgeMargin : m_info.lLength + m_info.lEdgeMargin;
        (void)RemoveShadow(&page, &rec);
    };
    remove(m_info.bTopEdge != 0);
    if (m_bothEdges) remove(m_info.bTopEdge == 0);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
