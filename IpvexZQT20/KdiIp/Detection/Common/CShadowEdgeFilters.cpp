/*
 * Tests samples column by column and records runs in the edge and counter vectors inherited from
 * the profile, which must already be sized to at least the width examined. Lines must come in
 * increasing y without gaps, because a run continues purely through the counter left by the
 * previous line. The reference line and, for the averaging forms, the neighbouring line must be in
 * the queue when a line is examined.
 */
#include "Detection/Common/CShadowEdgeFilters.h"

namespace {

// A bottom filter's run: the edge is the line above the run's first line.
inline void extendBottomRun(int32_t& edge, int32_t& count, bool shadow, int32_t y) {
    if (shadow) {
        edge = y - count - 1;
        ++count;
    } else {
        count = 0;
    }
}

}  // namespace

void CTopShadowFilter::filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t D, int32_t T) {
    int32_t& e = m_edge[static_cast<size_t>(x)];
    int32_t& c = m_count[static_cast<size_t>(x)];
    // A column with no run yet also has a zero counter, so the edge must be tested too.
    if (e != -1 && c == 0) return;  // the first dark run is over
    const int32_t a = lines.at(x, y - m_top);
    const int32_t m = (lines.at(x, y) + lines.at(x, y - 1)) / 2;
    if (a - m > T && m < D) {
        e = y + 1;
        ++c;
    } else {
        c = 0;
    }
}

int32_t CTopShadowFilter::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D, int32_t T) {
    for (int32_t x = 0; x < width; ++x) filter(lines, x, y, D, T);
    return 0;
}

int32_t CTopShadowFilter2::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D, int32_t T) {
    for (int32_t x = 0; x < width; ++x) {
        int32_t& c = m_count[static_cast<size_t>(x)];
        if (c < 0) continue;  // finished after its first run
        const int32_t a = lines.at(x, y - m_top);
        const int32_t v = lines.at(x, y);
        if (v < D && a - v > T) {
            m_edge[static_cast<size_t>(x)] = y + 1;
            ++c;
        } else if (c > 0) {
            // The negative counter locks the column; columns still at 0 keep searching.
            c = -1;
        }
    }
    return 0;
}

void CBottomShadowFilter::filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t D, int32_t T) {
    const int32_t b = lines.at(x, y + m_bottom);
    const int32_t m = (lines.at(x, y) + lines.at(x, y + 1)) / 2;
    extendBottomRun(m_edge[static_cast<size_t>(x)], m_count[static_cast<size_t>(x)], b - m > T && m < D, y);
}

int32_t CBottomShadowFilter::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D, int32_t T) {
    for (int32_t x = 0; x < width; ++x) filter(lines, x, y, D, T);
    return 0;
}

int32_t CBottomShadowFilter2::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D, int32_t T) {
    for (int32_t x = 0; x < width; ++x) {
        const int32_t b = lines.at(x, y + m_bottom);
        const int32_t v = lines.at(x, y);
        extendBottomRun(m_edge[static_cast<size_t>(x)], m_count[static_cast<size_t>(x)], v < D && b - v > T, y);
    }
    return 0;
}
