/*
 * Measures a sheet's slant, bounding rectangle and four corners from a top and a bottom edge
 * profile per side. Initialize fixes the options and builds the runner, the band calls only feed
 * it, and the geometry is worked out in result. There fixEdge must run before answer, because it
 * fills the mirrored profiles that give each side its second edge. Inside answer, columns stay in
 * square pixels and lines in the runner's numbering until the corners are done; then the sensor
 * offset is taken off and columns return to the image's own resolution. An answer that fails a
 * check is overwritten by roll_back_result.
 */
#include "Detection/Engines/CDetectSizeWithDuplex2.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "Detection/Common/EdgeGeometry.h"
#include "Detection/Common/EdgePredicates.h"
#include "Detection/Common/EdgeProfile.h"
#include "Detection/Common/ScannedArea.h"
#include "Detection/Common/EngineMath.h"
#include "Detection/Engines/CSlantLog.h"
#include "Detection/Engines/FirstGenGeometry.h"
#include "Detection/Engines/OutlineSlant.h"

using namespace DetectMath;

CDetectSizeWithDuplex2::CDetectSizeWithDuplex2() = default;
CDetectSizeWithDuplex2::~CDetectSizeWithDuplex2() = default;

int32_t CDetectSizeWithDuplex2::Initialize(const CImg::tagIMGSET& imageF, const CImg::tagIMGSET& imageB,
                                           const tagOPTION& option, bool exchange) {
    // These checks come before any member changes, so a refused call leaves the earlier options
    // and runner in place.
    if (option.ulSize != sizeof(tagOPTION) || imageF.xdpi < 1 || imageF.ydpi < 1 || imageB.xdpi < 1 ||
        imageB.ydpi < 1)
        return DetectCode::kBadParameter;
    // One 8-bit channel is read: grey images or the green samples of colour ones.
    if ((imageF.bpp != 8 && imageF.bpp != 24) || imageB.bpp != imageF.bpp) return DetectCode::kBadParameter;
    m_opt = option;
    // Defaults go into the stored copy, so get_current_option reports them instead of the negative
    // values passed in.
    DefaultShadowEdgeOptions(imageF.xdpi, m_opt.lInset, m_opt.lTrimWidth, m_opt.lThresholdF, m_opt.lThresholdB,
                             m_opt.lDarkLevelF, m_opt.lDarkLevelB);
    m_exchange = exchange;
    m_geoF = imageF;
    m_geoB = imageB;

    // The runner sees the images in its own order, the offset from its image 1 to its image 2.
    const int32_t offset = exchange ? -m_opt.lSensorOffset : m_opt.lSensorOffset;
    ShadowEdgeRunOptions run{ShadowEdgeStyle::Current, m_opt.lTrimWidth, m_opt.lMedianSpan, offset,
                             m_opt.lDarkLevelF, m_opt.lThresholdF, m_opt.lDarkLevelB, m_opt.lThresholdB};
    run.reverseFirst = m_opt.bReverseFirst != 0;
    run.oneStep = (m_opt.ulFlags & 1u) != 0;
    m_runner = MakeShadowEdgeRunner(exchange ? imageB : imageF, exchange ? imageF : imageB, run);
    if (!m_runner) return DetectCode::kNoMemory;
    // Also used as a distance across columns although it comes from ydpi, since normalized
    // profiles have square pixels. At 200 dpi it is 10000 / 254 = 39.
    m_fiveMm = imageF.ydpi * 50 / 254;
    m_inset = m_opt.lInset;
    return DetectCode::kOk;
}

int32_t CDetectSizeWithDuplex2::get_current_option(tagOPTION& option) const {
    option = m_opt;
    return DetectCode::kOk;
}

int32_t CDetectSizeWithDuplex2::piece(const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB) {
    return FeedDuplexBands(m_runner.get(), m_geoF, bandF, bandB, m_exchange);
}

int32_t CDetectSizeWithDuplex2::last(const CImg::tagIMGSET& bandF, const CImg::tagIMGSET& bandB) {
    return FeedLastDuplexBands(m_runner.get(), m_geoF, bandF, bandB, m_exchange);
}

