/*
 * Turns a picture into 8-bit grey line by line and copies single colour planes out of pixel-order
 * pictures. ToGrayRect checks its arguments, loads the shared converter through Start and runs
 * Rect, which calls Line once per source row. Line depends on the pointers Start has set and moves
 * them on itself, so the order Start, Rect must be kept and two conversions must not overlap.
 */
#include "Histogram/CGFunc.h"

#include <cassert>
#include <cstring>

#include "Binarization/GrayTables.h"
#include "Image/IpLastError.h"

CGFunc cGFunc;

bool CGFunc::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagTOGRAYFUNCINFO* info) {
    m_pDstInfo = dst;
    m_pSrcInfo = src;
    m_pInfo = info;
    m_pDst = dst->lpImage;
    m_pSrc = src->lpImage;
    return true;
}

void CGFunc::Line() {
    const tagKDIIMAGEINFO& s = *m_pSrcInfo;
    const int32_t w = s.lWidth;
    const int32_t bits = KdiBitCount(s);
    if (bits == 1) {
        for (int32_t x = 0; x < w; ++x) m_pDst[x] = (m_pSrc[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
    } else if (bits == 8) {
        std::memcpy(m_pDst, m_pSrc, static_cast<size_t>(w));
    } else if (bits == 24 && s.lBps == 8 && s.dwRGBOrder == KDI_PIXEL_ORDER) {
        for (int32_t x = 0; x < w; ++x) {
            const unsigned char* p = m_pSrc + 3 * x;
            m_pDst[x] = static_cast<unsigned char>(WeightedGray(p[0], p[1], p[2]));
        }
    } else if (bits == 24 && s.lBps == 8 && s.dwRGBOrder == KDI_LINE_ORDER) {
        // In line order the three samples of a row lie in consecutive lines, lSync bytes apart.
        const unsigned char* g = m_pSrc + s.lSync;
        const unsigned char* b = m_pSrc + 2 * s.lSync;
        for (int32_t x = 0; x < w; ++x) m_pDst[x] = static_cast<unsigned char>(WeightedGray(m_pSrc[x], g[x], b[x]));
    } else {
        // Unsupported formats leave before the pointers move, so nothing is written.
        return;
    }
    m_pDst += m_pDstInfo->lSync;
    // The source moves by the full row step, which in line order passes the lines of all its
    // colours.
    m_pSrc += KdiRowStep(s);
}

void CGFunc::Rect() {
    // The count is raised before the conversion and does not depend on whether Line supports the
    // format.
    m_pInfo->lLineCount += m_pSrcInfo->lHeight;
    for (int32_t y = 0; y < m_pSrcInfo->lHeight; ++y) Line();
}

int ToGrayRect(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagTOGRAYFUNCINFO* info) {
    IpSetLastError(0);
    // The result is 0 for rejected arguments as well, so callers cannot tell them from a finished
    // conversion.
    if (!info || info->dwSize <= 7 || !dst || !src || !dst->lpImage || !src->lpImage) return 0;
    cGFunc.Start(dst, src, info);
    cGFunc.Rect();
    return 0;
}

namespace {
void extractPlane(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src, int plane) {
    assert(src->lWidth == dst->lWidth && "lSrcWidth == lDstWidth");
    assert(src->lHeight == dst->lHeight && "lSrcHeight == lDstHeight");
    // Repeats the asserted conditions for builds in which assert is compiled out.
    if (src->lWidth != dst->lWidth || src->lHeight != dst->lHeight) return;
    for (int32_t y = 0; y < src->lHeight; ++y) {
        const unsigned char* s = src->lpImage + static_cast<ptrdiff_t>(y) * src->lSync + plane;
        unsigned char* d = dst->lpImage + static_cast<ptrdiff_t>(y) * dst->lSync;
        // s already starts at the chosen sample: for plane 1, pixel 2 is read from byte 1 + 3 × 2
        // = 7 of the row.
        for (int32_t x = 0; x < src->lWidth; ++x) d[x] = s[3 * x];
    }
}
}  // namespace

// The three named forms pass their pointers on unchecked; Rect tests them for null first.
void CExtractRGBElementFromColor::ExtractRed(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) { extractPlane(dst, src, 0); }
void CExtractRGBElementFromColor::ExtractGreen(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) { extractPlane(dst, src, 1); }
void CExtractRGBElementFromColor::ExtractBlue(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) { extractPlane(dst, src, 2); }

void CExtractRGBElementFromColor::Rect(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src, int plane) {
    if (plane < 0 || plane > 2 || !dst || !src) return;
    extractPlane(dst, src, plane);
}
