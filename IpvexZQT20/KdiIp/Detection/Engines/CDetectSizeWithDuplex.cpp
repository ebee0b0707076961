#include "Detection/Engines/CDetectSizeWithDuplex.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "Detection/Engines/CDetectSizeWithDuplex+EdgeFlt.h"
#include "Detection/Engines/EngineMath.h"
#include "Detection/Engines/FirstGenGeometry.h"

using namespace DetectMath;

CDetectSizeWithDuplex::CDetectSizeWithDuplex() = default;
CDetectSizeWithDuplex::~CDetectSizeWithDuplex() = default;

int32_t CDetectSizeWithDuplex::Initialize(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back,
                                          const tagOPTION& option, bool swap) {
    if (option.ulSize != sizeof(tagOPTION) || front.xdpi < 1 || front.ydpi < 1 || back.xdpi < 1 || back.ydpi < 1)
        return DetectCode::kBadParameter;
    if ((front.bpp != 8 && front.bpp != 24) || back.bpp != front.bpp) return DetectCode::kBadParameter;
    m_opt = option;
    m_swap = swap;
    const CImg::tagIMGSET& F = swap ? back : front;
    if (m_opt.lInset < 0) m_opt.lInset = F.xdpi * 10 / 254;
    if (m_opt.lTrimWidth < 0) m_opt.lTrimWidth = 5;
    if (m_opt.lTopContrast < 0) m_opt.lTopContrast = 40;
    if (m_opt.lBottomContrast < 0) m_opt.lBottomContrast = 40;
    if (m_opt.lTopDarkness < 0) m_opt.lTopDarkness = 100;
    if (m_opt.lBottomDarkness < 0) m_opt.lBottomDarkness = 100;
    m_geoF = F;
    m_geoB = swap ? front : back;
    m_runner.reset(new (std::nothrow) CEdgeFltRunner());
    if (!m_runner || !m_runner->init(m_geoF, m_geoB, m_opt)) {
        m_runner.reset();
        return DetectCode::kNoMemory;
    }
    m_fiveMm = m_geoF.ydpi * 50 / 254;
    m_inset = m_opt.lInset;
    return DetectCode::kOk;
}

int32_t CDetectSizeWithDuplex::piece(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back) {
    if (!m_runner) return DetectCode::kBadParameter;
    if (!front.buffer || !back.buffer || front.height <= 0) return DetectCode::kOk;
    if (back.height != front.height || back.width != front.width || front.width != m_geoF.width ||
        front.bpp != m_geoF.bpp || back.bpp != m_geoF.bpp)
        return DetectCode::kBadParameter;
    const CImg::tagIMGSET& f = m_swap ? back : front;
    const CImg::tagIMGSET& b = m_swap ? front : back;
    auto start = [](const CImg::tagIMGSET& s, int32_t sync) {
        const uint8_t* p = s.buffer;
        if (s.bpp == 24) p += s.pixelorder == 1 ? sync / 3 : 1;  // green
        return p;
    };
    const int32_t syncF = f.sync != 0 ? f.sync : CImg::defaultSync(f.width, f.bpp);
    const int32_t syncB = b.sync != 0 ? b.sync : CImg::defaultSync(b.width, b.bpp);
    const uint8_t* pf = start(f, syncF);
    const uint8_t* pb = start(b, syncB);
    for (int32_t y = 0; y < front.height; ++y)
        m_runner->runLine(pf + static_cast<size_t>(y) * syncF, pb + static_cast<size_t>(y) * syncB);
    return m_runner->stackRemainImg() ? DetectCode::kOk : DetectCode::kNoMemory;
}

int32_t CDetectSizeWithDuplex::last(const CImg::tagIMGSET& front, const CImg::tagIMGSET& back) {
    const bool fullF = front.buffer && front.height > 0, fullB = back.buffer && back.height > 0;
    const bool emptyF = !front.buffer && front.height <= 0, emptyB = !back.buffer && back.height <= 0;
    if (emptyF && emptyB) return DetectCode::kOk;
    if (!fullF || !fullB) return DetectCode::kBadOrder;
    return piece(front, back);
}

