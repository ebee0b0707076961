/*
 * Finds the outline, corners and slant of a page on one or both sides with one of three engines,
 * chosen at initialisation. InitProc must come first: it stores the image headers, sets the trims
 * and drops earlier engines. Images then arrive as strips or as a whole page, and the engine's
 * answer is trimmed inwards and written to the record head for the front and to the scan block for
 * the back. A recognised carrier sheet is detected twice: the sheet is cut out, the document is
 * found inside it, and the coordinates are mapped back to the page.
 */
#include "Detection/Method13/CDetectSlantAndSize_OneRadiateEx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Detection/Common/ImageConvert.h"
#include "Image/IpLastError.h"

namespace {

// Index order of the trim arrays. The option's trims and a carrier entry's lTrim are read index by
// index, so they must use the same order.
enum { kTop = 0, kLeft = 1, kRight = 2, kBottom = 3 };

// Tells whether the sides are still in order after trimming. If left 0 and right 20 both move
// inwards by 15, they become 15 and 5, and the trim is refused.
bool Proper(const tagTRIMCORNERS& q) {
    return q.leftTop.x <= q.rightTop.x && q.leftBottom.x <= q.rightBottom.x && q.leftTop.y <= q.leftBottom.y &&
           q.rightTop.y <= q.rightBottom.y && (q.leftBottom.y > 0 || q.rightBottom.y > 0);
}

// Moves the corners along the axes by half of each trim, while SlantMoves applies whole trims. An
// odd trim loses its remainder: 11 moves a side by 5.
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

// Moves each corner inwards along the paper's own directions. (ux, uy) points across and (nx, ny)
// down, both of length g, which is divided out last to keep precision. The slant is taken as the
// top edge when sx >= sy, otherwise as the left edge. For slant (3, 4), left trim 10 and top trim
// 5, g is 5, across is (4, -3) and down is (3, 4), so left-top moves by (55 / 5, -10 / 5) = (11,
// -2).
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

// The corners are filled by position, as left-top, left-bottom, right-bottom, right-top, so this
// and ToQuad must keep the same order.
tagTRIMCORNERS FromQuad(const Quad64& q) {
    auto p = [&](int i) { return tagEDGEPOINT{static_cast<int32_t>(q.x[i]), static_cast<int32_t>(q.y[i])}; };
    return tagTRIMCORNERS{p(0), p(1), p(2), p(3)};
}

}  // namespace

// Uses trims and slant as plain pixels, with no correction for resolution. When Proper rejects the
// outcome the old corners come back, so an oversized trim is dropped whole, not reduced.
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

