// Model steps that correct colour: colour gap, shadow, saturation, sRGB, and resolution
// conversion with moire reduction.
#include <cstring>

#include "Log/KdiLogger.h"
#include "Pipeline/CSpecialFilter.h"
#include "Pipeline/Color/CColorGapCorrect.h"
#include "Pipeline/Color/CColorSaturate.h"
#include "Pipeline/Color/CRmvShadow.h"
#include "Pipeline/Color/CSRGBConversion.h"
#include "Resolution/CResolutionConvertWithReduceMoire.h"
#include "Resolution/ResolutionConvertInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

struct CSpecialFilter::ColorSteps {
    CIPController<Kdi::Ipvex::CColorGapCorrect> colorGap[2];
    CIPController<Kdi::Ipvex::CResolutionConvertWithReduceMoire> reduceMoire[2];
    CIPController<CRmvShadow> rmvShadow[2];
    CIPController<CSRGBConversion> srgb[2];
    CIPController<CColorSaturate> saturate[2];
};

void CSpecialFilter::StepsDeleter::operator()(ColorSteps* p) const { delete p; }

CSpecialFilter::ColorSteps& CSpecialFilter::colorSteps() {
    if (!m_colorSteps) m_colorSteps.reset(new ColorSteps);
    return *m_colorSteps;
}

namespace {

constexpr int32_t kTurnedFeed = 180;
// Colour-gap correction is left to pages below this y resolution.
constexpr int32_t kColorGapResolutionLimit = 400;

bool fedTurned(const tagSPECIALFILTERINFO& s) {
    return s.pFeedingDirectionInfo && s.pFeedingDirectionInfo->ulDirection == kTurnedFeed;
}

bool pageEnd(tagIMAGESTATE state) { return state == IMAGESTATE_WHOLE || state == IMAGESTATE_LAST; }

int32_t scaled(int32_t v, int32_t to, int32_t from) {
    if (from <= 0) return v;
    return static_cast<int32_t>(static_cast<int64_t>(v) * to / from);
}

// The corners and document rectangle from the raw to the output resolutions, as the plain
// converter's callers have them.
void rescalePoints(tagDETECT4POINTSINFO* p, int32_t toX, int32_t fromX, int32_t toY, int32_t fromY) {
    if (!p || fromX <= 0 || fromY <= 0) return;
    for (tagPOINT32* pt : {&p->LeftTop, &p->RightTop, &p->LeftBottom, &p->RightBottom}) {
        pt->x = scaled(pt->x, toX, fromX);
        pt->y = scaled(pt->y, toY, fromY);
    }
    p->rectDoc.left = scaled(p->rectDoc.left, toX, fromX);
    p->rectDoc.right = scaled(p->rectDoc.right, toX, fromX);
    p->rectDoc.top = scaled(p->rectDoc.top, toY, fromY);
    p->rectDoc.bottom = scaled(p->rectDoc.bottom, toY, fromY);
}

}  // namespace

int CSpecialFilter::execColorGapCorrect(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagSPECIALFILTERINFO& s = special(side);
    if (!s.bColorGapCorrect || image.isNull() || image.getSpp() != 3 ||
        static_cast<Kdi::tagIMAGEINFO*>(image)->lYResolution >= kColorGapResolutionLimit)
        return RTN_OK;
    CIPController<Kdi::Ipvex::CColorGapCorrect>& c = colorSteps().colorGap[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM_FLUSH);
    Kdi::Ipvex::tagCOLORGAPCORRECTINFO rec{Kdi::Ipvex::COLORGAPCORRECTINFO_SIZE, fedTurned(s) ? 1 : 0};
    return execIP(c, image, &rec, state);
}

int CSpecialFilter::execRemoveShadow(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagSPECIALFILTERINFO& s = special(side);
    const tagREMOVESHADOWINFO* shadow = s.pRemoveShadowInfo;
    if (!shadow) return RTN_OK;
    CIPController<CRmvShadow>& c = colorSteps().rmvShadow[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    const bool turned = fedTurned(s);
    const int32_t to = m_outInfo.lYResolution;
    const int32_t from = m_rawInfo.lYResolution;
    tagRMVSHADOWINFO rec{};
    rec.ulSize = RMVSHADOWINFO_SIZE;
    rec.lLength = scaled(shadow->lLength, to, from);
    rec.lEdgeMargin = scaled(turned ? shadow->lScannerBottomMargin : shadow->lScannerTopMargin, to, from);
    // The back side is read from the other face of the sheet: its leading edge is the
    // front's trailing one.
    rec.bTopEdge = (turned != (side == SIDE_BACK)) ? 1 : 0;
    // With both sides read the other lamp fills in one edge's shadow on each side; a simplex
    // page is lit from one face only and keeps both.
    c.get()->setBothEdges(isSimplexRecord());
    return execIP(c, image, &rec, state);
}

int CSpecialFilter::execColorSaturation(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (!normalInfo(side).bColorSaturation) return RTN_OK;
    CIPController<CColorSaturate>& c = colorSteps().saturate[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    return execIP(c, image, nullptr, state);
}

int CSpecialFilter::execSRGBConversion(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagSRGBCONVERSIONINFO* given = special(side).pSRGBConversionInfo;
    if (!given) return RTN_OK;
    const tagNORMALFILTERINFO& front = normalInfo(SIDE_FRONT);
    if (front.pDropOutColorInfo && front.pEraseBackPageInfo) return RTN_OK;
    CIPController<CSRGBConversion>& c = colorSteps().srgb[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    tagSRGBCONVERSIONINFO rec = *given;
    if (rec.Type != SRGB_TYPE_MATRIX) {
        const int32_t index = m_adjustLight.targetIndex();
        SRGBMatrix matrix;
        bool replaced = true;
        if (normalInfo(side).bPhotoMode)
            getSRGBMatrixFeederPhoto(matrix, index);
        else if (index > 0)
            getSRGBMatrixFeeder(matrix, index);
        else
            replaced = false;
        if (replaced) {
            std::memcpy(rec.Matrix, matrix, sizeof rec.Matrix);
            rec.Type = SRGB_TYPE_MATRIX;
        }
    }
    return execIP(c, image, &rec, state);
}

int CSpecialFilter::execResolutionConvertWithReduceMoire(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if ((normalInfo(side).bReduceMoire & 0xFF) == 0) return RTN_OK;
    CIPController<Kdi::Ipvex::CResolutionConvertWithReduceMoire>& c = colorSteps().reduceMoire[side & 1];
    if (!c.create()) return RTN_MEMORY;
    // Page assembly ahead of this step hands over the whole page at its end, so the record
    // describes the page the converter will see.
    tagRESOLUTIONCONVERTINFO rec = makeResolutionConvertInfo(
        *static_cast<Kdi::tagIMAGEINFO*>(image), m_outInfo.lXResolution, m_outInfo.lYResolution);
    if (pageEnd(state)) {
        rescalePoints(special(side).pDetect4PointsInfo, m_outInfo.lXResolution, m_rawInfo.lXResolution,
                      m_outInfo.lYResolution, m_rawInfo.lYResolution);
        // A side left without lines has nothing to convert.
        if (image.isNull() && c.queue().empty()) {
            c.setFirst(true);
            return RTN_OK;
        }
    }
    c.setMode(IPMODE_WHOLE_PAGE);
    return execIP(c, image, &rec, state);
}

}  // namespace Kdi::Ipvex::ZQNimbo