void CDetectSizeWithDuplex::fallback(tagDETECTSIZEINFO& info, int32_t width, int32_t lines) const {
    info.ulSize = sizeof(tagDETECTSIZEINFO);
    info.vSlant = {1, 0};
    info.lLeft = std::max(0, m_opt.lLeftMargin);
    info.lTop = std::max(0, m_opt.lTopMargin);
    info.lRight = width - m_opt.lRightMargin;
    if (info.lRight < 0) info.lRight = width - info.lLeft;
    info.lBottom = lines;
    info.ptCorner[0] = {info.lLeft, info.lBottom};
    info.ptCorner[1] = {info.lRight, info.lBottom};
    info.ptCorner[2] = {info.lRight, info.lTop};
    info.ptCorner[3] = {info.lLeft, info.lTop};
}

int32_t CDetectSizeWithDuplex::result(tagDETECTSIZEINFO& info, const tagOPTION& option) {
    m_opt.lPaperWidth = option.lPaperWidth;
    m_opt.lPaperLength = option.lPaperLength;
    m_opt.lBottomMargin = option.lBottomMargin;
    m_opt.lTopMargin = option.lTopMargin;
    m_opt.lLeftMargin = option.lLeftMargin;
    m_opt.lRightMargin = option.lRightMargin;
    m_opt.bFirstSide = option.bFirstSide;
    const bool front = m_opt.bFirstSide != 0;
    const bool imageF = front != m_swap;
    const CImg::tagIMGSET& geo = imageF ? m_geoF : m_geoB;
    const int32_t k = m_opt.lSensorOffset;
    const int32_t shift = ((k >= 1 && !front) || (k < 0 && front)) ? std::abs(k) : 0;
    if (!m_runner) {
        fallback(info, geo.width, 0);
        return DetectCode::kOk;
    }
    CEdgeFltRunner& r = *m_runner;
    r.fixEdge();
    const int32_t seen = r.linesSeen() - shift;
    const std::vector<int32_t>& top = imageF ? r.edgeF().edge() : r.topFilter().edge();
    const std::vector<int32_t>& bottom = imageF ? r.bottomFilter().edge() : r.edgeB().edge();

    const int32_t ft = firstValid(top), lt = lastValid(top), fb = firstValid(bottom), lb = lastValid(bottom);
    if (ft < 0 || ft >= lt || fb < 0 || fb >= lb) {
        fallback(info, geo.width, seen);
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
    if (a == 0 || b == 0 || t == 0 || !FirstGen::fit_corners(top, bottom, rc, a, b, P)) {
        FirstGen::corners_from_rect(rc, m, P);
    } else {
        auto q = [&](int32_t c) { return div64(int64_t(m) * c, t); };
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
    for (auto& p : P) p.y -= shift;
    if (y < x) {
        for (auto& p : P) p.x = div64(int64_t(p.x) * x, y);
        slant.x = div64(int64_t(slant.x) * x, y);
    } else if (x < y) {
        for (auto& p : P) p.y = div64(int64_t(p.y) * y, x);
        slant.y = div64(int64_t(slant.y) * y, x);
    }
    info.ulSize = sizeof(tagDETECTSIZEINFO);
    std::copy(P, P + 4, info.ptCorner);
    info.vSlant = slant;
    info.lLeft = std::max(0, P[0].x);
    info.lTop = std::max(0, P[3].y);
    info.lRight = std::min(P[2].x, geo.width);
    info.lBottom = std::min(P[1].y, seen);
    if ((m_opt.lPaperLength != 0 && seen - m_opt.lTopMargin < m_opt.lPaperLength) ||
        cornersCrossed(info.ptCorner, info.vSlant))
        fallback(info, geo.width, seen);
    return DetectCode::kOk;
}
