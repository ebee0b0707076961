// Model steps that find the sheet on the page: corners, feeding direction, deskew, cut-out
// and automatic size. Corner detection runs on the raw bands as they arrive and leaves its
// answer in the side's tagDETECT4POINTSINFO at the page's end; the resolution conversion
// brings that answer to the output resolution before deskew, automatic size or cut-out read
// it from the same record.
#include <cstring>

#include "Pipeline/Binarization/BinarizeTableBuilder.h"
#include "Pipeline/CSpecialFilter.h"
#include "Pipeline/Deskew/CSkewCorrection.h"
#include "Pipeline/Geometry/CAutoSize.h"
#include "Pipeline/Geometry/CCorrectUnusualScanningDirection.h"
#include "Pipeline/Geometry/CCutOut.h"
#include "Pipeline/Geometry/CDetect4Points.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

constexpr int32_t kFedReversed = 180;
// Value of ulType in the skew record that makes execSkewCorrection set bTextSlant; other types
// leave it 0.
constexpr uint32_t kSkewByText = 1;
// Stands in when the tone record is absent or its brightness is 0, so the deskew threshold has an
// input either way.
constexpr uint8_t kDefaultBrightness = 128;

// A page handed over in one call ends with that call; a page in bands ends with its last one.
// Corner positions count as final only from this point.
bool pageEnd(Kdi::Ipvex::tagIMAGESTATE state) {
    return state == Kdi::Ipvex::IMAGESTATE_WHOLE || state == Kdi::Ipvex::IMAGESTATE_LAST;
}

// A side without a feeding record counts as fed normally, so callers need no null check of their
// own.
uint8_t reversed(const tagSPECIALFILTERINFO& s) {
    return s.pFeedingDirectionInfo && s.pFeedingDirectionInfo->ulDirection == kFedReversed ? 1 : 0;
}

}  // namespace

// Bands of one page arrive over several calls, so the controllers have to outlive a call, and each
// side needs its own to keep its bands apart. Duplex detection has a single controller because one
// call handles both sides.
struct CSpecialFilter::GeometrySteps {
    CIPController<CDetect4Points> detect[2];
    CIPController<CDetect4PointsDuplex> detectDuplex;
    CIPController<CCorrectUnusualScanningDirection> feeding[2];
    CIPController<Kdi::Ipvex::CSkewCorrection> skew[2];
    CIPController<Kdi::Ipvex::CAutoSize> autoSize[2];
    CIPController<CCutOut> cutOut[2];
};

// Defined here because GeometrySteps is complete only in this file; the owning pointer can delete
// it elsewhere only through this operator.
void CSpecialFilter::StepsDeleter::operator()(GeometrySteps* p) const { delete p; }

CSpecialFilter::GeometrySteps& CSpecialFilter::geometrySteps() {
    if (!m_geometrySteps) m_geometrySteps.reset(new GeometrySteps);
    return *m_geometrySteps;
}

// Passes the side's own corner record to the step by pointer, so the result lands where
// execSkewCorrection, execAutoSize and execCutOut later read it. Without such a record there is
// nowhere to put an answer and the step is off.
int CSpecialFilter::execDetect4Points(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagSPECIALFILTERINFO& s = special(side);
    if (!s.pDetect4PointsInfo) return RTN_OK;
    CIPController<CDetect4Points>& c = geometrySteps().detect[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM_FLUSH);
    const Kdi::tagIMAGEINFO& raw = m_record.RawImageInfo;
    tagDETECT4POINTSPARAM rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = DETECT4POINTSPARAM_SIZE;
    rec.pInfo = s.pDetect4PointsInfo;
    for (int32_t& v : rec.lSensorPos) v = -1;
    // Page dimensions come from the raw intake descriptor, not from the image passed in, which may
    // be just one band of the page.
    rec.lWidth = getMaxWidthWithoutDummyPixels(raw.lWidth, raw.lXResolution);
    rec.lHeight = raw.lHeight;
    rec.lSide = side;
    rec.bReverse = reversed(s);
    rec.bBackBlack = 0;
    return execIP(c, image, &rec, state);
}

