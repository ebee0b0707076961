/*
 * Measures the outline of a scanned page: corners, slant and enclosing rectangle. Initialize
 * prepares six per-column profiles and lends the first four to m_calc, piece feeds it the bands,
 * and result derives profiles 4 (border edge) and 5 (shadow edge) and fits lines to them. The
 * steps of result hand on their findings in members and change the profiles in place, so their
 * order matters. With bTopShadow, called mode 1 here, the shadow edge is the top one, otherwise
 * the bottom one. Checks at the end replace a doubtful answer wholly or only level it.
 */
#include "Detection/Engines/CDetectSize3.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <numeric>

#include "Detection/Common/BandFeed.h"
#include "Detection/Common/EdgeGeometry.h"
#include "Detection/Common/EdgePredicates.h"
#include "Detection/Common/EdgeProfile.h"
#include "Detection/Common/EngineMath.h"
#include "Detection/Common/ScannedArea.h"
#include "Detection/Engines/OutlineSlant.h"

using namespace DetectMath;

CDetectSize3::CDetectSize3() = default;
CDetectSize3::~CDetectSize3() = default;

// Clears the previous page's findings and refills the profiles with -1 before the searcher gets
// their addresses. A width below 1 answers kNoMemory.
int32_t CDetectSize3::Initialize(const CImg::tagIMGSET& page, const tagOPTION& option) {
    if (option.ulSize != sizeof(tagOPTION) || page.xdpi < 1 || page.ydpi < 1) return DetectCode::kBadParameter;
    // Only one 8-bit channel is searched: grey pages or the green samples of colour pages.
    if (page.bpp != 8 && page.bpp != 24) return DetectCode::kBadParameter;
    m_left = m_bottom = m_right = m_top = 0;
    std::fill(std::begin(m_corner), std::end(m_corner), tagEDGEPOINT{0, 0});
    m_slant = {1, 0};
    m_slants[0] = m_slants[1] = {1, 0};
    m_edgeExtent = m_topReference = false;
    if (page.width <= 0) return DetectCode::kNoMemory;
    try {
        for (auto& p : m_EdgePoints) p.assign(static_cast<size_t>(page.width), -1);
    } catch (const std::bad_alloc&) {
        return DetectCode::kNoMemory;
    }

    // m_scanned keeps the page's own measures, while m_work follows the scaling in
    // revise_resolution until revise_datas resets it.
    m_scanned = {page.width, page.height, page.xdpi, page.ydpi};
    m_work = m_scanned;
    m_bpp = page.bpp;
    m_order = page.pixelorder;
    m_opt = option;
    // Columns per centimetre, 118 at 300 dpi; later the distance allowed between an edge and its
    // fitted line.
    m_ppcm = page.xdpi * 100 / 254;
    if (m_opt.lThreshold1 < 0) m_opt.lThreshold1 = 10;
    if (m_opt.lThreshold2 < 0) m_opt.lThreshold2 = 50;
    if (m_opt.lInset < 0) m_opt.lInset = page.xdpi * 10 / 254;
    if (m_opt.lLineDistance < 1) m_opt.lLineDistance = page.ydpi * 15 / 254;
    // Values below 1 are replaced, so the searcher's unlimited setting, a negative limit, is not
    // reached from here.
    if (m_opt.lRunLimit < 1) m_opt.lRunLimit = page.ydpi * 15 / 254;
    if (m_opt.lDarkLevel < 1) m_opt.lDarkLevel = 100;
    // Must precede the cast to 8 bits below, where 300 would turn into 44.
    m_opt.lDarkLevel = std::clamp(m_opt.lDarkLevel, 0, 255);
    m_inset = m_opt.lInset;

    CCalcEdge3::Geometry g{page.width, 0, 8, page.ydpi};
    const int32_t fullSync = page.sync != 0 ? page.sync : CImg::defaultSync(page.width, page.bpp);
    if (page.bpp == 24 && page.pixelorder == 1) {
        // Planar colour is searched like a grey page: one plane, a third of the stride, and the
        // depth of 8 set above.
        g.sync = fullSync / 3;
    } else {
        g.sync = fullSync;
        g.bpp = page.bpp;
    }
    CCalcEdge3::Profiles prof{{m_EdgePoints[0].data(), m_EdgePoints[1].data(), m_EdgePoints[2].data(),
                               m_EdgePoints[3].data()}};
    if (!m_calc.initialize(static_cast<uint8_t>(m_opt.lThreshold1), static_cast<uint8_t>(m_opt.lThreshold2),
                           m_opt.lLineDistance, m_opt.lRunLimit, static_cast<uint8_t>(m_opt.lDarkLevel),
                           m_opt.bTopShadow != 0, g, prof))
        return DetectCode::kNoMemory;
    return DetectCode::kOk;
}

