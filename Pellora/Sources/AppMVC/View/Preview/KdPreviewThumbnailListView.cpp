/*
 * Shows page thumbnails as a horizontal strip that slides inside its parent, and handles
 * selecting, paging, reordering and removing them. recalcFrameSize turns the page count into slot
 * rectangles; adjustThmbnailViews then creates, places or deletes views for the slots near the
 * visible part, so it has to run second. During a drag, views slide aside to keep a gap open at
 * mSpaceIndex, and the page order changes only on the drop. Views belong to page numbers rather
 * than to pages, so reloadData must refresh their pictures after a reorder.
 */
#include "KdPreviewThumbnailListView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "Foundation/Clock.h"
#include "KdPreviewMath.h"
#include "KdPreviewThumbnailDataSource.h"
#include "KdPreviewThumbnailView.h"

namespace {
double nowSeconds()
{
    return double(kd::Clock::current().monotonicMs()) / 1000.0;
}

// Time of the last accepted click on any strip.
double sLastMDTime = -1e9;

int intersectionWidth(const QRect& a, const QRect& b)
{
    const int left = std::max(a.left(), b.left());
    // The right edge is taken as x plus width, since QRect::right() lies one less. Spans 0 to 66
    // and 50 to 116 overlap by 16; heights play no part.
    const int right = std::min(a.x() + a.width(), b.x() + b.width());
    return std::max(0, right - left);
}

bool meetsAlongX(const QRect& a, double left, double right)
{
    return a.x() < right && a.x() + a.width() > left;
}

int draggedNumber(const QMimeData* data)
{
    bool ok = false;
    const int n = QString::fromLatin1(data->data(QString::fromLatin1(kThumbnailViewNumberType))).toInt(&ok);
    // Missing or non-numeric data gives -1, which the drag handlers treat as no page.
    return ok ? n : -1;
}
}  // namespace

KdPreviewThumbnailListView::KdPreviewThumbnailListView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    auto& center = kd::NotificationCenter::defaultCenter();
    mRemoveObserver = kd::ObserverRegistration(
        center, center.addObserver(this, QString::fromLatin1(kThumbnailRemoveRequestNotification),
                                   [this](kd::Notification& note) {
                                       auto* view = static_cast<KdPreviewThumbnailView*>(note.object);
                                       // The notification reaches every strip, so each one acts
                                       // just on views that are its own direct children. The cast
                                       // above relies on senders passing a KdPreviewThumbnailView.
                                       if (view && view->parentWidget() == this)
                                           handleRemoveThumbnail(view);
                                   }));
}

KdPreviewThumbnailListView::~KdPreviewThumbnailListView()
{
    mRemoveObserver.reset();
    // Animation items point at the strip and its child views, so the animation is let go while
    // both still exist.
    mAnim.reset();
}

KdPreviewClipView* KdPreviewThumbnailListView::clipView() const
{
    return dynamic_cast<KdPreviewClipView*>(parentWidget());
}

double KdPreviewThumbnailListView::clipWidth() const
{
    const QWidget* clip = parentWidget();
    return clip ? clip->width() : width();
}

double KdPreviewThumbnailListView::clipHeight() const
{
    const QWidget* clip = parentWidget();
    return clip ? clip->height() : height();
}

QList<KdPreviewThumbnailView*> KdPreviewThumbnailListView::thumbnailViews() const
{
    return findChildren<KdPreviewThumbnailView*>(QString(), Qt::FindDirectChildrenOnly);
}

QRect KdPreviewThumbnailListView::slotFrame(int index) const
{
    // An index out of range gives an empty rectangle, and callers test for that instead of
    // checking the index themselves.
    if (index < 0 || index >= mThumbnailViewFrames.size())
        return QRect();
    return mThumbnailViewFrames[index];
}

void KdPreviewThumbnailListView::setStripX(int newX)
{
    move(newX, y());
}

