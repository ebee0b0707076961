#include "Detection/Method13/CDetectSlantAndSize_OneRadiateEx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Detection/Common/ImageConvert.h"
#include "Image/IpLastError.h"

namespace {

enum { kTop = 0, kLeft = 1, kRight = 2, kBottom = 3 };

bool Proper(const tagTRIMCORNERS& q) {
    return q.leftTop.x <= q.rightTop.x && q.leftBottom.x <= q.rightBottom.x && q.leftTop.y <= q.leftBottom.y &&
           q.rightTop.y <= q.rightBottom.y && (q.leftBottom.y > 0 || q.rightBottom.y > 0);
}

void HalfTrims(tagTRIMCORNERS& q, const int32_t t[4]) {
    q.leftTop.x += t[kLeft] / 2;
    q.leftBottom.x += t[kLeft] / 2;
    q.rightTop.x -= t[kRight] / 2;
    q.rightBottom.x -= t[kRight] / 2;
    q.leftTop.y += t[kTop] / 2;
    q.rightTop.y += t[kTop] / 2;
    q.leftBottom.y -= t[kBottom] / 2;
    q.rightBottom.y -= t[kBottom] / 2;
}

// The moves of the pixel form, on 64-bit coordinates.
struct Quad64 {
    int64_t x[4], y[4];  // left-top, left-bottom, right-bottom, right-top
};

void SlantMoves(Quad64& q, const int64_t t[4], int64_t sx, int64_t sy) {
    const auto g = static_cast<int64_t>(std::sqrt(static_cast<float>(sx * sx + sy * sy)));
    if (g == 0) return;
    int64_t ux, uy, nx, ny;
    if (sx >= sy) {
        ux = sx, uy = sy, nx = -sy, ny = sx;
    } else {
        ux = sy, uy = -sx, nx = sx, ny = sy;
    }
    const int64_t l = t[kLeft], r = t[kRight], tp = t[kTop], b = t[kBottom];
    q.x[0] += (l * ux + tp * nx) / g;
    q.y[0] += (l * uy + tp * ny) / g;
    q.x[3] += (-r * ux + tp * nx) / g;
    q.y[3] += (-r * uy + tp * ny) / g;
    q.x[1] += (l * ux - b * nx) / g;
    q.y[1] += (l * uy - b * ny) / g;
    q.x[2] += (-r * ux - b * nx) / g;
    q.y[2] += (-r * uy - b * ny) / g;
}

Quad64 ToQuad(const tagTRIMCORNERS& c) {
    return Quad64{{c.leftTop.x, c.leftBottom.x, c.rightBottom.x, c.rightTop.x},
                  {c.leftTop.y, c.leftBottom.y, c.rightBottom.y, c.rightTop.y}};
}

tagTRIMCORNERS FromQuad(const Quad64& q) {
    auto p = [&](int i) { return tagEDGEPOINT{static_cast<int32_t>(q.x[i]), static_cast<int32_t>(q.y[i])}; };
    return tagTRIMCORNERS{p(0), p(1), p(2), p(3)};
}

}  // namespace

void TrimFourPoint(tagTRIMCORNERS& q, const int32_t trim[4], tagEDGEPOINT slant) {
    const tagTRIMCORNERS before = q;
    const int64_t g2 = static_cast<int64_t>(slant.x) * slant.x + static_cast<int64_t>(slant.y) * slant.y;
    if (static_cast<int64_t>(std::sqrt(static_cast<float>(g2))) == 0) {
        HalfTrims(q, trim);
    } else {
        Quad64 w = ToQuad(q);
        const int64_t t[4] = {trim[0], trim[1], trim[2], trim[3]};
        SlantMoves(w, t, slant.x, slant.y);
        q = FromQuad(w);
    }
    if (!Proper(q)) q = before;
}