// Works in micrometres, because an angle measured in pixels is distorted when the x and y
// resolutions differ. A zero resolution leaves the corners untouched.
void TrimFourPoint(tagTRIMCORNERS& q, const int32_t trim[4], tagEDGEPOINT slant, int32_t xdpi, int32_t ydpi) {
    if (xdpi == 0 || ydpi == 0) return;
    const tagTRIMCORNERS before = q;
    const int64_t g2 = static_cast<int64_t>(slant.x) * slant.x + static_cast<int64_t>(slant.y) * slant.y;
    // An axis-parallel slant takes the half-trim path as well. The vector (1, 0) therefore moves a
    // side by half its trim here, but by the whole trim in the pixel form.
    if (static_cast<int64_t>(std::sqrt(static_cast<float>(g2))) == 0 || slant.x == 0 || slant.y == 0) {
        HalfTrims(q, trim);
    } else {
        Quad64 w = ToQuad(q);
        for (int i = 0; i < 4; ++i) {
            // An inch is 25400 micrometres, so pixel 600 at 300 dpi becomes 50800. The loop after
            // SlantMoves converts back.
            w.x[i] = w.x[i] * 25400 / xdpi;
            w.y[i] = w.y[i] * 25400 / ydpi;
        }
        const int64_t t[4] = {int64_t{trim[kTop]} * 25400 / ydpi, int64_t{trim[kLeft]} * 25400 / xdpi,
                              int64_t{trim[kRight]} * 25400 / xdpi, int64_t{trim[kBottom]} * 25400 / ydpi};
        // The component on the coarser axis is scaled up so that both have the same unit: at 600
        // by 300 dpi, (100, 10) becomes (100, 20).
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

// Gives access to the full record behind the common head. The size is tested before any field
// beyond the head is read, and callers answer a null return with 87. pOption is not checked here
// and may be null.
tagDETECTSLANTSIZEEX_ONERADIATE_EX* Ex(tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record || record->dwSize < ONERADIATE_EX_SIZE) return nullptr;
    auto* ex = reinterpret_cast<tagDETECTSLANTSIZEEX_ONERADIATE_EX*>(record);
    if (!ex->pPaper || !ex->pScan) return nullptr;
    return ex;
}

// Copies no more bytes than the source declares, so fields missing from a shorter form are zero.
// Only the header is copied; the pixels remain the caller's.
tagKDIIMAGEINFO CopyImage(const tagKDIIMAGEINFO* src) {
    tagKDIIMAGEINFO d{};
    if (src) std::memcpy(&d, src, std::min<size_t>(src->dwSize, sizeof(tagKDIIMAGEINFO)));
    d.dwSize = KDIIMAGEINFO_SIZE;
    return d;
}

// A null image gives an empty set, which is also what the engines receive as the closing strip of
// a whole page.
CImg::tagIMGSET SetOf(const tagKDIIMAGEINFO* image) {
    CImg::tagIMGSET s{};
    if (image) Convert_KDIIMAGEINFOtoIMGSET(image, s);
    return s;
}

// Trimming is needed unless there is no slant and the points are the rectangle's corners.
bool NeedTrim(const int32_t rect[4], tagEDGEPOINT slant, const tagEDGEPOINT pts[4]) {
    // Any non-zero vector asks for trimming, (1, 0) included. The corner comparison therefore
    // decides only for (0, 0).
    if (slant.x != 0 || slant.y != 0) return true;
    const tagEDGEPOINT corners[4] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
    for (const tagEDGEPOINT& c : corners)
        if (std::none_of(pts, pts + 4, [&](const tagEDGEPOINT& p) { return p == c; })) return true;
    return false;
}

// Names the engine's points p1..p4 by the slant's steepness on paper.
tagTRIMCORNERS NamePoints(const tagEDGEPOINT p[4], tagEDGEPOINT slant, int32_t xdpi, int32_t ydpi) {
    // The resolutions turn the pixel slant into a ratio on paper: at 600 by 300 dpi, (100, 60)
    // gives 50 < 60 and is steep. The points form a ring, and steepness decides whether p[0] or
    // p[3] is the left-top one.
    const bool steep = xdpi != 0 && static_cast<int64_t>(ydpi) * slant.x / xdpi < slant.y;
    if (steep) return tagTRIMCORNERS{p[0], p[1], p[2], p[3]};
    return tagTRIMCORNERS{p[3], p[0], p[1], p[2]};
}

// Destinations for one side's results, so that Fill can serve both the record head and the back
// fields of the scan block.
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
    // rectTrim selects how the rectangle is trimmed: 0 not at all, 1 by the pixel form, 2 by the
    // resolution form. After the moves only left-top and right-bottom are used for position and
    // size.
    if (flags & kResultRect) {
        tagTRIMCORNERS r{{rect[0], rect[3]}, {rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}};
        if (rectTrim == 1) TrimFourPoint(r, trim, slant);
        if (rectTrim == 2) TrimFourPoint(r, trim, slant, xdpi, ydpi);
        *out.rectXY = tagDETSIZE{r.leftTop.x, r.leftTop.y};
        *out.rectSize = tagDETSIZE{r.rightBottom.x - r.leftTop.x, r.rightBottom.y - r.leftTop.y};
    }
    if (flags & kResultPoints) {
        // The points are named before trimming because TrimFourPoint moves each corner in a
        // direction that depends on its name.
        tagTRIMCORNERS q = NamePoints(pts, slant, xdpi, ydpi);
        if (NeedTrim(rect, slant, pts)) TrimFourPoint(q, trim, slant, xdpi, ydpi);
        *out.lt = q.leftTop;
        *out.rt = q.rightTop;
        *out.lb = q.leftBottom;
        *out.rb = q.rightBottom;
    }
    if (flags & kResultSlant) *out.slant = slant;
}

// The nominal paper and the margins an engine's result is judged against.
template <class Option>
void ResultGeometry(Option& o, const tagDETECTSCANINFO13& scan) {
    // A template, because the simplex and duplex engines have separate option types that share
    // these member names.
    o.ulSize = sizeof(o);
    o.lPaperWidth = scan.lPaperWidth;
    o.lPaperLength = scan.lPaperHeight;
    o.lBottomMargin = scan.lBottomMargin;
    o.lTopMargin = scan.lTopMargin;
    o.lLeftMargin = scan.lLeftMargin;
    o.lRightMargin = scan.lRightMargin;
}

}  // namespace

void CDetectSlantAndSize_OneRadiateEx::DefaultTrims(const tagDETECTSCANINFO13& scan, bool doubleOne,
                                                    const tagKDIIMAGEINFO& image) {
    // One millimetre in pixels: 300 dpi gives 3000 / 254 = 11.
    const int32_t mmx = image.lXResolution * 10 / 254;
    const int32_t mmy = image.lYResolution * 10 / 254;
    for (int32_t* t : {m_frontTrim, m_backTrim}) {
        t[kTop] = mmy;
        t[kLeft] = mmx;
        t[kRight] = mmx;
        t[kBottom] = mmy;
    }
    if (!doubleOne) return;
    // One edge per side gets two millimetres: the front's top and the back's bottom when lSide is
    // 1, otherwise the front's bottom and the back's top.
    if (scan.lSide == 1) {
        m_frontTrim[kTop] *= 2;
        m_backTrim[kBottom] *= 2;
    } else {
        m_frontTrim[kBottom] *= 2;
        m_backTrim[kTop] *= 2;
    }
}

// A negative entry keeps the default, while zero is a real value that turns the trim off. This
// must run after DefaultTrims, which overwrites all eight values.
void CDetectSlantAndSize_OneRadiateEx::ApplyOptionTrims(const tagDETECTOPTION13* option) {
    if (!option) return;
    for (int i = 0; i < 4; ++i) {
        if (option->lFrontTrim[i] >= 0) m_frontTrim[i] = option->lFrontTrim[i];
        if (option->lBackTrim[i] >= 0) m_backTrim[i] = option->lBackTrim[i];
    }
}