// Needs the corner records of both sides; if either is missing it does nothing and still answers
// RTN_OK. The controller carries one image per call, so the back side's band travels as a pointer
// in the parameter record.
int CSpecialFilter::execDetect4PointsDuplex(CImg& image, tagIMAGESTATE state) {
    const tagSPECIALFILTERINFO& front = m_record.FrontSpecialFilterInfo;
    const tagSPECIALFILTERINFO& back = m_record.BackSpecialFilterInfo;
    if (!front.pDetect4PointsInfo || !back.pDetect4PointsInfo) return RTN_OK;
    CIPController<CDetect4PointsDuplex>& c = geometrySteps().detectDuplex;
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM_FLUSH);
    const Kdi::tagIMAGEINFO& raw = m_record.RawImageInfo;
    const int32_t bandResolution = static_cast<Kdi::tagIMAGEINFO*>(image)->lYResolution;
    tagDETECT4POINTSDUPLEXPARAM rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = DETECT4POINTSDUPLEXPARAM_SIZE;
    rec.pFront = front.pDetect4PointsInfo;
    rec.pBack = back.pDetect4PointsInfo;
    for (int32_t& v : rec.lSensorPos) v = -1;
    rec.lWidth = getMaxWidthWithoutDummyPixels(raw.lWidth, raw.lXResolution);
    rec.lHeight = raw.lHeight;
    rec.pBackImage = &m_backImage;
    // An empty band carries no resolution; the raw descriptor's is the same.
    rec.lOffset = offsetLines(bandResolution > 0 ? bandResolution : raw.lYResolution);
    rec.lShadowID = 0;
    rec.bFrontReverse = reversed(front);
    rec.bBackReverse = reversed(back);
    rec.bCarrierSheet = 0;
    return execIP(c, image, &rec, state);
}