void TrimFourPoint(tagTRIMCORNERS& q, const int32_t trim[4], tagEDGEPOINT slant, int32_t xdpi, int32_t ydpi) {
    if (xdpi == 0 || ydpi == 0) return;
    const tagTRIMCORNERS before = q;
    const int64_t g2 = static_cast<int64_t>(slant.x) * slant.x + static_cast<int64_t>(slant.y) * slant.y;
    if (static_cast<int64_t>(std::sqrt(static_cast<float>(g2))) == 0 || slant.x == 0 || slant.y == 0) {
        HalfTrims(q, trim);
    } else {
        Quad64 w = ToQuad(q);
        for (int i = 0; i < 4; ++i) {
            w.x[i] = w.x[i] * 25400 / xdpi;
            w.y[i] = w.y[i] * 25400 / ydpi;
        }
        const int64_t t[4] = {int64_t{trim[kTop]} * 25400 / ydpi, int64_t{trim[kLeft]} * 25400 / xdpi,
                              int64_t{trim[kRight]} * 25400 / xdpi, int64_t{trim[kBottom]} * 25400 / ydpi};
        int64_t sx = slant.x, sy = slant.y;
        if (xdpi > ydpi)
            sy = sy * xdpi / ydpi;
        else
            sx = sx * ydpi / xdpi;
        SlantMoves(w, t, sx, sy);
        for (int i = 0; i < 4; ++i) {
            w.x[i] = w.x[i] * xdpi / 25400;
            w.y[i] = w.y[i] * ydpi / 25400;
        }
        q = FromQuad(w);
    }
    if (!Proper(q)) q = before;
}

namespace {

tagDETECTSLANTSIZEEX_ONERADIATE_EX* Ex(tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record || record->dwSize < ONERADIATE_EX_SIZE) return nullptr;
    auto* ex = reinterpret_cast<tagDETECTSLANTSIZEEX_ONERADIATE_EX*>(record);
    if (!ex->pPaper || !ex->pScan) return nullptr;
    return ex;
}

tagKDIIMAGEINFO CopyImage(const tagKDIIMAGEINFO* src) {
    tagKDIIMAGEINFO d{};
    if (src) std::memcpy(&d, src, std::min<size_t>(src->dwSize, sizeof(tagKDIIMAGEINFO)));
    d.dwSize = KDIIMAGEINFO_SIZE;
    return d;
}

CImg::tagIMGSET SetOf(const tagKDIIMAGEINFO* image) {
    CImg::tagIMGSET s{};
    if (image) Convert_KDIIMAGEINFOtoIMGSET(image, s);
    return s;
}

// Trimming is needed unless there is no slant and the points are the rectangle's corners.
bool NeedTrim(const int32_t rect[4], tagEDGEPOINT slant, const tagEDGEPOINT pts[4]) {
    if (slant.x != 0 || slant.y != 0) return true;
    const tagEDGEPOINT corners[4] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
    for (const tagEDGEPOINT& c : corners)
        if (std::none_of(pts, pts + 4, [&](const tagEDGEPOINT& p) { return p == c; })) return true;
    return false;
}

// Names the engine's points p1..p4 by the slant's steepness on paper.
tagTRIMCORNERS NamePoints(const tagEDGEPOINT p[4], tagEDGEPOINT slant, int32_t xdpi, int32_t ydpi) {
    const bool steep = xdpi != 0 && static_cast<int64_t>(ydpi) * slant.x / xdpi < slant.y;
    if (steep) return tagTRIMCORNERS{p[0], p[1], p[2], p[3]};
    return tagTRIMCORNERS{p[3], p[0], p[1], p[2]};
}

struct Out {
    tagDETSIZE* rectXY;
    tagDETSIZE* rectSize;
    tagEDGEPOINT* lt;
    tagEDGEPOINT* rt;
    tagEDGEPOINT* lb;
    tagEDGEPOINT* rb;
    tagEDGEPOINT* slant;
};

Out HeadOut(tagDETECTSLANTSIZEEXBASIC* h) {
    return Out{&h->rectXY, &h->rectSize, &h->leftTop, &h->rightTop, &h->leftBottom, &h->rightBottom, &h->slantVector};
}

// rect: left, bottom, right, top.
void Fill(int32_t flags, const int32_t rect[4], const tagEDGEPOINT pts[4], tagEDGEPOINT slant, const int32_t trim[4],
          int32_t xdpi, int32_t ydpi, int rectTrim, const Out& out) {
    if (flags & kResultRect) {
        tagTRIMCORNERS r{{rect[0], rect[3]}, {rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}};
        if (rectTrim == 1) TrimFourPoint(r, trim, slant);
        if (rectTrim == 2) TrimFourPoint(r, trim, slant, xdpi, ydpi);
        *out.rectXY = tagDETSIZE{r.leftTop.x, r.leftTop.y};
        *out.rectSize = tagDETSIZE{r.rightBottom.x - r.leftTop.x, r.rightBottom.y - r.leftTop.y};
    }
    if (flags & kResultPoints) {
        tagTRIMCORNERS q = NamePoints(pts, slant, xdpi, ydpi);
        if (NeedTrim(rect, slant, pts)) TrimFourPoint(q, trim, slant, xdpi, ydpi);
        *out.lt = q.leftTop;
        *out.rt = q.rightTop;
        *out.lb = q.leftBottom;
        *out.rb = q.rightBottom;
    }
    if (flags & kResultSlant) *out.slant = slant;
}

}  // namespace