// Sets up the two-sided engine, both for the normal pass and for the second carrier pass on the
// cut-outs. The reset destroys the previous engine, so its results have to be fetched before. The
// trims are worked out afresh from the resolution of the image passed in. Returns 8 when
// allocation fails, otherwise the code of Initialize.
int32_t CDetectSlantAndSize_OneRadiateEx::InitDuplexEngine(const tagDETECTPAPERINFO13& paper,
                                                          const tagDETECTSCANINFO13& scan,
                                                          const tagDETECTOPTION13* option,
                                                          const tagKDIIMAGEINFO& front, bool secondPass) {
    m_duplex.reset(new (std::nothrow) CDetectSizeWithDuplex2);
    if (!m_duplex) return 8;
    const bool back = scan.lSide == 1;
    DefaultTrims(scan, true, front);
    ApplyOptionTrims(option);
    CDetectSizeWithDuplex2::tagOPTION o{};
    o.ulSize = sizeof(o);
    if (m_bCarrier) {
        // The sheet's outline, not the document, passes the sensors; no margins apply.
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
    // The two defaults trade places with the side: 50 and 10 when lSide is 1, otherwise 10 and 50.
    o.lThreshold1 = back ? 50 : 10;
    o.lThreshold2 = back ? 10 : 50;
    o.lThresholdF = o.lThresholdB = 40;
    o.lDarkLevelF = o.lDarkLevelB = 100;
    if (secondPass) {
        // The cut-outs are aligned: no offset between them, a median over 5 mm.
        o.lMedianSpan = 5000;
    } else {
        o.lSensorOffset = paper.lSensorOffset;
    }
    if (option) {
        // A negative option value means not set and leaves the default in place; zero is taken
        // over.
        if (option->lThreshold1 >= 0) o.lThreshold1 = option->lThreshold1;
        if (option->lThreshold2 >= 0) o.lThreshold2 = option->lThreshold2;
        if (!secondPass) {
            if (option->lThresholdF >= 0) o.lThresholdF = option->lThresholdF;
            if (option->lThresholdB >= 0) o.lThresholdB = option->lThresholdB;
            if (option->lDarkLevelF >= 0) o.lDarkLevelF = option->lDarkLevelF;
            if (option->lDarkLevelB >= 0) o.lDarkLevelB = option->lDarkLevelB;
        } else if (option->dwSize >= DETECTOPTION13_SIZE) {
            // The second pass has its own levels, read only from a full-size option. With a
            // shorter one the defaults of 40 and 100 stay, not the first pass's values.
            if (option->lThresholdF2 >= 0) o.lThresholdF = option->lThresholdF2;
            if (option->lThresholdB2 >= 0) o.lThresholdB = option->lThresholdB2;
            if (option->lDarkLevelF2 >= 0) o.lDarkLevelF = option->lDarkLevelF2;
            if (option->lDarkLevelB2 >= 0) o.lDarkLevelB = option->lDarkLevelB2;
        }
        if (m_bCarrier) {
            // Front and back levels change places for a carrier sheet, in both passes. Without an
            // option no swap is needed, since the defaults are equal on both sides.
            std::swap(o.lThresholdF, o.lThresholdB);
            std::swap(o.lDarkLevelF, o.lDarkLevelB);
        }
        // The option may be shorter than the full form, so its declared size must reach a field
        // before that field is read.
        if (option->dwSize >= 66) {
            o.bBottomSlantF = option->bBottomSlantF;
            o.bBottomSlantB = option->bBottomSlantB;
        }
        if (option->dwSize >= 88) {
            o.bReverseFirst = (option->dwFlags & 1) ? 1 : 0;
            // Bit 1 of dwFlags becomes bit 0 of ulFlags, and bit 2 becomes bit 1. A dwFlags of 7
            // gives 3 in the first pass and 2 in the second, where the former bit is held back.
            const uint32_t oneStep = (option->dwFlags >> 1) & 1;
            o.ulFlags = (secondPass ? 0u : oneStep) | (((option->dwFlags >> 2) & 1) << 1);
        }
    }
    const CImg::tagIMGSET f = SetOf(&front);
    return m_duplex->Initialize(f, f, o, back);
}

// Chooses the engine: side edge for a black back, then duplex, carrier sheets included, and
// simplex for the rest. Returns 87 for an unusable record or carrier request, 8 when allocation
// fails, IP_ERR_BAD_IMAGE for an option under 64 bytes, and otherwise the engine's own code.
int32_t CDetectSlantAndSize_OneRadiateEx::InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    auto* ex = Ex(record);
    if (!ex) return 87;
    const tagDETECTPAPERINFO13& paper = *ex->pPaper;
    const tagDETECTSCANINFO13& scan = *ex->pScan;
    const tagDETECTOPTION13* option = ex->pOption;
    m_bDuplex = scan.bDuplex != 0;
    m_bBlackBack = false;
    m_bCarrier = false;
    // Later calls take the resolutions from these headers, and the carrier path reads pixels
    // through them, so for a carrier sheet the page buffers must stay valid until PageProc is
    // done.
    m_front = CopyImage(image);
    if (m_bDuplex) m_back = scan.pBack ? CopyImage(scan.pBack) : m_front;
    m_lineOffset = paper.lSensorOffset;
    // Shorter paper and scan records do not contain these fields; the flags then keep the false
    // set above.
    if (paper.dwSize > 24) m_bBlackBack = paper.lBlackBack != 0;
    if (scan.dwSize > offsetof(tagDETECTSCANINFO13, lCarrierSheet)) m_bCarrier = scan.lCarrierSheet != 0;
    // Later calls choose their path by which pointer is set, so an engine left from an earlier
    // page could be picked instead of the new one.
    m_simplex.reset();
    m_duplex.reset();
    m_sideEdge.reset();
    if (option && option->dwSize < 64) return IP_ERR_BAD_IMAGE;
    const bool back = scan.lSide == 1;

    if (m_bBlackBack) {
        // This path handles one side and returns before the carrier checks, so a duplex or carrier
        // request has no effect on it.
        m_bDuplex = false;
        m_sideEdge.reset(new (std::nothrow) CDetectSlantAndSize_SideEdge);
        if (!m_sideEdge) return 8;
        DefaultTrims(scan, false, m_front);
        ApplyOptionTrims(option);
        CDetectSlantAndSize_SideEdge::tagOPTION o{};
        o.ulSize = sizeof(o);
        for (int i = 0; i < 4; ++i) o.lSensor[i] = paper.lSensor[i];
        // Only a positive lThreshold1 replaces the 50, whereas a minimum run of zero is accepted
        // as given.
        o.lBrightLevel = (option && option->lThreshold1 > 0) ? option->lThreshold1 : 50;
        o.lMinRun = (option && option->dwSize >= 76 && option->lMinRun >= 0) ? option->lMinRun : 2000;
        o.lSkip = 1500;
        return m_sideEdge->Initialize(&m_front, &o);
    }
    if (m_bCarrier) {
        // Carrier sheet: duplex detection with the sheet's own engine settings.
        if (!m_bDuplex) return 87;
        // Recognising and cutting the sheet read the first pass's corners and slant back from the
        // records, so the caller must request both.
        if ((record->lResultFlags & (kResultPoints | kResultSlant)) != (kResultPoints | kResultSlant)) return 87;
        m_bCarrierFound = false;
    }
    if (m_bDuplex) return InitDuplexEngine(paper, scan, option, m_front, false);

    m_simplex.reset(new (std::nothrow) CDetectSize3);
    if (!m_simplex) return 8;
    DefaultTrims(scan, true, m_front);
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
    // Bit 0x10000 of the result flags goes to the engine unchanged, and bit 2 of the option's
    // dwFlags arrives as 0x40000.
    if (record->lResultFlags & 0x10000) o.ulFlags |= 0x10000;
    if (option && option->dwSize >= 88 && (option->dwFlags & 4)) o.ulFlags |= 0x40000;
    o.bTopShadow = back ? 1 : 0;
    o.bBottomSlant = (option && option->dwSize >= 66) ? option->bBottomSlantF : 0;
    return m_simplex->Initialize(SetOf(&m_front), o);
}