// Needs Initialize first, as width, depth and pixel order are taken from that call. Empty bands
// are accepted and ignored; a stride of 0 is worked out from the width and depth.
int32_t CDetectSize3::piece(const CImg::tagIMGSET& band) {
    if (!band.buffer || band.height <= 0) return DetectCode::kOk;
    if (band.width != m_scanned.width) return DetectCode::kBadParameter;
    const int32_t sync = band.sync != 0 ? band.sync : CImg::defaultSync(band.width, m_bpp);
    BandFeed::searchLines(m_calc, BandFeed::channel(band.buffer, m_bpp, m_order, sync), band.height, sync);
    return DetectCode::kOk;
}

// The limit is 900 mm, 10629 lines at 300 dpi. calc_slant_and_rect spells out the same test, so
// the two must be changed together.
bool CDetectSize3::IsTooLongPaper() const {
    return m_opt.lPaperLength > 0 && m_opt.lPaperLength >= m_scanned.ydpi * 9000 / 254;
}

int32_t CDetectSize3::result(const CImg::tagIMGSET& page, tagDETECTSIZEINFO& info, const tagOPTION& option) {
    if (info.ulSize != sizeof(tagDETECTSIZEINFO)) return DetectCode::kBadParameter;
    int32_t rc = Initialize(page, option);
    if (rc < 0) return rc;
    rc = piece(page);
    if (rc < 0) return rc;
    return result(info, option);
}

int32_t CDetectSize3::result(tagDETECTSIZEINFO& info, const tagOPTION& option) {
    TakeResultMargins(m_opt, option);
    if (m_EdgePoints[0].empty()) {  // never initialised: nothing to measure
        roll_back_result(info);
        return DetectCode::kOk;
    }
    // Order matters: the slant is fitted to profiles 4 and 5 built here, calc_points needs that
    // slant and rectangle, and make_result scales back to the page's resolutions before it checks.
    revise_edge_data();
    calc_slant_and_rect();
    calc_points();
    make_result(info);
    return DetectCode::kOk;
}

// Makes pixels square by lowering the finer axis to the coarser one, so that slants and distances
// can be reckoned alike in both directions.
void CDetectSize3::revise_resolution() {
    const int32_t xdpi = m_work.xdpi, ydpi = m_work.ydpi;
    if (ydpi < xdpi) {
        const int32_t w = static_cast<int32_t>(int64_t(ydpi) * m_work.width / xdpi);
        for (auto& p : m_EdgePoints) {
            // Copying in place works because the source column is never left of the target: at 600
            // x 300 dpi column 10 reads column 20, which has not been overwritten yet.
            for (int32_t i = 0; i < w; ++i) p[static_cast<size_t>(i)] = p[static_cast<size_t>(int64_t(i) * xdpi / ydpi)];
            p.resize(static_cast<size_t>(std::max(w, 0)));
        }
        m_ppcm = static_cast<int32_t>(int64_t(m_ppcm) * ydpi / xdpi);
        m_inset = static_cast<int32_t>(int64_t(m_inset) * ydpi / xdpi);
        m_work.xdpi = ydpi;
        m_work.width = w;
    } else if (xdpi < ydpi) {
        for (auto& p : m_EdgePoints)
            for (auto& e : p)
                if (e != -1) e = static_cast<int32_t>(int64_t(e) * xdpi / ydpi);
        m_work.ydpi = xdpi;
        m_work.height = static_cast<int32_t>(int64_t(m_work.height) * xdpi / ydpi);
    }
}

