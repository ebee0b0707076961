/*
 * Collects the boundaries of a bright sheet line by line and turns them into a slant vector, a
 * rectangle and four corners. Initialize clears the state and fixes width, resolution and options;
 * Image may then be called for one band after another, and Line appends each row to the left and
 * right blocks while updating the per-column top and bottom. Calc copies the line boundaries into
 * flat vectors and runs CalcSlant, CalcRect and CalcFourPoint in that order, since the corners
 * need both the slant and the rectangle. GetResult only copies what Calc stored. A boundary value
 * of -1 means none found, and later steps pass over it.
 */
#include "Detection/SideEdge/CDetectSlantAndSize_SideEdge.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Detection/Common/EdgeGeometry.h"
#include "Detection/Common/EdgeProfile.h"
#include "Image/IpLastError.h"

CDetectSlantAndSize_SideEdge::CDetectSlantAndSize_SideEdge() {
    // clear() keeps this capacity, so the push_back calls in AddAllocate do not reallocate, and
    // the left and right lists stay equally long.
    m_left.reserve(kMaxBlocks);
    m_right.reserve(kMaxBlocks);
}

CDetectSlantAndSize_SideEdge::~CDetectSlantAndSize_SideEdge() { Release(); }

void CDetectSlantAndSize_SideEdge::Release() {
    m_left.clear();
    m_right.clear();
    m_top.clear();
    m_run.clear();
    m_bottom.clear();
    m_lines = 0;
    m_slant = tagEDGEPOINT{0, 0};
    std::fill(std::begin(m_rect), std::end(m_rect), 0);
    std::fill(std::begin(m_corner), std::end(m_corner), tagEDGEPOINT{0, 0});
}

int32_t CDetectSlantAndSize_SideEdge::Initialize(const tagKDIIMAGEINFO* geometry, const tagOPTION* option) {
    // Runs before the arguments are checked, so even a refused call discards the lines and results
    // gathered so far.
    Release();
    if (!geometry || !option || geometry->lBps != 8 || geometry->lWidth < 1 || geometry->lXResolution == 0 ||
        geometry->lYResolution == 0)
        return IP_ERR_BAD_IMAGE;
    m_option = tagOPTION{};
    // Copies no more than the caller's record claims to hold; fields beyond a short record stay
    // zero from the reset above.
    std::memcpy(&m_option, option, static_cast<size_t>(std::clamp(option->ulSize, 0, kKeptOptionSize)));
    m_option.ulSize = kKeptOptionSize;
    m_width = geometry->lWidth;
    m_spp = geometry->lSpp;
    m_xdpi = geometry->lXResolution;
    m_ydpi = geometry->lYResolution;
    // Micrometres to pixels, rounded down: 5000 at 300 dpi gives 5000 * 300 / 25400 = 59. The
    // product is formed in 64 bits so that it cannot overflow.
    m_skip = static_cast<int32_t>(static_cast<int64_t>(m_option.lSkip) * m_xdpi / 25400);
    try {
        // One entry per column. A non-empty m_top is also what Image takes as proof of
        // initialisation.
        m_top.assign(static_cast<size_t>(m_width), -1);
        m_run.assign(static_cast<size_t>(m_width), 0);
        m_bottom.assign(static_cast<size_t>(m_width), -1);
    } catch (const std::bad_alloc&) {
        return IP_ERR_NO_MEMORY;
    }
    return 0;
}

int32_t CDetectSlantAndSize_SideEdge::GetInformation(tagOPTION* option) const {
    if (!option) return IP_ERR_BAD_IMAGE;
    const int32_t size = option->ulSize;
    std::memcpy(option, &m_option, static_cast<size_t>(std::clamp(size, 0, kKeptOptionSize)));
    // The copy has overwritten the caller's size word with the kept size, so the caller's own
    // value is put back.
    option->ulSize = size;
    return 0;
}

