// The preview's arithmetic, apart from any widget: zoom and rotation steps, the sizes of the
// fit-mode and zoomed pictures, the drawing rectangle of the image view, the strip's slots and
// its paging acceleration. All sizes are in points; pages in pixels.
#pragma once

#include <QRectF>
#include <QSizeF>

#include <array>

#include "PreviewTags.h"

namespace KdPreviewMath {

// Zoom factors by scale index; index 0 is fit mode.
inline constexpr std::array<double, 5> kScalePercentValue{1.0, 2.0, 4.0, 6.0, 8.0};
inline constexpr int kMaxScaleIndex = 4;
double scaleFactor(int scaleIndex);  // 1.0 outside 0..4

// The preview's int-keyed functions take these forms of its tag table's names.
inline constexpr int kTagZoomIn = kd::tagValue(PreviewTag::ZoomIn);
inline constexpr int kTagFit = kd::tagValue(PreviewTag::Fit);
inline constexpr int kTagZoomOut = kd::tagValue(PreviewTag::ZoomOut);
inline constexpr int kTagRotateLeft = kd::tagValue(PreviewTag::RotateLeft);
inline constexpr int kTagRotateRight = kd::tagValue(PreviewTag::RotateRight);
inline constexpr int kTagRotate180 = kd::tagValue(PreviewTag::Rotate180);
inline constexpr int kTagDeletePage = kd::tagValue(PreviewTag::DeletePage);
inline constexpr int kTagPages = kd::tagValue(PreviewTag::Pages);
inline constexpr int kTagFinish = kd::tagValue(PreviewTag::Finish);
inline constexpr int kTagHelp = kd::tagValue(PreviewTag::Help);
inline constexpr int kTagPageFraction = kd::tagValue(PreviewTag::PageFraction);
inline constexpr int kTagStripLeft = kd::tagValue(PreviewTag::StripLeftArrow);
inline constexpr int kTagStripRight = kd::tagValue(PreviewTag::StripRightArrow);

// Heights the preview area reserves for the top bar.
inline constexpr double kTopbarExpandedHeight = 111.0;
inline constexpr double kTopbarCollapsedHeight = 14.0;
inline constexpr double kTopbarCollapseShift = 96.0;

// The scale index after a zoom button: fit gives 0, zoom in and out step within 0..4.
int zoomStep(int scaleIndex, int tag);
// The rotation code after a rotation button (0 upright, 1..3 quarter turns clockwise).
int rotateStep(int code, int tag);
// Degrees of the image view's bounds rotation for a rotation code.
double boundsRotationForCode(int code);

// `fitted` floored on both sides when it differs from `original`; otherwise `original`.
QSizeF floorIfChanged(QSizeF fitted, QSizeF original);
// resizeKeepRatio of `size` into `base`, floored when changed.
QSizeF fitFloored(QSizeF size, QSizeF base);

// The fit size of a delivered preview: `preview` fitted into the view, never enlarged.
QSizeF fitSizeForDeliveredPreview(QSizeF preview, QSizeF viewSize);

// The destination size of a rebuild from the raw page (W x H pixels).
QSizeF rebuildDestSize(int scaleIndex, QSizeF fitSize, QSizeF srcFitSize, QSizeF page, QSizeF previewInitSize);

// The source fit size after a quarter turn to `newCode`: grows so that the turned page fills
// the larger side of the initial size; never shrinks (then `srcFit` stays).
QSizeF srcFitAfterQuarterTurn(QSizeF srcFit, int newCode, QSizeF previewInitSize);

// Bytes in one raw page row.
int rawRowBytes(int width, int bpp);

// The image view's size for a zoomed picture: the zoomed size or the scroll view's available
// area, whichever is larger on each side.
QSizeF zoomedFrameSize(QSizeF zoomed, QSizeF scrollFrame, bool hasVScroller, double vScrollerWidth,
                       bool hasHScroller, double hScrollerHeight);
// The fit size after a fit-mode rebuild: the shown size `shown` (already in the turned
// orientation) fitted into the view frame, turned back, clamped to the page.
QSizeF fitModeFitSize(QSizeF shown, QSizeF viewFrame, bool upright, QSizeF page);

// Where the image view draws its picture of size `drawSize` inside `bounds`: centred on a side
// where the bounds are larger, stretched to the bounds on the others.
QRectF drawTargetRect(QRectF bounds, QSizeF drawSize);

// ---- Thumbnail strip -------------------------------------------------------------------------
inline constexpr double kSlotWidth = 66.0;
inline constexpr double kSlotHeight = 82.0;
double stripMargin(double clipWidth);
QRectF stripSlot(int index, double clipWidth);
double stripWidth(int count, double clipWidth);

// Paging acceleration: the continuous count after a request `elapsed` seconds after the last
// one, and the animation duration for that count.
int nextContinuousCount(int count, double elapsed, double window = 0.1);
double pagingDuration(int continuousCount);

}  // namespace KdPreviewMath
