/*
 * Hosts the thumbnail strip inside a clip view, paints the bar around it and shifts the whole bar
 * to collapse or expand it. A strip of the caller's own has to be set before addClipView, which
 * otherwise creates one; addClipView and connectArrowButtons also record the margins that
 * resizeEvent later lays out from. A click on the selector and the Space key both end in
 * setShrinked, while the arrow buttons and arrow keys are passed to the strip. Painting and hit
 * testing use the same two y-up frames, so the clickable area follows what is drawn.
 */
#include "KdPreviewTopbar.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "Foundation/NotificationCenter.h"
#include "KdFlip.h"
#include "KdPreviewMath.h"
#include "KdPreviewThumbnailDataSource.h"
#include "KdPreviewThumbnailListView.h"
#include "KdUI.h"
#include "KdViewAnimation.h"
#include "PelUtilsMethod.h"

namespace {
// The bar reads as a button (its selector arrow collapses the strip) that is always enabled.
class KdPreviewTopbarAccessible : public QAccessibleWidget {
public:
    explicit KdPreviewTopbarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        // Overrides what the base class reports, so the bar reads as enabled even when the widget
        // is disabled.
        st.disabled = false;
        return st;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return QStringLiteral("button");
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* topbarAccessibleFactory(const QString&, QObject* object)
{
    if (auto* bar = dynamic_cast<KdPreviewTopbar*>(object))
        return new KdPreviewTopbarAccessible(bar);
    // A null result tells Qt to go on to its other factories, which objects other than this bar
    // depend on.
    return nullptr;
}
}  // namespace

KdPreviewTopbar::KdPreviewTopbar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The static initialiser runs once per process, so creating several bars installs a single
    // factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(topbarAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
}

KdPreviewTopbar::~KdPreviewTopbar() = default;

void KdPreviewTopbar::setListView(KdPreviewThumbnailListView* listView)
{
    mThumbnailListView = listView;
}

KdPreviewClipView* KdPreviewTopbar::clipView() const
{
    // Looked up from the strip's parent and not stored, so it is null until the strip has been put
    // into a clip view. addClipView uses this to tell that its work is already done.
    return mThumbnailListView ? dynamic_cast<KdPreviewClipView*>(mThumbnailListView->parentWidget()) : nullptr;
}

void KdPreviewTopbar::addClipView()
{
    if (!mThumbnailListView)
        mThumbnailListView = new KdPreviewThumbnailListView(this);
    if (clipView())
        return;
    auto* clip = new KdPreviewClipView(this);
    clip->setObjectName(QStringLiteral("thumbnailClipView"));
    // The clip view takes over the strip's frame, so the strip must already be placed in the bar's
    // coordinates. With a bar 600 wide and a strip at x 40, 500 wide, the margins become 40 and
    // 60.
    clip->setGeometry(mThumbnailListView->geometry());
    // The clip view keeps the strip's distances to the bar's sides when the bar is resized.
    mClipLeftMargin = clip->x();
    mClipRightMargin = width() - (clip->x() + clip->width());
    // Changing the parent hides a widget in Qt, hence the explicit show below. The frame size is
    // recalculated last, when the strip is already inside its clip view.
    mThumbnailListView->setParent(clip);
    mThumbnailListView->move(0, 0);
    mThumbnailListView->show();
    clip->show();
    mThumbnailListView->recalcFrameSize();
}

void KdPreviewTopbar::connectArrowButtons()
{
    for (int tag : {KdPreviewMath::kTagStripLeft, KdPreviewMath::kTagStripRight}) {
        auto* button = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(this, tag));
        if (!button)
            continue;
        // Dropping the earlier connection lets this method be called again without one click
        // scrolling twice.
        QObject::disconnect(button, &QAbstractButton::clicked, this, nullptr);
        const bool left = tag == KdPreviewMath::kTagStripLeft;
        if (!left)
            mRightArrowMargin = width() - (button->x() + button->width());
        // The strip is looked up at click time, so one set later is used too. Passing the bar as
        // context ends the connection when the bar is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, left] {
            if (!mThumbnailListView)
                return;
            if (left)
                mThumbnailListView->scrollLeft();
            else
                mThumbnailListView->scrollRight();
        });
    }
}

void KdPreviewTopbar::setShrinked(bool collapse)
{
    // The move below is relative to the current position, so asking twice for the same state must
    // not shift the bar a second time.
    if (collapse == mShrinked)
        return;
    const QRect from = geometry();
    const int shift = int(KdPreviewMath::kTopbarCollapseShift);
    const QRect to = from.translated(0, collapse ? -shift : shift);
    // The slide is shown only in a visible window; otherwise the bar jumps straight to its target.
    if (window() && window()->isVisible()) {
        mAnim = std::make_unique<KdViewAnimation>(
            QList<KdViewAnimation::Item>{{this, from, to, KdViewAnimation::Effect::None}}, 0.2);
        mAnim->start(true);
        mAnim.reset();
    } else {
        setGeometry(to);
    }
    // The flag changes before the post, so an observer that asks for the state gets the new one.
    mShrinked = collapse;
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kPreviewTopbarResizeNotification));
    update();
}

