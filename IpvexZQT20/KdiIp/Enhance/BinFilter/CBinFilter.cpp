/*
 * Filters a 1-bit image row by row through a three-row window, looking up each pixel's
 * neighbourhood code in a 512-entry table. Start loads the window and, on a page's first strip,
 * builds the table; Rect calls Line for each remaining source row; Finish writes the last held row
 * and resets the object. The window and its flags outlive a strip, so the next Start continues
 * where the last one stopped.
 */
#include "Enhance/BinFilter/CBinFilter.h"

#include <algorithm>
#include <cstring>

#include "Enhance/BinFilter/BinFilterCode.h"

namespace {

// Only the first count codes are valid. The unused slots are 0, which is itself the code of an
// all-white neighbourhood, so loops must stop at count. As an example, 488 is 111 101 000 in
// binary: a white pixel with black above, left and right.
struct OnePassPatterns {
    uint32_t bit;
    uint32_t codes[4];
    int count;
};

// Codes of the one-pass bits; the codes of the removing bits are the complements of the
// filling ones.
constexpr OnePassPatterns kOnePass[] = {
    {BINFILTER_FILL_NOTCH, {488, 203, 47, 422}, 4},
    {BINFILTER_CUT_BUMP, {23, 308, 464, 89}, 4},
    {BINFILTER_FILL_PINHOLE, {495}, 1},
    {BINFILTER_CUT_DOT, {16}, 1},
    {BINFILTER_OPEN_JOINT, {443, 254, 471, 381}, 4},
    {BINFILTER_CLOSE_GAP, {68, 257, 40, 130}, 4},
};

}  // namespace

CBinFilter::CBinFilter() = default;

void CBinFilter::InitMode() {
    for (const auto& p : kOnePass)
        for (int i = 0; i < p.count; ++i) m_pattern[p.codes[i]] = 0;
}

void CBinFilter::SetMode(uint32_t mode) {
    InitMode();
    for (const auto& p : kOnePass)
        if (mode & p.bit)
            for (int i = 0; i < p.count; ++i) m_pattern[p.codes[i]] = 1;
    m_mode = mode;
}

void CBinFilter::ReleaseLineBuff() {
    // Swapping with an empty vector really gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(m_buffer);
    m_pUpper = m_pCentre = m_pWork = nullptr;
    m_started = m_hasUpper = m_hasCentre = false;
}

bool CBinFilter::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    if (record) m_info = *record;
    m_written = 0;
    m_pDst = dst ? dst->lpImage : nullptr;
    m_dstSync = dst ? dst->lSync : 0;
    // m_srcSync keeps the value of the last strip, because PutRow still needs it for the held row.
    if (src == nullptr) {
        // Only the destination's place is taken (to write the held row there).
        m_lines = 0;
        if (dst) dst->lHeight = 0;
        return true;
    }
    m_pSrc = src->lpImage;
    m_srcSync = src->lSync;
    m_lines = src->lHeight > 0 ? src->lHeight : 0;
    // Row size and pattern table are fixed by the page's first strip; a mode changed in a later
    // strip has no effect until Finish has run.
    if (!m_started) {
        m_rowBytes = std::max(m_srcSync, m_dstSync);
        m_buffer.assign(static_cast<size_t>(m_rowBytes) * 3, 0);
        m_pUpper = m_buffer.data();
        m_pCentre = m_pUpper + m_rowBytes;
        m_pWork = m_pCentre + m_rowBytes;
        SetMode(m_info.dwMode);
        m_started = true;
        m_hasUpper = m_hasCentre = false;
    }
    // The page's first line passes unchanged; the second waits for the line below it.
    while (m_lines > 0 && !m_hasCentre) {
        // The flags persist, so after a one-row first strip the next strip supplies the centre
        // row.
        if (!m_hasUpper) {
            TakeLine(m_pUpper);
            PutRow(m_pUpper);
            m_hasUpper = true;
        } else {
            TakeLine(m_pCentre);
            m_hasCentre = true;
        }
    }
    // Each remaining line will produce one row: a first strip of 10 gives 1 + 8 = 9.
    if (dst) dst->lHeight = m_written + m_lines;
    return true;
}

void CBinFilter::TakeLine(uint8_t* line) {
    std::memcpy(line, m_pSrc, static_cast<size_t>(std::min(m_srcSync, m_rowBytes)));
    m_pSrc += m_srcSync;
    --m_lines;
}

void CBinFilter::PutRow(const uint8_t* row) {
    if (m_pDst == nullptr) return;
    std::memmove(m_pDst, row, static_cast<size_t>(std::min({m_srcSync, m_dstSync, m_rowBytes})));
    m_pDst += m_dstSync;
    ++m_written;
}

void CBinFilter::Rect() {
    while (m_lines > 0) Line();
}

void CBinFilter::Line() {
    const uint8_t* lower = m_pSrc;
    const int32_t bytes = std::min(m_srcSync, m_rowBytes);
    // Pixels beyond either end of the stored row bytes count as white.
    const BinRows rows{m_pUpper, m_pCentre, lower, bytes * 8, 0, 0};
    // Flips go into the work row, so the left neighbour is read unfiltered while the row above is
    // already filtered.
    std::memcpy(m_pWork, m_pCentre, static_cast<size_t>(bytes));
    uint32_t code = rows.Code(0);
    // Next needs the old x, so it must run before the increment.
    for (int32_t x = 0; x < bytes * 8; code = rows.Next(code, x), ++x)
        if (m_pattern[code]) m_pWork[x >> 3] ^= static_cast<uint8_t>(0x80u >> (x & 7));
    // Output trails the source by one row, so when a page is filtered in place the row below is
    // still unchanged when TakeLine copies it.
    PutRow(m_pWork);
    // The filtered row is the next row's upper neighbour.
    std::swap(m_pUpper, m_pWork);
    TakeLine(m_pCentre);
}

void CBinFilter::Finish() {
    if (m_hasCentre) PutRow(m_pCentre);
    ReleaseLineBuff();
}
