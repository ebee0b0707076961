/*
 * Holds the preview's arithmetic as functions without state: each result depends on the arguments
 * and fixed constants alone. The size functions share fitFloored, which fits a size into a box and
 * drops fractions, and several of them then clamp to the page or preview. The strip functions all
 * build on one margin, so slots and strip width agree.
 */
#include "KdPreviewMath.h"

#include <algorithm>
#include <cmath>

#include "PelUtilsMethod.h"

namespace KdPreviewMath {

double scaleFactor(int scaleIndex)
{
    if (scaleIndex < 0 || scaleIndex > kMaxScaleIndex)
        return 1.0;
    return kScalePercentValue[size_t(scaleIndex)];
}

int zoomStep(int scaleIndex, int tag)
{
    if (tag == kTagFit)
        return 0;
    if (tag == kTagZoomIn)
        return scaleIndex < kMaxScaleIndex ? scaleIndex + 1 : scaleIndex;
    // Every tag other than fit and zoom in ends up here and counts as zoom out. At either end of
    // the range the index stays put.
    return scaleIndex > 0 ? scaleIndex - 1 : scaleIndex;
}

int rotateStep(int code, int tag)
{
    switch (tag) {
    case kTagRotateRight:
        return code >= 3 ? 0 : code + 1;
    case kTagRotateLeft:
        return code <= 0 ? 3 : code - 1;
    case kTagRotate180:
        // From code 3 this gives 5 % 4 = 1, a half turn on from 270 degrees.
        return (code + 2) % 4;
    default:
        return code;
    }
}

double boundsRotationForCode(int code)
{
    switch (code) {
    case 1: return 90.0;
    case 2: return 180.0;
    case 3: return 270.0;
    default: return 0.0;
    }
}

QSizeF floorIfChanged(QSizeF fitted, QSizeF original)
{
    // QSizeF compares with a small tolerance, so a size that came back unchanged but for rounding
    // keeps its fraction instead of losing a whole point.
    if (fitted == original)
        return original;
    return QSizeF(std::floor(fitted.width()), std::floor(fitted.height()));
}

QSizeF fitFloored(QSizeF size, QSizeF base)
{
    return floorIfChanged(PelUtilsMethod::resizeKeepRatio(size, base), size);
}

QSizeF fitSizeForDeliveredPreview(QSizeF preview, QSizeF viewSize)
{
    QSizeF f = fitFloored(preview, viewSize);
    if (f.width() > preview.width() && f.height() > preview.height())
        f = preview;
    return f;
}

QSizeF rebuildDestSize(int scaleIndex, QSizeF fitSize, QSizeF srcFitSize, QSizeF page, QSizeF previewInitSize)
{
    // A zoomed rebuild depends on the fit size alone and skips the page clamp below: 300 x 400 at
    // index 2 becomes 1200 x 1600.
    if (scaleIndex > 0) {
        const double k = scaleFactor(scaleIndex);
        return QSizeF(fitSize.width() * k, fitSize.height() * k);
    }
    QSizeF d;
    if (!srcFitSize.isNull() && !srcFitSize.isEmpty()) {
        d = srcFitSize;
    } else {
        const QSizeF a = PelUtilsMethod::resizeKeepRatio(page, previewInitSize);
        const QSizeF b = PelUtilsMethod::resizeKeepRatio(page.transposed(), previewInitSize);
        // The page is tried upright and turned, and the larger result wins, turned back upright.
        // For a 1000 x 2000 page in an 800 x 400 box, 200 x 400 loses to 800 x 400, which gives
        // 400 x 800.
        const QSizeF candidate = b.width() * b.height() > a.width() * a.height() ? b.transposed() : a;
        d = floorIfChanged(candidate, page);
    }
    if (d.width() > page.width() && d.height() > page.height())
        d = page;
    return d;
}

QSizeF srcFitAfterQuarterTurn(QSizeF srcFit, int newCode, QSizeF previewInitSize)
{
    const bool upright = newCode == 0 || newCode == 2;
    const QSizeF base = upright ? previewInitSize : previewInitSize.transposed();
    const QSizeF f = fitFloored(srcFit, base);
    // Keeps the divisions below from dividing by zero.
    if (srcFit.width() <= 0 || srcFit.height() <= 0)
        return srcFit;
    if (f.width() / srcFit.width() > 1.0 || f.height() / srcFit.height() > 1.0)
        return f;
    return srcFit;
}

int rawRowBytes(int width, int bpp)
{
    if (bpp >= 8)
        return width * bpp / 8;
    // Depths below 8 are counted as one bit per pixel, rounded up to whole bytes: 10 pixels take 2
    // bytes.
    return (width + 7) / 8;
}

QSizeF zoomedFrameSize(QSizeF zoomed, QSizeF scrollFrame, bool hasVScroller, double vScrollerWidth,
                       bool hasHScroller, double hScrollerHeight)
{
    double availW = scrollFrame.width();
    double availH = scrollFrame.height();
    // A scroll bar takes room only when the picture overflows in its direction. A 500 x 1200
    // picture in an 800 x 600 frame with a 15 point vertical bar gives 785 x 1200.
    if (hasVScroller && zoomed.height() > scrollFrame.height())
        availW -= vScrollerWidth;
    if (hasHScroller && zoomed.width() > scrollFrame.width())
        availH -= hScrollerHeight;
    return QSizeF(std::max(zoomed.width(), availW), std::max(zoomed.height(), availH));
}

QSizeF fitModeFitSize(QSizeF shown, QSizeF viewFrame, bool upright, QSizeF page)
{
    QSizeF g = fitFloored(shown, viewFrame);
    if (!upright)
        g = g.transposed();
    // The clamp comes after turning back because the page size is upright.
    if (g.width() > page.width() && g.height() > page.height())
        g = page;
    return g;
}

QRectF drawTargetRect(QRectF bounds, QSizeF drawSize)
{
    QRectF target = bounds;
    if (bounds.width() > drawSize.width()) {
        // setX moves the left edge and leaves the right one, so the width has to be set
        // afterwards.
        target.setX(bounds.x() + (bounds.width() - drawSize.width()) * 0.5);
        target.setWidth(drawSize.width());
    }
    if (bounds.height() > drawSize.height()) {
        target.setY(bounds.y() + (bounds.height() - drawSize.height()) * 0.5);
        target.setHeight(drawSize.height());
    }
    return target;
}

double stripMargin(double clipWidth)
{
    return std::ceil((clipWidth - kSlotWidth) * 0.5);
}

QRectF stripSlot(int index, double clipWidth)
{
    return QRectF(stripMargin(clipWidth) + kSlotWidth * index, 0, kSlotWidth, kSlotHeight);
}

double stripWidth(int count, double clipWidth)
{
    // The margin at both ends lets the first and last slot reach the clip's centre. Three slots in
    // a 500 point clip take 198 + 2 * 217 = 632.
    if (count > 1)
        return kSlotWidth * count + 2 * stripMargin(clipWidth);
    return clipWidth;
}

int nextContinuousCount(int count, double elapsed, double window)
{
    return elapsed < window ? count + 1 : 0;
}

double pagingDuration(int continuousCount)
{
    if (continuousCount <= 0)
        return 0.1;
    const double d = 0.1 / continuousCount;
    // Counts 0 and 1 give 0.1 s, 2 gives 0.05 s, and from 3 on the move is immediate.
    return d < 0.04 ? 0.0 : d;
}

}  // namespace KdPreviewMath