// True with (1, 0) means the edge was measured and is not sloped; false means it gave no slant.
// The caller needs the difference: a level edge can still confirm the other edge, while a failed
// one forces the level slant on the whole sheet.
bool CDetectSizeWithDuplex2::calc_slant_core(const std::vector<int32_t>& v, int32_t a, int32_t b, bool top,
                                             tagEDGEPOINT& slant) const {
    slant = {1, 0};
    if (a >= b) return false;
    std::vector<int32_t> out;
    int32_t apex = -1;
    get_outline_ex(v.data(), a, b, out, apex, top);
    const OutlineSlant os = slant_from_outline(v.data(), out, top, m_fiveMm, true);
    if (os.kind == OutlineSlant::Failed) return false;
    if (os.kind == OutlineSlant::Sloped) slant = os.slant;
    return true;
}

int32_t CDetectSizeWithDuplex2::result(tagDETECTSIZEINFO& info, const tagOPTION& option) {
    TakeResultMargins(m_opt, option);
    m_opt.bFirstSide = option.bFirstSide;
    const bool sideF = m_opt.bFirstSide != 0;
    // Exchanged images put the first side in image two, so equal flags select image two: no
    // exchange with the second side, or exchange with the first.
    const bool imageTwo = m_exchange == sideF;
    if (!m_runner) {
        const int32_t width = sideF ? m_geoF.width : m_geoB.width;
        roll_back_result(info, width, 0);
        return DetectCode::kOk;
    }
    m_runner->fixEdge();
    answer(info, imageTwo, sideF);
    return DetectCode::kOk;
}

void CDetectSizeWithDuplex2::roll_back_result(tagDETECTSIZEINFO& info, int32_t width, int32_t shift) const {
    ScannedAreaLessMargins(info, m_opt, width, (m_runner ? m_runner->linesFed() : 0) - shift);
}

