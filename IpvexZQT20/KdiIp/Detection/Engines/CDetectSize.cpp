/*
 * Finds a page's corners and slant from four per-column edge profiles that m_calc fills while
 * strips arrive. Initialize must come first: it sizes the profiles, hands their addresses to
 * m_calc and stores the options with defaults filled in. Then piece feeds the strips, and result
 * turns the profiles into an answer; -1 in a profile marks a column without an edge. The fit runs
 * on copies brought to square pixels, and an answer that fails a check is replaced by the scanned
 * area less the margins. CDetectSize2 reads two of the profiles without a fit.
 */
#include "Detection/Engines/CDetectSize.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "Detection/Common/BandFeed.h"
#include "Detection/Common/EdgePredicates.h"
#include "Detection/Common/EdgeProfile.h"
#include "Detection/Common/EngineMath.h"
#include "Detection/Common/ScannedArea.h"
#include "Detection/Engines/FirstGenGeometry.h"

using namespace DetectMath;

CDetectSize::CDetectSize() = default;
CDetectSize::~CDetectSize() = default;

// Refills the profiles with -1, so an earlier search is discarded. A zero stride is refused
// because the line length given to m_calc is derived from it; a width below 1 answers kNoMemory,
// not kBadParameter.
int32_t CDetectSize::Initialize(const CImg::tagIMGSET& firstStrip, const tagOPTION& option) {
    if (option.ulSize != sizeof(tagOPTION) || firstStrip.xdpi < 1 || firstStrip.ydpi < 1 || firstStrip.sync == 0)
        return DetectCode::kBadParameter;
    if (firstStrip.bpp != 8 && firstStrip.bpp != 24) return DetectCode::kBadParameter;
    if (firstStrip.width <= 0) return DetectCode::kNoMemory;
    m_set = firstStrip;
    m_opt = option;
    if (m_opt.lThreshold1 < 0) m_opt.lThreshold1 = 10;
    if (m_opt.lThreshold2 < 0) m_opt.lThreshold2 = 50;
    // At 300 dpi this gives 300 * 10 / 254 = 11 columns.
    if (m_opt.lInset < 0) m_opt.lInset = firstStrip.xdpi * 10 / 254;
    if (m_opt.lLineDistance < 1) m_opt.lLineDistance = firstStrip.ydpi * 10 / 254;
    m_inset = m_opt.lInset;
    m_tolerance = firstStrip.xdpi * 100 / 254;
    try {
        for (auto& p : m_EdgePoints) p.assign(static_cast<size_t>(firstStrip.width), -1);
    } catch (const std::bad_alloc&) {
        return DetectCode::kNoMemory;
    }
    const bool planar = firstStrip.bpp == 24 && firstStrip.pixelorder == 1;
    const bool sideBySide = firstStrip.bpp == 24 && !planar;
    // Side-by-side colour is searched from the green sample, one byte into the line, so a full
    // stride counted from there would run one byte past the line.
    const int32_t lineBytes = planar ? firstStrip.sync / 3 : (sideBySide ? firstStrip.sync - 1 : firstStrip.sync);
    // The searcher gets raw addresses, so the profile vectors must not be reallocated while strips
    // are still to come.
    CCalcEdge::Profiles prof{{m_EdgePoints[0].data(), m_EdgePoints[1].data(), m_EdgePoints[2].data(),
                              m_EdgePoints[3].data()}};
    if (!m_calc.initialize(m_opt.lLineDistance, m_opt.lThreshold1, m_opt.lThreshold2, firstStrip.width, lineBytes,
                           sideBySide ? 3 : 1, firstStrip.ydpi, prof))
        return DetectCode::kNoMemory;
    return DetectCode::kOk;
}

// Colour is compared per channel: a line of one even colour is uniform even if its three channels
// differ. A line one pixel wide counts as uniform.
bool CDetectSize::is_artful_image(const uint8_t* line) const {
    const int32_t w = m_set.width;
    if (m_set.bpp == 8) {
        for (int32_t x = 1; x < w; ++x)
            if (line[x] != line[0]) return false;
        return true;
    }
    if (m_set.bpp != 24) return false;
    if (m_set.pixelorder == 1) {
        const int32_t plane = m_set.sync / 3;
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t x = 1; x < w; ++x)
                if (line[c * plane + x] != line[c * plane]) return false;
        return true;
    }
    for (int32_t x = 1; x < w; ++x)
        for (int32_t c = 0; c < 3; ++c)
            if (line[3 * x + c] != line[c]) return false;
    return true;
}

