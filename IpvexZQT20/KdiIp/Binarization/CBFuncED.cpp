/*
 * Binarises by error diffusion: the difference between a sample and the black or white chosen for
 * it is passed on to other pixels. CBFuncED carries it along the line in m_cur and to the next
 * line in m_below, so lines must come in order; a line count of 0 at Start clears both.
 * CBFuncEDOld gives the whole error to the next pixel and drops it at the line's end.
 */
#include "Binarization/CBFuncED.h"

#include <algorithm>
#include <cstring>

CBFuncED::CBFuncED() { Reserve(200); }

void CBFuncED::Reserve(int32_t pixels) {
    if (pixels <= m_capacity) return;
    // The extra entries take the writes that fall outside the line, such as cur[x + 2] at the last
    // pixel.
    m_cur.resize(static_cast<size_t>(pixels) + 2, 0);
    m_below.resize(static_cast<size_t>(pixels) + 4, 0);
    m_capacity = pixels;
}

bool CBFuncED::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    if (record->lLineCount == 0) {
        Reserve(std::max(dst->lWidth, src->lWidth));
        std::fill(m_cur.begin(), m_cur.end(), 0);
        std::fill(m_below.begin(), m_below.end(), 0);
    }
    return CBFunc::Start(dst, src, record);
}

void CBFuncED::Line() {
    const int32_t width = m_lWidth;
    // A line call may bring a wider line than the page start prepared for.
    Reserve(width);
    int32_t* cur = m_cur.data();
    int32_t* below = m_below.data() + kFront;
    for (int32_t x = 0; x < width; ++x) cur[x] = m_pSrc[x] + below[x];
    std::memset(m_pDst, 0, static_cast<size_t>(m_lDstSync));
    const int32_t slice = m_lSlice;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t v = cur[x];
        int32_t e;
        if (v <= slice) {
            m_pDst[x >> 3] = static_cast<unsigned char>(m_pDst[x >> 3] | (0x80u >> (x & 7)));
            e = v;
        } else {
            e = v - 255;
        }
        // At level 128, a value of 200 gives e = −55, q = −13 and h = −6.
        const int32_t q = e / 4;
        if (q == 0) continue;
        cur[x + 1] += q;
        below[x] = q;
        const int32_t h = q / 2;
        if (h == 0) continue;
        cur[x + 2] += h;
        below[x - 2] += h;
        below[x - 1] += h;
        below[x + 1] += h;
    }
    AdvanceLine();
}

void CBFuncEDOld::Line() {
    int32_t error = 0;
    for (int32_t x = 0; x < m_lWidth; ++x) {
        const int32_t v = m_pSrc[x];
        // At level 128, two samples of 100 give a dark pixel with error 100, then a sum of 200,
        // which is light and leaves −55.
        if (v + error <= m_lSlice) {
            m_pDst[x >> 3] = static_cast<unsigned char>(m_pDst[x >> 3] | (0x80u >> (x & 7)));
            error += v;
        } else {
            error = v + error - 255;
        }
    }
    AdvanceLine();
}
