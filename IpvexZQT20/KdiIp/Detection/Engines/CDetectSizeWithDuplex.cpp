/*
 * Runs a pair of scanned images through a shadow-edge runner and turns its profiles into the
 * slant, bounds and corners of one side. Initialize builds the runner, the band calls feed it, and
 * result freezes the profiles, picks the pair belonging to the requested side, fits the corners
 * and moves them inwards. When there is no runner, too few edge columns or an implausible answer,
 * the scanned area less the margins is given instead.
 */
#include "Detection/Engines/CDetectSizeWithDuplex.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "Detection/Common/EngineMath.h"
#include "Detection/Common/ScannedArea.h"
#include "Detection/Engines/FirstGenGeometry.h"

using namespace DetectMath;

CDetectSizeWithDuplex::CDetectSizeWithDuplex() = default;
CDetectSizeWithDuplex::~CDetectSizeWithDuplex() = default;

int32_t CDetectSizeWithDuplex::Initialize(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back,
                                          const tagOPTION& option, bool swap) {
    // Both checks come before any member is written, so a rejected call leaves the earlier set-up
    // in place.
    if (option.ulSize != sizeof(tagOPTION) || front.xdpi < 1 || front.ydpi < 1 || back.xdpi < 1 || back.ydpi < 1)
        return DetectCode::kBadParameter;
    if ((front.bpp != 8 && front.bpp != 24) || back.bpp != front.bpp) return DetectCode::kBadParameter;
    m_opt = option;
    m_swap = swap;
    const CImg::tagIMGSET& F = swap ? back : front;
    // Has to precede the run options and m_inset below, which are copied from m_opt.
    DefaultShadowEdgeOptions(F.xdpi, m_opt.lInset, m_opt.lTrimWidth, m_opt.lBottomContrast, m_opt.lTopContrast,
                             m_opt.lBottomDarkness, m_opt.lTopDarkness);
    m_geoF = F;
    m_geoB = swap ? front : back;
    // Image F carries the bottom shadow, image B the top one; the filters keep to the
    // narrower image.
    ShadowEdgeRunOptions run{ShadowEdgeStyle::FirstGeneration, m_opt.lTrimWidth, 0, m_opt.lSensorOffset,
                             m_opt.lBottomDarkness, m_opt.lBottomContrast, m_opt.lTopDarkness, m_opt.lTopContrast};
    run.narrowerWidth = true;
    m_runner = MakeShadowEdgeRunner(m_geoF, m_geoB, run);
    // m_runner stays null here, and a later result call then answers with the margins and zero
    // lines.
    if (!m_runner) return DetectCode::kNoMemory;
    // 5 mm in lines, 59 at 300 dpi.
    m_fiveMm = m_geoF.ydpi * 50 / 254;
    m_inset = m_opt.lInset;
    return DetectCode::kOk;
}

int32_t CDetectSizeWithDuplex::piece(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back) {
    return FeedDuplexBands(m_runner.get(), m_geoF, front, back, m_swap);
}

int32_t CDetectSizeWithDuplex::last(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back) {
    return FeedLastDuplexBands(m_runner.get(), m_geoF, front, back, m_swap);
}

int32_t CDetectSizeWithDuplex::result(tagDETECTSIZEINFO& info, const tagOPTION& option) {
    TakeResultMargins(m_opt, option);
    m_opt.bFirstSide = option.bFirstSide;
    const bool front = m_opt.bFirstSide != 0;
    // The front is image F unless the images were swapped, and the back is image F only when they
    // were.
    const bool imageF = front != m_swap;
    const CImg::tagIMGSET& geo = imageF ? m_geoF : m_geoB;
    const int32_t k = m_opt.lSensorOffset;
    // Only one side is shifted, depending on the sign: an offset of 12 takes 12 lines off the back
    // and none off the front, -12 takes 12 off the front.
    const int32_t shift = ((k >= 1 && !front) || (k < 0 && front)) ? std::abs(k) : 0;
    if (!m_runner) {
        ScannedAreaLessMargins(info, m_opt, geo.width, 0);
        return DetectCode::kOk;
    }
    CEdgeFltRunner& r = *m_runner;
    r.fixEdge();
    const int32_t seen = r.linesFed() - shift;
    // Image F carries the bottom filter and takes its top edge over from image B's filter.
    const std::vector<int32_t>& top = imageF ? r.mirrorIn1().edge() : r.filter2().edge();
    const std::vector<int32_t>& bottom = imageF ? r.filter1().edge() : r.mirrorIn2().edge();

    const int32_t ft = firstValid(top), lt = lastValid(top), fb = firstValid(bottom), lb = lastValid(bottom);
    // Each profile needs two different valid columns, since a single one gives no direction.
    if (ft < 0 || ft >= lt || fb < 0 || fb >= lb) {
        ScannedAreaLessMargins(info, m_opt, geo.width, seen);
        return DetectCode::kOk;
    }
    const int32_t x = geo.xdpi, y = geo.ydpi;
    int32_t minLength = m_fiveMm, m = m_inset;
    if (y > 0 && y < x) {
        minLength = static_cast<int32_t>(int64_t(minLength) * y / x);
        m = static_cast<int32_t>(int64_t(m) * y / x);
    }
    tagEDGEPOINT slant = FirstGen::slant_of_top(top, ft, lt, minLength);
    const FirstGen::Rect rc = FirstGen::bounds(top, bottom);
    tagEDGEPOINT P[4];
    const int32_t a = slant.x, b = slant.y;
    const int32_t t = floorLength(a, b);
    // Without a slant in both directions there is nothing to rotate by, and t must not be 0
    // because q divides by it. The upright rectangle then supplies the corners.
    if (a == 0 || b == 0 || t == 0 || !FirstGen::fit_corners(top, bottom, rc, a, b, P)) {
        FirstGen::corners_from_rect(rc, m, P);
    } else {
        auto q = [&](int32_t c) { return div64(int64_t(m) * c, t); };
        // Each corner moves by the inset along both edges that meet there. With m = 10 and slant
        // (400, 300), t is 500, q(a) is 8 and q(b) is 6, so P[0] moves by (14, -2) and P[2] by
        // (-14, 2).
        if (b < a) {
            P[0].x += q(a) + q(b), P[0].y += -q(a) + q(b);
            P[1].x += -q(a) + q(b), P[1].y += -q(a) - q(b);
            P[2].x += -q(a) - q(b), P[2].y += q(a) - q(b);
            P[3].x += q(a) - q(b), P[3].y += q(a) + q(b);
        } else {
            P[0].x += q(b) + q(a), P[0].y += q(b) + q(a);
            P[1].x += q(b) - q(a), P[1].y += -q(b) + q(a);
            P[2].x += -q(b) - q(a), P[2].y += -q(b) + q(a);
            P[3].x += -q(b) + q(a), P[3].y += q(b) + q(a);
        }
    }
    // seen is already shortened by the shift, so the corners must move up before both go into the
    // answer.
    for (auto& p : P) p.y -= shift;
    FirstGen::answer_from_corners(info, P, slant, x, y, geo.width, seen);
    // Too few lines for the expected length rejects the answer: 3000 lines less a top margin of 20
    // fall short of 3000. A length of 0 turns this test off.
    if ((m_opt.lPaperLength != 0 && seen - m_opt.lTopMargin < m_opt.lPaperLength) ||
        cornersCrossed(info.ptCorner, info.vSlant))
        ScannedAreaLessMargins(info, m_opt, geo.width, seen);
    return DetectCode::kOk;
}
