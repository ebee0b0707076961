/*
 * Keeps the focused control of a scrolled view in sight and draws a focus ring around the scroll
 * area while the view itself has the focus. setup() wraps the scroll area in a ring view and
 * connects to the application's signals; one focus hook, counted across the views, serves them
 * together. When the focus moves, the hook finds the nearest scrollable view above the control and
 * schedules a delayed request, which reads the focus again before scrolling. Focus and activation
 * changes only repaint the ring, which decides at paint time whether to show itself.
 */
#include "ui/ZQFocusViews.h"

#include <QApplication>
#include <QWindow>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "Foundation/MainThread.h"
#include "ui/BundleNib.h"

namespace {

// Names the pending scroll request, so that cancelling it leaves a view's other delayed calls
// alone.
const QString kScrollRequestKey = QStringLiteral("handleBecomeFirstResponder");

// Shared by the scrollable views: the count decides when the single hook is installed and removed.
int gFocusHookCount = 0;
QMetaObject::Connection gFocusHook;

}  // namespace

// ---------------------------------------------------------------------------------------
// Focus ring view
// ---------------------------------------------------------------------------------------

ComKestoElectronicsT20KFFocusRingView::ComKestoElectronicsT20KFFocusRingView(QWidget* parent) : QWidget(parent) {}

// Relies on the scroll area being the ring's first direct child, as setup() places it; any other
// first child gives null.
QScrollArea* ComKestoElectronicsT20KFFocusRingView::scrollArea() const {
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : qobject_cast<QScrollArea*>(children.first());
}

// A window remembers its focus widget even while inactive, so application and window activity are
// tested first. The ring then shows only if the scrolled document itself, not a control inside it,
// has the focus.
bool ComKestoElectronicsT20KFFocusRingView::showsFocusRing() const {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
    if (window() == nullptr || !window()->isActiveWindow()) return false;
    QScrollArea* area = scrollArea();
    QWidget* document = area != nullptr ? area->widget() : nullptr;
    return document != nullptr && IsFullKeyboardAccessInView(document) && window()->focusWidget() == document;
}

void ComKestoElectronicsT20KFFocusRingView::paintEvent(QPaintEvent*) {
    if (!showsFocusRing()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // showsFocusRing() has already established that there is a scroll area. Drawing stays outside
    // its geometry, because the area, as a child, paints over whatever lies beneath it.
    option.rect = scrollArea()->geometry().adjusted(-3, -3, 3, 3);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The two-pixel pen is centred 2 pixels outside the area and so covers about 1 to 3 pixels,
    // which fits within the 6-point inset.
    painter.drawRect(QRectF(scrollArea()->geometry()).adjusted(-2, -2, 2, 2));
}

// ---------------------------------------------------------------------------------------
// Scrollable content view
// ---------------------------------------------------------------------------------------

ComKestoElectronicsT20KFScrollableContentView::ComKestoElectronicsT20KFScrollableContentView(QWidget* parent)
    : QWidget(parent) {
    updateFocusPolicy();
}

ComKestoElectronicsT20KFScrollableContentView::~ComKestoElectronicsT20KFScrollableContentView() {
    // Withdraws a scroll request still waiting for this view.
    kd::Delayed::cancelPreviousPerformRequests(this);
    QObject::disconnect(mStateConnection);
    QObject::disconnect(mWindowConnection);
}

QScrollArea* ComKestoElectronicsT20KFScrollableContentView::enclosingScrollArea() const {
    // The walk passes the viewport, which is the view's direct parent in a scroll area. It stops
    // at the nearest scroll area and gives null if that one scrolls another widget, rather than
    // trying one further out.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area->widget() == this ? area : nullptr;
    return nullptr;
}

// Taking the focus follows full keyboard access, as the view's own answer to whether it
// accepts the focus.
void ComKestoElectronicsT20KFScrollableContentView::updateFocusPolicy() {
    setFocusPolicy(IsFullKeyboardAccessInView(this) ? Qt::StrongFocus : Qt::NoFocus);
}

bool ComKestoElectronicsT20KFScrollableContentView::event(QEvent* event) {
    // The policy is a stored value, not computed on demand, so it is worked out again when
    // children come or go and when the view is shown.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved ||
        event->type() == QEvent::Show)
        updateFocusPolicy();
    return QWidget::event(event);
}