void KdPreviewThumbnailListView::recalcFrameSize()
{
    const int count = mDelegate ? std::max(0, mDelegate->thumbnailCount()) : 0;
    const double c = clipWidth();
    const int h = int(clipHeight());
    mThumbnailViewFrames.clear();
    for (int i = 0; i < count; ++i) {
        const QRectF slot = KdPreviewMath::stripSlot(i, c);
        mThumbnailViewFrames.append(QRect(int(slot.x()), h - int(KdPreviewMath::kSlotHeight), int(slot.width()),
                                          int(slot.height())));
    }
    // The slots must be complete before this call, because a size change can run resizeEvent, and
    // with it adjustThmbnailViews, at once. With a clip of 500 x 100 and three pages the slots
    // start at x 217, 283 and 349 with y 18, and the strip is 632 wide. Its x position is kept.
    setGeometry(x(), 0, int(KdPreviewMath::stripWidth(count, c)), h);
}

void KdPreviewThumbnailListView::adjustThmbnailViews()
{
    const double c = clipWidth();
    // Views exist for the visible part plus half a clip width on each side. With the strip at -300
    // in a 500 point clip, 300 to 800 is visible and 50 to 1050 is kept filled.
    const double liveLeft = -stripX() - c * 0.5;
    const double liveRight = liveLeft + 2 * c;
    const int count = mThumbnailViewFrames.size();

    QSet<int> present;
    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        const int n = view->thumbnailNumber();
        present.insert(n);
        // During a drag the views stand beside their slots to leave the gap open, and the drag
        // code refers to them by number. None is moved back or deleted until the drag is over; the
        // loop below may still add new ones.
        if (mIsDragging)
            continue;
        const QRect slot = slotFrame(n);
        if (slot.isEmpty() || !meetsAlongX(slot, liveLeft, liveRight)) {
            present.remove(n);
            delete view;
            continue;
        }
        // A picture is asked for again only while the view has none. One that has changed needs
        // reloadData.
        if (view->image().isNull() && mDelegate)
            view->setImage(mDelegate->thumbnailImageAtIndex(n));
        view->setGeometry(slot);
        view->setState(n == mSelectedIndex ? 1 : 0);
    }
    for (int i = 0; i < count; ++i) {
        if (present.contains(i) || !meetsAlongX(mThumbnailViewFrames[i], liveLeft, liveRight))
            continue;
        auto* view = new KdPreviewThumbnailView(mThumbnailViewFrames[i], this);
        view->setThumbnailNumber(i);
        if (mDelegate) {
            view->setImage(mDelegate->thumbnailImageAtIndex(i));
            view->setTitle(mDelegate->thumbnailTitleAtIndex(i));
            view->setIsValidRemove(mDelegate->isValidMoveAndRemove());
        }
        view->setState(i == mSelectedIndex ? 1 : 0);
        // A view that scrolls into range in mid-drag has its place recorded too, so that
        // draggingExited can put it back.
        if (mIsDragging && mHasOriginalFrames)
            mOriginalFrames.insert(i, view->geometry());
        view->show();
    }
}

void KdPreviewThumbnailListView::reloadData()
{
    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        if (!mDelegate)
            break;
        view->setImage(mDelegate->thumbnailImageAtIndex(view->thumbnailNumber()));
        view->setTitle(mDelegate->thumbnailTitleAtIndex(view->thumbnailNumber()));
    }
    update();
}

void KdPreviewThumbnailListView::appendThumbnail()
{
    recalcFrameSize();
    adjustThmbnailViews();
}

KdPreviewThumbnailView* KdPreviewThumbnailListView::viewWithNumber(int number) const
{
    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        if (view->thumbnailNumber() == number)
            return view;
    }
    return nullptr;
}

bool KdPreviewThumbnailListView::isCompletelyDisplayThumbnail(int index) const
{
    const QRect slot = slotFrame(index);
    if (slot.isEmpty())
        return false;
    const QRect inClip = slot.translated(int(stripX()), 0);
    // A thumbnail counts as displayed only with its full 66 points inside the clip. With the strip
    // at -300, a slot at x 283 starts at -17 and shows 49, so the answer is false.
    return intersectionWidth(inClip, QRect(0, 0, int(clipWidth()), int(clipHeight()))) >= KdPreviewMath::kSlotWidth;
}

void KdPreviewThumbnailListView::stopAnimation()
{
    if (mAnim)
        mAnim->stop();
}

