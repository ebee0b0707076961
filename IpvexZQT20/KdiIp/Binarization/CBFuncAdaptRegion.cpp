/*
 * Hands a whole strip to the adaptive-region engine instead of working line by line. Start stores
 * the source's sample layout and the base class stores the rest; Rect then rebuilds picture
 * records from those fields, wraps them as external images and calls the engine with six
 * parameters worked out from the two tuning values. Rect returns nothing, so a failure is reported
 * through the last-error word.
 */
#include "Binarization/CBFuncAdaptRegion.h"

#include "Binarization/AdaptRegionBin.h"
#include "Image/IpLastError.h"

tagADAPTREGIONTUNING AdaptRegionTuning(int32_t first, int32_t second) {
    tagADAPTREGIONTUNING t{};
    // A second value of 128 gives u = 127 and uses the lower piece; 0 gives 255, the far end of
    // the upper one. Both pieces name the same points at 128 (120, 55 and 60), so change them
    // together to keep the join.
    const int32_t u = 255 - second;
    if (u > 128) {
        t.P1 = GetLinearY(u, 128, 120, 255, 350);
        t.P2 = GetLinearY(u, 128, 55, 255, 300);
        t.P3 = GetLinearY(u, 128, 60, 255, 300);
    } else {
        t.P1 = GetLinearY(u, 1, 1, 128, 120);
        t.P2 = GetLinearY(u, 1, 1, 128, 55);
        t.P3 = GetLinearY(u, 1, 1, 128, 60);
    }
    const int32_t v = 255 - first;
    if (v > 128) {
        t.P5 = GetLinearY(v, 128, 80, 255, 255);
        t.P6 = GetLinearY(v, 128, 60, 255, 255);
    } else {
        t.P5 = GetLinearY(v, 1, 1, 128, 80);
        t.P6 = GetLinearY(v, 1, 1, 128, 60);
    }
    t.P4 = 100;
    return t;
}

bool CBFuncAdaptRegion::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    // The engine checks the source kind on the strip record, so it carries the real one.
    m_lSrcBps = src->lBps;
    m_lSrcSpp = src->lSpp;
    return CBFunc::Start(dst, src, record);
}

void CBFuncAdaptRegion::StripRecords(tagKDIIMAGEINFO& dst, tagKDIIMAGEINFO& src) const {
    src = tagKDIIMAGEINFO{};
    src.dwSize = KDIIMAGEINFO_SIZE;
    // SetSrc has already moved this pointer to the lYpos line, so the record gets no line offset;
    // setting one would apply it twice.
    src.lpImage = m_pSrc;
    src.lWidth = m_lWidth;
    src.lHeight = m_lLines;
    src.lSync = m_lSrcSync;
    src.dwRGBOrder = m_dwOrder;
    src.lXResolution = m_lXRes;
    src.lYResolution = m_lYRes;
    src.lBps = m_lSrcBps;
    src.lSpp = m_lSrcSpp;
    src.tImageSize = static_cast<uint32_t>(m_lSrcSync) * static_cast<uint32_t>(m_lLines);
    dst = tagKDIIMAGEINFO{};
    dst.dwSize = KDIIMAGEINFO_SIZE;
    dst.lpImage = m_pDst;
    dst.lWidth = m_lWidth;
    dst.lHeight = m_lLines;
    dst.lSync = m_lDstSync;
    dst.lBps = 1;
    dst.lSpp = 1;
    dst.tImageSize = static_cast<uint32_t>(m_lDstSync) * static_cast<uint32_t>(m_lLines);
}

void CBFuncAdaptRegion::Rect() {
    // Declared before the wrappers, so the records outlive the images that are set on them.
    tagKDIIMAGEINFO dstInfo, srcInfo;
    StripRecords(dstInfo, srcInfo);
    CImageInfoPtr dst, src;
    if (!dst.SetExternalImage(&dstInfo) || !src.SetExternalImage(&srcInfo)) {
        IpSetLastError(IP_ERR_ALGORITHM_FAILED);
        return;
    }
    const tagADAPTREGIONTUNING t = AdaptRegionTuning(m_lTune1, m_lTune2);
    const int rc = AdaptRegionBin::AdaptRegionBin(dst, src, t.P1, t.P2, t.P3, t.P4, t.P5, t.P6);
    if (rc != 0) IpSetLastError(rc);
}