int32_t CDetectSize::piece(const CImg::tagIMGSET& strip) {
    if (!strip.buffer || strip.height <= 0) return DetectCode::kOk;
    if (strip.width != m_set.width || m_EdgePoints[0].empty()) return DetectCode::kBadParameter;
    const int32_t sync = strip.sync != 0 ? strip.sync : m_set.sync;
    // The first line decides for the whole strip; the lines of a skipped strip never reach m_calc.
    if ((m_opt.ulFlags & kExamineUniformStrips) == 0 && is_artful_image(strip.buffer)) return DetectCode::kOk;
    BandFeed::searchLines(m_calc, BandFeed::channel(strip.buffer, m_set.bpp, m_set.pixelorder, sync), strip.height, sync);
    return DetectCode::kOk;
}

int32_t CDetectSize::result(const CImg::tagIMGSET& image, tagDETECTSIZEINFO& info, const tagOPTION& option) {
    if (info.ulSize != sizeof(tagDETECTSIZEINFO)) return DetectCode::kBadParameter;
    int32_t rc = Initialize(image, option);
    if (rc != 0) return rc;
    rc = piece(image);
    if (rc != 0) return rc;
    return result(info, option);
}

void CDetectSize::roll_back_result(tagDETECTSIZEINFO& info) const {
    ScannedAreaLessMargins(info, m_opt, m_set.width, m_calc.comparisons());
}

namespace {

// Line of the polyline p0 - p3 - p2 at column x: p0-p3 left of p3, p3-p2 right of it.
int32_t outlineAt(const tagEDGEPOINT& p0, const tagEDGEPOINT& p3, const tagEDGEPOINT& p2, int32_t x) {
    if (x == p3.x) return p3.y;
    return x < p3.x ? lineAt(p3, p0, x) : lineAt(p3, p2, x);
}

}  // namespace

