// The model steps of the pipeline: when each is switched on, the record it is handed, and
// the checks the pipeline makes for it.
#include <cstring>
#include <new>

#include "Log/KdiLogger.h"
#include "Pipeline/CSpecialFilter.h"
#include "Resolution/ResolutionConvertInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

constexpr uint32_t kBinarisationDefault = 0;
constexpr uint32_t kBinarisationForDetectedResolution = 13;

// Raw data the collection steps can read: 8- or 12-bit samples, 1 or 3 per pixel.
bool rawKindSupported(CImg& image) {
    if (image.isNull()) return true;
    return (image.getBps() == 8 || image.getBps() == 12) && (image.getSpp() == 1 || image.getSpp() == 3);
}

int32_t scaled(int32_t v, int32_t to, int32_t from) {
    return static_cast<int32_t>(static_cast<int64_t>(v) * to / from);
}

// Brings the detected corners and document rectangle from one pair of resolutions to
// another, truncating toward zero. Margins and trims stay as the data source gave them.
void rescalePoints(tagDETECT4POINTSINFO* p, int32_t toX, int32_t fromX, int32_t toY, int32_t fromY) {
    // A descriptor without resolutions gives no scale to apply.
    if (!p || fromX <= 0 || fromY <= 0) return;
    for (tagPOINT32* pt : {&p->LeftTop, &p->RightTop, &p->LeftBottom, &p->RightBottom}) {
        pt->x = scaled(pt->x, toX, fromX);
        pt->y = scaled(pt->y, toY, fromY);
    }
    p->rectDoc.left = scaled(p->rectDoc.left, toX, fromX);
    p->rectDoc.right = scaled(p->rectDoc.right, toX, fromX);
    p->rectDoc.top = scaled(p->rectDoc.top, toY, fromY);
    p->rectDoc.bottom = scaled(p->rectDoc.bottom, toY, fromY);
}

bool pageEnd(tagIMAGESTATE state) { return state == IMAGESTATE_WHOLE || state == IMAGESTATE_LAST; }
}  // namespace