// Merges the searched profiles in pairs: 2 and 3 give the shadow edge in profile 5, 0 and 1 the
// border edge in profile 4. The shifts by d must come before values are compared.
void CDetectSize3::revise_edge_data() {
    revise_resolution();
    auto& p0 = m_EdgePoints[0];
    auto& p1 = m_EdgePoints[1];
    auto& p2 = m_EdgePoints[2];
    auto& p3 = m_EdgePoints[3];
    auto& p4 = m_EdgePoints[4];
    auto& p5 = m_EdgePoints[5];
    const int32_t d = m_calc.lineDistance();
    const bool mode1 = m_opt.bTopShadow != 0;
    if (mode1) {
        for (auto* p : {&p2, &p3})
            for (auto& e : *p)
                if (e != -1) e += d;
    }
    const int32_t halfMm = m_work.ydpi * 5 / 254;
    for (size_t i = 0; i < p5.size(); ++i) {
        if (!mode1) {
            // Mode 0 takes the later of the two shadow lines. As -1 is below any line, a column
            // stays empty only when both are missing.
            p5[i] = p3[i] == -1 ? p2[i] : std::max(p2[i], p3[i]);
        } else {
            // Mode 1 takes the earlier line, but must test for -1 first because a plain minimum
            // would choose it.
            p5[i] = p3[i] == -1 ? p2[i] : (p2[i] != -1 && p2[i] < p3[i] ? p2[i] : p3[i]);
        }
        // Unlike the shadow edge, the border edge needs both changes in a column.
        if (p0[i] == -1 || p1[i] == -1) {
            p4[i] = -1;
        } else if (!mode1) {
            // Prefers p0 unless it lies over half a millimetre behind p1. With d = 17 and 5 lines
            // for half a millimetre, 100 and 95 become 117 and 125 and give 117; 100 and 80 become
            // 117 and 110 and give 110.
            p0[i] += d;
            p1[i] += 9 * d / 5;
            p4[i] = p0[i] <= p1[i] + halfMm ? p0[i] : p1[i];
        } else {
            // Mode 1 shifts the other way: with d = 17, 3000 and 2990 become 2983 and 2990, and
            // the later line, 2990, is taken.
            p0[i] -= d;
            p4[i] = std::max(p0[i], p1[i]);
        }
    }
    // remove_noize: edge pieces no longer than a centimetre are noise.
    const int32_t cm = m_scanned.xdpi * 100 / 254;
    filtering_edge_data(p5.data(), static_cast<int32_t>(p5.size()), cm);
    filtering_edge_data(p4.data(), static_cast<int32_t>(p4.size()), cm);
}

// Fits the slant of one edge and notes its first and last columns. The profile is smoothed and
// thinned in place, and the later steps go on with that state. Without a usable outline ok stays
// false, but the columns found are still returned.
CDetectSize3::EdgeFit CDetectSize3::calc_slant_and_width_core(std::vector<int32_t>& v, bool top) {
    EdgeFit fit;
    const int32_t p = firstValid(v), q = lastValid(v);
    if (p < 0) {
        // Neutral values: the minimum and maximum over both edges in calc_slant_and_rect then
        // ignore this edge.
        fit.left = INT32_MAX;
        fit.right = -1;
        return fit;
    }
    fit.left = p;
    fit.right = q;
    if (p >= q) return fit;

    const int32_t window = std::max(3, m_work.xdpi * 100 / 2540);
    revise_median_ex(v.data() + p, q - p, window);
    const int32_t d = m_calc.lineDistance();
    const int32_t n = m_calc.comparisons();
    for (int32_t i = p; i < q; ++i) {
        if (top ? v[static_cast<size_t>(i)] <= d * 180 / 100 : v[static_cast<size_t>(i)] > n)
            v[static_cast<size_t>(i)] = -1;
    }

    std::vector<int32_t> out;
    int32_t apexIgnored = -1;
    get_outline_ex(v.data(), p, q, out, apexIgnored, top);

    const OutlineSlant os = slant_from_outline(v.data(), out, top, m_ppcm, true);
    if (os.kind == OutlineSlant::Failed) return fit;
    // A level outline is still a success; its y of 0 makes calc_points use an upright rectangle.
    fit.slant = os.kind == OutlineSlant::Level ? tagEDGEPOINT{os.apexWidth, 0} : os.slant;
    fit.ok = true;
    return fit;
}

