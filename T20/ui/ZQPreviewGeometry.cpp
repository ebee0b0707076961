/*
 * Does the arithmetic between a scanned page, the view that shows it and the crop rectangle drawn
 * over it, keeping no state between calls. imageFrameFor places the page in the view, and
 * baseToView and viewToBase convert through that frame, with scaleTo guarding their divisions. For
 * the mouse, mouseRegions builds the target areas, regionAt finds the one under a point,
 * regionMask turns its index into edge bits and dragCropBounds applies those bits to the bounds
 * taken at the press.
 */
#include "ui/ZQPreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace zqpreview {

namespace {

constexpr double kFrameMargin = 20.0;
// A handle is 9 units wide and begins 4 before its point, so it covers x - 4 up to x + 5 and the
// unit at x lies in its middle.
constexpr double kHandleReach = 4.0;

// Multiplies before dividing: 50 units in a frame 200 wide over a base 800 wide give 50 * 800 /
// 200 = 200.
double scaleTo(double value, double to, double from) { return from > 0.0 ? value * to / from : 0.0; }

}  // namespace

QRectF flipRect(const QRectF& r, double containerHeight) {
    return QRectF(r.x(), containerHeight - r.y() - r.height(), r.width(), r.height());
}

QRectF integralRect(const QRectF& r) {
    if (r.width() <= 0.0 || r.height() <= 0.0) return QRectF();
    const double x0 = std::floor(r.x());
    const double y0 = std::floor(r.y());
    // The far edge is rounded, not the width: x 0.6 with width 1 spans 0.6 to 1.6 and becomes 0 to
    // 2. Rounding the width by itself would give 0 to 1 and cut the rectangle.
    const double x1 = std::ceil(r.x() + r.width());
    const double y1 = std::ceil(r.y() + r.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

double viewXToBase(double x, const QRectF& f, const QSizeF& b) { return scaleTo(x - f.x(), b.width(), f.width()); }
double viewYToBase(double y, const QRectF& f, const QSizeF& b) { return scaleTo(y - f.y(), b.height(), f.height()); }
double viewWidthToBase(double w, const QRectF& f, const QSizeF& b) { return scaleTo(w, b.width(), f.width()); }
double viewHeightToBase(double h, const QRectF& f, const QSizeF& b) { return scaleTo(h, b.height(), f.height()); }

QRectF baseToView(const QRectF& base, const QRectF& f, const QSizeF& b) {
    return QRectF(scaleTo(base.x(), f.width(), b.width()) + f.x(), scaleTo(base.y(), f.height(), b.height()) + f.y(),
                  scaleTo(base.width(), f.width(), b.width()), scaleTo(base.height(), f.height(), b.height()));
}

QRectF viewToBase(const QRectF& view, const QRectF& f, const QSizeF& b) {
    return QRectF(viewXToBase(view.x(), f, b), viewYToBase(view.y(), f, b), viewWidthToBase(view.width(), f, b),
                  viewHeightToBase(view.height(), f, b));
}

QSizeF zoomedViewSize(double z, const QSizeF& clip, const QSizeF& base) {
    double w = z * clip.width();
    double h = z * clip.height();
    if (z > 1.0 && base.width() > 0.0) {
        const double a = base.height() / base.width();
        if (a * w > h) w = a > 0.0 ? h / a : w;
        else h = a * w;
        // Fitting the aspect can shrink a side below the clip area, and this raises it again at
        // the cost of the aspect. A 400 x 300 clip at zoom 2 with a page twice as high as wide
        // goes from 800 x 600 to 300 x 600 and ends as 400 x 600.
        w = std::max(w, clip.width());
        h = std::max(h, clip.height());
    }
    return QSizeF(w, h);
}

QRectF imageFrameFor(const QRectF& bounds, double z, const QSizeF& base) {
    const QRectF r = z > 1.0 ? bounds : bounds.adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
    if (base.width() <= 0.0 || base.height() <= 0.0 || r.width() <= 0.0 || r.height() <= 0.0)
        return integralRect(r);
    const double a = base.height() / base.width();
    double w = r.width();
    double h = a * r.width();
    // Full width is tried first; if the page is then too high, the height decides. In a 360 x 260
    // area with aspect 2, the height 720 does not fit, so the page becomes 130 x 260 with 115
    // units free on either side.
    if (r.height() < h) {
        h = r.height();
        w = r.height() / a;
    }
    return integralRect(QRectF(r.x() + (r.width() - w) / 2.0, r.y() + (r.height() - h) / 2.0, w, h));
}

std::array<QRectF, kRegionCount> mouseRegions(const QRectF& c) {
    const double x = c.x(), y = c.y(), w = c.width(), h = c.height();
    const QSizeF s(kHandleSize, kHandleSize);
    return {QRectF(QPointF(x - kHandleReach, y - kHandleReach), s),
            QRectF(QPointF(x + w - kHandleReach, y - kHandleReach), s),
            QRectF(QPointF(x + w - kHandleReach, y + h - kHandleReach), s),
            QRectF(QPointF(x - kHandleReach, y + h - kHandleReach), s),
            QRectF(QPointF(x + w / 2.0 - kHandleReach, y - kHandleReach), s),
            QRectF(QPointF(x + w - kHandleReach, y + h / 2.0 - kHandleReach), s),
            QRectF(QPointF(x + w / 2.0 - kHandleReach, y + h - kHandleReach), s),
            QRectF(QPointF(x - kHandleReach, y + h / 2.0 - kHandleReach), s),
            c};
}

int regionMask(int region) {
    // The entries follow the order in which mouseRegions lists its rectangles, so the two must
    // change together.
    static constexpr std::array<int, kRegionCount> kMasks{
        kEdgeTop | kEdgeLeft, kEdgeTop | kEdgeRight, kEdgeRight | kEdgeBottom, kEdgeBottom | kEdgeLeft,
        kEdgeTop,             kEdgeRight,            kEdgeBottom,              kEdgeLeft,
        0};
    // An index of -1 from regionAt also gives 0, the mask that moves the whole rectangle, so a
    // miss has to be told apart before this call.
    return region >= 0 && region < kRegionCount ? kMasks[static_cast<size_t>(region)] : 0;
}

int regionAt(const std::array<QRectF, kRegionCount>& regions, const QPointF& p) {
    // The order settles overlaps: corners win over edge middles on a small crop, and the inside
    // comes last because it overlaps every handle.
    for (int i = 0; i < kRegionCount; ++i) {
        const QRectF& r = regions[static_cast<size_t>(i)];
        // Half-open, as a point-in-rectangle test of the platform: the far edges are outside.
        if (p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height())
            return i;
    }
    return -1;
}

QRectF dragCropBounds(int mask, const QRectF& b0, const QPointF& d, const QRectF& f, const QSizeF& base,
                      const QSizeF& minCrop) {
    const double x0 = b0.x(), y0 = b0.y(), w0 = b0.width(), h0 = b0.height();
    const double ix = f.x(), iy = f.y(), iw = f.width(), ih = f.height();
    const double bw = base.width(), bh = base.height();
    double x = x0, y = y0, w = w0, h = h0;
    if (mask == 0) {
        // The size stays and the position is clamped. In a frame from 0 to 200, a crop 50 wide at
        // 120 dragged by 60 would reach 180 and stops at 150.
        x = std::min(ix + iw - w0, std::max(x0 + d.x(), ix));
        y = std::min(iy + ih - h0, std::max(y0 + d.y(), iy));
        return QRectF(x, y, w, h);
    }
    if (mask & kEdgeTop) {
        y = std::max(y0 + d.y(), iy);
        h = y0 + h0 - y;
        // The bottom edge is the fixed one, so a height raised to the minimum also moves y back.
        // At scale 1 with y0 10, h0 100 and a drag of 95, y is 105 and h is 5; a minimum of 20
        // makes them 90 and 20.
        if (viewHeightToBase(h, f, base) < minCrop.height()) {
            h = scaleTo(minCrop.height(), ih, bh);
            y = y0 + h0 - h;
        }
    }
    if (mask & kEdgeLeft) {
        x = std::max(x0 + d.x(), ix);
        w = x0 + w0 - x;
        if (viewWidthToBase(w, f, base) < minCrop.width()) {
            w = scaleTo(minCrop.width(), iw, bw);
            x = x0 + w0 - w;
        }
    }
    if (mask & kEdgeRight) {
        // The left edge is fixed here, so x stays and the width is limited to the room up to the
        // frame's right edge.
        w = std::min(ix + iw - x0, w0 + d.x());
        if (viewWidthToBase(w, f, base) < minCrop.width()) w = scaleTo(minCrop.width(), iw, bw);
    }
    if (mask & kEdgeBottom) {
        h = std::min(iy + ih - y0, h0 + d.y());
        if (viewHeightToBase(h, f, base) < minCrop.height()) h = scaleTo(minCrop.height(), ih, bh);
    }
    return QRectF(x, y, w, h);
}

QRectF limitCropRect(const QRectF& r, const QSizeF& base, const QSizeF& minCrop) {
    double w = r.width();
    double h = r.height();
    // The page edge goes before the minimum: on a base 100 wide, x 90 with width 20 is cut to 10
    // even if the minimum is 15.
    if (r.x() + w > base.width()) w = base.width() - r.x();
    else w = std::max(w, minCrop.width());
    if (r.y() + h > base.height()) h = base.height() - r.y();
    else h = std::max(h, minCrop.height());
    return QRectF(r.x(), r.y(), w, h);
}

int steppedZoom(double z, int direction) {
    int next = static_cast<int>(z) + (direction > 0 ? 2 : -2);
    // Clearing the lowest bit brings odd values onto the even steps: zooming in from 1 gives 3,
    // then 2. Zooming out from 2 gives 0, which the next line turns into 1.
    next &= ~1;
    if (next < 2) next = kMinZoom;
    if (next > kMaxZoom) next = kMaxZoom;
    return next;
}

}  // namespace zqpreview
