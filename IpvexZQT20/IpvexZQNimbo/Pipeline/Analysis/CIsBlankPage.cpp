/*
 * Counts edge transitions inside a frame on the page and compares their sum with a
 * sensitivity-based limit. setInfo stores the record and presets the verdict to not blank, so
 * IsBlankPage can return early on an error without writing it. The verdict pointer is borrowed and
 * must stay valid across both calls.
 */
#include "Pipeline/Analysis/CIsBlankPage.h"

#include <cstring>
#include <new>

#include "Analysis/Edge/CountEdge.h"
#include "Image/IpLastError.h"
#include "Image/KdiImageInfo.h"
#include "Pipeline/Analysis/BlankSkipThresh.h"

namespace Kdi::Ipvex {

CIsBlankPage::CIsBlankPage() : CIsBlankPage(kChainOption, DEFAULTBLANKSKIPPLUS, false) {}

CIsBlankPage::CIsBlankPage(int32_t option, const double (&plus)[10][2], bool flag)
    : m_lOption(option), m_bFlag(flag) {
    // The table is copied whole, so the caller's array need not outlive the constructor.
    std::memcpy(m_plus, plus, sizeof m_plus);
}

int CIsBlankPage::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagISBLANKPAGESTEP*>(info);
    if (rec->ulSize != ISBLANKPAGESTEP_SIZE) return RTN_PAR;
    m_info = *rec;
    if (m_info.pbBlankPage) *m_info.pbBlankPage = 0;
    return RTN_OK;
}

void CIsBlankPage::countingFrame(int32_t width, int32_t height, int32_t xres, int32_t yres, int32_t frame[4]) {
    // Cut to whole pixels: at 300 dpi 59.05 becomes 59, so a page 2480 wide is counted from 59 up
    // to 2421.
    const int32_t left = static_cast<int32_t>(xres * kFrameMm / 25.4);
    const int32_t top = static_cast<int32_t>(yres * kFrameMm / 25.4);
    const int32_t right = width - left;
    const int32_t bottom = height - top;
    // A resolution of 0 gives a zero border and also lands here, as does a page too small to hold
    // both borders.
    if (left <= 0 || top <= 0 || right <= 0 || bottom <= 0 || left >= right || bottom <= top) {
        frame[0] = 0;
        frame[1] = 0;
        frame[2] = width;
        frame[3] = height;
        return;
    }
    frame[0] = left;
    frame[1] = top;
    frame[2] = right;
    frame[3] = bottom;
}

int CIsBlankPage::IsBlankPage(CImg& image) {
    if (image.isNull()) return RTN_PAR;
    // Sensitivity 0 switches the judgement off, so even a page without a single edge is reported
    // as not blank.
    if (m_info.lBlankSkipSlice == 0) {
        if (m_info.pbBlankPage) *m_info.pbBlankPage = 0;
        return RTN_OK;
    }
    tagKDIIMAGEINFO page = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(image));
    int32_t frame[4];
    countingFrame(page.lWidth, page.lHeight, page.lXResolution, page.lYResolution, frame);
    tagCOUNT_EDGE_INFO count{COUNT_EDGE_INFO_SIZE, kEdgeCountMethod, m_info.bySliceLevel, m_info.bySecondSlice,
                             frame[0], frame[1], frame[2], frame[3], 0, 0};
    int rc;
    try {
        rc = CountEdge(&page, &count);
    } catch (const std::bad_alloc&) {
        return RTN_MEMORY;
    }
    // The count may return a general failure while the last-error value holds the memory code, so
    // both are checked before choosing the result.
    if (rc != 0) return rc == IP_ERR_MEMORY || IpGetLastError() == IP_ERR_MEMORY ? RTN_MEMORY : RTN_PAR;
    // Summed in 64 bits so that two large counts cannot overflow and turn into a small or negative
    // total.
    const int64_t edges = static_cast<int64_t>(count.lHorizontal) + count.lVertical;
    const int32_t threshold = BlankSkipThresh::GetThresh(m_info.lBlankSkipSlice, KdiBitCount(page), page.lXResolution);
    // Reaching the limit still counts as blank: for a bi-level 300 dpi page at sensitivity 10,
    // 1484 edges are blank and 1485 are not. A depth without a table has limit 0, so only a page
    // with no edges passes.
    if (m_info.pbBlankPage) *m_info.pbBlankPage = threshold >= edges ? 1 : 0;
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