void CDetectSizeWithDuplex2::answer(tagDETECTSIZEINFO& info, bool imageTwo, bool sideF) {
    CEdgeFltRunner& r = *m_runner;
    const CImg::tagIMGSET& geo = imageTwo ? (m_exchange ? m_geoF : m_geoB) : (m_exchange ? m_geoB : m_geoF);
    const CEdge& topEdge = imageTwo ? static_cast<const CEdge&>(r.filter2()) : r.mirrorIn1();
    const CEdge& bottomEdge = imageTwo ? r.mirrorIn2() : static_cast<const CEdge&>(r.filter1());
    const auto& top = topEdge.edge();
    const auto& bottom = bottomEdge.edge();
    const int32_t k = m_opt.lSensorOffset;
    // Only one side is shifted, chosen by the sign of the offset. With an offset of 12 the second
    // side's lines move up by 12 and the first side's stay; with -12 it is the other way round.
    const int32_t shift = ((k > 0 && !sideF) || (k < 0 && sideF)) ? std::abs(k) : 0;
    const int32_t fed = r.linesFed();

    const int32_t Lt = topEdge.getLeftEdge(), Rt = topEdge.getRightEdge();
    const int32_t Lb = bottomEdge.getLeftEdge(), Rb = bottomEdge.getRightEdge();
    // An empty profile reports the last column as left and 0 as right, so this test catches it as
    // well as a single valid column.
    if (Rt <= Lt || Rb <= Lb) {
        roll_back_result(info, geo.width, shift);
        return;
    }

    // Slant and rectangle.
    const bool bottomSlant = sideF ? m_opt.bBottomSlantF != 0 : m_opt.bBottomSlantB != 0;
    // Keeps five millimetres at each end out of the slant measurement: 100 to 1700 becomes 139 to
    // 1661 at 200 dpi. An edge too short for that is used whole.
    auto range = [this](int32_t L, int32_t R) {
        const int32_t a = L + m_fiveMm, b = R - m_fiveMm;
        return a > b ? std::pair{L, R} : std::pair{a, b};
    };
    const auto [a1, b1] = range(Lt, Rt);
    const auto [a2, b2] = range(Lb, Rb);
    tagEDGEPOINT s1, s2;
    const bool ok1 = calc_slant_core(top, a1, b1, true, s1);
    const bool ok2 = calc_slant_core(bottom, a2, b2, false, s2);
    // A level slant must not be swapped: (0, 1) would be perpendicular to a level top edge and
    // fail the comparison below.
    if (s2.y != 0) std::swap(s2.x, s2.y);
    tagEDGEPOINT slant{1, 0};
    if (ok1 && ok2) {
        // The edges agree when the tangent of the angle between them is below 108 / 1024, about 6
        // degrees. The absolute values let opposite directions agree too. Otherwise the slant
        // stays (1, 0).
        const int64_t cross = std::llabs(int64_t(s1.x) * s2.y - int64_t(s2.x) * s1.y);
        const int64_t dot = std::llabs(int64_t(s1.x) * s2.x + int64_t(s1.y) * s2.y);
        if (cross * 1024 < dot * 108) slant = bottomSlant ? s2 : s1;
    }
    // The mark flips only for sides that get this far, not for those that fell back above. The top
    // slant is logged even if it failed, then as (1, 0).
    if (CSlantLog::takeFrontMark()) CSlantLog::process().write(s1);

    FirstGen::Rect rc;
    rc.left = std::min(Lt, Lb);
    rc.right = std::max(Rt, Rb);
    // A plain minimum would return the -1 of a column without an edge; the maximum for the bottom
    // has no such problem.
    rc.top = CMinEx::key(*std::min_element(top.begin(), top.end(), CMinEx()));
    rc.bottom = *std::max_element(bottom.begin(), bottom.end());

    // Corners.
    int32_t m = m_inset;
    if (geo.ydpi < geo.xdpi) m = static_cast<int32_t>(int64_t(m) * geo.ydpi / geo.xdpi);
    tagEDGEPOINT c[4];
    if (slant.x == 0 || slant.y == 0) {
        FirstGen::corners_from_rect(rc, m, c);
    } else {
        // Slant (100, 3) gives P 3, Q -100. Then v = y - 0.03x is the same along a line parallel
        // to the top edge, and u = y + 33.3x along a side line, so their extremes bound the sheet.
        // Neither divisor can be 0 here.
        const int64_t P = slant.x <= slant.y ? slant.x : slant.y;
        const int64_t Q = slant.x <= slant.y ? slant.y : -int64_t(slant.x);
        int64_t umin = INT64_MAX, umax = INT64_MIN, vmin = INT64_MAX, vmax = INT64_MIN;
        // Only v leaves out the ends of the edges; u needs the outermost columns, as they define
        // the sides.
        int32_t e0 = rc.left + m_fiveMm, e1 = rc.right - m_fiveMm;
        if (e0 > e1) {
            e0 = rc.left;
            e1 = rc.right;
        }
        for (const auto* edge : {&top, &bottom}) {
            const int32_t w = static_cast<int32_t>(edge->size());
            for (int32_t x = std::max(rc.left, 0); x <= rc.right && x < w; ++x) {
                const int64_t y = (*edge)[static_cast<size_t>(x)];
                if (y == -1) continue;
                const int64_t u = (P * y - Q * x) / P;
                umin = std::min(umin, u);
                umax = std::max(umax, u);
                if (x >= e0 && x <= e1) {
                    const int64_t v = (Q * y + P * x) / Q;
                    vmin = std::min(vmin, v);
                    vmax = std::max(vmax, v);
                }
            }
        }
        if (umin == INT64_MAX || vmin == INT64_MAX) {
            FirstGen::corners_from_rect(rc, m, c);
        } else {
            const int32_t p = static_cast<int32_t>(P), q = static_cast<int32_t>(Q);
            auto at = [&](int64_t u, int64_t v) { return cross(p, q, static_cast<int32_t>(u), static_cast<int32_t>(v)); };
            // With negative Q, u grows to the right, so umin is the left side; with positive Q it
            // is the right side. The second order therefore starts at left-top instead of
            // left-bottom, then runs the same way round.
            if (Q < 1) {
                c[0] = at(umin, vmax);
                c[1] = at(umax, vmax);
                c[2] = at(umax, vmin);
                c[3] = at(umin, vmin);
            } else {
                c[0] = at(umax, vmin);
                c[1] = at(umax, vmax);
                c[2] = at(umin, vmax);
                c[3] = at(umin, vmin);
            }
            const int32_t n = floorLength(p, q);
            if (m != 0 && n != 0) {
                if (Q < P) {
                    // Corners run left-bottom, right-bottom, right-top, left-top here: each
                    // moves a corner inset inward along both edge directions.
                    const int32_t t1 = div64(-int64_t(m) * P, n), t2 = div64(int64_t(m) * Q, n);
                    // With P 30, Q -40, n 50 and inset 10, t1 to t4 are -6, -8, 6, 8. The
                    // left-bottom corner moves by (14, -2): (8, 6) along the bottom edge plus (6,
                    // -8) up the side.
                    const int32_t t3 = div64(int64_t(m) * P, n), t4 = div64(-int64_t(m) * Q, n);
                    c[0].x += t4 + t3, c[0].y += t2 + t3;
                    c[1].x += t2 + t3, c[1].y += t2 + t1;
                    c[2].x += t2 + t1, c[2].y += t4 + t1;
                    c[3].x += t4 + t1, c[3].y += t4 + t3;
                } else {
                    const int32_t u1 = div64(int64_t(m) * Q, n), u2 = div64(int64_t(m) * P, n);
                    const int32_t u3 = div64(-int64_t(m) * Q, n), u4 = div64(-int64_t(m) * P, n);
                    c[0].x += u1 + u2, c[0].y += u1 + u2;
                    c[1].x += u1 + u4, c[1].y += u3 + u2;
                    c[2].x += u4 + u3, c[2].y += u3 + u2;
                    c[3].x += u3 + u2, c[3].y += u1 + u2;
                }
            }
        }
    }
    for (auto& p : c) p.y -= shift;

    // make_result: back to the image's columns, then the checks.
    if (geo.ydpi < geo.xdpi) {
        // At 600 x 300 dpi column 800 becomes 1600. Lines were never rescaled, so y stays, and the
        // slant's x must follow to keep its direction in image pixels.
        for (auto& p : c) p.x = div64(int64_t(p.x) * geo.xdpi, geo.ydpi);
        slant.x = div64(int64_t(slant.x) * geo.xdpi, geo.ydpi);
        rc.left = div64(int64_t(rc.left) * geo.xdpi, geo.ydpi);
        rc.right = div64(int64_t(rc.right) * geo.xdpi, geo.ydpi);
    }
    info.ulSize = sizeof(tagDETECTSIZEINFO);
    info.vSlant = slant;
    std::copy(c, c + 4, info.ptCorner);
    int32_t N = fed;
    info.lLeft = std::max(0, rc.left);
    info.lTop = std::max(0, rc.top);
    info.lRight = std::min(geo.width, rc.right);
    info.lBottom = std::min(N, rc.bottom);
    if (shift) {
        info.lBottom = std::max(0, info.lBottom - shift);
        info.lTop = std::max(0, info.lTop - shift);
        N -= shift;
    }
    if ((m_opt.ulFlags & 2u) == 0) {
        const int32_t ydpi = geo.ydpi;
        if (m_opt.lPaperLength != 0 && N - m_opt.lTopMargin < m_opt.lPaperLength) roll_back_result(info, geo.width, shift);
        // The sheet must fill the scan except for ten millimetres and the margins. At 200 dpi with
        // 3500 lines fed, offset 12 and no margins, a height below 3488 - 78 = 3410 falls back.
        if (info.lBottom - info.lTop <
            (fed - std::abs(k)) - (ydpi * 10000 / 25400 + m_opt.lBottomMargin + m_opt.lTopMargin))
            roll_back_result(info, geo.width, shift);
        if (bottomSlant && m_opt.lBottomMargin < ydpi * 5000 / 25400) roll_back_result(info, geo.width, shift);
    }
    // Runs whatever the flags say, also on an answer that has already fallen back.
    if (cornersCrossed(info.ptCorner, info.vSlant)) roll_back_result(info, geo.width, shift);
}
