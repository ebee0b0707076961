/*
 * Runs a binariser over a strip and supplies the fixed-slice method. Start copies the pictures'
 * geometry and the record's levels into the object, Rect calls the virtual Line once per source
 * line, and the level and line count then go back to the record. That write-back is what links the
 * strips of a page. A Line override used by this loop has to advance the pointers and the count
 * itself, as nothing else moves them.
 */
#include "Binarization/CBFunc.h"

#include <cstring>

void CBFunc::SetDst(tagKDIIMAGEINFO* dst) {
    m_pDst = dst->lpImage + static_cast<ptrdiff_t>(dst->lSync) * dst->lSpp * dst->lYpos;
    m_lDstSync = dst->lSync;
}

void CBFunc::SetSrc(tagKDIIMAGEINFO* src) {
    m_pSrc = src->lpImage + static_cast<ptrdiff_t>(src->lSync) * src->lSpp * src->lYpos;
    m_lWidth = src->lWidth;
    m_lLines = src->lHeight;
    m_lSrcSync = src->lSync;
    m_dwOrder = src->dwRGBOrder;
    m_lXRes = src->lXResolution;
    m_lYRes = src->lYResolution;
}

void CBFunc::SetSlice(tagBINFUNCINFO* record) {
    // The first strip takes the requested level; later ones continue with the level written back
    // after the strip before.
    m_lSlice = m_lLineCount != 0 ? record->lSliceLevelInUse : record->lSliceLevel;
}

void CBFunc::SetBInfo(tagBINFUNCINFO* record) {
    // The line count has to be stored first, because SetSlice chooses by it.
    m_lLineCount = record->lLineCount;
    SetSlice(record);
    m_lTune1 = record->lSliceLevel;
    m_lTune2 = record->lSliceLevelInUse;
}

bool CBFunc::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    SetDst(dst);
    SetSrc(src);
    SetBInfo(record);
    return true;
}

void CBFunc::Rect() {
    for (int32_t y = 0; y < m_lLines; ++y) Line();
}

void CBFunc::Rect(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    // Missing pictures are refused like any kind the method does not take.
    if (!dst || !src || !record || !dst->lpImage || !src->lpImage) return;
    if (!Start(dst, src, record)) return;
    Rect();
    record->lSliceLevelInUse = m_lSlice;
    record->lLineCount = m_lLineCount;
}

void CBFunc::Line(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    if (!dst || !src || !record || !dst->lpImage || !src->lpImage) return;
    SetDst(dst);
    SetSrc(src);
    Line();
    record->lSliceLevelInUse = m_lSlice;
    record->lLineCount = m_lLineCount;
}

void CBFunc::FixedSliceLine(unsigned char* dst, const unsigned char* src) const {
    const int32_t whole = m_lWidth / 8;
    const int32_t rest = m_lWidth % 8;
    const int32_t slice = m_lSlice;
    for (int32_t b = 0; b < whole; ++b) {
        const unsigned char* s = src + b * 8;
        dst[b] = static_cast<unsigned char>((s[0] < slice) << 7 | (s[1] < slice) << 6 | (s[2] < slice) << 5 |
                                            (s[3] < slice) << 4 | (s[4] < slice) << 3 | (s[5] < slice) << 2 |
                                            (s[6] < slice) << 1 | (s[7] < slice));
    }
    if (rest) {
        // A width of 10 leaves 2 pixels for the last byte: 0xFF >> 2 keeps its low 6 bits and
        // clears the top two before they are marked.
        unsigned char v = static_cast<unsigned char>(dst[whole] & (0xFFu >> rest));
        for (int32_t i = 0; i < rest; ++i)
            if (src[whole * 8 + i] < slice) v = static_cast<unsigned char>(v | (0x80u >> i));
        dst[whole] = v;
    }
}

void CBFunc::Line() {
    FixedSliceLine(m_pDst, m_pSrc);
    AdvanceLine();
}
