/*
 * Finds in each column the line where a dark run ends or begins, then cleans up the resulting
 * edge. init turns the resolution into reach distances; filter or filterLine takes one line number
 * at a time and updates the edge and run counter of the columns, with -1 for no edge; noizegate
 * then gates, trims and smooths the whole array. The top kinds compare a line with one above it
 * and the bottom kinds with one below it, so those lines must still be queued when a line is
 * filtered.
 */
#include "Detection/Common/CShadowEdgeFilter.h"

#include <algorithm>

#include "Detection/Common/EdgeProfile.h"
#include "Detection/Common/EngineMath.h"

void CShadowEdgeFilter::init(const CImg::tagIMGSET& image) {
    CShadowEdgeProfile::init(image);
    const int32_t t = getFltTrgDPI();
    // Rounded up and at least 1, so a step is never zero. For a target of 100, 250 dpi would give
    // 3, and the Top kind a reach of 5 * 3 = 15 lines.
    m_stepX = std::max((image.xdpi + t - 1) / t, 1);
    m_stepY = std::max((image.ydpi + t - 1) / t, 1);
    m_top = getFltTopTrgDPI() * m_stepY;
    m_bottom = getFltBottomTrgDPI() * m_stepY;
    m_left = getFltLeftTrgDPI() * m_stepX;
    m_right = getFltRightTrgDPI() * m_stepX;
}

void CShadowEdgeFilter::init(const CImg::tagIMGSET& image, int32_t trimMillimetres) {
    init(image);
    // 2 mm at 300 dpi gives 6000 / 254 = 23, the number of entries trim may walk from each end.
    m_trim = static_cast<int32_t>(int64_t(trimMillimetres) * image.ydpi * 10 / 254);
}

void CShadowEdgeFilter::noizegate(int32_t xdpi, int32_t) {
    // The span passed is 5 mm in columns, 59 at 300 dpi; trimming and median then work on the
    // gated values.
    filtering_edge_data(m_edge.data(), static_cast<int32_t>(m_edge.size()), xdpi * 50 / 254);
    cleanUp(xdpi, isTop());
}

int32_t CShadowEdgeFilter::getFltTopTrgDPI() const {
    return m_kind == ShadowEdgeKind::Top ? 5 : m_kind == ShadowEdgeKind::TopOneStep ? 1 : 0;
}

int32_t CShadowEdgeFilter::getFltBottomTrgDPI() const {
    return m_kind == ShadowEdgeKind::Bottom ? 5 : m_kind == ShadowEdgeKind::BottomOneStep ? 1 : 0;
}

namespace {

// One column of a line: e and c are the column's edge and run counter, a the reference
// sample at the reach above, m (or v) the examined level.
inline void stepTop(int32_t& e, int32_t& c, int32_t a, int32_t m, int32_t y, int32_t D, int32_t T) {
    if (a - m > T && m < D) {
        e = y + 1;
        ++c;
    } else {
        c = 0;
    }
}

inline void stepTopOnce(int32_t& e, int32_t& c, int32_t a, int32_t v, int32_t y, int32_t D, int32_t T) {
    if (v < D && a - v > T) {
        e = y + 1;
        ++c;
    } else if (c > 0) {
        // -1 closes the column for good; before the first dark line the counter is still 0 and the
        // search goes on.
        c = -1;
    }
}

// The edge is the line above the run's first line.
inline void stepBottom(int32_t& e, int32_t& c, bool shadow, int32_t y) {
    if (shadow) {
        e = y - c - 1;
        ++c;
    } else {
        c = 0;
    }
}

}  // namespace

void CShadowEdgeFilter::filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t D, int32_t T) {
    int32_t& e = m_edge[static_cast<size_t>(x)];
    int32_t& c = m_count[static_cast<size_t>(x)];
    switch (m_kind) {
    case ShadowEdgeKind::Top:
        if (e != -1 && c == 0) return;  // the first dark run is over
        stepTop(e, c, lines.at(x, y - m_top), (lines.at(x, y) + lines.at(x, y - 1)) / 2, y, D, T);
        return;
    case ShadowEdgeKind::TopOneStep:
        if (c < 0) return;  // finished after its first run
        stepTopOnce(e, c, lines.at(x, y - m_top), lines.at(x, y), y, D, T);
        return;
    case ShadowEdgeKind::Bottom: {
        const int32_t b = lines.at(x, y + m_bottom), m = (lines.at(x, y) + lines.at(x, y + 1)) / 2;
        stepBottom(e, c, b - m > T && m < D, y);
        return;
    }
    case ShadowEdgeKind::BottomOneStep: {
        const int32_t b = lines.at(x, y + m_bottom), v = lines.at(x, y);
        stepBottom(e, c, v < D && b - v > T, y);
        return;
    }
    }
}

