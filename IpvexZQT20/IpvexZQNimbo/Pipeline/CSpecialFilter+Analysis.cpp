// Model steps that analyse the page: colour or grey, and resolution detection. Both look at
// the whole page; what they find changes the rest of the chain for that page.
#include <algorithm>

#include "Log/KdiLogger.h"
#include "Pipeline/Analysis/CDetectColorOrGray.h"
#include "Pipeline/Analysis/CDetectRes.h"
#include "Pipeline/CSpecialFilter.h"

namespace Kdi::Ipvex::ZQNimbo {

struct CSpecialFilter::AnalysisSteps {
    CIPController<Kdi::Ipvex::CDetectColorOrGray> detectColorOrGray[2];
    CIPController<Kdi::Ipvex::CDetectRes> detectRes[2];
};

void CSpecialFilter::StepsDeleter::operator()(AnalysisSteps* p) const { delete p; }

CSpecialFilter::AnalysisSteps& CSpecialFilter::analysisSteps() {
    if (!m_analysisSteps) m_analysisSteps.reset(new AnalysisSteps);
    return *m_analysisSteps;
}

namespace {

constexpr uint32_t kWholeBinarisation = 8;
// How far inside the document's edges the sheet is measured as scanned, in tenths of a
// millimetre.
constexpr int32_t kAsScannedInsetMm10 = 30;

bool pageEnd(tagIMAGESTATE state) { return state == IMAGESTATE_WHOLE || state == IMAGESTATE_LAST; }

// A side that ends without any line (a sheet shorter than the sensor offset) has nothing to
// analyse; the controller is made ready for the next page instead.
bool nothingToAnalyse(CIPControllerBase& c, CImg& image, tagIMAGESTATE state) {
    if (!pageEnd(state) || !image.isNull() || !c.queue().empty()) return false;
    c.setFirst(true);
    return true;
}

}  // namespace

int CSpecialFilter::execDetectColorOrGray(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagNORMALFILTERINFO& n = m_normal[side & 1];
    if (!n.pDetectColorOrGrayInfo) return RTN_OK;
    // A page judged black and white needs the binarisation settings.
    if (!n.pGrayToBinaryInfo) return RTN_PAR;
    CIPController<Kdi::Ipvex::CDetectColorOrGray>& c = analysisSteps().detectColorOrGray[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    if (nothingToAnalyse(c, image, state)) return RTN_OK;

    const tagDETECTCOLORORGRAYINFO& settings = *n.pDetectColorOrGrayInfo;
    Kdi::Ipvex::ColorOrGrayThresholdBuilderImp builder(settings.lSensitivityOfAutoColor,
                                                       m_adjustLight.targetIndex());
    int32_t decision = Kdi::Ipvex::PAGEKIND_COLOR;
    Kdi::Ipvex::tagDETECTCOLORORGRAYSTEP rec{};
    rec.ulSize = Kdi::Ipvex::DETECTCOLORORGRAYSTEP_SIZE;
    rec.pInfo = n.pDetectColorOrGrayInfo;
    rec.pBuilder = &builder;
    rec.byNeutralLevel = Kdi::Ipvex::CDetectColorOrGray::kNeutralGrayLevel;
    rec.byWhiteLevel = Kdi::Ipvex::CDetectColorOrGray::whitePoint();
    Kdi::Ipvex::CDetectColorOrGray::grayBounds(settings.lGrayBoundIndex, rec.byGrayLower, rec.byGrayUpper);
    rec.pDecision = &decision;
    rec.lGrayValue = settings.lGrayValue;
    int rc = execIP(c, image, &rec, state);
    if (rc != RTN_OK || !pageEnd(state)) return rc;

    // The decision holds for the rest of this page's chain only: the next call takes the
    // settings afresh.
    switch (decision) {
    case Kdi::Ipvex::PAGEKIND_GRAY:
        n.pGrayToBinaryInfo = nullptr;
        n.bInverse = 0;
        m_outInfo.lSpp = 1;
        m_outInfo.lBps = 8;
        break;
    case Kdi::Ipvex::PAGEKIND_BILEVEL:
        m_outInfo.lSpp = 1;
        m_outInfo.lBps = 1;
        if (n.pGrayToBinaryInfo->Method == kWholeBinarisation) {
            n.pEmphasisEdgeInfo = nullptr;
            if (n.pGRCInfo && n.pGRCInfo->ucBrightness != 0 && n.pGRCInfo->ucContrast != 0)
                n.pGRCInfo = nullptr;
        }
        break;
    default:
        n.pGrayToBinaryInfo = nullptr;
        n.bInverse = 0;
        m_outInfo.lSpp = 3;
        m_outInfo.lBps = 8;
        break;
    }
    Kdi::KdiLogger::writeLog("DetectColorOrGray side %d: page kind %d", static_cast<int>(side),
                             static_cast<int>(decision));
    return RTN_OK;
}

int CSpecialFilter::execDetectResolutionAsScanned(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (!pageEnd(state)) return RTN_OK;
    int32_t& found = m_resolutionAsScanned[side & 1];
    found = 0;
    const tagNORMALFILTERINFO& n = normalInfo(side);
    const tagDETECT4POINTSINFO* p = special(side).pDetect4PointsInfo;
    if (!n.bDetectResolution || !n.bSkewCorrection || !p || image.isNull()) return RTN_OK;
    // The rectangle inside the document's corners, a little in from its edges, so neither
    // the backing nor the edge's shadow is measured.
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    const int32_t inset = d.lXResolution * kAsScannedInsetMm10 / 254;
    const int32_t left = std::max(p->LeftTop.x, p->LeftBottom.x) + inset;
    const int32_t right = std::min(p->RightTop.x, p->RightBottom.x) - inset;
    const int32_t top = std::max(p->LeftTop.y, p->RightTop.y) + inset;
    const int32_t bottom = std::min(p->LeftBottom.y, p->RightBottom.y) - inset;
    if (left < 0 || top < 0 || right > d.lWidth || bottom > d.lHeight || right - left < inset ||
        bottom - top < inset)
        return RTN_OK;
    int32_t resolution = 0;
    Kdi::Ipvex::tagDETECTRESSTEP rec{Kdi::Ipvex::DETECTRESSTEP_SIZE, &resolution, top, d.lHeight - bottom, left,
                                     d.lWidth - right};
    Kdi::Ipvex::CDetectRes step;
    if (int rc = step.setInfo(image, &rec)) return rc;
    if (step.DetectRes(image) != RTN_OK) return RTN_OK;  // the finished page is measured instead
    found = resolution;
    Kdi::KdiLogger::writeLog("DetectRes side %d, as scanned: %d dpi", static_cast<int>(side),
                             static_cast<int>(resolution));
    return RTN_OK;
}

int CSpecialFilter::execDetectResolution(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (!normalInfo(side).bDetectResolution) return RTN_OK;
    CIPController<Kdi::Ipvex::CDetectRes>& c = analysisSteps().detectRes[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    if (nothingToAnalyse(c, image, state)) return RTN_OK;
    if (pageEnd(state)) {
        // A folio page is both sides side by side: the finer of the two decides, as the
        // finest block of the joined page would.
        int32_t seen = m_resolutionAsScanned[side & 1];
        m_resolutionAsScanned[side & 1] = 0;
        if (m_record.bFolio) {
            seen = seen > 0 && m_resolutionAsScanned[1] > 0 ? std::max(seen, m_resolutionAsScanned[1]) : 0;
            m_resolutionAsScanned[1] = 0;
        }
        if (seen > 0) {
            c.setFirst(true);  // bands queued for this page are dropped with the next one
            return applyDetectedResolution(image, side, seen);
        }
    }

    int32_t resolution = 0;
    Kdi::Ipvex::tagDETECTRESSTEP rec{Kdi::Ipvex::DETECTRESSTEP_SIZE, &resolution, 0, 0, 0, 0};
    int rc = execIP(c, image, &rec, state);
    if (rc != RTN_OK || !pageEnd(state)) return rc;
    Kdi::KdiLogger::writeLog("DetectRes side %d: %d dpi", static_cast<int>(side), static_cast<int>(resolution));
    return applyDetectedResolution(image, side, resolution);
}

}  // namespace Kdi::Ipvex::ZQNimbo