// Encloses both edges. If neither has a valid column, m_left and m_right keep their earlier
// values.
void CDetectSize3::calc_rect() {
    const auto& p5 = m_EdgePoints[5];
    const auto& p4 = m_EdgePoints[4];
    const int32_t f5 = firstValid(p5), f4 = firstValid(p4);
    if (f5 >= 0 || f4 >= 0) {
        m_left = f5 < 0 ? f4 : (f4 < 0 ? f5 : std::min(f5, f4));
        m_right = std::max(lastValid(p5), lastValid(p4));
    }
    const auto& t = topEdge();
    m_top = t.empty() ? 500000 : CMinEx::key(*std::min_element(t.begin(), t.end(), CMinEx()));
    const auto& b = bottomEdge();
    m_bottom = b.empty() ? -1 : *std::max_element(b.begin(), b.end());
}

// Fits both edges, chooses the slant for the corners and the edge the later checks refer to, and
// sets the rectangle. The shadow edge is decisive: without its slant the page is taken as level.
void CDetectSize3::calc_slant_and_rect() {
    m_edgeExtent = false;
    m_topReference = true;
    bool oneEdge = false;
    const bool mode1 = m_opt.bTopShadow != 0;
    EdgeFit f1 = calc_slant_and_width_core(topEdge(), true);
    EdgeFit f2 = calc_slant_and_width_core(bottomEdge(), false);
    // A tilted bottom slant has its parts the other way round from the top one. A level one must
    // stay as it is, or {w, 0} would become upright.
    if (f2.slant.y != 0) std::swap(f2.slant.x, f2.slant.y);

    const bool shadowOk = mode1 ? f1.ok : f2.ok;
    const bool borderOk = mode1 ? f2.ok : f1.ok;
    m_slants[0] = f1.slant;
    m_slants[1] = f2.slant;
    if (!shadowOk) {
        m_slant = {1, 0};
        calc_rect();
        return;
    }
    // The border edge borrows the shadow edge's slant. The two then agree by construction, so
    // oneEdge keeps that from counting as agreement below.
    if (!borderOk) {
        if (mode1) f2.slant = f1.slant;
        else f1.slant = f2.slant;
        oneEdge = true;
    }
    if (m_opt.lPaperLength >= 1 && m_opt.lPaperLength >= m_scanned.ydpi * 9000 / 254) {
        m_slant = {1, 0};
        calc_rect();
        return;
    }
    m_slant = m_opt.bBottomSlant ? f2.slant : f1.slant;
    // Tells the checks which edge to measure against: the one that supplied the slant, or the
    // other if that one had no fit of its own.
    m_topReference = m_opt.bBottomSlant ? !f2.ok : f1.ok;

    const tagEDGEPOINT s1 = normalForm(f1.slant);
    const tagEDGEPOINT s2 = normalForm(f2.slant);
    m_slants[0] = s1;
    m_slants[1] = s2;
    m_left = std::min(f1.left, f2.left);
    m_right = std::max(f1.right, f2.right);
    const auto& t = topEdge();
    m_top = CMinEx::key(*std::min_element(t.begin(), t.end(), CMinEx()));
    const auto& b = bottomEdge();
    m_bottom = *std::max_element(b.begin(), b.end());

    // Cross over dot product is the tangent of the angle between both edges. Up to 18/1024, about
    // 1 degree, they agree; from 108/1024, about 6 degrees, the slant is given up; in between it
    // is kept without edge agreement. Slants (100, 2) and (100, 3) give 100 and 10006, and 102400
    // <= 180108 means agreement.
    const int64_t cross = std::llabs(int64_t(s1.x) * s2.y - int64_t(s1.y) * s2.x);
    const int64_t dot = std::llabs(int64_t(s1.x) * s2.x + int64_t(s1.y) * s2.y);
    if (cross * 1024 <= dot * 18) {
        m_edgeExtent = !oneEdge;
    } else if (cross * 1024 >= dot * 108) {
        m_slant = {1, 0};
    }
}

