// Text direction of the generic chain. The step runs only when the data source registered
// the output framework's calls; without them every page is reported upright.
#include "Log/KdiLogger.h"
#include "Pipeline/CNormalFilter.h"
#include "Pipeline/TextDirection/CTextImageDirection.h"
#include "TextOrientationTable.h"

namespace Kdi::Ipvex {

struct CNormalFilter::TextDirectionSteps {
    CIPController<CTextImageDirection> ctl[2];  // front, back
};

void CNormalFilter::StepsDeleter::operator()(TextDirectionSteps* p) const { delete p; }

CNormalFilter::TextDirectionSteps& CNormalFilter::textDirectionSteps() {
    if (!m_textDirectionSteps) m_textDirectionSteps.reset(new TextDirectionSteps);
    return *m_textDirectionSteps;
}

int CNormalFilter::TextImageDirection(CImg& image, tagTEXTIMAGEDIRECTIONINFO* info) {
    if (!pgkFunctions()) return RTN_NOT_SUPPORTED;
    CIPController<CTextImageDirection>& c = textDirectionSteps().ctl[SIDE_FRONT];
    CTextImageDirection* step = c.create(m_szOcrPath);
    if (!step) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    c.setFirst(true);
    const int rc = execIP(c, image, info, IMAGESTATE_WHOLE);
    if (rc == RTN_OK) {
        info->nDeg = step->direction();
        info->dRad = step->angle();
    }
    return rc;
}

int CNormalFilter::execTextImageDirection(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagTEXTIMAGEDIRECTIONINFO* rec = m_normal[side & 1].pTextImageDirectionInfo;
    if (!rec) return RTN_OK;
    if (!pgkFunctions()) {
        rec->nDeg = 0;
        rec->dRad = 0.0;
        return stepNotAvailable("TextImageDirection", state);
    }
    CIPController<CTextImageDirection>& c = textDirectionSteps().ctl[side & 1];
    CTextImageDirection* step = c.create(m_szOcrPath);
    if (!step) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    const int rc = execIP(c, image, rec, state);
    // After a failure the host's record keeps what it held.
    if (rc != RTN_OK) return rc;
    if (state == IMAGESTATE_FIRST || state == IMAGESTATE_MIDDLE) {
        rec->nDeg = 0;
        rec->dRad = 0.0;
    } else {
        rec->nDeg = step->direction();
        rec->dRad = step->angle();
    }
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