// Adds one block of 1024 lines to each side, all entries -1. Both blocks are allocated before
// either is stored, so a failed allocation leaves the two lists as they were. The limit is 64
// blocks, or 65536 lines.
int32_t CDetectSlantAndSize_SideEdge::AddAllocate() {
    if (m_lines >= kMaxBlocks * Document_Edge_Cluster_Length) return IP_ERR_BAD_IMAGE;
    if (static_cast<int32_t>(m_left.size()) >= kMaxBlocks) return kSideEdgeNoSlant;
    try {
        auto l = std::make_unique<int32_t[]>(Document_Edge_Cluster_Length);
        auto r = std::make_unique<int32_t[]>(Document_Edge_Cluster_Length);
        std::fill(l.get(), l.get() + Document_Edge_Cluster_Length, -1);
        std::fill(r.get(), r.get() + Document_Edge_Cluster_Length, -1);
        m_left.push_back(std::move(l));
        m_right.push_back(std::move(r));
    } catch (const std::bad_alloc&) {
        return IP_ERR_NO_MEMORY;
    }
    return 0;
}

int32_t CDetectSlantAndSize_SideEdge::LeftEdge(int32_t line) const {
    if (line < 0 || line >= m_lines) return -1;
    return m_left[static_cast<size_t>(line / Document_Edge_Cluster_Length)][line % Document_Edge_Cluster_Length];
}

int32_t CDetectSlantAndSize_SideEdge::RightEdge(int32_t line) const {
    if (line < 0 || line >= m_lines) return -1;
    return m_right[static_cast<size_t>(line / Document_Edge_Cluster_Length)][line % Document_Edge_Cluster_Length];
}

// Appends one row. The left and right boundaries are the outer ends of runs longer than lMinRun,
// searched inwards from both ends, so short specks outside the sheet are ignored. The same row
// then extends or ends the vertical run of its columns. Only 1 or 3 samples per pixel are
// accepted.
int32_t CDetectSlantAndSize_SideEdge::Line(const unsigned char* line) {
    if (m_lines >= static_cast<int32_t>(m_left.size()) * Document_Edge_Cluster_Length) {
        if (int32_t rc = AddAllocate()) return rc;
    }
    if (!line || (m_spp != 1 && m_spp != 3)) return IP_ERR_BAD_IMAGE;
    const bool colour = m_spp == 3;
    const int32_t bright = m_option.lBrightLevel;
    // Grey must exceed the level; in colour one sample that reaches it is enough.
    auto sheet = [&](int32_t x) {
        if (!colour) return line[x] > bright;
        const unsigned char* p = line + static_cast<size_t>(x) * 3;
        return p[0] >= bright || p[1] >= bright || p[2] >= bright;
    };
    const int32_t s = m_skip;
    // The skipped margin is taken off both ends of the row for this search.
    const int32_t n = m_width - 2 * s;
    const int32_t r = static_cast<int32_t>(static_cast<int64_t>(m_option.lMinRun) * m_xdpi / 25400);
    const int32_t rv = static_cast<int32_t>(static_cast<int64_t>(m_option.lMinRun) * m_ydpi / 25400);
    int32_t left = -1;
    int32_t right = -1;
    int32_t stop = -1;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!sheet(s + i)) {
            count = 0;
            continue;
        }
        if (colour) ++count;
        // Grey is counted after this test and colour before it, which shifts the result by one
        // pixel. With r = 10, s = 59 and a run starting at pixel 100, grey stops at i = 52 with
        // count 11 and gives 100; colour stops at i = 51 and gives 99, the pixel just outside the
        // run.
        if (count > r) {
            left = s + i - count;
            stop = i;
            break;
        }
        if (!colour) ++count;
    }
    const int32_t y = m_lines;
    // The allocation check at the top guarantees that the block for this line exists.
    int32_t& leftSlot = m_left[static_cast<size_t>(y / Document_Edge_Cluster_Length)][y % Document_Edge_Cluster_Length];
    int32_t& rightSlot = m_right[static_cast<size_t>(y / Document_Edge_Cluster_Length)][y % Document_Edge_Cluster_Length];
    // A row without a sheet still takes a slot, so indices stay in step with the rows received. It
    // returns before the column loop and leaves the vertical runs as they were.
    if (left < 0) {
        leftSlot = rightSlot = -1;
        ++m_lines;
        return 0;
    }
    count = 0;
    // Ends at the pixel where the left search stopped, so the right boundary needs a long enough
    // run of its own beyond that point; otherwise the row is stored as empty.
    for (int32_t k = n - 1; k > stop; --k) {
        if (!sheet(s + k)) {
            count = 0;
            continue;
        }
        if (colour) ++count;
        if (count > r) {
            right = s + k + count;
            break;
        }
        if (!colour) ++count;
    }
    if (left < right) {
        leftSlot = left;
        rightSlot = right;
    } else {
        leftSlot = rightSlot = -1;
    }
    for (int32_t c = s; c < m_width - 3 * s; ++c) {
        const size_t ci = static_cast<size_t>(c);
        if (!sheet(c)) {
            m_run[ci] = 0;
            continue;
        }
        ++m_run[ci];
        if (m_run[ci] > rv) {
            if (m_top[ci] == -1) m_top[ci] = std::max(0, y - m_run[ci]);
            m_bottom[ci] = y;
        }
    }
    ++m_lines;
    return 0;
}