void KdPreviewThumbnailListView::runAnimation(QList<KdViewAnimation::Item> items, double duration, bool blocking)
{
    // The previous animation is stopped before its replacement takes over, so two never move the
    // same widgets.
    if (mAnim)
        mAnim->stop();
    mAnim = std::make_unique<KdViewAnimation>(std::move(items), duration);
    mLastAnimDuration = duration;
    mLastAnimBlocking = blocking;
    mAnim->start(blocking);
}

double KdPreviewThumbnailListView::acceleratedDuration(double window)
{
    const double now = nowSeconds();
    // The count grows with each request that follows the last within the window and otherwise
    // falls back to 0. Since the request time is stored every time, a steady run keeps speeding
    // up.
    mContinuousCount = KdPreviewMath::nextContinuousCount(mContinuousCount, now - mLastAccTime, window);
    mLastAccTime = now;
    return KdPreviewMath::pagingDuration(mContinuousCount);
}

void KdPreviewThumbnailListView::selectItemIndex(int index, bool isScanning, bool isMoveToShow)
{
    const QRect slot = slotFrame(index);
    if (slot.isEmpty())
        return;
    if (isScanning) {
        // While scanning, the slot is centred without animation or notification. In a 500 point
        // clip, slot 2 at x 349 puts the strip at 217 - 349 = -132.
        setStripX(int(KdPreviewMath::stripMargin(clipWidth())) - slot.x());
        mSelectedIndex = index;
        // The move above may already have run a pass with the former selection, so the marks are
        // set again here.
        adjustThmbnailViews();
        return;
    }
    mSelectedIndex = index;
    adjustThmbnailViews();
    // The strip moves just far enough to put the chosen slot where the outermost fully visible
    // thumbnail on its side stands now. With the strip at 0 in a 500 point clip, index 4 at x 481
    // is cut off and index 3 at 415 is the last full one, so the strip moves by -66. With no fully
    // visible view there is no target and the strip stays.
    if (isMoveToShow && !isCompletelyDisplayThumbnail(index)) {
        const QRect clip(0, 0, int(clipWidth()), int(clipHeight()));
        bool haveL = false, haveR = false;
        QRect l, r;
        for (KdPreviewThumbnailView* view : thumbnailViews()) {
            const QRect inClip = view->geometry().translated(int(stripX()), 0).intersected(clip);
            if (inClip.width() != int(KdPreviewMath::kSlotWidth))
                continue;
            if (!haveL || inClip.x() < l.x()) { l = inClip; haveL = true; }
            if (!haveR || inClip.x() > r.x()) { r = inClip; haveR = true; }
        }
        const int slotX = slot.x() + int(stripX());
        int targetX = 0;
        bool haveTarget = false;
        if (haveL && slotX <= l.x()) { targetX = l.x(); haveTarget = true; }
        if (haveR && slotX >= r.x()) { targetX = r.x(); haveTarget = true; }
        if (haveTarget) {
            const double d = acceleratedDuration(0.2);
            const QRect from = geometry();
            runAnimation({{this, from, from.translated(targetX - slotX, 0), KdViewAnimation::Effect::None}}, d, true);
        }
    }
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailSelectionDidChangeNotification));
}

void KdPreviewThumbnailListView::selectItemIndexByKey(bool toLeft)
{
    const int count = mDelegate ? mDelegate->thumbnailCount() : 0;
    int index = mSelectedIndex + (toLeft ? -1 : 1);
    index = std::min(index, count - 1);
    // The lower bound is applied last: with no pages the line above gives -1 and this one 0, whose
    // slot is empty, so selectItemIndex then does nothing.
    index = std::max(index, 0);
    recalcFrameSize();
    adjustThmbnailViews();
    reloadData();
    selectItemIndex(index, false, true);
}

void KdPreviewThumbnailListView::resetListViewAndIndex()
{
    setStripX(0);
    mSelectedIndex = 0;
}

void KdPreviewThumbnailListView::deleteAllThumbnailView()
{
    QList<KdPreviewThumbnailView*> views = thumbnailViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        delete *it;
}

