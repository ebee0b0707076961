/*
 * Narrows lines by copying selected pixels, without any filtering. The constructor builds the
 * selection table from the two widths and counts the kept pixels; Strip applies the table to each
 * line and keeps no position between strips.
 */
#include "Analysis/Moire/CKdiResolutionConvertH.h"

#include <algorithm>
#include <cstring>

#include "Analysis/Moire/ReduceMoire.h"

CKdiResolutionConvertH::CKdiResolutionConvertH(int32_t srcWidth, int32_t dstWidth)
    : m_xTable(static_cast<size_t>(srcWidth)) {
    MakeSpreadCountTable(m_xTable.data(), dstWidth, srcWidth);
    for (uint16_t e : m_xTable) m_nKept += e != 0 ? 1 : 0;
}

int CKdiResolutionConvertH::Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) {
    const int32_t ch = src->lSpp;
    if (src->lBps != 8 || (ch != 1 && ch != 3) || dst->lBps != 8 || dst->lSpp != ch) return MOIRE_ERR_SIZE;
    // The copy loop has no bound of its own on d, so the width of dst must match the kept count.
    if (dst->lWidth != m_nKept || src->lWidth < static_cast<int32_t>(m_xTable.size())) return MOIRE_ERR_SIZE;
    const size_t px = static_cast<size_t>(ch);
    const int32_t lines = std::min(src->lHeight, dst->lHeight);
    for (int32_t y = 0; y < lines; ++y) {
        const unsigned char* s = src->lpImage + static_cast<size_t>(y) * static_cast<size_t>(src->lSync);
        unsigned char* d = dst->lpImage + static_cast<size_t>(y) * static_cast<size_t>(dst->lSync);
        for (size_t i = 0; i < m_xTable.size(); ++i) {
            // An entry above 1 still gives one copy, so this step never widens a line.
            if (m_xTable[i] == 0) continue;
            std::memcpy(d, s + i * px, px);
            d += px;
        }
    }
    return 0;
}