// Passes one strip to whichever engine is set. Step 0 is the first strip, 1 a middle one and
// anything else the last; the side-edge engine gets no step at all.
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
        // The front strip comes as the argument but the back strip through the scan block, so the
        // caller has to renew pBack along with every strip.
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

// Feeds the whole page as the first strip, closes it with an empty last strip and fetches the
// result in the same call. Any non-zero code ends the sequence, positive ones too.
int32_t CDetectSlantAndSize_OneRadiateEx::PageProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) {
    if (!record) return 87;
    if (m_sideEdge) {
        if (int32_t rc = m_sideEdge->Image(image)) return rc;
        return ResultProc(image, record);
    }
    // Tested before the plain duplex branch, because a carrier page also has m_duplex set and
    // would be taken there.
    if (m_duplex && m_bCarrier) return PageProc_CarrierSheet(image, record);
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

// Fetches the front, then the back. The front goes to head and the back to scan, both given by the
// caller, so ResultProc_CarrierSheet can pass copies. If the back fails, the front's results have
// already been written.
int32_t CDetectSlantAndSize_OneRadiateEx::DuplexResult(tagDETECTSLANTSIZEEXBASIC* head, tagDETECTSCANINFO13& scan,
                                                      int32_t flags, const tagKDIIMAGEINFO& front,
                                                      const tagKDIIMAGEINFO& back) {
    CDetectSizeWithDuplex2::tagOPTION o{};
    ResultGeometry(o, scan);
    for (int side = 1; side >= 0; --side) {
        o.bFirstSide = static_cast<uint8_t>(side);
        CDetectSize3::tagDETECTSIZEINFO info{};
        info.ulSize = sizeof(info);
        const int32_t rc = m_duplex->result(info, o);
        // A negative HRESULT with the Win32 facility (7) is cut to its low word, so 0x80070057
        // becomes 87. Every other negative code is reported as 8.
        if (rc < 0) return ((static_cast<uint32_t>(rc) >> 16) & 0x1FFF) == 7 ? (rc & 0xFFFF) : 8;
        const int32_t rect[4] = {info.lLeft, info.lBottom, info.lRight, info.lTop};
        if (side == 1) {
            Fill(flags, rect, info.ptCorner, info.vSlant, m_frontTrim, front.lXResolution, front.lYResolution, 2,
                 HeadOut(head));
        } else {
            Fill(flags, rect, info.ptCorner, info.vSlant, m_backTrim, back.lXResolution, back.lYResolution, 2,
                 Out{&scan.backRectXY, &scan.backRectSize, &scan.backLeftTop, &scan.backRightTop, &scan.backLeftBottom,
                     &scan.backRightBottom, &scan.backSlantVector});
        }
    }
    return 0;
}

int32_t CDetectSlantAndSize_OneRadiateEx::ResultProc(tagKDIIMAGEINFO*, tagDETECTSLANTSIZEEXBASIC* record) {
    auto* ex = Ex(record);
    if (!ex) return 87;
    const tagDETECTSCANINFO13& scan = *ex->pScan;
    const int32_t flags = record->lResultFlags;
    if (m_sideEdge) {
        CDetectSlantAndSize_SideEdge::tagOPTION o{};
        o.ulSize = 64;
        // The results are written whatever Calc returns, starting from an empty rectangle and
        // slant (1, 0), so the caller must look at the code first.
        const int32_t rc = m_sideEdge->Calc(&o);
        int32_t rect[4] = {0, 0, 0, 0};
        tagEDGEPOINT slant{1, 0}, pts[4] = {};
        m_sideEdge->GetResult(rect, &slant, pts);
        if (flags & kResultRect) {
            // The rectangle of this engine is stored untrimmed. Its flag is masked out below,
            // which leaves only points and slant to Fill.
            record->rectXY = tagDETSIZE{rect[0], rect[3]};
            record->rectSize = tagDETSIZE{rect[2] - rect[0], rect[1] - rect[3]};
        }
        Fill(flags & ~kResultRect, rect, pts, slant, m_frontTrim, m_front.lXResolution, m_front.lYResolution, 0,
             HeadOut(record));
        return rc;
    }
    // As long as no sheet has been recognised, a carrier page is answered like any other duplex
    // page.
    if (m_duplex && m_bCarrier && m_bCarrierFound) return ResultProc_CarrierSheet(record);
    if (m_duplex) return DuplexResult(record, *ex->pScan, flags, m_front, m_back);
    if (!m_simplex) return 87;
    CDetectSize3::tagOPTION o{};
    ResultGeometry(o, scan);
    CDetectSize3::tagDETECTSIZEINFO info{};
    info.ulSize = sizeof(info);
    const int32_t rc = m_simplex->result(info, o);
    const int32_t rect[4] = {info.lLeft, info.lBottom, info.lRight, info.lTop};
    // The rectangle uses the pixel form of trimming here, the points the resolution form. Both are
    // written even when rc is an error, which is returned afterwards.
    Fill(flags, rect, info.ptCorner, info.vSlant, m_frontTrim, m_front.lXResolution, m_front.lYResolution, 1,
         HeadOut(record));
    return rc;
}

// ---------------------------------------------------------------------------------------
// Carrier sheet, whole page
// ---------------------------------------------------------------------------------------

namespace {

using carrier::GreyImage;

KdiPoint32 K(tagEDGEPOINT p) { return KdiPoint32{p.x, p.y}; }
tagEDGEPOINT E(KdiPoint32 p) { return tagEDGEPOINT{p.x, p.y}; }

// Paints the top 10 mm of a cut-out white.
void FillImageUpside(GreyImage& image) {
    // 10000 micrometres at 300 dpi are 10000 * 300 / 25400 = 118 lines, limited to the image
    // height. Rows are lSync bytes apart but only lWidth bytes are painted, so row padding is left
    // alone.
    const int32_t lines = std::min(image.info.lHeight, int32_t(int64_t(10000) * image.info.lYResolution / 25400));
    for (int32_t y = 0; y < lines; ++y)
        std::fill_n(image.pixels.data() + size_t(y) * size_t(image.info.lSync), image.info.lWidth, uint8_t(255));
}

}  // namespace

// Searches the caller's table for the sheet that was scanned and returns copy, filled with the
// matching entry, or null. The belt tests use the corners and slants of the first pass, which must
// already be in the records.
const tagCARRIERSHEETINFO13* CDetectSlantAndSize_OneRadiateEx::IdentifyCarrierSheet(
    const tagDETECTSLANTSIZEEX_ONERADIATE_EX& ex, tagCARRIERSHEETINFO13* copy) {
    const tagDETECTOPTION13* option = ex.pOption;
    if (!option || option->dwSize < DETECTOPTION13_SIZE || !option->pCarrierSheets || option->lCarrierSheetCount <= 0)
        return nullptr;
    const auto* at = reinterpret_cast<const uint8_t*>(option->pCarrierSheets);
    const tagDETECTSLANTSIZEEXBASIC& h = ex.head;
    const tagDETECTSCANINFO13& scan = *ex.pScan;
    for (int32_t i = 0; i < option->lCarrierSheetCount; ++i) {
        uint32_t size = 0;
        // Entries are stepped over by byte size and may lie at any address, so the size is copied
        // out and not read through a typed pointer.
        std::memcpy(&size, at, sizeof size);
        *copy = tagCARRIERSHEETINFO13{};
        // A longer entry is cut to the known form, and a shorter one leaves its remaining fields
        // at zero.
        std::memcpy(copy, at, std::min<uint32_t>(size, CARRIERSHEETINFO13_SIZE));
        // An entry without flags matches with no belt test, so entries listed after it are not
        // considered.
        if (copy->dwFlags == 0) return copy;
        if (copy->dwFlags == carrier::kMatchBothBelts &&
            carrier::FindBelt(&m_front, h.leftTop, h.rightTop, h.slantVector, copy, true, m_lineOffset) &&
            carrier::FindBelt(&m_back, scan.backLeftTop, scan.backRightTop, scan.backSlantVector, copy, false,
                              m_lineOffset))
            return copy;
        // An entry is walked over by its own size; one without a size ends the list.
        if (size == 0) break;
        at += size;
    }
    return nullptr;
}

// Cuts one side's sheet out of the page into a grey image. The corners come as left-top,
// left-bottom, right-top, right-bottom. The geometry used stays in rot, because
// ResultProc_CarrierSheet needs it to map results back to the page. out is usable only when the
// return is 0.
int32_t CDetectSlantAndSize_OneRadiateEx::CutOutSide(const tagKDIIMAGEINFO& page, const tagEDGEPOINT corners[4],
                                                    tagDETSIZE rectXY, tagDETSIZE rectSize, tagEDGEPOINT slant,
                                                    int32_t offset, uint32_t flags,
                                                    const tagCARRIERSHEETINFO13& entry, tagROTATEINFO* rot,
                                                    GreyImage* out) {
    *rot = tagROTATEINFO{};
    rot->dwSize = ROTATEINFO_SIZE;
    rot->bPage = 1;
    rot->bInterpolate = 0;
    if (flags & carrier::kDeskewCutOut) {
        // The caller passes -m_lineOffset for the front and +m_lineOffset for the back, so at most
        // one side moves. With an offset of 12 the back's points go down by 12 and the front's
        // stay.
        rot->ptLeftTop = K(corners[0]);
        rot->ptLeftBottom = K(corners[1]);
        rot->ptRightTop = K(corners[2]);
        rot->ptRightBottom = K(corners[3]);
        rot->lSlantX = slant.x;
        rot->lSlantY = slant.y;
        // Only the side that lags behind the other moves down by the line offset.
        if (offset > 0)
            for (KdiPoint32* p : {&rot->ptLeftTop, &rot->ptLeftBottom, &rot->ptRightTop, &rot->ptRightBottom}) p->y += offset;
    } else {
        // Without deskewing the upright rectangle is cut, and its slant (width, 0) points straight
        // across.
        rot->ptLeftTop = KdiPoint32{rectXY.cx, rectXY.cy};
        rot->ptLeftBottom = KdiPoint32{rectXY.cx, rectXY.cy + rectSize.cy};
        rot->ptRightTop = KdiPoint32{rectXY.cx + rectSize.cx, rectXY.cy};
        rot->ptRightBottom = KdiPoint32{rectXY.cx + rectSize.cx, rectXY.cy + rectSize.cy};
        rot->lSlantX = rectSize.cx;
        rot->lSlantY = 0;
    }
    GreyImage grey;
    if (!carrier::ToGrey(page, &grey)) return 87;
    // This call receives both the picture and the points, so the resolutions below are taken from
    // grey afterwards and not from page.
    if (int32_t rc = carrier::EqualiseResolution(&grey, rot)) return rc;
    rot->lSrcWidth = grey.info.lWidth;
    rot->lBitCount = 8;
    rot->lBackMode = 2;
    rot->dwBackColor = 0xFFFFFF;
    const int32_t xres = grey.info.lXResolution, yres = grey.info.lYResolution;

    if (flags & carrier::kCorrectOutline) {
        // The sheet length is in micrometres. If the entry gives none, the rows from the left-top
        // corner to the image's end are used: 3000 rows at 300 dpi make 254000.
        const int32_t lengthUm = entry.lSheetLength != 0
                                     ? entry.lSheetLength
                                     : int32_t(int64_t(grey.info.lHeight - rot->ptLeftTop.y) * 25400 / yres);
        const int64_t lengthLines = int64_t(lengthUm) * yres / 25400;
        if (lengthLines < (int64_t(rot->ptLeftTop.y) + rot->ptRightTop.y) / 2 || rot->ptLeftTop.x == rot->ptRightTop.x)
            return 87;
        // The same vector is added to both top corners, which replaces the measured bottom corners
        // and makes the sheet a parallelogram. A flat vector such as (3000, 20) is first turned
        // into (-20, 3000).
        tagEDGEPOINT v = carrier::BuildSlant(tagEDGEPOINT{rot->lSlantX, rot->lSlantY}, lengthUm, xres, yres);
        // A steep vector is the left edge itself; otherwise the top edge turned down.
        if (!(v.x < v.y)) v = tagEDGEPOINT{-v.y, v.x};
        rot->ptLeftBottom = KdiPoint32{rot->ptLeftTop.x + v.x, rot->ptLeftTop.y + v.y};
        rot->ptRightBottom = KdiPoint32{rot->ptRightTop.x + v.x, rot->ptRightTop.y + v.y};
    }
    // The entry's trims are micrometres in the order top, left, right, bottom: 2540 at 300 dpi
    // becomes 30 pixels.
    const int32_t trim[4] = {int32_t(int64_t(entry.lTrim[0]) * yres / 25400), int32_t(int64_t(entry.lTrim[1]) * xres / 25400),
                             int32_t(int64_t(entry.lTrim[2]) * xres / 25400), int32_t(int64_t(entry.lTrim[3]) * yres / 25400)};
    tagTRIMCORNERS q{E(rot->ptLeftTop), E(rot->ptLeftBottom), E(rot->ptRightBottom), E(rot->ptRightTop)};
    TrimFourPoint(q, trim, tagEDGEPOINT{rot->lSlantX, rot->lSlantY});
    // The trimmed left-top corner kept here is later the origin from which the document's
    // coordinates are moved back to the page.
    rot->ptLeftTop = K(q.leftTop);
    rot->ptLeftBottom = K(q.leftBottom);
    rot->ptRightBottom = K(q.rightBottom);
    rot->ptRightTop = K(q.rightTop);

    // The paper size depends on the trimmed corners and sets the size of the output, so this call
    // has to stand between the trimming and Make.
    if (int32_t rc = GetRotateImagePaperSize(rot)) return rc;
    if (!out->Make(rot->lPaperWidth, rot->lPaperHeight, xres, yres, 0)) return 14;
    return RotateImagePage(&grey.info, &out->info, rot);
}

// Detects twice. The first pass writes the sheet's outline to the caller's records, and
// recognition and cutting work from those values. If no entry matches, the call returns 0 and the
// outline stands as the result. Otherwise a new engine examines the cut-outs, and its mapped
// results replace the requested fields.
int32_t CDetectSlantAndSize_OneRadiateEx::PageProc_CarrierSheet(tagKDIIMAGEINFO* image,
                                                               tagDETECTSLANTSIZEEXBASIC* record) {
    auto* ex = Ex(record);
    if (!ex || !m_duplex) return 87;
    m_bCarrierFound = false;
    tagDETECTSCANINFO13& scan = *ex->pScan;
    // First pass: the carrier sheet's own outline on both sides.
    if (int32_t rc = m_duplex->first(SetOf(image), SetOf(scan.pBack))) return rc;
    if (int32_t rc = m_duplex->last(CImg::tagIMGSET{}, CImg::tagIMGSET{})) return rc;
    if (int32_t rc = DuplexResult(record, scan, record->lResultFlags, m_front, m_back)) return rc;

    tagCARRIERSHEETINFO13 entry{};
    if (!IdentifyCarrierSheet(*ex, &entry)) return 0;
    m_bCarrierFound = true;

    // ResultProc_CarrierSheet repeats this size test. The two must agree, or it would undo a line
    // offset that was never applied.
    const uint32_t flags = (ex->pOption && ex->pOption->dwSize >= 88) ? ex->pOption->dwFlags : 0;
    const tagDETECTSLANTSIZEEXBASIC& h = *record;
    const tagEDGEPOINT frontCorners[4] = {h.leftTop, h.leftBottom, h.rightTop, h.rightBottom};
    const tagEDGEPOINT backCorners[4] = {scan.backLeftTop, scan.backLeftBottom, scan.backRightTop, scan.backRightBottom};
    GreyImage cutF, cutB;
    if (CutOutSide(m_front, frontCorners, h.rectXY, h.rectSize, h.slantVector, -m_lineOffset, flags, entry, &m_rotF,
                   &cutF) != 0 ||
        CutOutSide(m_back, backCorners, scan.backRectXY, scan.backRectSize, scan.backSlantVector, m_lineOffset, flags,
                   entry, &m_rotB, &cutB) != 0)
        return 0;
    FillImageUpside(scan.lSide == 1 ? cutB : cutF);
    // Both cut-outs get the smaller width and height, so 2480 and 2478 columns both become 2478.
    // Only the header changes; lSync stays, so each row is still found at its place.
    const int32_t w = std::min(cutF.info.lWidth, cutB.info.lWidth);
    const int32_t hgt = std::min(cutF.info.lHeight, cutB.info.lHeight);
    for (GreyImage* cut : {&cutF, &cutB}) {
        cut->info.lWidth = w;
        cut->info.lHeight = hgt;
    }

    // Second pass: the document inside the sheet.
    m_cutF = cutF.info;
    m_cutB = cutB.info;
    // Replaces the first pass's engine and recomputes the trims from the cut-out's resolution, so
    // anything needed from the first pass must already be in the records.
    if (int32_t rc = InitDuplexEngine(*ex->pPaper, scan, ex->pOption, m_cutF, true)) return rc;
    int32_t rc = m_duplex->first(SetOf(&cutF.info), SetOf(&cutB.info));
    if (rc == 0) rc = m_duplex->last(CImg::tagIMGSET{}, CImg::tagIMGSET{});
    if (rc == 0) rc = ResultProc_CarrierSheet(record);
    // The pixels belong to cutF and cutB, which are destroyed on return. The member headers are
    // still needed for their resolutions, but must not point at freed memory.
    m_cutF.lpImage = m_cutB.lpImage = nullptr;
    return rc;
}

// Maps the document found in the cut-outs back to page coordinates for both sides. It relies on
// m_rotF, m_rotB and the cut-out headers that PageProc_CarrierSheet left behind.
int32_t CDetectSlantAndSize_OneRadiateEx::ResultProc_CarrierSheet(tagDETECTSLANTSIZEEXBASIC* record) {
    auto* ex = Ex(record);
    if (!ex || !m_duplex) return 87;
    const int32_t flags = record->lResultFlags;
    // The engine's answer goes into copies, which keeps cut-out coordinates out of the caller's
    // records. The added flags have rectangle, points and slant all filled, because the mapping
    // uses them even when the caller asked for only one.
    tagDETECTSLANTSIZEEXBASIC head = *record;
    tagDETECTSCANINFO13 scan = *ex->pScan;
    if (int32_t rc = DuplexResult(&head, scan, flags | 0x1F, m_cutF, m_cutB)) return rc;

    const int32_t xres = m_front.lXResolution, yres = m_front.lYResolution;
    // One side's cut-out results together with the place for its page results, so that a single
    // loop handles front and back.
    struct Side {
        const tagROTATEINFO& rot;
        tagEDGEPOINT corners[4];  // left-top, left-bottom, right-top, right-bottom
        tagDETSIZE rectXY, rectSize;
        tagEDGEPOINT slant;
        int32_t cutRes;
        Out out;
    };
    tagDETECTSCANINFO13& outScan = *ex->pScan;
    Side sides[2] = {
        {m_rotF, {head.leftTop, head.leftBottom, head.rightTop, head.rightBottom}, head.rectXY, head.rectSize,
         head.slantVector, m_cutF.lXResolution, HeadOut(record)},
        {m_rotB, {scan.backLeftTop, scan.backLeftBottom, scan.backRightTop, scan.backRightBottom}, scan.backRectXY,
         scan.backRectSize, scan.backSlantVector, m_cutB.lXResolution,
         Out{&outScan.backRectXY, &outScan.backRectSize, &outScan.backLeftTop, &outScan.backRightTop,
             &outScan.backLeftBottom, &outScan.backRightBottom, &outScan.backSlantVector}},
    };
    const bool deskew = ex->pOption && ex->pOption->dwSize >= 88 && (ex->pOption->dwFlags & carrier::kDeskewCutOut);
    for (int i = 0; i < 2; ++i) {
        Side& s = sides[i];
        const tagEDGEPOINT rotSlant{s.rot.lSlantX, s.rot.lSlantY};
        tagEDGEPOINT pts[4] = {s.corners[0], s.corners[1], s.corners[2], s.corners[3]};
        // Works on pts, so s.corners keeps its cut-out coordinates for the rectangle step below.
        carrier::MapCorners(pts, rotSlant, s.rot.ptLeftTop, s.cutRes, xres, yres);
        if (flags & kResultPoints) {
            *s.out.lt = pts[0];
            *s.out.lb = pts[1];
            *s.out.rt = pts[2];
            *s.out.rb = pts[3];
        }
        if (flags & kResultRect) {
            // The result rectangle turned as the cut-out was, overlapped with the result's corners.
            tagEDGEPOINT rect[4] = {{s.rectXY.cx, s.rectXY.cy},
                                    {s.rectXY.cx, s.rectXY.cy + s.rectSize.cy},
                                    {s.rectXY.cx + s.rectSize.cx, s.rectXY.cy},
                                    {s.rectXY.cx + s.rectSize.cx, s.rectXY.cy + s.rectSize.cy}};
            tagEDGEPOINT corners[4] = {s.corners[0], s.corners[1], s.corners[2], s.corners[3]};
            carrier::TurnBySlant(rect, 4, rotSlant);
            carrier::TurnBySlant(corners, 4, rotSlant);
            tagEDGEPOINT tl{}, br{};
            if (!carrier::OverlapBox(rect, corners, &tl, &br)) {
                // Without an overlap the upright box around the four turned rectangle points is
                // used.
                tl = br = rect[0];
                for (const tagEDGEPOINT& p : rect) {
                    tl = tagEDGEPOINT{std::min(tl.x, p.x), std::min(tl.y, p.y)};
                    br = tagEDGEPOINT{std::max(br.x, p.x), std::max(br.y, p.y)};
                }
            }
            auto place = [&](tagEDGEPOINT p) {
                // The origin is added before scaling because it is in the cut-out's resolution
                // too: 100 + 50 at 300 dpi becomes 300 on a 600 dpi axis. One cutRes divides both
                // axes, so the cut-out must have equal resolutions.
                int64_t px = int64_t(p.x) + s.rot.ptLeftTop.x, py = int64_t(p.y) + s.rot.ptLeftTop.y;
                if (s.cutRes > 0) {
                    px = px * xres / s.cutRes;
                    py = py * yres / s.cutRes;
                }
                return tagEDGEPOINT{int32_t(px), int32_t(py)};
            };
            const tagEDGEPOINT a = place(tl), b = place(br);
            *s.out.rectXY = tagDETSIZE{a.x, a.y};
            *s.out.rectSize = tagDETSIZE{b.x - a.x, b.y - a.y};
        }
        if (flags & kResultSlant) {
            tagEDGEPOINT slant{rotSlant.x + s.slant.x, rotSlant.y + s.slant.y};
            // The vector is stretched along the finer axis to fit page pixels: at 600 by 300 dpi
            // its x doubles. Equal resolutions leave it as it is.
            if (xres != 0 && yres != 0) {
                if (yres < xres) slant.x = int32_t(int64_t(slant.x) * xres / yres);
                else slant.y = int32_t(int64_t(slant.y) * yres / xres);
            }
            *s.out.slant = slant;
        }
        // The lagging side was moved down for its cut-out; its results move back up.
        const bool lags = i == 0 ? m_lineOffset < 0 : m_lineOffset > 0;
        if (deskew && lags) {
            // CutOutSide moved the points in page lines before any change of resolution, so the
            // same number is taken off here after scaling. The rectangle's size is not affected,
            // only its top.
            const int32_t a = std::abs(m_lineOffset);
            if (flags & kResultPoints)
                for (tagEDGEPOINT* p : {s.out.lt, s.out.lb, s.out.rt, s.out.rb}) p->y -= a;
            if (flags & kResultRect) s.out.rectXY->cy -= a;
        }
    }
    return 0;
}