int CSpecialFilter::execCollectArrayForSimplex(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if (!rawKindSupported(image)) return RTN_PAR;
    CIPController<CCollectArrayForSimplex>& c = m_ctlCollectSimplex[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    const Kdi::tagIMAGEINFO& raw = m_record.RawImageInfo;
    tagCOLLECTARRAYINFO rec{sizeof(tagCOLLECTARRAYINFO), {{0, 0, 0}},
                            getMaxWidthWithoutDummyPixels(raw.lWidth, raw.lXResolution),
                            raw.lHeight, 0};
    return execIP(c, image, &rec, state);
}

int CSpecialFilter::execExtendBitData12To16(CImg& image, tagIMAGESTATE state) {
    if (!m_ctlExtend12To16.create()) return RTN_MEMORY;
    m_ctlExtend12To16.setMode(IPMODE_STREAM);
    tagCOLLECTARRAYINFO rec{sizeof(tagCOLLECTARRAYINFO), {{0, 0, 0}}, m_record.RawImageInfo.lWidth, 0, 0};
    return execIP(m_ctlExtend12To16, image, &rec, state);
}

int CSpecialFilter::execCollectArrayForDuplex(CImg& image, tagIMAGESTATE state) {
    if (!rawKindSupported(image)) return RTN_PAR;
    CCollectArrayForDuplex* step = m_ctlCollectDuplex.create();
    if (!step) return RTN_MEMORY;
    m_ctlCollectDuplex.setMode(IPMODE_STREAM);
    const Kdi::tagIMAGEINFO& raw = m_record.RawImageInfo;
    tagCOLLECTARRAYINFO rec{sizeof(tagCOLLECTARRAYINFO), {{0, 0, 0}},
                            getMaxWidthWithoutDummyPixels(raw.lWidth, raw.lXResolution),
                            raw.lHeight, 0};
    step->setBackImage(m_backImage);
    int rc = execIP(m_ctlCollectDuplex, image, &rec, state);
    step->getBackImage(m_backImage);
    return rc;
}

int CSpecialFilter::execCutOffset(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    CIPController<CCutOffset>& c = m_ctlCutOffset[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    const Kdi::tagIMAGEINFO& raw = m_record.RawImageInfo;
    int32_t length = raw.lHeight;
    const tagNORMALFILTERINFO& n = normalInfo(side);
    const tagDETECT4POINTSINFO* points = special(side).pDetect4PointsInfo;
    if (n.bAutoSize && points) length += points->lTopMargin + points->lBottomMargin;
    tagCUTOFFSETINFO rec{sizeof(tagCUTOFFSETINFO), offsetLines(raw.lYResolution), side, length};
    return execIP(c, image, &rec, state);
}

int CSpecialFilter::execShading(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagSHADINGINFO* info = special(side).pShadingInfo;
    if (!info) return RTN_OK;
    CIPController<CShading>& c = m_ctlShading[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_STREAM);
    return execIP(c, image, info, state);
}

int CSpecialFilter::execMakePage(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    CIPController<Kdi::Ipvex::CMakePage>& c = m_ctlMakePage[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    uint32_t order = Kdi::PIXEL_ORDER;
    return execIP(c, image, &order, state);
}

int CSpecialFilter::execFinalPageFix(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    CIPController<Kdi::Ipvex::CMakePage>& c = m_ctlFinalPageFix[side & 1];
    if (!c.create()) return RTN_MEMORY;
    c.setMode(IPMODE_WHOLE_PAGE);
    uint32_t order = m_outInfo.ulRGBOrder;
    return execIP(c, image, &order, state);
}

int CSpecialFilter::execResolutionConvertNormal(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    if ((normalInfo(side).bReduceMoire & 0xFF) != 0) return RTN_OK;
    CIPController<CResolutionConvertNormal>& c = m_ctlResolutionConvertNormal[side & 1];
    if (!c.create()) return RTN_MEMORY;
    // Page assembly ahead of this step hands over the whole page at its end (earlier bands
    // arrive empty), so the record describes the page the converter will see.
    tagRESOLUTIONCONVERTINFO rec = makeResolutionConvertInfo(
        *static_cast<Kdi::tagIMAGEINFO*>(image), m_outInfo.lXResolution, m_outInfo.lYResolution);
    if (pageEnd(state)) {
        rescalePoints(special(side).pDetect4PointsInfo, m_outInfo.lXResolution, m_rawInfo.lXResolution,
                      m_outInfo.lYResolution, m_rawInfo.lYResolution);
        // A side left without lines (a sheet shorter than the sensor offset) has nothing to
        // convert; the converter would refuse its empty record.
        if (image.isNull() && c.queue().empty()) {
            c.setFirst(true);
            return RTN_OK;
        }
    }
    c.setMode(IPMODE_WHOLE_PAGE);
    return execIP(c, image, &rec, state);
}

int CSpecialFilter::applyDetectedResolution(CImg& image, tagSIDE side, int32_t resolution) {
    if (resolution <= 0 || image.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    rescalePoints(special(side).pDetect4PointsInfo, resolution, d.lXResolution, resolution, d.lYResolution);
    tagRESOLUTIONCONVERTINFO rec = makeResolutionConvertInfo(d, resolution, resolution);
    try {
        CResolutionConvertNormal converter;
        return converter.IPInterface(image, &rec);
    } catch (const std::bad_alloc&) {
        return RTN_MEMORY;
    }
}

// ---- generic steps the model adjusts ----

int CSpecialFilter::execGrayToBinary(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    const tagNORMALFILTERINFO& n = normalInfo(side);
    if (n.pGrayToBinaryInfo && n.bDetectResolution && n.pGrayToBinaryInfo->Method == kBinarisationDefault)
        n.pGrayToBinaryInfo->Method = kBinarisationForDetectedResolution;
    return CNormalFilter::execGrayToBinary(image, side, state);
}

int CSpecialFilter::execRotate90x(CImg& image, tagSIDE side, tagIMAGESTATE state) {
    tagROTATE90XINFO* turn = normalInfo(side).pRotate90xInfo;
    if (!turn || !special(side).bCardScan) return CNormalFilter::execRotate90x(image, side, state);
    // Cards are fed the other way round: the turn runs reversed, the caller's record keeps
    // its value.
    const int32_t degree = turn->lDegree;
    turn->lDegree = (360 - degree) % 360;
    int rc = CNormalFilter::execRotate90x(image, side, state);
    turn->lDegree = degree;
    return rc;
}
}  // namespace Kdi::Ipvex::ZQNimbo