void CDetectSlantAndSize_OneRadiateEx::DefaultTrims(const tagDETECTSCANINFO13& scan, bool doubleOne) {
    const int32_t mmx = m_front.lXResolution * 10 / 254;
    const int32_t mmy = m_front.lYResolution * 10 / 254;
    for (int32_t* t : {m_frontTrim, m_backTrim}) {
        t[kTop] = mmy;
        t[kLeft] = mmx;
        t[kRight] = mmx;
        t[kBottom] = mmy;
    }
    if (!doubleOne) return;
    if (scan.lSide == 1) {
        m_frontTrim[kTop] *= 2;
        m_backTrim[kBottom] *= 2;
    } else {
        m_frontTrim[kBottom] *= 2;
        m_backTrim[kTop] *= 2;
    }
}

void CDetectSlantAndSize_OneRadiateEx::ApplyOptionTrims(const tagDETECTOPTION13* option) {
    if (!option) return;
    for (int i = 0; i < 4; ++i) {
        if (option->lFrontTrim[i] >= 0) m_frontTrim[i] = option->lFrontTrim[i];
        if (option->lBackTrim[i] >= 0) m_backTrim[i] = option->lBackTrim[i];
    }
}

int32_t CDetectSlantAndSize_OneRadiateEx::InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    auto* ex = Ex(record);
    if (!ex) return 87;
    const tagDETECTPAPERINFO13& paper = *ex->pPaper;
    const tagDETECTSCANINFO13& scan = *ex->pScan;
    const tagDETECTOPTION13* option = ex->pOption;
    m_bDuplex = scan.bDuplex != 0;
    m_bBlackBack = false;
    m_bCarrier = false;
    m_front = CopyImage(image);
    if (m_bDuplex) m_back = scan.pBack ? CopyImage(scan.pBack) : m_front;
    if (paper.dwSize > 24) m_bBlackBack = paper.lBlackBack != 0;
    if (scan.dwSize > offsetof(tagDETECTSCANINFO13, lCarrierSheet)) m_bCarrier = scan.lCarrierSheet != 0;
    m_simplex.reset();
    m_duplex.reset();
    m_sideEdge.reset();
    if (option && option->dwSize < 64) return IP_ERR_BAD_IMAGE;
    const bool back = scan.lSide == 1;

    if (m_bBlackBack) {
        m_bDuplex = false;
        m_sideEdge.reset(new (std::nothrow) CDetectSlantAndSize_SideEdge);
        if (!m_sideEdge) return 8;
        DefaultTrims(scan, false);
        ApplyOptionTrims(option);
        CDetectSlantAndSize_SideEdge::tagOPTION o{};
        o.ulSize = sizeof(o);
        for (int i = 0; i < 4; ++i) o.lSensor[i] = paper.lSensor[i];
        o.lBrightLevel = (option && option->lThreshold1 > 0) ? option->lThreshold1 : 50;
        o.lMinRun = (option && option->dwSize >= 76 && option->lMinRun >= 0) ? option->lMinRun : 2000;
        o.lSkip = 1500;
        return m_sideEdge->Initialize(&m_front, &o);
    }
    if (m_bCarrier) {
        // Carrier sheet: duplex detection with the sheet's own engine settings.
        if (!m_bDuplex) return 87;
        if ((record->lResultFlags & (kResultPoints | kResultSlant)) != (kResultPoints | kResultSlant)) return 87;
        m_bCarrierFound = false;
    }
    if (m_bDuplex) {
        m_duplex.reset(new (std::nothrow) CDetectSizeWithDuplex2);
        if (!m_duplex) return 8;
        DefaultTrims(scan, true);
        ApplyOptionTrims(option);
        CDetectSizeWithDuplex2::tagOPTION o{};
        o.ulSize = sizeof(o);
        if (m_bCarrier) {
            o.ptSensor[0] = o.ptSensor[1] = tagEDGEPOINT{-1, -1};
        } else {
            o.ptSensor[0] = tagEDGEPOINT{paper.lSensor[0], paper.lSensor[1]};
            o.ptSensor[1] = tagEDGEPOINT{paper.lSensor[2], paper.lSensor[3]};
            // The engine takes the margins again from the result option, the right way round.
            o.lBottomMargin = scan.lTopMargin;
            o.lTopMargin = scan.lBottomMargin;
            o.lLeftMargin = scan.lLeftMargin;
            o.lRightMargin = scan.lRightMargin;
        }
        o.lThreshold1 = back ? 50 : 10;
        o.lThreshold2 = back ? 10 : 50;
        o.lThresholdF = o.lThresholdB = 40;
        o.lDarkLevelF = o.lDarkLevelB = 100;
        o.lSensorOffset = paper.lSensorOffset;
        if (option) {
            if (option->lThreshold1 >= 0) o.lThreshold1 = option->lThreshold1;
            if (option->lThreshold2 >= 0) o.lThreshold2 = option->lThreshold2;
            if (option->lThresholdF >= 0) o.lThresholdF = option->lThresholdF;
            if (option->lThresholdB >= 0) o.lThresholdB = option->lThresholdB;
            if (option->lDarkLevelF >= 0) o.lDarkLevelF = option->lDarkLevelF;
            if (option->lDarkLevelB >= 0) o.lDarkLevelB = option->lDarkLevelB;
            if (m_bCarrier) {
                std::swap(o.lThresholdF, o.lThresholdB);
                std::swap(o.lDarkLevelF, o.lDarkLevelB);
            }
            if (option->dwSize >= 66) {
                o.bBottomSlantF = option->bBottomSlantF;
                o.bBottomSlantB = option->bBottomSlantB;
            }
            if (option->dwSize >= 88) {
                o.bReverseFirst = (option->dwFlags & 1) ? 1 : 0;
                o.ulFlags = ((option->dwFlags >> 1) & 1) | (((option->dwFlags >> 2) & 1) << 1);
            }
        }
        const CImg::tagIMGSET f = SetOf(&m_front);
        return m_duplex->Initialize(f, f, o, back);
    }

    m_simplex.reset(new (std::nothrow) CDetectSize3);
    if (!m_simplex) return 8;
    DefaultTrims(scan, true);
    ApplyOptionTrims(option);
    CDetectSize3::tagOPTION o{};
    o.ulSize = sizeof(o);
    o.ptSensor[0] = tagEDGEPOINT{paper.lSensor[0], paper.lSensor[1]};
    o.ptSensor[1] = tagEDGEPOINT{paper.lSensor[2], paper.lSensor[3]};
    o.lThreshold1 = back ? 50 : 10;
    o.lThreshold2 = back ? 10 : 50;
    o.lLineDistance = -1;
    if (option) {
        if (option->lThreshold1 >= 0) o.lThreshold1 = option->lThreshold1;
        if (option->lThreshold2 >= 0) o.lThreshold2 = option->lThreshold2;
        if (option->lLineDistance >= 0) o.lLineDistance = option->lLineDistance;
    }
    o.lInset = 0;
    o.lRunLimit = -1;
    o.lDarkLevel = -1;
    if (record->lResultFlags & 0x10000) o.ulFlags |= 0x10000;
    if (option && option->dwSize >= 88 && (option->dwFlags & 4)) o.ulFlags |= 0x40000;
    o.bTopShadow = back ? 1 : 0;
    o.bBottomSlant = (option && option->dwSize >= 66) ? option->bBottomSlantF : 0;
    return m_simplex->Initialize(SetOf(&m_front), o);
}