// Corners run bottom left, bottom right, top right, top left. The inset is halved sideways: 11
// gives 5 columns but 11 lines.
void CDetectSize3::set_pos_from_rct() {
    const int32_t m = m_inset;
    m_corner[0] = {m_left + m / 2, m_bottom - m};
    m_corner[1] = {m_right - m / 2, m_bottom - m};
    m_corner[2] = {m_right - m / 2, m_top + m};
    m_corner[3] = {m_left + m / 2, m_top + m};
}

// Takes the sides from the shadow edge alone. If the rectangle touches the first or last column,
// or profile 5 is empty, the page's own side is used.
void CDetectSize3::set_pos_from_edge() {
    const auto& p5 = m_EdgePoints[5];
    const int32_t w = static_cast<int32_t>(p5.size());
    const int32_t f5 = firstValid(p5), l5 = lastValid(p5);
    const int32_t left = m_left > 0 && f5 >= 0 ? f5 : 0;
    const int32_t right = m_right + 1 < w && l5 >= 0 ? l5 : w - 1;
    const int32_t m = m_inset;
    m_corner[0] = {left + m / 2, m_bottom - m};
    m_corner[1] = {right - m / 2, m_bottom - m};
    m_corner[2] = {right - m / 2, m_top + m};
    m_corner[3] = {left + m / 2, m_top + m};
}