void KdPreviewThumbnailListView::pageBy(bool toLeft)
{
    // This comes before the animation test so that requests refused during a running animation
    // still count towards the acceleration.
    const double d = acceleratedDuration(0.1);
    if (isAnimating())
        return;
    const double c = clipWidth();
    const int last = mThumbnailViewFrames.size() - 1;
    double step = KdPreviewMath::kSlotWidth;
    if (toLeft) {
        if (isCompletelyDisplayThumbnail(0) || last < 0 || !(slotFrame(0).x() < -stripX()))
            return;
        // Near the end of a drag scroll the step shrinks so that the strip does not pass its end
        // position. With a 100 point clip and the strip at -40, a left step is 40 instead of 66.
        if (mIsDragging)
            step = std::min(step, -stripX());
    } else {
        if (isCompletelyDisplayThumbnail(last) || last < 0 || !(slotFrame(last).x() > c - KdPreviewMath::kSlotWidth - stripX()))
            return;
        if (mIsDragging)
            step = std::min(step, stripX() + width() - c);
    }
    const QRect from = geometry();
    const QRect to = from.translated(int(toLeft ? step : -step), 0);
    runAnimation({{this, from, to, KdViewAnimation::Effect::None}}, d, mIsDragging);
    // During a drag this notice is left out; finishMouse posts it once the drag is over.
    if (!mIsDragging)
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailControlEnableCheckNotification));
}

void KdPreviewThumbnailListView::scrollLeft()
{
    pageBy(true);
}

void KdPreviewThumbnailListView::scrollRight()
{
    pageBy(false);
}

void KdPreviewThumbnailListView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moving the strip brings other slots into range, so views are created and dropped here, also
    // for each step of an animated scroll. Without a KdPreviewClipView as parent the callers have
    // to do it.
    if (clipView())
        adjustThmbnailViews();
}

void KdPreviewThumbnailListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (clipView())
        adjustThmbnailViews();
}

// ---- Mouse ---------------------------------------------------------------------------------

KdPreviewThumbnailView* KdPreviewThumbnailListView::viewAt(const QPointF& p) const
{
    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        if (view->geometry().contains(p.toPoint()))
            return view;
    }
    return nullptr;
}

void KdPreviewThumbnailListView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const double now = nowSeconds();
    // The last click is shared by every strip; a clock that was replaced since then (its
    // readings now lie before that click) cannot tell a double click, so the click counts.
    const double elapsed = now - sLastMDTime;
    // A press that follows the last accepted one within 0.2 s is dropped before mMouseActive is
    // set, so its move and release have no effect either.
    if (elapsed >= 0 && elapsed < 0.2)
        return;
    sLastMDTime = now;
    mMouseActive = true;
    mDragTookPlace = false;
    mCandidate = -1;
    mStartPoint = event->position();
    if (KdPreviewThumbnailView* view = viewAt(event->position()))
        mCandidate = view->thumbnailNumber();
}

void KdPreviewThumbnailListView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!mMouseActive || mDragTookPlace)
        return;
    KdPreviewThumbnailView* view = viewAt(event->position());
    if (!view)
        return;
    const int n = view->thumbnailNumber();
    const QPointF d = event->position() - mStartPoint;
    if ((n == mSelectedIndex || n == mCandidate) && mDelegate && mDelegate->isValidMoveAndRemove() &&
        (std::abs(d.x()) > 2 || std::abs(d.y()) > 2)) {
        // This call returns only after the drag has ended. By then a drop may have moved pages and
        // deleted views, so the code after it looks views up by number and does not use this
        // pointer again.
        startDrag(view, event);
        mDragTookPlace = true;
        if (KdPreviewThumbnailView* selected = viewWithNumber(mSelectedIndex); selected && selected->isHidden())
            selected->show();
        finishMouse();
    }
}

void KdPreviewThumbnailListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (mMouseActive && event->button() == Qt::LeftButton)
        finishMouse();
}

void KdPreviewThumbnailListView::finishMouse()
{
    mMouseActive = false;
    if (mCandidate >= 0) {
        // After a drag the candidate is not selected, because a drop has already selected the page
        // at its new place.
        if (!mDragTookPlace)
            selectItemIndex(mCandidate, false, false);
        if (KdPreviewThumbnailView* view = viewWithNumber(mCandidate); view && view->isHidden())
            view->show();
    }
    recalcFrameSize();
    adjustThmbnailViews();
    reloadData();
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailControlEnableCheckNotification));
}