// Answers kOk for a fallback too, so the return code does not tell whether an outline was fitted.
int32_t CDetectSize::result(tagDETECTSIZEINFO& info, const tagOPTION& option) {
    TakeResultMargins(m_opt, option);
    if (m_EdgePoints[0].empty()) {
        roll_back_result(info);
        return DetectCode::kOk;
    }
    // Work on copies so that a later request starts from the searched profiles again.
    std::vector<int32_t> v[4] = {m_EdgePoints[0], m_EdgePoints[1], m_EdgePoints[2], m_EdgePoints[3]};
    int32_t xdpi = m_set.xdpi;
    const int32_t ydpi = m_set.ydpi;
    int32_t L = m_tolerance, m = m_inset;
    int32_t width = m_set.width;
    // The finer axis is brought down to the coarser one, as slants and lengths need square pixels.
    // With 600 x 300 dpi, 5000 columns become 2500 and column i takes the value of column 2i; L
    // and m count columns and shrink alike.
    if (xdpi > ydpi) {
        width = static_cast<int32_t>(int64_t(width) * ydpi / xdpi);
        for (auto& p : v) {
            std::vector<int32_t> r(static_cast<size_t>(std::max(width, 0)));
            for (int32_t i = 0; i < width; ++i) r[static_cast<size_t>(i)] = p[static_cast<size_t>(int64_t(i) * xdpi / ydpi)];
            p.swap(r);
        }
        L = static_cast<int32_t>(int64_t(L) * ydpi / xdpi);
        m = static_cast<int32_t>(int64_t(m) * ydpi / xdpi);
        xdpi = ydpi;
    } else if (xdpi < ydpi) {
        for (auto& p : v)
            for (auto& e : p)
                if (e != -1) e = static_cast<int32_t>(int64_t(e) * xdpi / ydpi);
    }

    const int32_t N = m_calc.distance();
    auto& top = v[2];
    auto& bottom = v[3];
    for (size_t i = 0; i < top.size(); ++i) {
        // The thresholds decide which profile is rebuilt from the changes in v[0] and v[1]; the
        // other one stays as the searcher wrote it. Both changes must be present in a column.
        if (m_opt.lThreshold2 < m_opt.lThreshold1) {
            bottom[i] = (v[0][i] == -1 || v[1][i] == -1) ? -1 : std::max(v[0][i], v[1][i]);
        } else {
            // With N = 11, changes at 100 and 105 become 111 and 113, and the top edge is 111.
            if (v[0][i] != -1) v[0][i] += N;
            if (v[1][i] != -1) v[1][i] += 8 * N / 10;
            top[i] = (v[0][i] == -1 || v[1][i] == -1) ? -1 : std::min(v[0][i], v[1][i]);
        }
    }
    const int32_t n = static_cast<int32_t>(top.size());
    filtering_edge_data(top.data(), n, xdpi * 100 / 254);
    filtering_edge_data(bottom.data(), n, xdpi * 100 / 254);
    {
        const int32_t f = firstValid(bottom), l = lastValid(bottom);
        // One millimetre in columns; the window is kept odd, 23 columns at 300 dpi, and does not
        // fall below 3.
        const int32_t mm = xdpi * 1000 / 25400;
        if (f >= 0 && f < l) revise_median(bottom.data() + f, l - f, mm < 1 ? 3 : 2 * mm + 1);
    }

    // Slant from the top profile, its 3 mm ends left out.
    tagEDGEPOINT slant{1, 0};
    {
        const int32_t f = firstValid(top), l = lastValid(top);
        const int32_t cut = xdpi * 30 / 254;
        // The cleared ends stay cleared for the bounds and the plausibility check below. A profile
        // no wider than both cuts together ends up empty and leaves the slant level.
        if (f >= 0) {
            for (int32_t i = f; i < std::min(f + cut, n); ++i) top[static_cast<size_t>(i)] = -1;
            for (int32_t i = std::max(l - cut + 1, 0); i <= l; ++i) top[static_cast<size_t>(i)] = -1;
        }
        const int32_t a = firstValid(top), b = lastValid(top);
        if (a >= 0 && a < b) {
            revise_median(top.data() + a, b - a, std::max(3, xdpi * 100 / 2540));
            for (int32_t i = a; i < b; ++i)
                if (top[static_cast<size_t>(i)] <= N * 180 / 100) top[static_cast<size_t>(i)] = -1;
            slant = FirstGen::slant_of_top(top, a, b, L);
        }
        // From 900 mm on, 10629 lines at 300 dpi, the page is taken as level; b = 0 then leads to
        // the rectangle below.
        if (m_opt.lPaperLength > 0 && m_opt.lPaperLength >= ydpi * 9000 / 254) slant = {1, 0};
    }

    const FirstGen::Rect rc = FirstGen::bounds(top, bottom);
    tagEDGEPOINT P[4];
    tagEDGEPOINT kept[3];
    const int32_t a = slant.x, b = slant.y;
    const int32_t t = floorLength(a, b);
    // A level slant has no tilted lines to fit, and t must not be 0 because it divides in q and
    // q2.
    bool fitted = a != 0 && b != 0 && t != 0 && FirstGen::fit_corners(top, bottom, rc, a, b, P);
    if (!fitted) {
        FirstGen::corners_from_rect(rc, m, P);
        kept[0] = P[0];
        kept[1] = P[3];
        kept[2] = P[2];
    } else {
        // Kept before the inset moves the corners, so that the plausibility check compares the
        // profile with the fitted edge itself.
        kept[0] = P[0];
        kept[1] = P[3];
        kept[2] = P[2];
        // Parts of an inset along the slant: m = 10, a = 4, b = 3 and t = 5 give q(a) = 8 and q(b)
        // = 6.
        auto q = [&](int32_t c) { return div64(int64_t(m) * c, t); };
        auto q2 = [&](int32_t c) { return div64(2 * int64_t(m) * c, t); };
        if (b < a) {
            // The bottom corners go in by two insets across the slant, the top ones by one, and
            // all four by one along it. With the numbers above P[0] moves by (20, -10) and P[3] by
            // (2, 14).
            P[0].x += q2(b) + q(a), P[0].y += -q2(a) + q(b);
            P[1].x += q2(b) - q(a), P[1].y += -q2(a) - q(b);
            P[2].x += -q(b) - q(a), P[2].y += q(a) - q(b);
            P[3].x += -q(b) + q(a), P[3].y += q(a) + q(b);
        } else {
            P[0].x += q(a) + q(b), P[0].y += q(b) + q(a);
            P[1].x += -q2(a) + q(b), P[1].y += -q2(b) + q(a);
            P[2].x += -q2(a) - q(b), P[2].y += -q2(b) + q(a);
            P[3].x += q(a) - q(b), P[3].y += q(b) + q(a);
        }
    }

    // Back to the image's resolutions.
    const int32_t compared = m_calc.comparisons();
    // Takes the page's own xdpi, since the local one may have been lowered above.
    FirstGen::answer_from_corners(info, P, slant, m_set.xdpi, ydpi, m_set.width, compared);

    // Plausibility.
    bool ok = !cornersCrossed(info.ptCorner, info.vSlant);
    if (ok) {
        const int32_t f = firstValid(top), l = lastValid(top);
        int32_t misses = 0;
        // Both top and kept are still in the working resolution. Fewer than half the columns may
        // lie more than L off the outline; a range of one or two columns fails, as its half is 0.
        for (int32_t x = f; f >= 0 && x < l; ++x)
            if (std::abs(top[static_cast<size_t>(x)] - outlineAt(kept[0], kept[1], kept[2], x)) > L) ++misses;
        ok = f >= 0 && misses < (l - f) / 2;
    }
    const auto& s = m_opt.ptSensor;
    if (ok && s[0].x >= 0 && s[0].y >= 0 && s[1].x >= 0 && s[1].y >= 0) {
        auto near = [&](const tagEDGEPOINT& pt) {
            return std::abs(pt.y - outlineAt(info.ptCorner[0], info.ptCorner[3], info.ptCorner[2], pt.x)) <= L;
        };
        // One check point near the outline is enough.
        ok = near(s[0]) || near(s[1]);
    }
    // Lines left after the top margin and the line distance must cover the stated length; 0
    // switches the check off.
    if (ok && m_opt.lPaperLength != 0) ok = compared - m_opt.lTopMargin - N >= m_opt.lPaperLength;
    if (!ok) roll_back_result(info);
    return DetectCode::kOk;
}

