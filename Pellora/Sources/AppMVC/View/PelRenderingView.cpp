/*
 * Prints scanned pages one at a time, holding only the page loaded last. The print count and the
 * loader must be set first; rectForPage then loads a page's image and scanned size, and drawRect
 * places and paints whatever was loaded last, so the two have to be called in turn for each page.
 * A failed load leaves the former image in place.
 */
#include "PelRenderingView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PelRenderingView::PelRenderingView(const QRectF& frame, QWidget* parent) : QWidget(parent), mFrameSize(frame.size()) {
    setGeometry(frame.toRect());
}

void PelRenderingView::setImage(const QImage& image) {
    mImage = image;
    update();
}

bool PelRenderingView::knowsPageRange(int* first, int* last) const {
    if (first) *first = 1;
    if (last) *last = mPrintCount;
    return true;
}

QRectF PelRenderingView::rectForPage(int page) {
    if (page <= 0) return {};
    if (!createPrintImage(page - 1)) return {};
    return QRectF(QPointF(0, 0), mFrameSize);
}

QSizeF PelRenderingView::scannedSize(const QSize& pixels, double xRes, double yRes) {
    if (xRes <= 0.0 || yRes <= 0.0 || pixels.isEmpty()) return {};
    // Rounds down to whole points: 2480 x 3508 pixels at 300 dpi give 595.2 x 841.92 and so 595 x
    // 841.
    return QSizeF(std::floor(pixels.width() / xRes * 72.0), std::floor(pixels.height() / yRes * 72.0));
}

bool PelRenderingView::createPrintImage(int index) {
    if (index < 0 || index >= mPrintCount || !mLoader) return false;
    std::optional<PelPrintPage> page = mLoader(index);
    if (!page || page->image.isNull()) return false;
    const QSizeF size = scannedSize(page->image.size(), page->xRes, page->yRes);
    if (size.isEmpty()) return false;
    mRealSize = size;
    setImage(page->image);
    return true;
}

QRectF PelRenderingView::imageFrame(bool pageFit, const QSizeF& realSize, const QSizeF& viewSize,
                                    const PelPrintInfo& info) {
    const double factor = info.scalingFactor;
    const QRectF imageable = info.imageablePageBounds();
    double scale = 1.0;
    QPointF origin(0.0, 0.0);
    if (realSize.isEmpty()) return {};
    if (pageFit) {
        // The smaller ratio keeps the proportions and lets both sides fit: a 600 x 800 page in a
        // 300 x 600 area takes min(0.5, 0.75) and becomes 300 x 400.
        scale = std::min(imageable.width() / realSize.width(), imageable.height() / realSize.height());
        origin = imageable.topLeft();
    } else if (viewSize.width() > factor * realSize.width() && viewSize.height() > factor * realSize.height()) {
        origin = QPointF((viewSize.width() - factor * realSize.width()) / 2.0,
                         (viewSize.height() - factor * realSize.height()) / 2.0);
    }
    return QRectF(origin.x() + info.leftMargin, origin.y() + info.topMargin, std::floor(scale * realSize.width()),
                  std::floor(scale * realSize.height()));
}

void PelRenderingView::setImageFrame(const PelPrintInfo& info) {
    mDrawingBounds = imageFrame(mPageFit, mRealSize, mFrameSize, info);
}

void PelRenderingView::drawRect(QPainter& painter, const PelPrintInfo& info) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!mImage.isNull()) {
        // Moves the origin from the margins' corner to the sheet's corner, because imageFrame adds
        // the margins to its position.
        painter.translate(-info.leftMargin, -info.topMargin);
        painter.scale(info.scalingFactor, info.scalingFactor);
        setImageFrame(info);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        QRectF target = mDrawingBounds;
        // The painter scales positions too, so the corner is divided first: at factor 0.5 a left
        // edge of 100 becomes 200 and lands on 100 again.
        target.moveTopLeft(target.topLeft() / info.scalingFactor);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(1.0);
        painter.drawImage(target, mImage);
    }
    painter.restore();
}