// Lines are numbered on across calls, so bands must arrive in order from the top. If a row fails,
// the rows before it remain stored.
int32_t CDetectSlantAndSize_SideEdge::Image(const tagKDIIMAGEINFO* band) {
    if (!band || band->lBps != 8) return IP_ERR_BAD_IMAGE;
    if (band->lHeight <= 0) return 0;
    if (!band->lpImage) return IP_ERR_BAD_IMAGE;
    if (m_top.empty()) return IP_ERR_BAD_IMAGE;  // not initialised
    for (int32_t y = 0; y < band->lHeight; ++y) {
        const unsigned char* line = band->lpImage + static_cast<size_t>(y) * static_cast<size_t>(band->lSync);
        if (int32_t rc = Line(line)) return rc;
    }
    return 0;
}

namespace {

// Describes one boundary so that the four sides can share the same loops. It points to the vector
// without owning it.
struct Profile {
    std::vector<int32_t>* v;
    int32_t n;
    bool smallest;  // left and top: outermost is the smallest value
    bool perLine;   // left and right: index = line, value = x
};

// Finds the first and last entries that hold a boundary; fails unless there are at least two. Gaps
// in between are allowed.
bool ValidRange(const std::vector<int32_t>& v, int32_t n, int32_t& first, int32_t& last) {
    first = -1;
    last = -1;
    for (int32_t i = 0; i < n; ++i)
        if (v[static_cast<size_t>(i)] >= 0) {
            if (first < 0) first = i;
            last = i;
        }
    return first >= 0 && first < last;
}

}  // namespace

