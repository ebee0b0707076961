// Model steps that analyse the page: colour or grey, and resolution detection. Both look at
// the whole page; what they find changes the rest of the chain for that page.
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

int CSpecialFilter::execDetectResolution(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (!normalInfo(side).bDetectResolution) return RTN_OK;
    CIPController<Kdi::Ipvex::CDetectRes>& c = analysisSteps().detectRes[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    if (nothingToAnalyse(c, image, state)) return RTN_OK;

    int32_t resolution = 0;
    Kdi::Ipvex::tagDETECTRESSTEP rec{Kdi::Ipvex::DETECTRESSTEP_SIZE, &resolution, 0, 0, 0, 0};
    int rc = execIP(c, image, &rec, state);
    if (rc != RTN_OK || !pageEnd(state)) return rc;
    Kdi::KdiLogger::writeLog("DetectRes side %d: %d dpi", static_cast<int>(side), static_cast<int>(resolution));
    return applyDetectedResolution(image, side, resolution);
}

}  // namespace Kdi::Ipvex::ZQNimbo