// Turns slant and rectangle into four corners. The outline is also saved in m_polyline for
// check_document_line, bending at corner 3 or 1 according to the reference edge.
void CDetectSize3::calc_points() {
    auto polyline = [this] {
        m_polyline[0] = m_corner[0];
        m_polyline[1] = m_topReference ? m_corner[3] : m_corner[1];
        m_polyline[2] = m_corner[2];
    };
    if (m_slant.x == 0 || m_slant.y == 0) {
        if (m_edgeExtent) set_pos_from_edge();
        else set_pos_from_rct();
        polyline();
        return;
    }
    const tagEDGEPOINT ns = normalForm(m_slant);
    const int64_t a = ns.x, b = ns.y;
    const bool mode1 = m_opt.bTopShadow != 0;
    const auto& bottom = bottomEdge();
    const auto& p5 = m_EdgePoints[5];
    const auto& p4 = m_EdgePoints[4];
    const auto& topRef = mode1 ? m_EdgePoints[5] : m_EdgePoints[0];
    int64_t Y0 = INT64_MIN, X1 = INT64_MIN, X4 = INT64_MIN, Y2 = INT64_MAX, X3 = INT64_MAX, X5 = INT64_MAX;
    const int32_t from = std::max(m_left, 0);
    const int32_t to = std::min<int32_t>(m_right, static_cast<int32_t>(p5.size()));
    for (int32_t x = from; x < to; ++x) {
        const size_t i = static_cast<size_t>(x);
        if (bottom[i] != -1) Y0 = std::max(Y0, (a * bottom[i] - b * x) / a);
        if (topRef[i] != -1) Y2 = std::min(Y2, (a * topRef[i] - b * x) / a);
        if (p5[i] != -1) {
            const int64_t xi = (a * x + b * p5[i]) / a;
            X1 = std::max(X1, xi);
            X3 = std::min(X3, xi);
        }
        if (p4[i] != -1) {
            const int64_t xi = (a * x + b * p4[i]) / a;
            X4 = std::max(X4, xi);
            X5 = std::min(X5, xi);
        }
    }
    // X4 and X5 now span both profiles, while X1 and X3 still belong to the shadow edge alone.
    X4 = std::max(X4, X1);
    X5 = std::min(X5, X3);
    if (Y0 == INT64_MIN || Y2 == INT64_MAX || X4 == INT64_MIN || X5 == INT64_MAX) {
        set_pos_from_rct();  // no edge inside the rectangle to fit lines to
        polyline();
        return;
    }
    const int32_t N = m_calc.comparisons();
    const int32_t d = m_calc.lineDistance();
    // The shadow edge's own sides are used only if both edges agree and top and bottom keep clear
    // of the scan's ends; otherwise the span of both profiles replaces them.
    const bool nearEnds = !m_edgeExtent || m_bottom >= N - d - 1 || m_top <= d + 1;
    if (m_left < 1 || nearEnds || X3 == INT64_MAX) X3 = X5;
    if (m_work.width <= m_right + 1 || nearEnds || X1 == INT64_MIN) X1 = X4;

    // calc_4points_core: shadow-side corners A, border-side corners B pulled in by a
    // millimetre, then the bounding box of all eight in the slanted frame.
    const int32_t ia = static_cast<int32_t>(a), ib = static_cast<int32_t>(b);
    auto c32 = [](int64_t v) { return static_cast<int32_t>(v); };
    // Each pair of intercepts becomes a point again, in the order bottom left, bottom right, top
    // right, top left within each four.
    tagEDGEPOINT pts[8] = {
        cross_y_x(ia, ib, c32(Y0), c32(X3)), cross_y_x(ia, ib, c32(Y0), c32(X1)),
        cross_y_x(ia, ib, c32(Y2), c32(X1)), cross_y_x(ia, ib, c32(Y2), c32(X3)),
        cross_y_x(ia, ib, c32(Y0), c32(X5)), cross_y_x(ia, ib, c32(Y0), c32(X4)),
        cross_y_x(ia, ib, c32(Y2), c32(X4)), cross_y_x(ia, ib, c32(Y2), c32(X5)),
    };
    const int32_t mm = m_work.ydpi * 1000 / 25400;
    const int32_t n = floorLength(m_slant.x, m_slant.y);
    if (n >= 1) {
        const int32_t A = ia, B = ib;
        // One step along the slant and one across it, both inwards: A = 4, B = 3, n = 5 and mm =
        // 10 move the bottom left corner by (14, -2).
        const tagEDGEPOINT off[4] = {{B + A, B - A}, {B - A, -B - A}, {-B - A, A - B}, {A - B, B + A}};
        for (int k = 0; k < 4; ++k) {
            pts[4 + k].x += div64(int64_t(off[k].x) * mm, n);
            pts[4 + k].y += div64(int64_t(off[k].y) * mm, n);
        }
    }
    int64_t umin = INT64_MAX, umax = INT64_MIN, vmin = INT64_MAX, vmax = INT64_MIN;
    for (const auto& pt : pts) {
        const int64_t u = (a * pt.y - b * pt.x) / a;
        const int64_t v = (a * pt.x + b * pt.y) / a;
        umin = std::min(umin, u);
        umax = std::max(umax, u);
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
    }
    tagEDGEPOINT c[4] = {cross_y_x(ia, ib, c32(umax), c32(vmin)), cross_y_x(ia, ib, c32(umax), c32(vmax)),
                         cross_y_x(ia, ib, c32(umin), c32(vmax)), cross_y_x(ia, ib, c32(umin), c32(vmin))};
    if (m_slant.y < m_slant.x) {
        std::copy(c, c + 4, m_corner);
    } else {
        // For a steep slant the numbering turns by one place, which the table of large steps below
        // relies on.
        m_corner[0] = c[3];
        m_corner[1] = c[0];
        m_corner[2] = c[1];
        m_corner[3] = c[2];
    }
    // Saved before the inset, so that the check compares the profile with the edge itself.
    polyline();

    const int32_t m = m_inset;
    if (m == 0) return;
    const int32_t sa = m_slant.x, sb = m_slant.y;
    const int32_t len = floorLength(sa, sb);
    if (len == 0) {
        set_pos_from_rct();
        return;
    }
    // Both tables move the side facing the page's end in by two insets and the others by one:
    // corners 0 and 1 here, corners 1 and 2 in the steep case. With sa = 4, sb = 3, len = 5 and m
    // = 10 corner 0 moves by (20, -10).
    const tagEDGEPOINT small[4] = {{sa + 2 * sb, sb - 2 * sa}, {2 * sb - sa, -2 * sa - sb}, {-sb - sa, sa - sb}, {sa - sb, sa + sb}};
    const tagEDGEPOINT large[4] = {{sa + sb, sb - sa}, {sb - 2 * sa, -2 * sb - sa}, {-2 * sa - sb, sa - 2 * sb}, {sa - sb, sa + sb}};
    const tagEDGEPOINT* dir = sb < sa ? small : large;
    for (int k = 0; k < 4; ++k) {
        m_corner[k].x += div64(int64_t(m) * dir[k].x, len);
        m_corner[k].y += div64(int64_t(m) * dir[k].y, len);
    }
}