QRectF KdPreviewTopbar::barFrame() const
{
    return QRectF(0, 0, width(), height());
}

QRectF KdPreviewTopbar::selectorFrame() const
{
    const KdPreviewClipView* clip = clipView();
    if (!clip)
        return QRectF();
    return KdFlip::fromQt(QRectF(clip->geometry()), height());
}

void KdPreviewTopbar::drawTopbar(QPainter& painter)
{
    painter.save();
    KdFlip::beginUnflipped(painter, height());
    if (QWidget* win = window(); win && win != this) {
        // Finds the bar's bottom-left corner in the window and puts the brush origin at the
        // window's bottom-left corner as seen from there, so a pattern is anchored to the window
        // and not to the bar. With the bar's bottom at 120 in a window 700 high, the origin's y is
        // -580.
        const QPoint origin = mapTo(win, QPoint(0, height()));
        painter.setBrushOrigin(QPointF(-origin.x(), -(win->height() - origin.y())));
    }
    KdDrawFlags flags = 0;
    if (hasFocus())
        flags |= kKdDrawFocus;
    if (mButtonHighlighted)
        flags |= kKdDrawSelected;
    KdUI::drawPreviewTopbarWithFrame(painter, barFrame(), selectorFrame(), flags);
    painter.restore();
}

void KdPreviewTopbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawTopbar(painter);
}

int KdPreviewTopbar::hitTestAt(const QPointF& qtPoint) const
{
    return KdUI::hitTest(KdFlip::fromQt(qtPoint, height()), barFrame(), selectorFrame());
}

void KdPreviewTopbar::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A result of 2 is the selector, the one part that reacts. Presses elsewhere on the bar have
    // been accepted by now, so they do not travel on to the parent.
    if (hitTestAt(event->position()) != 2)
        return;
    mTracking = true;
    mLastHit = true;
    mButtonHighlighted = true;
    update();
}

void KdPreviewTopbar::mouseMoveEvent(QMouseEvent* event)
{
    if (!mTracking) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Tracking continues off the selector, so the highlight goes out and returns with the pointer.
    mLastHit = hitTestAt(event->position()) == 2;
    if (mLastHit != mButtonHighlighted) {
        mButtonHighlighted = mLastHit;
        update();
    }
}

void KdPreviewTopbar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mTracking) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The hit is tested afresh at release, so letting go off the selector cancels the click.
    // Tracking and highlight are cleared before setShrinked, which may run an animation and
    // notifies observers.
    mTracking = false;
    mLastHit = hitTestAt(event->position()) == 2;
    mButtonHighlighted = false;
    update();
    if (mLastHit)
        setShrinked(!mShrinked);
}

void KdPreviewTopbar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        setShrinked(!mShrinked);
        return;
    }
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // The arrow keys are consumed even without a strip; other keys go to the base class.
        if (mThumbnailListView)
            mThumbnailListView->selectItemIndexByKey(event->key() == Qt::Key_Left);
        return;
    }
    QWidget::keyPressEvent(event);
}

void KdPreviewTopbar::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The bar is drawn with a focus flag, so gaining or losing focus needs a repaint.
    update();
}

void KdPreviewTopbar::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void KdPreviewTopbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize made while the window was hidden arrives without its old size, so the right
    // arrow and the clip view follow from the margins they were given, not from the change in
    // width.
    if (auto* right = PelUtilsMethod::itemInViewFromTag(this, KdPreviewMath::kTagStripRight);
        right && right->parentWidget() == this)
        right->move(std::max(0, width() - mRightArrowMargin - right->width()), right->y());
    KdPreviewClipView* clip = clipView();
    if (!clip)
        return;
    // With margins of 40 and 60, a bar widened to 700 gives the clip view 600. The lower bound
    // keeps the width from going negative when the bar is narrower than both margins together.
    const int clipWidth = std::max(0, width() - mClipLeftMargin - mClipRightMargin);
    if (clip->width() != clipWidth)
        clip->setGeometry(mClipLeftMargin, clip->y(), clipWidth, clip->height());
    if (mThumbnailListView) {
        // Runs even if the clip view's width stayed the same. The strip is recalculated before the
        // post, so observers deciding whether the arrows are enabled find its new size.
        mThumbnailListView->recalcFrameSize();
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailControlEnableCheckNotification));
    }
}