// Without an enclosing scroll area nothing is done and the hook count stays as it was, so the view
// must already be inside its scroll area. An existing ring is kept on a later call.
void ComKestoElectronicsT20KFScrollableContentView::setup() {
    QScrollArea* area = enclosingScrollArea();
    if (area == nullptr) return;
    updateFocusPolicy();
    if (mFocusRingView == nullptr) {
        QWidget* parent = area->parentWidget();
        const QRect frame = area->geometry();
        auto* ring = new ComKestoElectronicsT20KFFocusRingView;
        if (parent != nullptr && parent->layout() != nullptr) {
            // Must run while the scroll area is still in the parent's layout, since the ring takes
            // over that very place.
            parent->layout()->replaceWidget(area, ring);
        } else {
            ring->setParent(parent);
            // Growing the frame by the inset leaves the scroll area where it was: an area at (20,
            // 20) sized 100 x 50 gets a ring at (14, 14) sized 112 x 62, and the inner margins of
            // 6 bring it back to (20, 20).
            ring->setGeometry(frame.adjusted(-ComKestoElectronicsT20KFFocusRingView::kInset,
                                             -ComKestoElectronicsT20KFFocusRingView::kInset,
                                             ComKestoElectronicsT20KFFocusRingView::kInset,
                                             ComKestoElectronicsT20KFFocusRingView::kInset));
        }
        // The ring's layout keeps the scroll area 6 points in from every edge as it resizes.
        auto* layout = new QGridLayout(ring);
        const int inset = ComKestoElectronicsT20KFFocusRingView::kInset;
        layout->setContentsMargins(inset, inset, inset, inset);
        // Makes the scroll area a child of the ring, where the ring's scrollArea() looks for it.
        layout->addWidget(area, 0, 0);
        // The parent's layout now sizes the ring instead of the area, so the ring must stretch in
        // the same way.
        ring->setSizePolicy(area->sizePolicy());
        // A widget added to a parent already on screen stays hidden until it is shown.
        ring->show();
        mFocusRingView = ring;
    }

    // Only the step from zero installs the hook. Its context is the application, not this view, so
    // it goes on serving the other views after this one is destroyed.
    if (gFocusHookCount++ == 0 && !gFocusHook) {
        gFocusHook = QObject::connect(qApp, &QApplication::focusChanged, qApp,
                                      [](QWidget*, QWidget* now) { controlDidBecomeFocus(now); });
    }
    if (!mStateConnection)
        mStateConnection = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                            [this] { updateKeyWindow(); });
    if (!mWindowConnection)
        mWindowConnection = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this,
                                             [this] { updateKeyWindow(); });
}

// Takes one off the shared count and drops this view's own connections. The ring stays around the
// scroll area for a later setup().
void ComKestoElectronicsT20KFScrollableContentView::terminate() {
    if (--gFocusHookCount <= 0) {
        QObject::disconnect(gFocusHook);
        gFocusHook = QMetaObject::Connection();
        // Holds the count at zero, because setup() installs the hook only when counting up from
        // exactly zero.
        gFocusHookCount = 0;
    }
    QObject::disconnect(mStateConnection);
    QObject::disconnect(mWindowConnection);
    mStateConnection = QMetaObject::Connection();
    mWindowConnection = QMetaObject::Connection();
}

int ComKestoElectronicsT20KFScrollableContentView::focusHookCount() { return gFocusHookCount; }

bool ComKestoElectronicsT20KFScrollableContentView::isFocusHookInstalled() { return static_cast<bool>(gFocusHook); }

// A control that took the focus asks the first scrollable view above it to bring it into
// sight once the focus has settled; a newer request replaces the pending one.
void ComKestoElectronicsT20KFScrollableContentView::controlDidBecomeFocus(QWidget* now) {
    // Starts at the parent, so a scrollable view that takes the focus itself is not asked to
    // scroll to itself; a null widget, when the focus is lost, asks nobody.
    for (QWidget* w = now != nullptr ? now->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        auto* view = dynamic_cast<ComKestoElectronicsT20KFScrollableContentView*>(w);
        if (view == nullptr) continue;
        kd::Delayed::cancelPreviousPerformRequests(view, kScrollRequestKey);
        // The view may be destroyed before the delay is over; the guarded pointer then reads as
        // null.
        QPointer<ComKestoElectronicsT20KFScrollableContentView> guarded(view);
        kd::Delayed::performAfterDelay(
            view, kScrollRequestKey,
            [guarded] {
                if (guarded != nullptr) guarded->handleBecomeFirstResponder();
            },
            kScrollDelaySeconds);
        // Only the nearest view is asked; scrollable views further out are left as they are.
        return;
    }
}

QRect ComKestoElectronicsT20KFScrollableContentView::visibleRectInView() const {
    QScrollArea* area = enclosingScrollArea();
    if (area == nullptr) return rect();
    // In the view's own coordinates: scrolled down by 200 in a 300 x 100 viewport, it gives (0,
    // 200) sized 300 x 100. The intersection matters when the view is smaller than the viewport.
    return QRect(mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size()).intersected(rect());
}