// Undoes revise_resolution for the answer: after 600 x 300 dpi column 1000 becomes 2000 again.
// m_polyline and the profiles stay in the working scale, where check_document_line compares them.
void CDetectSize3::revise_datas() {
    const int32_t xdpi = m_scanned.xdpi, ydpi = m_scanned.ydpi;
    if (xdpi != ydpi) {
        if (ydpi < xdpi) {
            for (auto& c : m_corner) c.x = div64(int64_t(c.x) * xdpi, ydpi);
            m_slant.x = div64(int64_t(m_slant.x) * xdpi, ydpi);
            m_left = div64(int64_t(m_left) * xdpi, ydpi);
            m_right = div64(int64_t(m_right) * xdpi, ydpi);
        } else {
            for (auto& c : m_corner) c.y = div64(int64_t(c.y) * ydpi, xdpi);
            m_slant.y = div64(int64_t(m_slant.y) * ydpi, xdpi);
            m_bottom = div64(int64_t(m_bottom) * ydpi, xdpi);
            m_top = div64(int64_t(m_top) * ydpi, xdpi);
        }
    }
    m_work = m_scanned;
}

void CDetectSize3::make_result(tagDETECTSIZEINFO& info) {
    // Has to come first, as the line counts and page width used below are in the page's own
    // resolutions.
    revise_datas();
    info.ulSize = sizeof(tagDETECTSIZEINFO);
    const int32_t mm = m_scanned.xdpi * 1000 / 25400;
    info.vSlant = m_slant;
    std::copy(m_corner, m_corner + 4, info.ptCorner);
    info.lLeft = std::max(0, std::min(m_corner[0].x, m_left + mm));
    info.lRight = std::min(m_scanned.width, std::max(m_corner[2].x, m_right - mm));
    const int32_t N = m_calc.comparisons();
    const int32_t d = m_calc.lineDistance();
    const bool mode1 = m_opt.bTopShadow != 0;
    if (N < m_corner[1].y + d) {
        info.lBottom = std::min(N, m_corner[1].y);
        if (!mode1 && m_bottom < N - 2 * d) info.lBottom = m_bottom;
    } else {
        info.lBottom = m_bottom;
    }
    if (m_corner[3].y < d) {
        info.lTop = std::max(0, m_corner[3].y);
        if (mode1 && m_top + 2 * d > 0) info.lTop = m_top;
    } else {
        info.lTop = m_top;
    }
    revise_result(info);
}

// True means the corners do not cross, so the caller negates it to find an error.
bool CDetectSize3::check_inner_error(const tagDETECTSIZEINFO& info) const {
    return !cornersCrossed(info.ptCorner, info.vSlant);
}

