/*
 * Passes the page geometry and the stored margins to the resolution detector and hands the result
 * back through the caller's pointer. Without a prior setInfo the zero-initialised record applies:
 * no margins, and nowhere to write the result.
 */
#include "Pipeline/Analysis/CDetectRes.h"

#include "Analysis/Resolution/DetectResolution.h"
#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex {

namespace {
constexpr int32_t kDetectorDefault = -1;
}

// The copy keeps the caller's result pointer, so that word must stay valid until detection has
// run. A refused record leaves the earlier one in place.
int CDetectRes::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagDETECTRESSTEP*>(info);
    if (rec->ulSize != DETECTRESSTEP_SIZE) return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

int CDetectRes::DetectRes(CImg& image) {
    tagKDIIMAGEINFO source = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(image));
    // The detector measures one resolution for both directions.
    if (source.lXResolution != source.lYResolution) return RTN_NOT_SUPPORTED;

    tagDETECT_RESOLUTION_INFO rec{};
    rec.dwSize = DETECT_RESOLUTION_INFO_SIZE;
    rec.lCommand = RESOLUTION_CMD_PAGE;
    rec.lWidth = source.lWidth;
    rec.lHeight = source.lHeight;
    rec.lXResolution = source.lXResolution;
    rec.lYResolution = source.lYResolution;
    rec.lEdgeThreshold = kDetectorDefault;
    rec.lCloseFactor = kDetectorDefault;
    rec.lBlockSize = kDetectorDefault;
    rec.lLeftMargin = m_info.lLeftMargin;
    rec.lRightMargin = m_info.lRightMargin;
    rec.lTopMargin = m_info.lTopMargin;
    rec.lBottomMargin = m_info.lBottomMargin;
    // The result is copied out only after success, so the caller's word keeps its old value on
    // failure.
    if (DetectResolution(&source, &rec) != 0) return RTN_PAR;
    if (m_info.pResolution) *m_info.pResolution = rec.lResult;
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
