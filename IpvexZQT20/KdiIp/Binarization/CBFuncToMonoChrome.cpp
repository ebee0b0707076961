/*
 * Converts three-sample colour lines to bi-level ones, with the leftmost pixel in the top bit of
 * each byte. The overloads taking records reject other formats before they call the base class.
 * The plain Line reads the samples interleaved or from three consecutive source lines and leaves
 * the decision to the virtual Dark.
 */
#include "Binarization/CBFuncToMonoChrome.h"

#include <cstring>

#include "Binarization/GrayTables.h"

bool CBFuncToMonoChrome::KindsTaken(const tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) {
    return src->lBps == 8 && src->lSpp == 3 && dst->lBps == 1 && dst->lSpp == 1;
}

bool CBFuncToMonoChrome::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    if (!KindsTaken(dst, src)) return false;
    return CBFunc::Start(dst, src, record);
}

void CBFuncToMonoChrome::Line(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    if (!dst || !src || !KindsTaken(dst, src)) return;
    CBFunc::Line(dst, src, record);
}

// White has grey 253, so a slice level of 254 or more makes every pixel dark.
bool CBFuncToMonoChrome::Dark(uint8_t r, uint8_t g, uint8_t b) const { return WeightedGray(r, g, b) < m_lSlice; }

// Pure red (255, 0, 0) at level 128 stays light here, while its weighted grey of 74 would make it
// dark in the base class.
bool CBFuncQuorin::Dark(uint8_t r, uint8_t g, uint8_t b) const {
    return r < m_lSlice && g < m_lSlice && b < m_lSlice;
}

void CBFuncToMonoChrome::Line() {
    const int32_t width = m_lWidth;
    if (m_dwOrder == KDI_PIXEL_ORDER) {
        std::memset(m_pDst, 0, static_cast<size_t>((width + 7) / 8));
        for (int32_t x = 0; x < width; ++x) {
            const unsigned char* p = m_pSrc + 3 * x;
            if (Dark(p[0], p[1], p[2])) m_pDst[x >> 3] = static_cast<unsigned char>(m_pDst[x >> 3] | (0x80u >> (x & 7)));
        }
        m_pSrc += m_lSrcSync;
    } else if (m_dwOrder == KDI_LINE_ORDER) {
        std::memset(m_pDst, 0, static_cast<size_t>((width + 7) / 8));
        const unsigned char* red = m_pSrc;
        const unsigned char* green = m_pSrc + m_lSrcSync;
        const unsigned char* blue = m_pSrc + 2 * m_lSrcSync;
        for (int32_t x = 0; x < width; ++x)
            if (Dark(red[x], green[x], blue[x])) m_pDst[x >> 3] = static_cast<unsigned char>(m_pDst[x >> 3] | (0x80u >> (x & 7)));
        // One picture line uses up three source lines, one for each colour.
        m_pSrc += 3 * m_lSrcSync;
    } else {
        // Other orders write nothing and move no pointer; the line still counts.
        ++m_lLineCount;
        return;
    }
    m_pDst += m_lDstSync;
    ++m_lLineCount;
}
