/*
 * Paints the preview picture and lets the user pan it inside a scroll area. Painting starts from
 * the stored fit size, multiplies it by the zoom factor and centres the result in the rotated
 * bounds. The picture and rotation setters schedule a repaint, while those for scale, fit size and
 * quality just store their value. Panning moves the widget within its parent, and the hand cursor
 * follows whether a scroll bar is shown.
 */
#include "KdPreImageView.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "KdPreviewMath.h"
#include "KdScroller.h"

KdPreImageView::KdPreImageView(QWidget* parent) : QWidget(parent)
{
    auto& center = kd::NotificationCenter::defaultCenter();
    mScrollerObserver = kd::ObserverRegistration(
        center, center.addObserver(this, QString::fromLatin1(kScrollerHideDidChange),
                                   [this](kd::Notification& note) { scrollerHideDidChange(note.object); }));
}

KdPreImageView::~KdPreImageView() = default;

void KdPreImageView::setPreviewImage(const QImage& image)
{
    if (image.isNull() && mImage.isNull())
        return;
    // Copies of one QImage that still share their pixels have the same cache key, so handing over
    // the same picture again costs no repaint. Changing from a picture to none, or back, gets past
    // both tests.
    if (!image.isNull() && !mImage.isNull() && image.cacheKey() == mImage.cacheKey())
        return;
    mImage = image;
    update();
}

void KdPreImageView::setBoundsRotation(double degrees)
{
    mBoundsRotation = degrees;
    update();
}

QAbstractScrollArea* KdPreImageView::enclosingScrollView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

bool KdPreImageView::isShowScroller() const
{
    QAbstractScrollArea* area = enclosingScrollView();
    if (!area)
        return false;
    const QScrollBar* v = area->verticalScrollBar();
    const QScrollBar* h = area->horizontalScrollBar();
    // isVisibleTo asks whether a bar would show if the area did, so the answer does not depend on
    // the window being on screen yet.
    return (v && v->isVisibleTo(area)) || (h && h->isVisibleTo(area));
}

void KdPreImageView::setDocumentCursor(Qt::CursorShape shape, bool set)
{
    QWidget* clip = clipView();
    if (!clip)
        return;
    if (set) {
        clip->setCursor(shape);
        setCursor(shape);
    } else {
        clip->unsetCursor();
        unsetCursor();
    }
}

void KdPreImageView::scrollerHideDidChange(void* object)
{
    QAbstractScrollArea* area = enclosingScrollView();
    // The sender is compared by address and never dereferenced. Notices about other scroll areas,
    // or without an object, leave the cursor alone.
    if (!object || !area || object != static_cast<void*>(area))
        return;
    setDocumentCursor(Qt::OpenHandCursor, isShowScroller());
}

QRectF KdPreImageView::rotatedBounds() const
{
    // 90 and 270 both leave a remainder of 90, while 0 and 180 leave 0. The exact comparison
    // relies on whole quarter turns.
    const bool sideways = std::fmod(std::abs(mBoundsRotation), 180.0) == 90.0;
    if (!sideways)
        return QRectF(0, 0, width(), height());
    // The turned coordinate system sees the view's sides exchanged, about the same centre.
    const double w = height(), h = width();
    // A view of 400 x 600 gives the rectangle (-100, 100, 600, 400), whose centre is still (200,
    // 300).
    return QRectF((width() - w) * 0.5, (height() - h) * 0.5, w, h);
}

QRectF KdPreImageView::drawTargetRect() const
{
    const double k = KdPreviewMath::scaleFactor(mScale);
    return KdPreviewMath::drawTargetRect(rotatedBounds(), QSizeF(mFitSize.width() * k, mFitSize.height() * k));
}

void KdPreImageView::drawPicture(QPainter& painter)
{
    if (mImage.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, mIsUseHighQualityInDraw);
    if (mBoundsRotation != 0.0) {
        const QPointF centre(width() * 0.5, height() * 0.5);
        painter.translate(centre);
        painter.rotate(mBoundsRotation);
        painter.translate(-centre);
    }
    // Source mode replaces the pixels underneath instead of blending, so transparent parts of the
    // picture are written as they are. The save and restore around it keep this mode and the
    // rotation from reaching the caller's later drawing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(drawTargetRect(), mImage);
    painter.restore();
}

void KdPreImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawPicture(painter);
}

void KdPreImageView::mousePressEvent(QMouseEvent* event)
{
    const bool show = isShowScroller();
    // The point is kept in the parent's coordinates because the view itself moves during the drag;
    // a point in its own coordinates would shift along with it.
    if (show && clipView())
        mLastPoint = mapToParent(event->position());
    setDocumentCursor(Qt::ClosedHandCursor, show);
    event->accept();
}

void KdPreImageView::mouseMoveEvent(QMouseEvent* event)
{
    // Scale index 0 is fit mode, where dragging does not pan.
    if (mScale == 0 || !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    const QPointF p = mapToParent(event->position());
    const QPointF d = p - mLastPoint;
    if (std::abs(d.x()) >= 2 || std::abs(d.y()) >= 2) {
        move(pos() + d.toPoint());
        update();
    }
    mLastPoint = p;
    event->accept();
}

bool KdPreImageView::event(QEvent* event)
{
    // A scroll area shows its scrollers for the first time (queued, after the size changed)
    // without any notice; the hand follows their show and hide events as well.
    if (event->type() == QEvent::ParentChange) {
        // Installing the same filter again on a bar does not make it run twice. Bars of a former
        // scroll area may keep the filter, but eventFilter compares the sender with the current
        // area's bars.
        if (QAbstractScrollArea* area = enclosingScrollView()) {
            for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
                if (bar)
                    bar->installEventFilter(this);
            }
        }
    }
    return QWidget::event(event);
}

bool KdPreImageView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        QAbstractScrollArea* area = enclosingScrollView();
        if (area && (watched == area->verticalScrollBar() || watched == area->horizontalScrollBar()))
            setDocumentCursor(Qt::OpenHandCursor, isShowScroller());
    }
    return QWidget::eventFilter(watched, event);
}

void KdPreImageView::mouseReleaseEvent(QMouseEvent* event)
{
    setDocumentCursor(Qt::OpenHandCursor, isShowScroller());
    QWidget::mouseReleaseEvent(event);
}