// Fits an outline to each boundary, takes its longest stretch as the side's direction, and chooses
// one of the four. The helpers work directly on the vectors, including m_top and m_bottom, so
// CalcRect and CalcFourPoint see whatever they change.
int32_t CDetectSlantAndSize_SideEdge::CalcSlant(std::vector<int32_t>& left, std::vector<int32_t>& right,
                                                int32_t lines) {
    const int32_t dpi = std::min(m_xdpi, m_ydpi);
    const int32_t mm = dpi * 1000 / 25400;
    const int32_t cm = dpi * 10000 / 25400;
    // x = -1 stands for no side chosen yet and leads to the fallback further down.
    m_slant = tagEDGEPOINT{-1, 0};
    Profile prof[4] = {{&m_top, m_width, true, false},
                       {&left, lines, true, true},
                       {&m_bottom, m_width, false, false},
                       {&right, lines, false, true}};
    for (Profile& p : prof) {
        int32_t first = 0, last = 0;
        if (!ValidRange(*p.v, p.n, first, last)) return kSideEdgeNoSlant;
        if (mm > 1) revise_median_ex(p.v->data() + first, last - first, mm);
    }
    for (Profile& p : prof) filtering_edge_data(p.v->data(), p.n, cm);
    tagEDGEPOINT seg[4];
    for (int k = 0; k < 4; ++k) {
        const Profile& p = prof[k];
        int32_t i = 0, j = 0;
        if (!ValidRange(*p.v, p.n, i, j)) return kSideEdgeNoSlant;
        // Leaves about half a millimetre off each end, where corners would disturb the fit, but
        // only if something remains. At 300 dpi mm is 11, so 5 entries go at each end.
        if (i + mm / 2 < j - mm / 2) {
            i += mm / 2;
            j -= mm / 2;
        }
        std::vector<int32_t> out;
        int32_t top = 0;
        get_outline_ex(p.v->data(), i, j, out, top, p.smallest);
        if (out.size() < 2) return kSideEdgeNoSlant;
        int32_t best = 0;
        size_t at = 0;
        // Neighbouring outline points furthest apart in index mark the longest stretch: indices
        // 10, 40, 900, 930 select 40 to 900.
        for (size_t q = 0; q + 1 < out.size(); ++q) {
            const int32_t d = out[q + 1] - out[q];
            if (d > best) {
                best = d;
                at = q;
            }
        }
        if (best < 1) return kSideEdgeNoSlant;
        const int32_t dIndex = out[at + 1] - out[at];
        const int32_t dValue = (*p.v)[static_cast<size_t>(out[at + 1])] - (*p.v)[static_cast<size_t>(out[at])];
        // Left and right are indexed by line, so their differences are swapped to give (x, y) for
        // all sides. The index part is at least 1, so no direction is the zero vector.
        seg[k] = p.perLine ? tagEDGEPOINT{dValue, dIndex} : tagEDGEPOINT{dIndex, dValue};
    }
    // Pairs of sides meeting at the four corners.
    const int pairs[4][2] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}};
    int64_t value[4];
    bool neg[4] = {false, false, false, false};
    int win = 0;
    for (int q = 0; q < 4; ++q) {
        value[q] = cos_product(seg[pairs[q][0]], seg[pairs[q][1]], neg[q]);
        if (value[q] < value[win]) win = q;
    }
    if (value[win] < THRESHOLD_VERTICAL_COSINE) {
        // The corner number serves as a side number here. This works because pairs[win] contains
        // side win in each of the four rows, so the side belongs to the winning corner.
        m_slant = seg[win];
    } else if (!neg[0] && !neg[1]) {
        m_slant = seg[1];
    } else if (!neg[2] && !neg[1]) {
        m_slant = seg[2];
    } else if (!neg[2] && !neg[3]) {
        m_slant = seg[3];
    } else if (!neg[0] && !neg[3]) {
        m_slant = seg[0];
    }
    if (m_slant.x == -1 || (m_slant.x == 0 && m_slant.y == 0)) {
        // Falls back to the side with the greatest extent along its own index.
        const int32_t span[4] = {seg[0].x, seg[1].y, seg[2].x, seg[3].y};
        int longest = 0;
        for (int q = 1; q < 4; ++q)
            if (span[q] > span[longest]) longest = q;
        m_slant = seg[longest];
    }
    // Quarter turns bring the direction to x > 0 and y >= 0, which the divisions in CalcFourPoint
    // rely on. (-3, 100) becomes (100, 3), and (100, -3) becomes (3, 100); the slant is thus known
    // only up to a right angle.
    if (m_slant.x < 0) m_slant = tagEDGEPOINT{m_slant.y, -m_slant.x};
    if (m_slant.y < 0) m_slant = tagEDGEPOINT{-m_slant.y, m_slant.x};
    if (m_slant.x == 0) m_slant = tagEDGEPOINT{m_slant.y, 0};
    return 0;
}

