/*
 * Feeds front and back bands in pairs to the duplex engine and copies its two answers into one
 * record. InitProc of the outer detector chooses between this route and the one-side method, and
 * later steps go to whichever was chosen. The engine is created at set-up and answers nothing
 * before that; its codes for set-up and bands are translated into the small numbers the caller
 * knows. The front's image description from set-up is kept because the result step needs its
 * resolutions.
 */
#include "Detection/Methods/CDetectSlantAndSize_OneRadiate_With_Duplex.h"

#include <new>

#include "Detection/Common/ImageConvert.h"
#include "Detection/Methods/CDetectSlantAndSize_OneRadiate.h"

// Reads the code as an HRESULT: 0x80070057 has facility 7 and gives 87, while 0x80004005 has
// facility 0 and gives 8.
int32_t TranslateEngineCode(int32_t code) {
    if (code >= 0) return 0;
    const uint32_t u = static_cast<uint32_t>(code);
    if (((u >> 16) & 0x1FFFu) == 7) return static_cast<int32_t>(u & 0xFFFFu);
    return 8;
}

namespace {

tagDETECTSLANTSIZEEX_ONERADIATE_DUPLEX* duplexOf(tagDETECTSLANTSIZEEXBASIC* r) {
    return reinterpret_cast<tagDETECTSLANTSIZEEX_ONERADIATE_DUPLEX*>(r);
}

}  // namespace

// --- duplex main -----------------------------------------------------------------------------

int32_t CDetectSlantAndSize_OneRadiate_With_Duplex_Main::InitProc(tagKDIIMAGEINFO* image,
                                                                  tagDETECTSLANTSIZEEXBASIC* record) {
    m_engine.reset(new (std::nothrow) CDetectSizeWithDuplex());
    if (!m_engine) return 8;
    const auto* r = duplexOf(record);
    m_front = CImg::tagIMGSET{};
    Convert_KDIIMAGEINFOtoIMGSET(image, m_front);
    // Set-up has only the front image at hand, so the back is described to the engine by a copy of
    // it; the real back bands come with the band calls.
    const CImg::tagIMGSET back = m_front;
    CDetectSizeWithDuplex::tagOPTION o{};
    o.ulSize = sizeof(o);
    o.ptSensor[0] = r->front.ptSensor[0];
    o.ptSensor[1] = r->front.ptSensor[1];
    o.lThreshold1 = o.lThreshold2 = o.lInset = o.lTrimWidth = -1;
    o.lSensorOffset = r->lSensorOffset;
    o.lTopContrast = o.lBottomContrast = 40;
    o.lTopDarkness = o.lBottomDarkness = 100;
    return TranslateEngineCode(m_engine->Initialize(m_front, back, o, r->front.lExtension == 1));
}

int32_t CDetectSlantAndSize_OneRadiate_With_Duplex_Main::band(tagKDIIMAGEINFO* image,
                                                              tagDETECTSLANTSIZEEXBASIC* record, int32_t step) {
    if (!m_engine) return 1;
    CImg::tagIMGSET front{}, back{};
    Convert_KDIIMAGEINFOtoIMGSET(image, front);
    // The back pointer is read afresh at each band call, so the caller must point it at the band
    // matching the front before every step.
    Convert_KDIIMAGEINFOtoIMGSET(duplexOf(record)->pBackImage, back);
    int32_t rc = 0;
    switch (step) {
    case kFirstBand: rc = m_engine->first(front, back); break;
    case kMidBand: rc = m_engine->mid(front, back); break;
    default: rc = m_engine->last(front, back); break;
    }
    return TranslateEngineCode(rc);
}

int32_t CDetectSlantAndSize_OneRadiate_With_Duplex_Main::ResultProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC* record) {
    if (!m_engine) return 1;
    auto* r = duplexOf(record);
    // The result step passes a fresh option record with paper size and margins only; sensor
    // positions and contrast values were handed over at set-up.
    CDetectSizeWithDuplex::tagOPTION o{};
    o.ulSize = sizeof(o);
    o.lPaperWidth = r->front.lPaperWidth;
    o.lPaperLength = r->front.lPaperLength;
    o.lTopMargin = r->front.lTopMargin;
    o.lBottomMargin = r->front.lBottomMargin;
    o.lLeftMargin = r->front.lLeftMargin;
    o.lRightMargin = r->front.lRightMargin;
    const int32_t xdpi = m_front.xdpi, ydpi = m_front.ydpi;
    // Brings the engine's corners, which run around the figure, into the order left-top,
    // right-top, left-bottom, right-bottom. Which corner the run starts with depends on the slant,
    // so a steep slant shifts the whole assignment by one corner.
    auto ordered = [&](const CDetectSizeWithDuplex::tagDETECTSIZEINFO& info, tagEDGEPOINT out[4]) {
        const tagEDGEPOINT* P = info.ptCorner;
        // The slant's x is converted to y pixels before comparing, as the axes may differ in
        // resolution. At 300 by 600 dpi, (100, 150) compares 200 with 150 and is not steep; (100,
        // 250) is. A zero xdpi skips the division and counts as not steep.
        const bool steep = xdpi != 0 && int64_t(ydpi) * info.vSlant.x / xdpi < info.vSlant.y;
        if (steep) out[0] = P[0], out[1] = P[3], out[2] = P[1], out[3] = P[2];
        else out[0] = P[3], out[1] = P[2], out[2] = P[0], out[3] = P[1];
    };
    const int32_t flags = record->lResultFlags;
    // Side 1 is the front and goes to the basic record; side 0 goes to the back result block. Both
    // obey the same result flags.
    for (int side : {1, 0}) {
        o.bFirstSide = static_cast<uint8_t>(side);
        CDetectSizeWithDuplex::tagDETECTSIZEINFO info{};
        info.ulSize = sizeof(info);
        m_engine->result(info, o);
        tagEDGEPOINT pts[4];
        ordered(info, pts);
        if (side == 1) {
            tagEDGEPOINT* out[4] = {&record->leftTop, &record->rightTop, &record->leftBottom, &record->rightBottom};
            CopySlantSizeResult(flags, pts, info.lLeft, info.lTop, info.lRight, info.lBottom, info.vSlant,
                                record->rectXY, record->rectSize, out, record->slantVector);
        } else {
            tagEDGEPOINT* out[4] = {&r->backLeftTop, &r->backRightTop, &r->backLeftBottom, &r->backRightBottom};
            CopySlantSizeResult(flags, pts, info.lLeft, info.lTop, info.lRight, info.lBottom, info.vSlant,
                                r->backRectXY, r->backRectSize, out, r->backSlantVector);
        }
    }
    return 0;
}

// --- method 11 -------------------------------------------------------------------------------

int32_t CDetectSlantAndSize_OneRadiate_With_Duplex::InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record) return 87;
    // The back-side byte lies beyond the one-side form; a shorter record cannot announce one.
    const bool duplex = record->dwSize >= ONERADIATE_DUPLEX_SIZE && duplexOf(record)->bBackSide != 0;
    if (duplex) {
        m_inner.reset(new (std::nothrow) CDetectSlantAndSize_OneRadiate_With_Duplex_Main());
    } else {
        // Method 8 accepts exactly this size, so the caller's own record is rewritten. Used again
        // without restoring the size, it takes the one-side route even if a back side is
        // announced.
        record->dwSize = ONERADIATE_SIZE;
        m_inner.reset(new (std::nothrow) CDetectSlantAndSize_OneRadiate());
    }
    if (!m_inner) return 8;
    return m_inner->InitProc(image, record);
}