int32_t CDetectSlantAndSize_OneRadiateEx::Band(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record, int step) {
    if (!record) return 87;
    if (m_sideEdge) {
        if (!image) return 0;
        return m_sideEdge->Image(image);
    }
    if (m_duplex) {
        auto* ex = Ex(record);
        if (!ex) return 87;
        if (step == 0) {
            CDetectSizeWithDuplex2::tagOPTION cur{};
            m_duplex->get_current_option(cur);
            if (cur.bReverseFirst) return 87;  // that mode needs the whole page
        }
        const CImg::tagIMGSET f = SetOf(image), b = SetOf(ex->pScan->pBack);
        switch (step) {
        case 0: return m_duplex->first(f, b);
        case 1: return m_duplex->mid(f, b);
        default: return m_duplex->last(f, b);
        }
    }
    if (!m_simplex) return 87;
    const CImg::tagIMGSET set = SetOf(image);
    switch (step) {
    case 0: return m_simplex->first(set);
    case 1: return m_simplex->mid(set);
    default: return m_simplex->last(set);
    }
}

int32_t CDetectSlantAndSize_OneRadiateEx::FirstProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    return Band(image, record, 0);
}
int32_t CDetectSlantAndSize_OneRadiateEx::MidProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    return Band(image, record, 1);
}
int32_t CDetectSlantAndSize_OneRadiateEx::LastProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    return Band(image, record, 2);
}