// Corners 0 and 2 come from the first and last valid columns of profile 1, corner 3 from its
// earliest line and corner 1 from the latest line of profile 3. The slant is reported as level and
// no plausibility check follows.
int32_t CDetectSize2::result(tagDETECTSIZEINFO& info, const tagOPTION& option) {
    TakeResultMargins(m_opt, option);
    const auto& v1 = m_EdgePoints[1];
    const auto& v3 = m_EdgePoints[3];
    info.ulSize = sizeof(tagDETECTSIZEINFO);
    if (v1.empty()) {
        roll_back_result(info);
        return DetectCode::kOk;
    }
    const int32_t f = firstValid(v1), l = lastValid(v1);
    info.ptCorner[0] = f < 0 ? tagEDGEPOINT{0, 0} : tagEDGEPOINT{f, v1[static_cast<size_t>(f)]};
    // A plain minimum would pick the mark -1, hence the special order.
    const int32_t minIdx = static_cast<int32_t>(std::min_element(v1.begin(), v1.end(), CMinEx()) - v1.begin());
    const int32_t minVal = v1[static_cast<size_t>(minIdx)];
    info.ptCorner[3] = (minVal < 0 || minIdx == 0) ? tagEDGEPOINT{0, 0} : tagEDGEPOINT{minIdx, minVal};
    info.ptCorner[2] = l < 0 ? tagEDGEPOINT{0, 0} : tagEDGEPOINT{l, v1[static_cast<size_t>(l)]};
    const int32_t maxIdx = static_cast<int32_t>(std::max_element(v3.begin(), v3.end()) - v3.begin());
    info.ptCorner[1] = {maxIdx, v3[static_cast<size_t>(maxIdx)]};
    info.lLeft = std::max(0, info.ptCorner[0].x);
    info.lTop = std::max(0, info.ptCorner[3].y);
    info.lRight = std::min(info.ptCorner[2].x, m_set.width);
    info.lBottom = std::min(info.ptCorner[1].y, m_calc.comparisons());
    info.vSlant = {1, 0};
    return DetectCode::kOk;
}