void KdPreviewThumbnailListView::beginDrag()
{
    mOriginalFrames.clear();
    // These frames and the strip position below are what draggingExited returns to. They are taken
    // before mIsDragging is set and before any view slides aside.
    for (KdPreviewThumbnailView* view : thumbnailViews())
        mOriginalFrames.insert(view->thumbnailNumber(), view->geometry());
    mHasOriginalFrames = true;
    mIsDragging = true;
    mOriginalXOffs = int(stripX());
}

void KdPreviewThumbnailListView::endDrag()
{
    mIsDragging = false;
    mOriginalFrames.clear();
    mHasOriginalFrames = false;
}

void KdPreviewThumbnailListView::startDrag(KdPreviewThumbnailView* view, QMouseEvent*)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kThumbnailViewNumberType), QByteArray::number(view->thumbnailNumber()));
    mDragNumber = view->thumbnailNumber();
    beginDrag();
    if (mDragRunner) {
        // With a runner the mime data is owned here and freed when the block ends; in the other
        // branch QDrag takes it over.
        std::unique_ptr<QMimeData> owned(data);
        mDragRunner(view, owned.get());
    } else {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(view->grab());
        // The hot spot is the press point within the thumbnail: a press at (300, 50) on a view at
        // (283, 18) gives (17, 32).
        drag->setHotSpot((mStartPoint - view->geometry().topLeft()).toPoint());
        drag->exec(Qt::MoveAction, Qt::MoveAction);
    }
    endDrag();
    mDragNumber = -1;
}

// ---- Drag destination ------------------------------------------------------------------

QRect KdPreviewThumbnailListView::frameOfNumber(int number) const
{
    if (KdPreviewThumbnailView* view = viewWithNumber(number))
        return view->geometry();
    return slotFrame(number);
}

void KdPreviewThumbnailListView::draggingScroll(bool toLeft)
{
    if (toLeft)
        scrollLeft();
    else
        scrollRight();
    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        // Frames already recorded are kept, since those views may have slid aside in the meantime.
        if (!mOriginalFrames.contains(view->thumbnailNumber()))
            mOriginalFrames.insert(view->thumbnailNumber(), view->geometry());
    }
}

void KdPreviewThumbnailListView::draggingUpdated(const QPointF& q, int n)
{
    // Positions are in flux while views slide, so targets are looked for only when they are at
    // rest.
    if (isAnimating())
        return;
    const double c = clipWidth();
    const double inClipX = q.x() + stripX();
    bool scrolled = false;
    if (inClipX < 12) {
        draggingScroll(true);
        scrolled = true;
    } else if (inClipX > c - 12) {
        draggingScroll(false);
        scrolled = true;
    }
    KdPreviewThumbnailView* dragged = viewWithNumber(n);
    // The first update of a drag hides the dragged thumbnail and makes its own slot the gap. Later
    // updates find it hidden and leave the gap where it has moved to.
    if (dragged && dragged->isVisible()) {
        dragged->hide();
        mSpaceIndex = n;
    }
    const int count = mThumbnailViewFrames.size();
    if (count == 0)
        return;
    int t = -1, side = 0;
    // Finds the view under the pointer, with side 0 for its left half and 1 for its right. Beyond
    // either end of the strip the outermost page is taken, unless the gap is already there. Over
    // the gap itself nothing matches and the update ends.
    if (mSpaceIndex != 0 && q.x() < slotFrame(0).x()) {
        t = 0;
        side = 0;
    } else if (mSpaceIndex != count - 1 && q.x() > slotFrame(count - 1).x() + slotFrame(count - 1).width()) {
        t = count - 1;
        side = 1;
    } else {
        for (KdPreviewThumbnailView* view : thumbnailViews()) {
            if (view == dragged)
                continue;
            const QRect f = view->geometry();
            const double mid = f.x() + f.width() * 0.5;
            if (q.x() >= f.x() && q.x() < mid) {
                t = view->thumbnailNumber();
                side = 0;
                break;
            }
            if (q.x() >= mid && q.x() < f.x() + f.width()) {
                t = view->thumbnailNumber();
                side = 1;
                break;
            }
        }
    }
    if (t < 0)
        return;
    // From here side tells which way views slide: 1 to the left, 0 to the right. With the gap at
    // slot 1 and the pointer on the left half of page 3, the page belongs before 3, so the target
    // becomes page 2 sliding left. On the right half the target stays 3, and both 2 and 3 slide
    // left.
    const int g = slotFrame(mSpaceIndex).x();
    if (side == 1 && g > frameOfNumber(t).x()) {
        t += 1;
        side = 0;
    } else if (side == 0 && frameOfNumber(t).x() > g) {
        t -= 1;
        side = 1;
    }
    if (t < 0 || t == n || t >= count)
        return;
    const QRect tFrame = frameOfNumber(t);
    int newGap = -1;
    for (int i = 0; i < count; ++i) {
        // The slot the target view covers now becomes the new gap. It is found by overlap because
        // a view that has slid aside no longer stands on the slot of its own number.
        if (intersectionWidth(mThumbnailViewFrames[i], tFrame) > KdPreviewMath::kSlotWidth / 2) {
            newGap = i;
            break;
        }
    }
    QList<KdViewAnimation::Item> slides;
    if (side == 1) {
        for (int i = t; i >= 0; --i) {
            if (i == n)
                continue;
            KdPreviewThumbnailView* view = viewWithNumber(i);
            // The run ends at the first view that is missing or already lies on the other side of
            // the gap.
            if (!view || !(view->x() > g))
                break;
            slides.append({view, view->geometry(), view->geometry().translated(-view->width(), 0),
                           KdViewAnimation::Effect::None});
        }
    } else {
        for (int i = t; i < count; ++i) {
            if (i == n)
                continue;
            KdPreviewThumbnailView* view = viewWithNumber(i);
            if (!view || !(view->x() < g))
                break;
            slides.append({view, view->geometry(), view->geometry().translated(view->width(), 0),
                           KdViewAnimation::Effect::None});
        }
    }
    if (slides.isEmpty())
        return;
    mSpaceIndex = newGap;
    runAnimation(slides, scrolled ? 0.0 : 0.2, scrolled);
}