int32_t CDetectSlantAndSize_OneRadiateEx::PageProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record) return 87;
    if (m_sideEdge) {
        if (int32_t rc = m_sideEdge->Image(image)) return rc;
        return ResultProc(image, record);
    }
    if (m_duplex) {
        auto* ex = Ex(record);
        if (!ex) return 87;
        if (int32_t rc = m_duplex->first(SetOf(image), SetOf(ex->pScan->pBack))) return rc;
        if (int32_t rc = m_duplex->last(CImg::tagIMGSET{}, CImg::tagIMGSET{})) return rc;
        return ResultProc(image, record);
    }
    if (!m_simplex) return 87;
    if (int32_t rc = m_simplex->first(SetOf(image))) return rc;
    if (int32_t rc = m_simplex->last(CImg::tagIMGSET{})) return rc;
    return ResultProc(image, record);
}

int32_t CDetectSlantAndSize_OneRadiateEx::ResultProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC* record) {
    auto* ex = Ex(record);
    if (!ex) return 87;
    const tagDETECTSCANINFO13& scan = *ex->pScan;
    const int32_t flags = record->lResultFlags;
    if (m_sideEdge) {
        CDetectSlantAndSize_SideEdge::tagOPTION o{};
        o.ulSize = 64;
        const int32_t rc = m_sideEdge->Calc(&o);
        int32_t rect[4] = {0, 0, 0, 0};
        tagEDGEPOINT slant{1, 0}, pts[4] = {};
        m_sideEdge->GetResult(rect, &slant, pts);
        if (flags & kResultRect) {
            record->rectXY = tagDETSIZE{rect[0], rect[3]};
            record->rectSize = tagDETSIZE{rect[2] - rect[0], rect[1] - rect[3]};
        }
        Fill(flags & ~kResultRect, rect, pts, slant, m_frontTrim, m_front.lXResolution, m_front.lYResolution, 0,
             HeadOut(record));
        return rc;
    }
    if (m_duplex) {
        CDetectSizeWithDuplex2::tagOPTION o{};
        o.ulSize = sizeof(o);
        o.lPaperWidth = scan.lPaperWidth;
        o.lPaperLength = scan.lPaperHeight;
        o.lBottomMargin = scan.lBottomMargin;
        o.lTopMargin = scan.lTopMargin;
        o.lLeftMargin = scan.lLeftMargin;
        o.lRightMargin = scan.lRightMargin;
        for (int side = 1; side >= 0; --side) {
            o.bFirstSide = static_cast<uint8_t>(side);
            CDetectSize3::tagDETECTSIZEINFO info{};
            info.ulSize = sizeof(info);
            const int32_t rc = m_duplex->result(info, o);
            if (rc < 0) return ((static_cast<uint32_t>(rc) >> 16) & 0x1FFF) == 7 ? (rc & 0xFFFF) : 8;
            const int32_t rect[4] = {info.lLeft, info.lBottom, info.lRight, info.lTop};
            if (side == 1) {
                Fill(flags, rect, info.ptCorner, info.vSlant, m_frontTrim, m_front.lXResolution,
                     m_front.lYResolution, 2, HeadOut(record));
            } else {
                tagDETECTSCANINFO13& out = *ex->pScan;
                Fill(flags, rect, info.ptCorner, info.vSlant, m_backTrim, m_back.lXResolution, m_back.lYResolution, 2,
                     Out{&out.backRectXY, &out.backRectSize, &out.backLeftTop, &out.backRightTop, &out.backLeftBottom,
                         &out.backRightBottom, &out.backSlantVector});
            }
        }
        return 0;
    }
    if (!m_simplex) return 87;
    CDetectSize3::tagOPTION o{};
    o.ulSize = sizeof(o);
    o.lPaperWidth = scan.lPaperWidth;
    o.lPaperLength = scan.lPaperHeight;
    o.lBottomMargin = scan.lBottomMargin;
    o.lTopMargin = scan.lTopMargin;
    o.lLeftMargin = scan.lLeftMargin;
    o.lRightMargin = scan.lRightMargin;
    CDetectSize3::tagDETECTSIZEINFO info{};
    info.ulSize = sizeof(info);
    const int32_t rc = m_simplex->result(info, o);
    const int32_t rect[4] = {info.lLeft, info.lBottom, info.lRight, info.lTop};
    Fill(flags, rect, info.ptCorner, info.vSlant, m_frontTrim, m_front.lXResolution, m_front.lYResolution, 1,
         HeadOut(record));
    return rc;
}
