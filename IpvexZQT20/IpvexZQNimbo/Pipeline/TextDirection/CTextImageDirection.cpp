/*
 * Runs text orientation detection on one page through the registered function table and keeps the
 * resulting direction and angle in the object. setInfo stores the language and code page;
 * TextImageDirection then opens, detects and closes in that order for each page. The open flag
 * links the steps: it is set only after both opening calls succeed, and closing does nothing
 * without it.
 */
#include "Pipeline/TextDirection/CTextImageDirection.h"

#include <algorithm>

#include "Log/KdiLogger.h"

namespace Kdi::Ipvex {

namespace {
constexpr int32_t kModeDetect = 1;
constexpr int32_t kOpenDetect = 6;
}  // namespace

// The folder is passed on only here. If no function table is available at construction, later
// pages run without it; a failing path change is logged and does not stop the step.
CTextImageDirection::CTextImageDirection(const char* ocrPath) {
    const tagPGKFUNCTIONS* pgk = pgkFunctions();
    if (pgk && ocrPath && *ocrPath) {
        const int rc = pgk->changepath(ocrPath);
        Kdi::KdiLogger::writeLog("CTextImageDirection::setOcrPath PGKC_changepath return %d", rc);
    }
}

CTextImageDirection::~CTextImageDirection() { closeLibrary(); }

int CTextImageDirection::dispatchError(int code) {
    return code == -1904 || code == -1902 || code == -1002 ? RTN_MEMORY : RTN_PAR;
}

int CTextImageDirection::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagTEXTIMAGEDIRECTIONINFO*>(info);
    if (rec->ulSize != sizeof(tagTEXTIMAGEDIRECTIONINFO)) return RTN_PAR;
    m_ulSize = rec->ulSize;
    m_tidlang = rec->tidlang;
    m_tidcodepage = rec->tidcodepage;
    return RTN_OK;
}

int CTextImageDirection::TextImageDirection(CImg& image) {
    int rc = openLibrary();
    // Detection is skipped when opening failed, and that first error is what the caller gets.
    // closeLibrary may still be called then, because it checks the open flag itself.
    if (rc == RTN_OK) rc = execLibrary(image);
    closeLibrary();
    return rc;
}

int CTextImageDirection::openLibrary() {
    // A language of 0, the value before any setInfo, is refused before the framework is touched.
    if (m_tidlang == 0) return RTN_PAR;
    const tagPGKFUNCTIONS* pgk = pgkFunctions();
    if (!pgk) return RTN_NOT_SUPPORTED;
    int rc = pgk->exmodeset(kModeDetect, m_tidlang, m_tidcodepage);
    if (rc != 0) {
        Kdi::KdiLogger::writeLog("CTextImageDirection::openLibrary PGKC_exmodeset return %d", rc);
        return dispatchError(rc);
    }
    rc = pgk->exopen(nullptr, kOpenDetect, 0);
    if (rc != 0) {
        Kdi::KdiLogger::writeLog("CTextImageDirection::openLibrary PGKC_exopen return %d", rc);
        return dispatchError(rc);
    }
    m_openLang = m_tidlang;
    m_openCodepage = m_tidcodepage;
    m_bOpen = true;
    return RTN_OK;
}

int CTextImageDirection::execLibrary(CImg& image) {
    const Kdi::tagIMAGEINFO* info = image;
    const tagPGKFUNCTIONS* pgk = pgkFunctions();
    if (!pgk) return RTN_NOT_SUPPORTED;
    tagPGKIMAGEINFO rec{};
    rec.pImage = info->pImage;
    rec.lSync = info->lSync;
    if (info->lSpp == 3) {
        rec.lKind = PGKKIND_COLOR;
        // In line order a pixel row is three colour rows; the red rows alone are described
        // as a grey page, which shows the same text.
        if (info->ulRGBOrder == Kdi::LINE_ORDER) {
            rec.lKind = PGKKIND_GRAY;
            // The stride steps over the other two colour rows: with 2480 bytes per colour row, the
            // next red row lies 7440 bytes on.
            rec.lSync = info->lSync * 3;
        }
    } else if (info->lBps == 8) {
        rec.lKind = PGKKIND_GRAY;
    } else if (info->lBps == 1) {
        rec.lKind = PGKKIND_BILEVEL;
    } else {
        return RTN_PAR;
    }
    // Larger pages are not scaled: the stride stays as it is, so only the top left part up to the
    // limit is examined.
    rec.lWidth = std::min<int32_t>(info->lWidth, PGK_MAX_SIDE);
    rec.lHeight = std::min<int32_t>(info->lHeight, PGK_MAX_SIDE);
    rec.lXResolution = info->lXResolution;
    rec.lYResolution = info->lYResolution;
    // The results go straight into the members. A page that fails before this call leaves the
    // previous page's values there, so check the return code before reading them.
    const int rc = pgk->spdetect(&rec, &m_nDeg, &m_dRad);
    if (rc == 0) return RTN_OK;
    Kdi::KdiLogger::writeLog("CTextImageDirection::execLibrary PGKD_spdetect return %d", rc);
    Kdi::KdiLogger::writeLog(
        "CTextImageDirection::execLibrary PGKD_spdetect Img=%x Width=%d Height=%d Sync=%d Spp=%d Bps=%d "
        "XRes=%d YRes=%d",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(info->pImage)), info->lWidth, info->lHeight,
        info->lSync, info->lSpp, info->lBps, info->lXResolution, info->lYResolution);
    return rc < 0 ? dispatchError(rc) : RTN_OK;
}

void CTextImageDirection::closeLibrary() {
    if (!m_bOpen) return;
    const tagPGKFUNCTIONS* pgk = pgkFunctions();
    const int rc = pgk ? pgk->exclose(0) : 0;
    // Cleared even when the close call fails, so the destructor does not close a second time. That
    // failure is only logged and does not change the page's result.
    m_bOpen = false;
    m_openLang = 0;
    m_openCodepage = 0;
    if (rc != 0) Kdi::KdiLogger::writeLog("CTextImageDirection::closeLibrary PGKC_exclose return %d", rc);
}

}  // namespace Kdi::Ipvex