void KdPreviewThumbnailListView::draggingExited(int n)
{
    stopAnimation();
    QList<KdViewAnimation::Item> back;
    // Leaving the strip undoes the drag's effects: strip and views go back to where they were at
    // the start, and the gap returns to the dragged page's own slot. The page order was not
    // touched, so the data source needs no call.
    if (int(stripX()) != mOriginalXOffs) {
        const QRect from = geometry();
        back.append({this, from, QRect(mOriginalXOffs, from.y(), from.width(), from.height()),
                     KdViewAnimation::Effect::None});
    }
    for (auto it = mOriginalFrames.cbegin(); it != mOriginalFrames.cend(); ++it) {
        KdPreviewThumbnailView* view = viewWithNumber(it.key());
        if (view && view->geometry() != it.value())
            back.append({view, view->geometry(), it.value(), KdViewAnimation::Effect::None});
    }
    if (back.isEmpty())
        return;
    runAnimation(back, 0.2, false);
    mSpaceIndex = n;
}

bool KdPreviewThumbnailListView::performDragOperation(int n)
{
    stopAnimation();
    // Cleared before concludeDragOperation, whose pass over the views would otherwise leave them
    // beside their slots.
    mIsDragging = false;
    KdPreviewThumbnailView* view = viewWithNumber(n);
    const QRect gap = slotFrame(mSpaceIndex);
    if (view && !gap.isEmpty()) {
        view->setGeometry(gap);
        const bool home = mSpaceIndex == n;
        runAnimation({{view, gap, gap, KdViewAnimation::Effect::FadeIn}}, home ? 0.2 : 0.4, !home);
    }
    return true;
}

void KdPreviewThumbnailListView::concludeDragOperation(int n)
{
    // After the move the views return to the slots of their numbers and reloadData hands them the
    // reordered pictures. When page 1 goes to 3, view 1 comes back to slot 1 with the former page
    // 2, and view 3 shows the moved page. A gap of -1 moves nothing.
    if (mSpaceIndex != n && mSpaceIndex >= 0 && mDelegate)
        mDelegate->moveThumbnail(n, mSpaceIndex);
    recalcFrameSize();
    adjustThmbnailViews();
    reloadData();
    if (mSpaceIndex >= 0)
        selectItemIndex(mSpaceIndex, false, false);
}

