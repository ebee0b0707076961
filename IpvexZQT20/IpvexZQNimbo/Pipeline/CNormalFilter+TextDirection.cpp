// Text direction of the generic chain.
#include "Log/KdiLogger.h"
#include "Pipeline/CNormalFilter.h"

namespace Kdi::Ipvex {

struct CNormalFilter::TextDirectionSteps {};

void CNormalFilter::StepsDeleter::operator()(TextDirectionSteps* p) const { delete p; }

CNormalFilter::TextDirectionSteps& CNormalFilter::textDirectionSteps() {
    if (!m_textDirectionSteps) m_textDirectionSteps.reset(new TextDirectionSteps);
    return *m_textDirectionSteps;
}

int CNormalFilter::TextImageDirection(CImg&, tagTEXTIMAGEDIRECTIONINFO*) { return RTN_NOT_SUPPORTED; }

int CNormalFilter::execTextImageDirection(CImg&, tagSIDE side, tagIMAGESTATE state) {
    tagTEXTIMAGEDIRECTIONINFO* rec = m_normal[side & 1].pTextImageDirectionInfo;
    if (!rec) return RTN_OK;
    // No direction is found without the detection step: the result reads "upright".
    rec->nDeg = 0;
    rec->dRad = 0.0;
    return stepNotAvailable("TextImageDirection", state);
}

}  // namespace Kdi::Ipvex
