/*
 * Runs the legacy one-side engine behind the detector interface, with m_legacy carrying options
 * in, results out and the engine handle between calls. Set-up fills the record and sends command
 * 0, the band steps reuse it, and the result step fetches, releases and then copies. The outer
 * detector checks the record's form before any of this and keeps the inner detector for the later
 * steps.
 */
#include "Detection/Methods/CDetectSlantAndSize_OneRadiate.h"

#include <new>

void CopySlantSizeResult(int32_t flags, const tagEDGEPOINT points[4], int32_t left, int32_t top, int32_t right,
                         int32_t bottom, const tagEDGEPOINT& slant, tagDETSIZE& rectXY, tagDETSIZE& rectSize,
                         tagEDGEPOINT* outPoints[4], tagEDGEPOINT& outSlant) {
    // Width and height are plain differences, with no one added: left 10 and right 110 give 100.
    if (flags & kResultRect) {
        rectXY = {left, top};
        rectSize = {right - left, bottom - top};
    }
    if (flags & kResultPoints)
        for (int i = 0; i < 4; ++i) *outPoints[i] = points[i];
    if (flags & kResultSlant) outSlant = slant;
}

// --- back-shadow detector --------------------------------------------------------------------

CDetectSlantAndSizeBackShadow::~CDetectSlantAndSizeBackShadow() {
    // A run given up before its result step still holds the engine, so the handle decides whether
    // a release is due.
    if (m_legacy.hEngine) {
        m_legacy.lCommand = 4;
        DetectSlantAndSize(nullptr, &m_legacy);
    }
}

void CDetectSlantAndSizeBackShadow::takeOptions(const tagDETECTSLANTSIZEEXBASIC* record) {
    // The cast relies on the basic part being the first member; the outer InitProc has compared
    // the size by then.
    const auto* r = reinterpret_cast<const tagDETECTSLANTSIZEEX_ONERADIATE*>(record);
    m_legacy.ptSensor[0] = r->ptSensor[0];
    m_legacy.ptSensor[1] = r->ptSensor[1];
    m_legacy.lPaperWidth = r->lPaperWidth;
    m_legacy.lPaperLength = r->lPaperLength;
    m_legacy.lTopMargin = r->lTopMargin;
    m_legacy.lBottomMargin = r->lBottomMargin;
    m_legacy.lLeftMargin = r->lLeftMargin;
    m_legacy.lRightMargin = r->lRightMargin;
}

int32_t CDetectSlantAndSizeBackShadow::command(tagKDIIMAGEINFO* image, int32_t cmd) {
    m_legacy.lCommand = cmd;
    return DetectSlantAndSize(image, &m_legacy);
}

int32_t CDetectSlantAndSizeBackShadow::InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    // An engine left from an earlier run is released before the record is cleared, as clearing
    // would lose its handle.
    if (m_legacy.hEngine) command(nullptr, 4);
    m_legacy = tagSLANTSIZEINFO{};
    m_legacy.dwSize = SLANTSIZEINFO_SIZE;
    takeOptions(record);
    return command(image, 0);
}

int32_t CDetectSlantAndSizeBackShadow::ResultProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    // Options are read again here, so paper size and margins changed since set-up reach the result
    // command.
    takeOptions(record);
    const int32_t rc = command(image, 5);
    // The release is sent even when the result command failed, and the result's code takes
    // precedence over the release's. The answer is read out of m_legacy only afterwards, so the
    // release command must leave those fields in place.
    const int32_t release = command(image, 4);
    if (rc != 0) return rc;
    if (release != 0) return release;
    tagEDGEPOINT* out[4] = {&record->leftTop, &record->rightTop, &record->leftBottom, &record->rightBottom};
    CopySlantSizeResult(record->lResultFlags, m_legacy.ptCorner, m_legacy.lLeft, m_legacy.lTop, m_legacy.lRight,
                        m_legacy.lBottom, m_legacy.vSlant, record->rectXY, record->rectSize, out, record->slantVector);
    return 0;
}

// --- method 8 --------------------------------------------------------------------------------

int32_t CDetectSlantAndSize_OneRadiate::InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record || record->dwSize != ONERADIATE_SIZE) return 87;
    const auto* r = reinterpret_cast<const tagDETECTSLANTSIZEEX_ONERADIATE*>(record);
    if (r->lExtension != 0 && r->lExtension != 1) return 120;
    m_inner.reset(new (std::nothrow) CDetectSlantAndSizeBackShadow());
    if (!m_inner) return 8;
    return m_inner->InitProc(image, record);
}
