// Enhancement steps of the generic chain: edge emphasis and inversion.
#include "Log/KdiLogger.h"
#include "Pipeline/CNormalFilter.h"

namespace Kdi::Ipvex {

struct CNormalFilter::EnhanceSteps {};

void CNormalFilter::StepsDeleter::operator()(EnhanceSteps* p) const { delete p; }

CNormalFilter::EnhanceSteps& CNormalFilter::enhanceSteps() {
    if (!m_enhanceSteps) m_enhanceSteps.reset(new EnhanceSteps);
    return *m_enhanceSteps;
}

int CNormalFilter::EmphasisEdge(CImg&, tagEMPHASISEDGEINFO*) { return RTN_NOT_SUPPORTED; }

int CNormalFilter::Inverse(CImg&) { return RTN_NOT_SUPPORTED; }

int CNormalFilter::execEmphasisEdge(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!m_normal[side & 1].pEmphasisEdgeInfo) return RTN_OK;
    return stepNotAvailable("EmphasisEdge", state);
}

int CNormalFilter::execInverse(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!m_normal[side & 1].bInverse) return RTN_OK;
    return stepNotAvailable("Inverse", state);
}

}  // namespace Kdi::Ipvex