// Takes the outermost boundary values, ignoring about a millimetre at each end of the valid range.
void CDetectSlantAndSize_SideEdge::CalcRect(const std::vector<int32_t>& left, const std::vector<int32_t>& right,
                                            int32_t lines) {
    const int32_t dpi = std::min(m_xdpi, m_ydpi);
    const int32_t mm = dpi * 1000 / 25400;
    const int32_t cm = dpi * 10000 / 25400;
    // Starts inside out, so if no entry counts, the size test below fails and the whole scanned
    // area is used.
    int32_t l = m_width, b = 0, r = 0, t = lines;
    int32_t first = 0, last = 0;
    ValidRange(left, lines, first, last);
    {
        for (int32_t y = first + mm; y < last - mm; ++y) {
            if (left[static_cast<size_t>(y)] < 0) continue;
            l = std::min(l, left[static_cast<size_t>(y)]);
            r = std::max(r, right[static_cast<size_t>(y)]);
        }
    }
    ValidRange(m_top, m_width, first, last);
    {
        for (int32_t x = first + mm; x < last - mm; ++x) {
            if (m_top[static_cast<size_t>(x)] < 0) continue;
            t = std::min(t, m_top[static_cast<size_t>(x)]);
            b = std::max(b, m_bottom[static_cast<size_t>(x)]);
        }
    }
    // A sheet of one centimetre or less in either direction is not believed.
    if (r - l <= cm || b - t <= cm) {
        l = 0;
        b = lines;
        r = m_width;
        t = 0;
    }
    m_rect[0] = l;
    m_rect[1] = b;
    m_rect[2] = r;
    m_rect[3] = t;
}

// Corner order is left-bottom, right-bottom, right-top, left-top.
void CDetectSlantAndSize_SideEdge::SetFourPointFromRect() {
    m_corner[0] = tagEDGEPOINT{m_rect[0], m_rect[1]};
    m_corner[1] = tagEDGEPOINT{m_rect[2], m_rect[1]};
    m_corner[2] = tagEDGEPOINT{m_rect[2], m_rect[3]};
    m_corner[3] = tagEDGEPOINT{m_rect[0], m_rect[3]};
}

// Encloses the boundary points between two lines parallel to the slant and two perpendicular to
// it, then intersects them. A level slant would divide by zero below and uses the rectangle
// instead.
void CDetectSlantAndSize_SideEdge::CalcFourPoint(const std::vector<int32_t>& left, const std::vector<int32_t>& right,
                                                 int32_t lines) {
    if (m_slant.x == 0 || m_slant.y == 0) {
        SetFourPointFromRect();
        return;
    }
    int64_t a = m_slant.x, b = m_slant.y;
    if (a < 0) {
        const int64_t t = a;
        a = b;
        b = -t;
    }
    const int32_t mm = std::min(m_xdpi, m_ydpi) * 1000 / 25400;
    int32_t l = m_rect[0], bo = m_rect[1], r = m_rect[2], t = m_rect[3];
    // Moves the range a millimetre inwards to stay clear of the corners, if the rectangle is large
    // enough.
    if (t + mm <= bo - mm && l + mm <= r - mm) {
        t += mm;
        bo -= mm;
        l += mm;
        r -= mm;
    }
    int64_t m1 = INT64_MAX, M1 = INT64_MIN, m2 = INT64_MAX, M2 = INT64_MIN;
    // Both give the x at which a line through the point meets y = 0: across for the perpendicular
    // line, along for the parallel one. With slant (100, 3), point (200, 1000) gives 200 + 30 =
    // 230 and 200 - 33333 = -33133.
    auto across = [&](int64_t x, int64_t y) { return x + b * y / a; };
    auto along = [&](int64_t x, int64_t y) { return x - a * y / b; };
    // Left and top points feed the minima, right and bottom points the maxima.
    auto low = [&](int64_t x, int64_t y) {
        m1 = std::min(m1, across(x, y));
        m2 = std::min(m2, along(x, y));
    };
    auto high = [&](int64_t x, int64_t y) {
        M1 = std::max(M1, across(x, y));
        M2 = std::max(M2, along(x, y));
    };
    for (int32_t y = std::max(t, 0); y < std::min(bo, lines); ++y) {
        const int32_t lx = left[static_cast<size_t>(y)], rx = right[static_cast<size_t>(y)];
        if (lx < 0 || rx < 0) continue;
        low(lx, y);
        high(rx, y);
    }
    for (int32_t x = std::max(l, 0); x < std::min(r, m_width); ++x) {
        const int32_t ty = m_top[static_cast<size_t>(x)], by = m_bottom[static_cast<size_t>(x)];
        if (ty < 0 || by < 0) continue;
        low(x, ty);
        high(x, by);
    }
    if (m1 == INT64_MAX || M1 == INT64_MIN) {
        SetFourPointFromRect();
        return;
    }
    const auto A = static_cast<int32_t>(a), B = static_cast<int32_t>(b);
    // The along value falls as y grows, so for a shallow slant m2 belongs to the bottom edge and
    // M2 to the top, which yields the same corner order as the rectangle.
    m_corner[0] = SideEdge_cross_y_x(A, B, static_cast<int32_t>(m2), static_cast<int32_t>(m1));
    m_corner[1] = SideEdge_cross_y_x(A, B, static_cast<int32_t>(m2), static_cast<int32_t>(M1));
    m_corner[2] = SideEdge_cross_y_x(A, B, static_cast<int32_t>(M2), static_cast<int32_t>(M1));
    m_corner[3] = SideEdge_cross_y_x(A, B, static_cast<int32_t>(M2), static_cast<int32_t>(m1));
}