// The outline must fill the compared lines up to 10 mm plus the bottom margin: 3483 usable lines
// at 300 dpi and no margin call for a height of 3365. An outline measured from the bottom edge
// also needs a bottom margin of 5 mm or more.
bool CDetectSize3::check_image_length(const tagDETECTSIZEINFO& info) const {
    const int32_t S = m_calc.comparisons() - m_opt.lTopMargin - m_calc.lineDistance();
    if (m_opt.lPaperLength != 0 && m_opt.lPaperLength > S) return false;
    const int32_t ydpi = m_scanned.ydpi;
    return S - (ydpi * 10000 / 25400 + m_opt.lBottomMargin) <= info.lBottom - info.lTop &&
           (m_topReference || m_opt.lBottomMargin >= ydpi * 5000 / 25400);
}

// One negative coordinate switches the check off. Otherwise one sensor within m_ppcm of the
// outline is enough.
bool CDetectSize3::check_sensor_pos(const tagDETECTSIZEINFO& info) const {
    for (const auto& s : m_opt.ptSensor)
        if (s.x < 0 || s.y < 0) return true;
    const tagEDGEPOINT& c0 = info.ptCorner[0];
    const tagEDGEPOINT& c3 = info.ptCorner[3];
    const tagEDGEPOINT& c2 = info.ptCorner[2];
    for (const auto& s : m_opt.ptSensor) {
        const int32_t line = s.x <= c3.x ? lineAt(c3, c0, s.x) : lineAt(c3, c2, s.x);
        if (std::abs(s.y - line) <= m_ppcm) return true;
    }
    return false;
}

// Fewer than half the columns may lie more than m_ppcm off the saved outline. An edge with fewer
// than two valid columns fails.
bool CDetectSize3::check_document_line() const {
    const auto& ref = m_topReference ? topEdge() : bottomEdge();
    const int32_t f = firstValid(ref), l = lastValid(ref);
    if (f < 0 || f >= l) return false;
    const tagEDGEPOINT& a = m_polyline[0];
    const tagEDGEPOINT& mid = m_polyline[1];
    const tagEDGEPOINT& c = m_polyline[2];
    int32_t bad = 0;
    const int32_t count = l - f;
    for (int32_t x = f; x < l; ++x) {
        int32_t line;
        if (x == mid.x) line = mid.y;
        else if (x < mid.x) line = lineAt(mid, a, x);
        else line = lineAt(mid, c, x);
        if (std::abs(ref[static_cast<size_t>(x)] - line) > m_ppcm) ++bad;
    }
    return bad < count / 2;
}

// Crossed corners or a wrong length discard the whole answer. A missed sensor in mode 0 or a
// poorly matched border edge gives up only the slant and the reference edge, as the shadow edge
// still holds.
void CDetectSize3::revise_result(tagDETECTSIZEINFO& info) {
    if (!check_inner_error(info) || !check_image_length(info)) {
        roll_back_result(info);
        return;
    }
    const bool mode1 = m_opt.bTopShadow != 0;
    if (!check_sensor_pos(info)) {
        if (mode1) roll_back_result(info);
        else roll_back_slant_result(info);
        return;
    }
    if (!check_document_line()) {
        const bool refIsBorder = m_topReference != mode1;  // the border edge is profile 4
        if (refIsBorder) roll_back_slant_result(info);
        else roll_back_result(info);
    }
}

void CDetectSize3::roll_back_result(tagDETECTSIZEINFO& info) const {
    ScannedAreaLessMargins(info, m_opt, m_scanned.width, m_calc.comparisons());
}

// Levels the answer but keeps the sides: the reference edge moves out to the last compared line or
// the top margin, and the corners are rebuilt last, from the corrected rectangle.
void CDetectSize3::roll_back_slant_result(tagDETECTSIZEINFO& info) const {
    info.vSlant = {1, 0};
    if (!m_topReference) info.lBottom = std::max(info.lBottom, m_calc.comparisons());
    else info.lTop = std::min(info.lTop, m_opt.lTopMargin);
    info.lLeft = std::max(0, info.lLeft);
    info.lTop = std::max(0, info.lTop);
    if (info.lRight < 0) info.lRight = m_scanned.width - info.lLeft;
    CornersFromRect(info);
}
