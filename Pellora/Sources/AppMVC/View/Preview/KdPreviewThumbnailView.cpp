/*
 * Draws one page cell in y-up coordinates and handles clicks on its delete cross. Painting flips
 * the painter first, and mouse points are converted to the same y-up system before they are tested
 * against the cross. A press on the cross starts tracking, and move and release act only while it
 * lasts; otherwise the events are ignored so that the strip, as parent, can select or drag. A
 * release on the cross posts a request naming this view, and removing the page is left to whoever
 * observes it.
 */
#include "KdPreviewThumbnailView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "Foundation/NotificationCenter.h"
#include "KdFlip.h"
#include "KdPreviewThumbnailDataSource.h"
#include "KdUI.h"

KdPreviewThumbnailView::KdPreviewThumbnailView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    // The y value counts from the bottom edge: in a 66 x 82 slot the box starts at (8, 24) and
    // ends 8 points below the top. It is worked out once, so a later resize does not move it.
    mImageDrawRect = QRectF((frame.width() - 50) * 0.5, frame.height() - 58, 50, 50);
}

void KdPreviewThumbnailView::setState(int state)
{
    if (state == mState)
        return;
    mState = state;
    update();
}

QRectF KdPreviewThumbnailView::pictureRect() const
{
    // The picture is not scaled here. A 30 x 50 picture moves 10 points right to sit centred,
    // while a side longer than the box starts at the box's origin and runs past it.
    const QSizeF size = KdUI::imageSize(mImage);
    QPointF origin = mImageDrawRect.topLeft();
    if (size.width() < mImageDrawRect.width())
        origin.rx() += (mImageDrawRect.width() - size.width()) * 0.5;
    if (size.height() < mImageDrawRect.height())
        origin.ry() += (mImageDrawRect.height() - size.height()) * 0.5;
    return QRectF(origin, size);
}

void KdPreviewThumbnailView::drawThumbnail(QPainter& painter)
{
    painter.save();
    KdFlip::beginUnflipped(painter, height());
    const QRectF bounds(0, 0, width(), height());
    KdDrawFlags flags = 0;
    if (mButtonHighlighted)
        flags |= kKdDrawSelected;
    if (mState == 1)
        flags |= kKdDrawItem;
    KdUI::drawPreviewPageIconWithFrame(painter, bounds, flags, mIsValidRemove);

    // The title gives way to the cross: at width 66 it has 40 points beside the cross and 52
    // without it.
    const double k = mIsValidRemove ? 19 : 7;
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const QRectF titleRect(k, 4, width() - k - 7, metrics.height());
    // This inner save keeps the flip that resetTransform drops, so that the picture below is
    // placed y-up again.
    painter.save();
    // Text reads upright: draw it in Qt's coordinates at the same place.
    painter.resetTransform();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF qtTitle = KdFlip::toQt(titleRect, height());
    painter.drawText(qtTitle, Qt::AlignRight | Qt::AlignVCenter,
                     metrics.elidedText(mTitle, Qt::ElideLeft, qtTitle.width()));
    painter.restore();

    if (!mImage.isNull())
        KdUI::drawImage(painter, mImage, pictureRect());
    painter.restore();
}

void KdPreviewThumbnailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawThumbnail(painter);
}

bool KdPreviewThumbnailView::isInDeleteButton(const QPointF& qtPoint) const
{
    return deleteButtonRect().contains(KdFlip::fromQt(qtPoint, height()));
}

void KdPreviewThumbnailView::mousePressEvent(QMouseEvent* event)
{
    if (mIsValidRemove && event->button() == Qt::LeftButton && isInDeleteButton(event->position())) {
        mTracking = true;
        mButtonHighlighted = true;
        update();
        event->accept();
        return;
    }
    event->ignore();  // on to the strip
}

void KdPreviewThumbnailView::mouseMoveEvent(QMouseEvent* event)
{
    if (!mTracking) {
        event->ignore();
        return;
    }
    // Leaving the cross only drops the highlight; tracking goes on, so coming back lights it
    // again.
    const bool inside = isInDeleteButton(event->position());
    if (inside != mButtonHighlighted) {
        mButtonHighlighted = inside;
        update();
    }
    event->accept();
}

void KdPreviewThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mTracking) {
        event->ignore();
        return;
    }
    mTracking = false;
    const bool inside = isInDeleteButton(event->position());
    mButtonHighlighted = false;
    update();
    event->accept();
    // Keep the post last: no member is touched after it, which matters if an observer disposes of
    // the view.
    if (inside)
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailRemoveRequestNotification), this);
}
