// Model steps that analyse the page: colour or grey, and resolution detection.
#include "Log/KdiLogger.h"
#include "Pipeline/CSpecialFilter.h"

namespace Kdi::Ipvex::ZQNimbo {

struct CSpecialFilter::AnalysisSteps {};

void CSpecialFilter::StepsDeleter::operator()(AnalysisSteps* p) const { delete p; }

CSpecialFilter::AnalysisSteps& CSpecialFilter::analysisSteps() {
    if (!m_analysisSteps) m_analysisSteps.reset(new AnalysisSteps);
    return *m_analysisSteps;
}

int CSpecialFilter::execDetectColorOrGray(CImg&, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& n = normalInfo(side);
    if (!n.pDetectColorOrGrayInfo) return RTN_OK;
    if (!n.pGrayToBinaryInfo) return RTN_PAR;
    // Without the detection step no page kind is decided and the settings stay as given.
    return stepNotAvailable("DetectColorOrGray", state);
}

int CSpecialFilter::execDetectResolution(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!normalInfo(side).bDetectResolution) return RTN_OK;
    // No resolution is found without the detection step; its result goes to
    // applyDetectedResolution at the page's end.
    return stepNotAvailable("DetectResolution", state);
}

}  // namespace Kdi::Ipvex::ZQNimbo
