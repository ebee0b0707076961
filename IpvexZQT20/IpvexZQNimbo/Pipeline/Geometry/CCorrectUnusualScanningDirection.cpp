/*
 * Turns a page by 180 degrees after dropping its surplus last lines, and rewrites the caller's
 * point and shadow records to match. The records are reached through pointers in the copied info,
 * so they must stay valid until the step has run. Order matters: cut, turn, then convert with the
 * size of the turned page.
 */
#include "Pipeline/Geometry/CCorrectUnusualScanningDirection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Rotation/CRotate90x.h"

namespace Kdi::Ipvex::ZQNimbo {

CCorrectUnusualScanningDirection::CCorrectUnusualScanningDirection() { std::memset(&m_info, 0, sizeof m_info); }

int CCorrectUnusualScanningDirection::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    m_info = *static_cast<const tagUNUSUALSCANNINGINFO*>(info);
    return RTN_OK;
}

int CCorrectUnusualScanningDirection::CorrectUnusualScanningDirection(CImg& page) {
    if (m_info.lDirectionCode != UNUSUALSCANNING_TURN180) return RTN_OK;
    return CorrectUnusualScanningF180(page);
}

int CCorrectUnusualScanningDirection::CorrectUnusualScanningF180(CImg& page) {
    if (page.isNull()) return RTN_OK;
    Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(page);
    // The buffer stays; only the lines past the document are dropped from the count.
    const int64_t wanted = int64_t{m_info.lLength} + m_info.lTopMargin + m_info.lBottomMargin;
    // A sum that is not positive or not shorter than the page cuts nothing. The cut comes before
    // the turn, which would bring the surplus lines to the top.
    if (wanted > 0 && wanted < d.lHeight) {
        d.lHeight = static_cast<int32_t>(wanted);
        d.tImageSize = static_cast<uint32_t>(CImg::calcSize(d.lSync, d.lHeight, d.lSpp, d.ulRGBOrder));
    }
    // One grey row per line is laid out the same in either order.
    if (d.lSpp == 1 && d.ulRGBOrder == Kdi::LINE_ORDER) d.ulRGBOrder = Kdi::PIXEL_ORDER;

    Kdi::Ipvex::CRotate90x turn;
    Kdi::Ipvex::tagROTATE90XINFO half{sizeof(Kdi::Ipvex::tagROTATE90XINFO), 180};
    if (int rc = turn.IPInterface(page, &half)) return rc;

    const Kdi::tagIMAGEINFO& t = *static_cast<Kdi::tagIMAGEINFO*>(page);
    const int32_t w = t.lWidth, h = t.lHeight;
    if (tagDETECT4POINTSINFO* p = m_info.pDetect4PointsInfo) {
        // Each corner is written from the opposite one, so a copy keeps the old values readable.
        // With w = 1000 and h = 1500, a right bottom corner at 900, 1400 becomes the left top at
        // 100, 100.
        const tagDETECT4POINTSINFO old = *p;
        auto turned = [&](const tagPOINT32& q) { return tagPOINT32{w - q.x, h - q.y}; };
        p->LeftTop = turned(old.RightBottom);
        p->RightTop = turned(old.LeftBottom);
        p->LeftBottom = turned(old.RightTop);
        p->RightBottom = turned(old.LeftTop);
        p->rectDoc = {w - old.rectDoc.right, h - old.rectDoc.bottom, w - old.rectDoc.left, h - old.rectDoc.top};
        std::swap(p->lTopMargin, p->lBottomMargin);
        std::swap(p->lLeftMargin, p->lRightMargin);
    }
    if (tagREMOVESHADOWINFO* s = m_info.pRemoveShadowInfo) std::swap(s->lScannerTopMargin, s->lScannerBottomMargin);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
