// The preview frame's arithmetic, kept apart from the widget so it can be checked by itself.
//
// The preview frame is a flipped view: its origin is the top left, as in Qt, so crop
// rectangles and image frames need no conversion between the two. Base units are the
// caller's (prescan pixels at the prescan resolution, or 1/1200 inch); view units are the
// widget's pixels. The window-level layout of the preview area works in bottom-up
// coordinates and converts with flipRect().
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

namespace zqpreview {

// Edges a handle moves.
inline constexpr int kEdgeTop = 1;
inline constexpr int kEdgeRight = 2;
inline constexpr int kEdgeBottom = 4;
inline constexpr int kEdgeLeft = 8;

// Regions 0-7 are the handles (corners clockwise from the top left, then the edge middles
// top, right, bottom, left); 8 is the inside of the crop rectangle.
inline constexpr int kRegionCount = 9;
inline constexpr int kRegionInside = 8;
inline constexpr double kHandleSize = 9.0;

// Zoom levels the preview's buttons step through.
inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 8;

// Converts a rectangle between bottom-up and top-down coordinates inside a container of
// the given height; applying it twice gives the rectangle back.
QRectF flipRect(const QRectF& r, double containerHeight);

// The smallest rectangle with integral edges that holds r (an empty r gives a null one).
QRectF integralRect(const QRectF& r);

// Base units to view units and back, through the image frame and the base size. A zero
// base or frame size gives zero lengths instead of dividing by zero.
QRectF baseToView(const QRectF& base, const QRectF& imageFrame, const QSizeF& baseSize);
QRectF viewToBase(const QRectF& view, const QRectF& imageFrame, const QSizeF& baseSize);
double viewXToBase(double x, const QRectF& imageFrame, const QSizeF& baseSize);
double viewYToBase(double y, const QRectF& imageFrame, const QSizeF& baseSize);
double viewWidthToBase(double w, const QRectF& imageFrame, const QSizeF& baseSize);
double viewHeightToBase(double h, const QRectF& imageFrame, const QSizeF& baseSize);

// Size of the view for zoom z inside a clip area of clipSize: the clip area scaled by z;
// above 1 shaped to the page's aspect and never smaller than the clip area.
QSizeF zoomedViewSize(double z, const QSizeF& clipSize, const QSizeF& baseSize);

// Where the page is drawn inside bounds: centred with the page's aspect, inside a 20-point
// margin at zoom 1 and below, filling the bounds above. Without a page size the frame is
// the whole area inside the margin.
QRectF imageFrameFor(const QRectF& bounds, double z, const QSizeF& baseSize);

// The nine mouse regions of the crop bounds.
std::array<QRectF, kRegionCount> mouseRegions(const QRectF& cropBounds);
// The edges region r moves (0 for the inside: the rectangle moves); 0 for an unknown region.
int regionMask(int region);
// The first region (0 to 8) that contains p, -1 for none.
int regionAt(const std::array<QRectF, kRegionCount>& regions, const QPointF& p);

// The crop bounds after dragging handle `mask` (0 moves the whole rectangle) by delta from
// the bounds b0 at the press, held inside the image frame and at least the minimum crop
// size (in base units) wide and high.
QRectF dragCropBounds(int mask, const QRectF& b0, const QPointF& delta, const QRectF& imageFrame,
                      const QSizeF& baseSize, const QSizeF& minCropSize);

// A crop rectangle as setCropRect keeps it: cut at the page's right and bottom edges, or
// else raised to the minimum size.
QRectF limitCropRect(const QRectF& r, const QSizeF& baseSize, const QSizeF& minCropSize);

// Zoom after pressing zoom in (+1) or out (-1) at zoom ratio z: 1, 2, 4, 6, 8.
int steppedZoom(double z, int direction);

}  // namespace zqpreview
