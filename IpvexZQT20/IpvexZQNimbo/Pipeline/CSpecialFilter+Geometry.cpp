// Model steps that find the sheet on the page: corners, feeding direction, deskew, cut-out
// and automatic size.
#include "Log/KdiLogger.h"
#include "Pipeline/CSpecialFilter.h"

namespace Kdi::Ipvex::ZQNimbo {

struct CSpecialFilter::GeometrySteps {};

void CSpecialFilter::StepsDeleter::operator()(GeometrySteps* p) const { delete p; }

CSpecialFilter::GeometrySteps& CSpecialFilter::geometrySteps() {
    if (!m_geometrySteps) m_geometrySteps.reset(new GeometrySteps);
    return *m_geometrySteps;
}

int CSpecialFilter::execDetect4Points(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!special(side).pDetect4PointsInfo) return RTN_OK;
    return stepNotAvailable("Detect4Points", state);
}

int CSpecialFilter::execDetect4PointsDuplex(CImg&, tagIMAGESTATE state) {
    if (!m_record.FrontSpecialFilterInfo.pDetect4PointsInfo ||
        !m_record.BackSpecialFilterInfo.pDetect4PointsInfo)
        return RTN_OK;
    return stepNotAvailable("Detect4PointsDuplex", state);
}

int CSpecialFilter::execFeedingDirection(CImg&, tagSIDE, tagIMAGESTATE state) {
    if (!m_record.FrontSpecialFilterInfo.pFeedingDirectionInfo) return RTN_OK;
    return stepNotAvailable("FeedingDirection", state);
}

int CSpecialFilter::execSkewCorrection(CImg&, tagSIDE side, tagIMAGESTATE state) {
    if (!normalInfo(side).bSkewCorrection) return RTN_OK;
    if (!special(side).pDetect4PointsInfo) return RTN_COMBINATION;
    return stepNotAvailable("SkewCorrection", state);
}

int CSpecialFilter::execAutoSize(CImg&, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& n = normalInfo(side);
    if (!n.bAutoSize || n.bSkewCorrection) return RTN_OK;
    if (!special(side).pDetect4PointsInfo) return RTN_COMBINATION;
    return stepNotAvailable("AutoSize", state);
}

int CSpecialFilter::execCutOut(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& n = normalInfo(side);
    if (n.bAutoSize || n.bSkewCorrection || image.isNull()) return RTN_OK;
    return stepNotAvailable("CutOut", state);
}

}  // namespace Kdi::Ipvex::ZQNimbo
