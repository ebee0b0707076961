// Model steps that correct colour: colour gap, shadow, saturation, sRGB, and resolution
// conversion with moire reduction.
#include "Log/KdiLogger.h"
#include "Pipeline/CSpecialFilter.h"

namespace Kdi::Ipvex::ZQNimbo {

struct CSpecialFilter::ColorSteps {};

void CSpecialFilter::StepsDeleter::operator()(ColorSteps* p) const { delete p; }

CSpecialFilter::ColorSteps& CSpecialFilter::colorSteps() {
    if (!m_colorSteps) m_colorSteps.reset(new ColorSteps);
    return *m_colorSteps;
}

int CSpecialFilter::execColorGapCorrect(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (!special(side).bColorGapCorrect || image.isNull() || image.getSpp() != 3 ||
        static_cast<Kdi::tagIMAGEINFO*>(image)->lYResolution >= 400)
        return RTN_OK;
    return stepNotAvailable("ColorGapCorrect", state);
}

int CSpecialFilter::execRemoveShadow(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!special(side).pRemoveShadowInfo) return RTN_OK;
    return stepNotAvailable("RemoveShadow", state);
}

int CSpecialFilter::execColorSaturation(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!normalInfo(side).bColorSaturation) return RTN_OK;
    return stepNotAvailable("ColorSaturation", state);
}

int CSpecialFilter::execSRGBConversion(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!special(side).pSRGBConversionInfo) return RTN_OK;
    const tagNORMALFILTERINFO& front = normalInfo(SIDE_FRONT);
    if (front.pDropOutColorInfo && front.pEraseBackPageInfo) return RTN_OK;
    return stepNotAvailable("SRGBConversion", state);
}

int CSpecialFilter::execResolutionConvertWithReduceMoire(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if ((normalInfo(side).bReduceMoire & 0xFF) == 0) return RTN_OK;
    return stepNotAvailable("ResolutionConvert", state);
}

}  // namespace Kdi::Ipvex::ZQNimbo