// Scrolls by the least distance that brings the rectangle in, each axis on its own; an axis
// already in sight keeps its offset of 0.
void ComKestoElectronicsT20KFScrollableContentView::scrollRectToVisible(const QRect& r) {
    QScrollArea* area = enclosingScrollArea();
    if (area == nullptr) return;
    const QRect v = visibleRectInView();
    int dx = 0, dy = 0;
    if (r.left() < v.left()) dx = r.left() - v.left();
    else if (r.right() > v.right()) dx = std::min(r.right() - v.right(), r.left() - v.left());
    // With rows 0 to 99 visible, a rectangle from 150 to 179 scrolls by min(80, 150) = 80, just
    // enough to show its bottom. One from 150 to 349 scrolls by min(250, 150) = 150: it is too
    // tall to fit, so its top is put at the upper edge.
    if (r.top() < v.top()) dy = r.top() - v.top();
    else if (r.bottom() > v.bottom()) dy = std::min(r.bottom() - v.bottom(), r.top() - v.top());
    scrollBy(dx, dy);
}

// The scroll bars clamp the new value to their range, so a step past either end stops there.
void ComKestoElectronicsT20KFScrollableContentView::scrollBy(int dx, int dy) {
    QScrollArea* area = enclosingScrollArea();
    if (area == nullptr) return;
    if (dx != 0) area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + dx);
    if (dy != 0) area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + dy);
}

void ComKestoElectronicsT20KFScrollableContentView::handleBecomeFirstResponder() {
    QWidget* focused = window() != nullptr ? window()->focusWidget() : nullptr;
    // The focus may have moved elsewhere during the delay; a request for a control no longer
    // inside this view is dropped.
    if (focused == nullptr || (focused != this && !isAncestorOf(focused))) return;
    const QRect r(focused->mapTo(this, QPoint(0, 0)), focused->size());
    if (visibleRectInView().contains(r)) return;
    // The margin counts only once scrolling is needed: a control wholly in sight but close to the
    // edge does not move the view.
    scrollRectToVisible(r.adjusted(0, -kFocusMargin, 0, kFocusMargin));
}

// The scroll area's own view runs top-down, so a line up lowers the scroll value.
void ComKestoElectronicsT20KFScrollableContentView::moveUp() {
    // Moves only while the view itself has the focus, not a control inside it; the same holds for
    // the other three directions.
    if (QScrollArea* area = enclosingScrollArea(); area != nullptr && hasFocus())
        scrollBy(0, -area->verticalScrollBar()->singleStep());
}

void ComKestoElectronicsT20KFScrollableContentView::moveDown() {
    if (QScrollArea* area = enclosingScrollArea(); area != nullptr && hasFocus())
        scrollBy(0, area->verticalScrollBar()->singleStep());
}

void ComKestoElectronicsT20KFScrollableContentView::moveLeft() {
    if (QScrollArea* area = enclosingScrollArea(); area != nullptr && hasFocus())
        scrollBy(-area->horizontalScrollBar()->singleStep(), 0);
}

void ComKestoElectronicsT20KFScrollableContentView::moveRight() {
    if (QScrollArea* area = enclosingScrollArea(); area != nullptr && hasFocus())
        scrollBy(area->horizontalScrollBar()->singleStep(), 0);
}

void ComKestoElectronicsT20KFScrollableContentView::keyPressEvent(QKeyEvent* event) {
    // Returning after an arrow key leaves the event accepted, so it does not travel on to the
    // parent. Other keys go to the base class.
    if (hasFocus() && IsFullKeyboardAccessInView(this)) {
        switch (event->key()) {
        case Qt::Key_Up: moveUp(); return;
        case Qt::Key_Down: moveDown(); return;
        case Qt::Key_Left: moveLeft(); return;
        case Qt::Key_Right: moveRight(); return;
        default: break;
        }
    }
    QWidget::keyPressEvent(event);
}

void ComKestoElectronicsT20KFScrollableContentView::focusInEvent(QFocusEvent* event) {
    // The ring is painted by another widget, which a focus change here does not repaint by itself.
    if (mFocusRingView != nullptr) mFocusRingView->update();
    QWidget::focusInEvent(event);
}

void ComKestoElectronicsT20KFScrollableContentView::focusOutEvent(QFocusEvent* event) {
    if (mFocusRingView != nullptr) mFocusRingView->update();
    QWidget::focusOutEvent(event);
}

void ComKestoElectronicsT20KFScrollableContentView::updateKeyWindow() {
    // The ring's visibility depends on the application and window being active, so it is repainted
    // when either changes.
    if (IsFullKeyboardAccessInView(this) && mFocusRingView != nullptr) mFocusRingView->update();
}
