/*
 * Binarises grey lines against a local median, taking eight earlier lines from a ring store and
 * the ninth from the source itself. Start sizes the store at the top of a page and Line keeps it
 * filled. The line count picks the ring row and also switches from the fixed level to the median,
 * so lines must arrive in order.
 */
#include "Binarization/CBFuncMedian.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// A store that cannot be had stays empty; the method then cuts at the fixed level.
std::vector<unsigned char> makeStore(size_t bytes) {
    std::vector<unsigned char> v;
    try {
        v.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        v.clear();
    }
    return v;
}
}  // namespace

CBFuncMedian::CBFuncMedian() : m_store(makeStore(400)) {}

bool CBFuncMedian::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) {
    if (record->lLineCount == 0) {
        // Negative sizes are raised to 0 before the cast, which would otherwise turn them into
        // huge byte counts.
        const size_t byWidth = 9 * static_cast<size_t>(std::max(std::max(dst->lWidth, src->lWidth), 0));
        const size_t bySteps = kStoreRows * static_cast<size_t>(std::max(src->lSync, 0));
        m_store = makeStore(std::max(byWidth, bySteps));
    }
    return CBFunc::Start(dst, src, record);
}

// Columns the window reads lie within the source's line step; a line narrower than the
// window repeats its last pixel instead of reading past the line.
int CBFuncMedian::Median(const unsigned char* src, int32_t centre) {
    int k = 0;
    // Callers pass a centre of at least 4, so c never drops below 0.
    for (int32_t c = centre - 4; c <= centre + 4; ++c) {
        const int32_t col = c < m_lSrcSync ? c : m_lWidth - 1;
        for (int32_t r = 0; r < kStoreRows; ++r) m_window[k++] = StoreRow(r)[col];
        m_window[k++] = src[col];
    }
    // Entry 40 of 81 has 40 samples on either side. The call reorders m_window, which is refilled
    // for each median.
    std::nth_element(m_window, m_window + 40, m_window + 81);
    return m_window[40];
}

void CBFuncMedian::Line() {
    const int32_t n = m_lLineCount;
    const int32_t width = m_lWidth;
    const bool storeUsable = m_lSrcSync > 0 && m_store.size() >= static_cast<size_t>(kStoreRows) * m_lSrcSync;
    if (!storeUsable || n <= 6) {
        if (storeUsable) std::memcpy(StoreRow(n), m_pSrc, static_cast<size_t>(m_lSrcSync));
        FixedSliceLine(m_pDst, m_pSrc);
        AdvanceLine();
        return;
    }
    if (n == 7) {
        std::memcpy(StoreRow(7), m_pSrc, static_cast<size_t>(m_lSrcSync));
        m_pSrc += m_lSrcSync;
        ++m_lLineCount;
        return;
    }
    std::memset(m_pDst, 0, static_cast<size_t>((width + 7) / 8));
    int t = Median(m_pSrc, 4);
    if (width > 0 && m_pSrc[0] < t) m_pDst[0] |= 0x80;
    for (int32_t x = 1; x < width; ++x) {
        // For a width of 20 the median is renewed at x = 4 to 16, and pixels 17 to 19 reuse the
        // last one.
        if (x >= 4 && x <= width - 4) t = Median(m_pSrc, x);
        if (m_pSrc[x] < t) m_pDst[x >> 3] = static_cast<unsigned char>(m_pDst[x >> 3] | (0x80u >> (x & 7)));
    }
    // Row n % 8 still holds line n − 8, which the window needed, so the current line may replace
    // it only now.
    std::memcpy(StoreRow(n), m_pSrc, static_cast<size_t>(m_lSrcSync));
    AdvanceLine();
}