int32_t CDetectSlantAndSize_SideEdge::CalcCore() {
    const int32_t lines = m_lines;
    std::vector<int32_t> left, right;
    try {
        left.resize(static_cast<size_t>(lines));
        right.resize(static_cast<size_t>(lines));
    } catch (const std::bad_alloc&) {
        return IP_ERR_NO_MEMORY;
    }
    for (int32_t y = 0; y < lines; ++y) {
        left[static_cast<size_t>(y)] = LeftEdge(y);
        right[static_cast<size_t>(y)] = RightEdge(y);
    }
    const int32_t minRun = static_cast<int32_t>(static_cast<int64_t>(std::min(m_xdpi, m_ydpi)) * m_option.lMinRun / 25400);
    for (int32_t y = 0; y < lines; ++y) {
        const size_t i = static_cast<size_t>(y);
        // Drops lines whose two boundaries lie too close together to be the sheet.
        if (left[i] >= 0 && right[i] - left[i] < minRun) left[i] = right[i] = -1;
    }
    int32_t rc = 0;
    try {
        rc = CalcSlant(left, right, lines);
    } catch (const std::bad_alloc&) {
        rc = IP_ERR_NO_MEMORY;
    }
    // Only lack of memory ends the calculation. Without a usable outline the rectangle is still
    // computed, and the call succeeds with slant (1, 0) and the rectangle's corners.
    if (rc == IP_ERR_NO_MEMORY) return rc;
    CalcRect(left, right, lines);
    if (rc != 0) {
        m_slant = tagEDGEPOINT{1, 0};
        SetFourPointFromRect();
        return 0;
    }
    CalcFourPoint(left, right, lines);
    return 0;
}

// The argument is ignored; the options given to Initialize apply.
int32_t CDetectSlantAndSize_SideEdge::Calc(const tagOPTION*) { return CalcCore(); }

// Between Initialize and Calc all values are zero.
int32_t CDetectSlantAndSize_SideEdge::GetResult(int32_t* rect, tagEDGEPOINT* slant, tagEDGEPOINT* corners) {
    if (rect) std::copy(std::begin(m_rect), std::end(m_rect), rect);
    if (slant) *slant = m_slant;
    if (corners) std::copy(std::begin(m_corner), std::end(m_corner), corners);
    return 0;
}
