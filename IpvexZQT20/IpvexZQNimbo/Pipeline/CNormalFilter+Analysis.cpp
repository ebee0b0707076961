// Page analysis steps of the generic chain: blank page, colour or grey.
#include "Log/KdiLogger.h"
#include "Pipeline/CNormalFilter.h"

namespace Kdi::Ipvex {

struct CNormalFilter::AnalysisSteps {};

void CNormalFilter::StepsDeleter::operator()(AnalysisSteps* p) const { delete p; }

CNormalFilter::AnalysisSteps& CNormalFilter::normalAnalysisSteps() {
    if (!m_normalAnalysisSteps) m_normalAnalysisSteps.reset(new AnalysisSteps);
    return *m_normalAnalysisSteps;
}

int CNormalFilter::IsBlankPage(CImg&, tagBLANKPAGEINFO*) { return RTN_NOT_SUPPORTED; }

int CNormalFilter::execIsBlankPage(CImg&, tagSIDE side, tagIMAGESTATE state) {
    tagBLANKPAGEINFO* rec = m_normal[side & 1].pBlankPageInfo;
    if (!rec) return RTN_OK;
    if (rec->ulSize != sizeof(tagBLANKPAGEINFO)) return RTN_PAR;
    rec->bBlankPage = 0;
    return stepNotAvailable("IsBlankPage", state);
}

int CNormalFilter::execDetectColorOrGray(CImg&, tagSIDE, tagIMAGESTATE) { return RTN_NOT_SUPPORTED; }

}  // namespace Kdi::Ipvex
