/*
 * Measures the paper from the record's corners, prepares an output image in the platen colour,
 * lets the rotation engine draw the turned document into it and then paints around the document
 * once more. One rotation record runs through all of this: the measuring call fills in the paper
 * size, which is then replaced with the output size for the rotation, and the rotation leaves
 * corners, sine and cosine in it. The page is swapped for the output as the last step.
 */
#include "Pipeline/Deskew/CSkewCorrection.h"

#include <cstring>

#include "Binarization/BinFuncInfo.h"
#include "Calibration/CShading.h"
#include "Image/IpLastError.h"
#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex {

namespace {

// The text-slant measure works on a copy at no more than this resolution (halved above twice).
constexpr int32_t kTextSlantResolutionLimit = 150;

// Without a shading step the image keeps the fill it was created with.
int paint(ZQNimbo::CShading* shading, CImg& image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!shading) return RTN_OK;
    const int rc = shading->fixPlatenImage(image, left, top, right, bottom);
    // A platen colour of the other kind (grey against colour) leaves the fill as it is.
    return rc == RTN_MEMORY ? rc : RTN_OK;
}

}  // namespace

CSkewCorrection::CSkewCorrection() {
    std::memset(&m_info, 0, sizeof m_info);
    std::memset(m_corners, 0, sizeof m_corners);
}

int CSkewCorrection::setInfo(CImg& image, void* info) {
    if (!info) return RTN_PAR;
    if (image.getBps() == 1) return RTN_NOT_SUPPORTED;
    m_info = *static_cast<const tagSKEWPARAM*>(info);
    return RTN_OK;
}

int CSkewCorrection::SkewCorrection(CImg& page) {
    if (page.isNull()) return RTN_OK;
    tagROTATEINFO rot;
    std::memset(&rot, 0, sizeof rot);
    rot.dwSize = ROTATEINFO_SIZE;
    rot.ptLeftTop = {m_info.lLeftTopX, m_info.lLeftTopY};
    rot.ptLeftBottom = {m_info.lLeftBottomX, m_info.lLeftBottomY};
    rot.ptRightTop = {m_info.lRightTopX, m_info.lRightTopY};
    rot.ptRightBottom = {m_info.lRightBottomX, m_info.lRightBottomY};
    rot.lSlantX = m_info.lSlantX;
    rot.lSlantY = m_info.lSlantY;
    rot.bRightAnchor = m_info.lFolioFront != 0 ? 1 : 0;
    rot.bInterpolate = 1;
    rot.bPage = 1;

    // Declared outside the if block because rot keeps pointers to them until RotateImage has run.
    tagBINFUNCINFO bin;
    tagDETECTTEXTSLANTINFO text;
    std::memset(&bin, 0, sizeof bin);
    std::memset(&text, 0, sizeof text);
    if (m_info.bTextSlant) {
        bin.dwSize = BINFUNCINFO_SIZE;
        bin.dwMethod = BINMETHOD_FIXED;
        // Keeps the slice level within 1 to 254: 0 becomes 1 and 255 becomes 254.
        bin.lSliceLevel = m_info.ucThreshold == 0 ? 1 : (m_info.ucThreshold == 255 ? 254 : m_info.ucThreshold);
        text.dwSize = DETECTTEXTSLANTINFO_SIZE;
        text.pBinInfo = &bin;
        text.lResolutionLimit = kTextSlantResolutionLimit;
        rot.dwFlags |= ROTATE_FLAG_DETECT_TEXT_SLANT;
        rot.pTextSlant = &text;
    }

    if (GetRotateImagePaperSize(&rot) != 0) return RTN_PAR;
    // Saved now, since lPaperWidth and lPaperHeight are overwritten with the output size before
    // the rotation.
    const int32_t paperWidth = rot.lPaperWidth, paperHeight = rot.lPaperHeight;
    const int32_t outWidth = m_info.bAutoSize ? paperWidth : m_info.lOutWidth;
    const int32_t outHeight = m_info.bAutoSize ? paperHeight : m_info.lOutHeight;

    const Kdi::tagIMAGEINFO& s = *static_cast<Kdi::tagIMAGEINFO*>(page);
    CImg out;
    if (!out.createImg(outWidth, outHeight, s.lBps, s.lSpp, s.ulRGBOrder, s.lXResolution, s.lYResolution))
        return RTN_PAR;
    if (out.isNull()) return RTN_MEMORY;
    if (int rc = paint(m_info.pShading, out, 0, 0, 0, 0)) return rc;

    rot.lBitCount = s.lBps * s.lSpp;
    rot.lSrcWidth = s.lWidth;
    rot.lPaperWidth = outWidth;
    rot.lPaperHeight = outHeight;
    tagKDIIMAGEINFO src = KdiImageInfoFrom(s);
    tagKDIIMAGEINFO dst = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(out));
    const int32_t rc = RotateImage(&src, &dst, &rot);
    if (rc == IP_ERR_NO_MEMORY) return RTN_MEMORY;
    if (rc != 0) return RTN_PAR;
    // Reached only after a successful rotation, so a refused page leaves the previous results in
    // place.
    for (int i = 0; i < 4; ++i) m_corners[i] = rot.ptDst[i];
    m_lSin1024 = rot.lSin1024;
    m_lCos1024 = rot.lCos1024;
    m_paperWidth = paperWidth;
    m_paperHeight = paperHeight;

    // A right-anchored document starts at the width left over: paper 2400 wide in a 2500 output
    // begins at 100. With automatic size both widths are equal and it begins at 0.
    const int32_t left = rot.bRightAnchor ? outWidth - paperWidth : 0;
    if (int prc = paint(m_info.pShading, out, left, 0, left + paperWidth, paperHeight)) return prc;
    page.attachImg(out);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