// The front's feeding record switches the step for both sides: a record on the back alone has no
// effect. The length too is the front's for either side, while the margins may be the side's own.
int CSpecialFilter::execFeedingDirection(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagFEEDINGDIRECTIONINFO* front = m_record.FrontSpecialFilterInfo.pFeedingDirectionInfo;
    if (!front) return RTN_OK;
    const tagSPECIALFILTERINFO& s = special(side);
    // A side without a feeding record of its own takes the front's margins.
    const tagFEEDINGDIRECTIONINFO* own = s.pFeedingDirectionInfo ? s.pFeedingDirectionInfo : front;
    CIPController<CCorrectUnusualScanningDirection>& c = geometrySteps().feeding[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    tagUNUSUALSCANNINGINFO rec;
    std::memset(&rec, 0, sizeof rec);
    rec.lDirectionCode = UNUSUALSCANNING_TURN180;
    rec.lLength = front->lLength;
    rec.lTopMargin = own->lTopMargin;
    rec.lBottomMargin = own->lBottomMargin;
    rec.pDetect4PointsInfo = s.pDetect4PointsInfo;
    rec.pRemoveShadowInfo = s.pRemoveShadowInfo;
    rec.bAutoSize = normalInfo(side).bAutoSize;
    return execIP(c, image, &rec, state);
}

// Deskew depends on the corners, so switching it on without a corner record is a settings
// conflict, not a step to skip. It also takes over automatic sizing through bAutoSize, which is
// why execAutoSize stands back when deskew is on.
int CSpecialFilter::execSkewCorrection(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& n = normalInfo(side);
    if (!n.bSkewCorrection) return RTN_OK;
    const tagDETECT4POINTSINFO* p = special(side).pDetect4PointsInfo;
    if (!p) return RTN_COMBINATION;
    CIPController<Kdi::Ipvex::CSkewCorrection>& c = geometrySteps().skew[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    Kdi::Ipvex::tagSKEWPARAM rec;
    std::memset(&rec, 0, sizeof rec);
    // The corners are complete, and converted to the output resolution, only at the page's end.
    // Earlier calls pass a zeroed record while the page is still being collected.
    if (pageEnd(state)) {
        rec.lLeftTopX = p->LeftTop.x;
        rec.lLeftTopY = p->LeftTop.y;
        rec.lRightTopX = p->RightTop.x;
        rec.lRightTopY = p->RightTop.y;
        rec.lLeftBottomX = p->LeftBottom.x;
        rec.lLeftBottomY = p->LeftBottom.y;
        rec.lRightBottomX = p->RightBottom.x;
        rec.lRightBottomY = p->RightBottom.y;
        rec.lSlantX = p->vectorSlant.x;
        rec.lSlantY = p->vectorSlant.y;
        rec.lOutWidth = m_outInfo.lWidth;
        rec.lOutHeight = m_outInfo.lHeight;
        rec.bAutoSize = n.bAutoSize;
        rec.lFolioFront = m_record.bFolio && side == SIDE_FRONT ? 1 : 0;
        rec.pShading = shadingStep(side);
        // The size is tested first: a shorter settings record does not reach pSkewCorrectionInfo,
        // so that pointer may be read only when ulSize covers it.
        rec.bTextSlant = n.ulSize >= Kdi::Ipvex::NORMALFILTERINFO_SIZE_SKEW && n.pSkewCorrectionInfo &&
                                 n.pSkewCorrectionInfo->ulType == kSkewByText
                             ? 1
                             : 0;
        // The tone record can also be missing because execDetectColorOrGray dropped it for a
        // bi-level page with whole-page binarisation; the default of 128 then applies. A given
        // brightness of 90 is used as 90, while 0 becomes 128.
        const uint8_t brightness =
            n.pGRCInfo && n.pGRCInfo->ucBrightness != 0 ? n.pGRCInfo->ucBrightness : kDefaultBrightness;
        rec.ucThreshold = Kdi::Ipvex::ZQLumo::BinarizeTableBuilder::getThresholdTable(brightness);
    }
    return execIP(c, image, &rec, state);
}

// Deskew, automatic size and cut-out exclude one another: deskew wins when both flags are set,
// this step runs with bAutoSize alone, and execCutOut runs with neither.
int CSpecialFilter::execAutoSize(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& n = normalInfo(side);
    if (!n.bAutoSize || n.bSkewCorrection) return RTN_OK;
    const tagDETECT4POINTSINFO* p = special(side).pDetect4PointsInfo;
    if (!p) return RTN_COMBINATION;
    CIPController<Kdi::Ipvex::CAutoSize>& c = geometrySteps().autoSize[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    // The rectangle is stored as edges but passed as origin and extent: left 100 and right 1300
    // give a width of 1200.
    Kdi::Ipvex::tagAUTOSIZEINFO rec{sizeof(Kdi::Ipvex::tagAUTOSIZEINFO), p->rectDoc.left, p->rectDoc.top,
                                    p->rectDoc.right - p->rectDoc.left, p->rectDoc.bottom - p->rectDoc.top};
    return execIP(c, image, &rec, state);
}

int CSpecialFilter::execCutOut(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& n = normalInfo(side);
    if (n.bAutoSize || n.bSkewCorrection || image.isNull()) return RTN_OK;
    CIPController<CCutOut>& c = geometrySteps().cutOut[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    const tagSPECIALFILTERINFO& s = special(side);
    const Kdi::tagIMAGEINFO& page = *static_cast<Kdi::tagIMAGEINFO*>(image);
    tagCUTOUTINFO rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = CUTOUTINFO_SIZE;
    // Card placement needs the detected rectangle; a card scan without a corner record falls back
    // to the plain window below.
    if (s.bCardScan && s.pDetect4PointsInfo) {
        // A card is taken whole from where it was found and centred across the output.
        const tagDETECT4POINTSINFO& p = *s.pDetect4PointsInfo;
        const int32_t rawY = m_record.RawImageInfo.lYResolution;
        rec.lSrcX = p.rectDoc.left;
        rec.lSrcY = p.rectDoc.top;
        rec.lWidth = p.rectDoc.right - p.rectDoc.left;
        rec.lHeight = p.rectDoc.bottom - p.rectDoc.top;
        // Destination positions are relative to the output window, which starts at lXpos, lYpos on
        // the page. With a page 2480 wide, a card 1000 wide and lXpos 40, the centred position 740
        // becomes 700.
        rec.lDstX = (page.lWidth - rec.lWidth) / 2 - m_outInfo.lXpos;
        // rescalePoints converts the corners and rectDoc but not lTopMargin, so the margin is
        // scaled from the raw resolution here: 120 lines at 600 dpi become 60 at 300. The product
        // is formed in 64 bits so it cannot overflow before the division, and an unknown raw
        // resolution gives a margin of 0.
        const int32_t top =
            rawY > 0 ? static_cast<int32_t>(static_cast<int64_t>(p.lTopMargin) * page.lYResolution / rawY) : 0;
        rec.lDstY = top - m_outInfo.lYpos;
    } else {
        // The same window as for a card, expressed from the source side: the page point at lXpos,
        // lYpos lands on the output's origin.
        rec.lSrcX = m_outInfo.lXpos;
        rec.lSrcY = m_outInfo.lYpos;
        rec.lWidth = page.lWidth;
        rec.lHeight = page.lHeight;
        rec.lDstX = 0;
        rec.lDstY = 0;
    }
    rec.lOutWidth = m_outInfo.lWidth;
    rec.lOutHeight = m_outInfo.lHeight;
    rec.pShading = shadingStep(side);
    return execIP(c, image, &rec, state);
}

}  // namespace Kdi::Ipvex::ZQNimbo