void KdPreviewThumbnailListView::dragEnterEvent(QDragEnterEvent* event)
{
    const bool ok = draggingEntered(event->mimeData()->hasFormat(QString::fromLatin1(kThumbnailViewNumberType))) &&
                    (event->possibleActions() & Qt::MoveAction);
    if (ok) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void KdPreviewThumbnailListView::dragMoveEvent(QDragMoveEvent* event)
{
    const int n = draggedNumber(event->mimeData());
    if (n >= 0)
        draggingUpdated(event->position(), n);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void KdPreviewThumbnailListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // A leave event carries no mime data, so the number kept by startDrag is used. It is -1 when
    // the drag did not start in this strip.
    if (mDragNumber >= 0)
        draggingExited(mDragNumber);
    event->accept();
}

void KdPreviewThumbnailListView::dropEvent(QDropEvent* event)
{
    const int n = draggedNumber(event->mimeData());
    if (n < 0) {
        event->ignore();
        return;
    }
    performDragOperation(n);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    concludeDragOperation(n);
}

// ---- Removal -------------------------------------------------------------------------------

void KdPreviewThumbnailListView::handleRemoveThumbnail(KdPreviewThumbnailView* v)
{
    if (isAnimating() || !v || !mDelegate)
        return;
    // The clip's centre in strip coordinates; the page found there decides which side closes the
    // hole. If no view covers it, page 0 is assumed.
    const double centreX = std::ceil(clipWidth() * 0.5) - stripX();
    int c = 0;
    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        const QRect f = view->geometry();
        if (centreX >= f.x() && centreX < f.x() + f.width()) {
            c = view->thumbnailNumber();
            break;
        }
    }
    runAnimation({{v, v->geometry(), v->geometry(), KdViewAnimation::Effect::FadeOut}}, 0.2, true);

    const int r = v->thumbnailNumber();
    // The data source drops the page before the views are renumbered, since the new titles are
    // asked for by the new numbers. The removed view keeps number r until it is detached.
    mDelegate->removeThumbnailAtIndex(r);
    const int remaining = mDelegate->thumbnailCount();

    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        if (view->thumbnailNumber() > r) {
            view->setThumbnailNumber(view->thumbnailNumber() - 1);
            view->setTitle(mDelegate->thumbnailTitleAtIndex(view->thumbnailNumber()));
        }
    }
    // Here c is still a number from before the removal. With page 3 of 5 in the centre and page 1
    // removed, page 0 slides right and the centre page stays in place. The first test covers the
    // last page being in the centre, where only the pages before a removed last page can fill the
    // hole.
    const bool slideRight = c == remaining || c > r;
    QList<KdViewAnimation::Item> slides;
    for (KdPreviewThumbnailView* view : thumbnailViews()) {
        if (view == v)
            continue;
        const int num = view->thumbnailNumber();
        const bool moves = slideRight ? num < r : num >= r;
        if (moves)
            slides.append({view, view->geometry(),
                           view->geometry().translated(slideRight ? view->width() : -view->width(), 0),
                           KdViewAnimation::Effect::None});
    }
    // The removed view has faded out and leaves the strip right away, so it does not slide.
    // Sliding left runs on while the views are put on their new slots below: its end frames
    // are those slots.
    runAnimation(slides, 0.1, slideRight);
    // The request may come from inside the removed view's own mouse handling: detach it now,
    // free it once that handling is over.
    v->hide();
    // From here thumbnailViews no longer returns it, so its old number cannot be mistaken for the
    // page that has taken over that number.
    v->setParent(nullptr);
    v->deleteLater();
    recalcFrameSize();
    adjustThmbnailViews();
    if (remaining > 0) {
        // A selection behind the removed page steps down to stay on the same page, from 3 to 2
        // when page 1 goes. A selected last page that is removed passes the selection to the one
        // before it.
        if (mSelectedIndex == remaining || mSelectedIndex > r)
            selectItemIndex(mSelectedIndex - 1, false, false);
        // The pages after the hole have just moved one slot left within the strip; shifting the
        // strip right by the same 66 points keeps them still on screen.
        if (slideRight)
            setStripX(int(stripX()) + int(KdPreviewMath::kSlotWidth));
    }
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kThumbnailSelectionDidChangeNotification));
    reloadData();
}