int32_t CShadowEdgeFilter::filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t D, int32_t T) {
    // filter() column by column, with the lines looked up once for the whole line.
    width = std::min(width, static_cast<int32_t>(m_edge.size()));
    if (width <= 0) return 0;
    const size_t s = static_cast<size_t>(lines.step());
    int32_t* edge = m_edge.data();
    int32_t* count = m_count.data();
    switch (m_kind) {
    case ShadowEdgeKind::Top: {
        const uint8_t *ref = lines.line(y - m_top), *cur = lines.line(y), *prev = lines.line(y - 1);
        for (int32_t x = 0; x < width; ++x) {
            const size_t o = static_cast<size_t>(x) * s;
            if (edge[x] != -1 && count[x] == 0) continue;
            stepTop(edge[x], count[x], ref[o], (cur[o] + prev[o]) / 2, y, D, T);
        }
        break;
    }
    case ShadowEdgeKind::TopOneStep: {
        const uint8_t *ref = lines.line(y - m_top), *cur = lines.line(y);
        for (int32_t x = 0; x < width; ++x) {
            const size_t o = static_cast<size_t>(x) * s;
            if (count[x] < 0) continue;
            stepTopOnce(edge[x], count[x], ref[o], cur[o], y, D, T);
        }
        break;
    }
    case ShadowEdgeKind::Bottom: {
        const uint8_t *ref = lines.line(y + m_bottom), *cur = lines.line(y), *next = lines.line(y + 1);
        for (int32_t x = 0; x < width; ++x) {
            const size_t o = static_cast<size_t>(x) * s;
            const int32_t b = ref[o], m = (cur[o] + next[o]) / 2;
            stepBottom(edge[x], count[x], b - m > T && m < D, y);
        }
        break;
    }
    case ShadowEdgeKind::BottomOneStep: {
        const uint8_t *ref = lines.line(y + m_bottom), *cur = lines.line(y);
        for (int32_t x = 0; x < width; ++x) {
            const size_t o = static_cast<size_t>(x) * s;
            const int32_t b = ref[o], v = cur[o];
            stepBottom(edge[x], count[x], v < D && b - v > T, y);
        }
        break;
    }
    }
    return 0;
}

// Walks inward for at most t entries and drops the outer stretch whenever the next entry lies
// below it for the top, or above it for the bottom. With a top edge of 10, 10, 12, 15, 14 and t =
// 4, the first three go and 15 stays, because 14 turns back. An end with fewer than t entries
// inward of it is left alone.
void CShadowEdgeFilter::trim(bool top) {
    const int32_t n = static_cast<int32_t>(m_edge.size());
    const int32_t t = m_trim;
    // Equal neighbours normally stay pending and go only if a later step drops them; in the
    // Current style at the bottom they end the walk.
    const bool levelStops = !top && m_style == ShadowEdgeStyle::Current;
    // e the entry reached, f the next one inward.
    auto stops = [&](int32_t e, int32_t f) { return f == e ? levelStops : (top ? f < e : f > e); };
    const int32_t L = DetectMath::firstValid(m_edge);
    if (L >= 0 && L + t < n) {
        int32_t flat = L;  // start of the stretch not dropped yet
        for (int32_t i = L, steps = 0; steps < t && i + 1 < n; ++i, ++steps) {
            const int32_t e = m_edge[static_cast<size_t>(i)], f = m_edge[static_cast<size_t>(i) + 1];
            if (stops(e, f)) break;
            if (f == e) continue;
            std::fill(m_edge.begin() + flat, m_edge.begin() + i + 1, -1);
            flat = i + 1;
        }
    }
    const int32_t R = DetectMath::lastValid(m_edge);
    if (R >= 0 && R - t >= 0) {
        int32_t flat = R;
        for (int32_t i = R, steps = 0; steps < t && i - 1 >= 0; --i, ++steps) {
            const int32_t e = m_edge[static_cast<size_t>(i)], f = m_edge[static_cast<size_t>(i) - 1];
            if (stops(e, f)) break;
            if (f == e) continue;
            std::fill(m_edge.begin() + i, m_edge.begin() + flat + 1, -1);
            flat = i - 1;
        }
    }
}

void CShadowEdgeFilter::cleanUp(int32_t xdpi, bool top) {
    trim(top);
    // Looked up after trim, which can move both ends.
    const int32_t L = DetectMath::firstValid(m_edge), R = DetectMath::lastValid(m_edge);
    if (L < 0) return;
    if (m_style == ShadowEdgeStyle::FirstGeneration) {
        if (R <= L) return;
        // One millimetre to each side, 2 * 11 + 1 = 23 entries at 300 dpi; below 26 dpi mm is 0
        // and a window of 3 is used.
        const int32_t mm = xdpi * 1000 / 25400;
        revise_median(m_edge.data() + L, R - L, mm == 0 ? 3 : 2 * mm + 1);
    } else {
        if (R < L) return;
        revise_median_ex(m_edge.data() + L, R - L, get_median_range_ex(m_medianSpan, xdpi));
    }
}
