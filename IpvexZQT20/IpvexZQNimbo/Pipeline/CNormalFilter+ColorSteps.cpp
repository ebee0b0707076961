// Colour steps of the generic chain: colour drop-out and emphasis, back-page erasure and
// colour to grey. All four stream band by band (controller mode 0) and work in place.
#include "Pipeline/CNormalFilter.h"
#include "Pipeline/Enhance/CColorToGray.h"
#include "Pipeline/Enhance/CDropOutColor.h"
#include "Pipeline/Enhance/CEmphasisColor.h"
#include "Pipeline/Enhance/CEraseBackPage.h"

namespace Kdi::Ipvex {

struct CNormalFilter::ColorEnhanceSteps {
    CIPController<CDropOutColor> dropOutColor[2];
    CIPController<CEmphasisColor> emphasisColor[2];
    CIPController<CEraseBackPage> eraseBackPage[2];
    CIPController<CColorToGray> colorToGray[2];
};

void CNormalFilter::StepsDeleter::operator()(ColorEnhanceSteps* p) const { delete p; }

CNormalFilter::ColorEnhanceSteps& CNormalFilter::colorEnhanceSteps() {
    if (!m_colorEnhanceSteps) m_colorEnhanceSteps.reset(new ColorEnhanceSteps);
    return *m_colorEnhanceSteps;
}

namespace {

// One whole page through the front controller, shared with the chain's front side.
template <class T>
int singleStep(CIPController<T>& c, CImg& image, void* info) {
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    c.setFirst(true);
    return execIP(c, image, info, IMAGESTATE_WHOLE);
}

// One call of a switched-on chain step. A side that ends without any line (a sheet shorter
// than the sensor offset) has nothing to change; the steps would refuse its empty descriptor.
template <class T>
int chainStep(CIPController<T>& c, CImg& image, void* info, tagIMAGESTATE state) {
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    const bool pageEnd = state == IMAGESTATE_WHOLE || state == IMAGESTATE_LAST;
    if (pageEnd && image.isNull()) {
        c.setFirst(true);
        return RTN_OK;
    }
    return execIP(c, image, info, state);
}

}  // namespace

int CNormalFilter::DropOutColor(CImg& image, tagDROPOUTCOLORINFO* info) {
    return singleStep(colorEnhanceSteps().dropOutColor[SIDE_FRONT], image, info);
}

int CNormalFilter::EmphasisColor(CImg& image, tagEMPHASISCOLORINFO* info) {
    return singleStep(colorEnhanceSteps().emphasisColor[SIDE_FRONT], image, info);
}

int CNormalFilter::EraseBackPage(CImg& image, tagERASEBACKPAGEINFO* info) {
    return singleStep(colorEnhanceSteps().eraseBackPage[SIDE_FRONT], image, info);
}

int CNormalFilter::ColorToGray(CImg& image) {
    return singleStep(colorEnhanceSteps().colorToGray[SIDE_FRONT], image, nullptr);
}

int CNormalFilter::execDropOutColor(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagDROPOUTCOLORINFO* rec = m_normal[side & 1].pDropOutColorInfo;
    if (!rec) return RTN_OK;
    return chainStep(colorEnhanceSteps().dropOutColor[side & 1], image, rec, state);
}

int CNormalFilter::execEmphasisColor(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagEMPHASISCOLORINFO* rec = m_normal[side & 1].pEmphasisColorInfo;
    if (!rec) return RTN_OK;
    return chainStep(colorEnhanceSteps().emphasisColor[side & 1], image, rec, state);
}

int CNormalFilter::execEraseBackPage(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagERASEBACKPAGEINFO* rec = m_normal[side & 1].pEraseBackPageInfo;
    if (!rec) return RTN_OK;
    return chainStep(colorEnhanceSteps().eraseBackPage[side & 1], image, rec, state);
}

int CNormalFilter::execColorToGray(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    // Only a colour page bound for grey or bi-level output; an empty band has no kind yet.
    if (image.isNull() || image.getSpp() != 3 || m_outInfo.lSpp != 1) return RTN_OK;
    return chainStep(colorEnhanceSteps().colorToGray[side & 1], image, nullptr, state);
}

}  // namespace Kdi::Ipvex
