/*
 * Shows panels that block a parent window without blocking the caller's code for as long as they
 * are open. beginModalWindow covers the parent with a transparent child, the shield, lists the
 * panel with the parent and attaches it to the shield; endModalWindow undoes this and removes the
 * shield with the last panel. An application-wide event filter, alive while a shield exists, drops
 * the parent's input. File-level lists of windows and shields let static calls find the window
 * behind a panel. The rest scrolls focused fields into view, places frames and runs the zoom
 * animation.
 */
#include "KdWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

namespace {

// Holds plain pointers, which is sound only because both constructors add the window and the
// destructor takes it out.
QList<KdWindow*>& allWindows() {
    static QList<KdWindow*> windows;
    return windows;
}

QList<QPointer<KdWindow>>& allShields() {
    static QList<QPointer<KdWindow>> shields;
    return shields;
}

// Paint, resize, focus and close events are not listed, so a shielded window still redraws,
// follows its size and can be closed by the system.
bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Drops the input of shielded windows, keeps each shield over its whole window and hands
// the activation of a shielded window to its frontmost panel. Exists while any shield does.
class KdShieldFilter : public QObject {
public:
    static void ensureInstalled() {
        if (!sInstance && qApp) {
            sInstance = new KdShieldFilter;
            qApp->installEventFilter(sInstance);
        }
    }
    // Called from a shield's destructor after it has left the list. The last one takes the filter
    // with it, so the application's events are not inspected while nothing is shielded.
    static void removeWhenUnused() {
        auto& shields = allShields();
        shields.removeAll(nullptr);
        if (shields.isEmpty() && sInstance) {
            delete sInstance;
            sInstance = nullptr;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events of other objects, such as the QWindow behind a widget, pass; the widget events Qt
        // makes from them are caught afterwards.
        if (!widget) return false;
        if (isUserInput(event->type())) {
            // The shield is looked up on the receiver's own top-level window. A panel is a window
            // itself, so it keeps its input unless it carries a shield of its own, which lets
            // panels nest.
            return KdWindow::shieldWindow(widget->window()) != nullptr;
        }
        if (event->type() == QEvent::Resize && widget->isWindow()) {
            if (KdWindow* shield = KdWindow::shieldWindow(widget)) shield->setGeometry(widget->rect());
        } else if (event->type() == QEvent::WindowActivate && widget->isWindow()) {
            auto* window = dynamic_cast<KdWindow*>(widget);
            if (window && !window->canBecomeKeyWindow()) {
                const QList<QWidget*> panels = window->modalWindows();
                if (!panels.isEmpty()) {
                    // modalWindows is in order of opening, so the last entry is the newest panel.
                    QPointer<QWidget> front = panels.last();
                    // Delayed until the current activation has been handled, so that one
                    // activation does not start inside another. With the panel as context, the
                    // call is dropped if the panel is deleted first.
                    QTimer::singleShot(0, front, [front] {
                        if (front && front->isVisible()) front->activateWindow();
                    });
                }
            }
        }
        return false;
    }

private:
    ~KdShieldFilter() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    static inline KdShieldFilter* sInstance = nullptr;
};

// winId() is called for its side effect: it creates the native window, without which
// windowHandle() may be null. The parent is resolved to its top-level window because a shield is
// only a child widget. A null parent clears the relation.
void setTransientParent(QWidget* panel, QWidget* parent) {
    if (!panel) return;
    (void)panel->winId();
    QWindow* handle = panel->windowHandle();
    if (!handle) return;
    QWindow* parentHandle = nullptr;
    if (parent) {
        QWidget* top = parent->window();
        (void)top->winId();
        parentHandle = top->windowHandle();
    }
    handle->setTransientParent(parentHandle);
}

QRect gLastStart, gLastEnd;

}  // namespace

KdWindow::KdWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    allWindows().append(this);
}

// The shield is a child of the window it covers, so it moves and dies with that window, and
// shieldWindow can find it among the children.
KdWindow::KdWindow(QWidget* covered, ShieldTag) : QWidget(covered), mIsShield(true) {
    allWindows().append(this);
    // A fully transparent layer that still takes every click in its area.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("KdShieldWindow"));
}

KdWindow::~KdWindow() {
    QObject::disconnect(mFocusObserver);
    stopObserving();
    allWindows().removeAll(this);
    if (mIsShield) {
        // The panels outlive the shield, so their tie to the covered window is cut first. The
        // shield must leave the list before removeWhenUnused looks whether it is empty.
        for (const QPointer<QWidget>& panel : mAttached) setTransientParent(panel, nullptr);
        allShields().removeAll(this);
        KdShieldFilter::removeWhenUnused();
    }
}

// ---- Shields ------------------------------------------------------------------------------

KdWindow* KdWindow::shieldWindow(const QWidget* window) {
    if (!window) return nullptr;
    // Direct children are enough, because a shield is created directly under its window, and
    // setShieldWindow adds none where one is found.
    for (QObject* child : window->children()) {
        auto* candidate = dynamic_cast<KdWindow*>(child);
        if (candidate && candidate->mIsShield) return candidate;
    }
    return nullptr;
}

void KdWindow::setShieldWindow(QWidget* window, bool /*includeFrame*/) {
    // A Qt widget's frame is drawn by the window manager, so frame and content give one
    // rectangle here.
    if (!window || shieldWindow(window)) return;
    auto* shield = new KdWindow(window, ShieldTag{});
    shield->setGeometry(window->rect());
    allShields().append(shield);
    KdShieldFilter::ensureInstalled();
    // A child added to a window that is already visible stays hidden until shown. Raising it puts
    // it above the siblings that were there before.
    shield->show();
    shield->raise();
}

void KdWindow::setShieldWindow(bool includeFrame) { setShieldWindow(this, includeFrame); }

void KdWindow::removeShieldWindow(QWidget* window) {
    KdWindow* shield = shieldWindow(window);
    if (!shield) return;
    shield->hide();
    // Deleted at once, not later: as long as the shield is among the children, the filter would go
    // on dropping the window's input.
    delete shield;
}

// ---- Modal list -------------------------------------------------------------------------

void KdWindow::setModalWindow(QWidget* panel) {
    if (!panel) return;
    // Panels deleted without endModalWindow leave null entries. They are removed first so that
    // they do not count as open panels.
    mModalWindows.removeAll(nullptr);
    if (mModalWindows.isEmpty()) startObserving();
    mModalWindows.append(panel);
}

void KdWindow::clearModalWindow(QWidget* panel) {
    mModalWindows.removeAll(panel);
    mModalWindows.removeAll(nullptr);
    if (mModalWindows.isEmpty()) stopObserving();
}

QList<QWidget*> KdWindow::modalWindows() const {
    QList<QWidget*> list;
    // Returns a copy, oldest panel first, so callers may change the list while they walk through
    // it.
    for (const QPointer<QWidget>& panel : mModalWindows)
        if (panel) list.append(panel);
    return list;
}

KdWindow* KdWindow::behindWindow(const QWidget* panel) {
    // A null argument has to stop here, since it would compare equal to the entry of a deleted
    // panel.
    if (!panel) return nullptr;
    for (KdWindow* window : allWindows()) {
        for (const QPointer<QWidget>& entry : window->mModalWindows)
            if (entry == panel) return window;
    }
    return nullptr;
}

QWidget* KdWindow::attachedParent(const QWidget* panel) {
    if (!panel) return nullptr;
    for (const QPointer<KdWindow>& shield : allShields()) {
        // The result is the shield, not the window it covers; attach relies on that for its cast.
        if (shield && shield->mAttached.contains(panel)) return shield;
    }
    return nullptr;
}

QList<QWidget*> KdWindow::attachedWindows() const {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& panel : mAttached)
        if (panel) list.append(panel);
    return list;
}

void KdWindow::attach(QWidget* panel) {
    if (!panel) return;
    // A panel belongs to one shield at a time. Attaching it again to the same shield moves it to
    // the end of the list and raises it, which the restacking methods below use.
    if (QWidget* old = attachedParent(panel)) static_cast<KdWindow*>(old)->detach(panel);
    mAttached.append(panel);
    setTransientParent(panel, this);
    panel->raise();
}

void KdWindow::detach(QWidget* panel) {
    mAttached.removeAll(panel);
    mAttached.removeAll(nullptr);
    setTransientParent(panel, nullptr);
}

// ---- Begin and end ------------------------------------------------------------------------

void KdWindow::beginModalWindow(QWidget* panel, KdWindow* parent, bool animate, const QRect& start) {
    if (panel) panel->update();
    if (parent) {
        if (parent->isMinimized()) parent->showNormal();
        // The shield comes before the panel is shown, because the animated path runs an event loop
        // in which the parent could otherwise take input.
        parent->setShieldWindow(true);
        parent->setModalWindow(panel);
    }
    if (!panel) return;
    if (!animate) {
        if (parent) parent->shieldWindow()->attach(panel);
        panel->show();
        panel->raise();
        panel->activateWindow();
        return;
    }
    QRect from = start;
    // Only an empty rectangle at the origin counts as no start given; a zero-size one at (50, 60)
    // is used as it is. Without a start, a parent at (100, 100) sized 600 by 400 gives its centre,
    // (400, 300).
    if (from.isNull() && from.topLeft() == QPoint()) {
        from = QRect();
        if (parent) {
            const QRect f = parent->geometry();
            from = QRect(int(f.x() + f.width() * 0.5), int(f.y() + f.height() * 0.5), 0, 0);
        }
    }
    KdWindowAnimation animation(panel);
    animation.showWindowFrame(panel->geometry(), from);
    // The shield is looked up again because the animation's event loop may have handled an
    // endModalWindow that removed it.
    if (parent && parent->shieldWindow()) parent->shieldWindow()->attach(panel);
}

void KdWindow::endModalWindow(QWidget* panel, bool orderOut) {
    if (KdWindow* parent = behindWindow(panel)) {
        // The shield is removed only when no panel is left: with two panels open, ending one keeps
        // the parent blocked. The panel is hidden, not deleted, and one with no window behind it
        // is just hidden.
        KdWindow* shield = parent->shieldWindow();
        parent->clearModalWindow(panel);
        if (shield) shield->detach(panel);
        if (parent->modalWindows().isEmpty()) removeShieldWindow(parent);
    }
    if (orderOut && panel) panel->hide();
}

// ---- Key window and stacking ---------------------------------------------------------------

bool KdWindow::canBecomeKeyWindow() const { return shieldWindow(this) == nullptr; }

// A shielded window comes to the front without being activated, so the keyboard stays with its
// panel.
void KdWindow::makeKeyAndOrderFront() {
    show();
    raise();
    if (canBecomeKeyWindow()) activateWindow();
}

void KdWindow::handleWindowDidBecomeKey(QWidget* keyWindow) {
    const QList<QWidget*> panels = modalWindows();
    // A single panel has no order to change. With more, detaching and attaching raises the key
    // panel above the others; the order in mModalWindows stays that of opening.
    if (panels.size() <= 1 || !keyWindow || !panels.contains(keyWindow)) return;
    if (KdWindow* shield = shieldWindow()) {
        shield->detach(keyWindow);
        shield->attach(keyWindow);
    }
}

void KdWindow::handleApplicationWillUnhide() {
    KdWindow* shield = shieldWindow();
    if (!shield) return;
    // Works on the copy attachedWindows returns, since detach and attach change the list itself.
    // Going from oldest to newest raises the newest last and so keeps the stacking.
    for (QWidget* panel : shield->attachedWindows()) {
        shield->raise();
        shield->detach(panel);
        shield->attach(panel);
    }
}

void KdWindow::startObserving() {
    // Existing connections mean the observers already run; connecting again would handle each
    // change twice.
    if (!mObservers.isEmpty() || !qApp) return;
    mObservers.append(QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        for (QWidget* panel : modalWindows()) {
            if (panel->windowHandle() == window) {
                handleWindowDidBecomeKey(panel);
                return;
            }
        }
    }));
    mObservers.append(QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                       [this](Qt::ApplicationState state) {
                                           // This state is reached at each activation of the
                                           // application, not only after it was hidden.
                                           if (state == Qt::ApplicationActive) handleApplicationWillUnhide();
                                       }));
}

void KdWindow::stopObserving() {
    for (const QMetaObject::Connection& c : mObservers) QObject::disconnect(c);
    mObservers.clear();
}

// ---- Focused field ------------------------------------------------------------------------

void KdWindow::setScrollView(QAbstractScrollArea* scrollView) {
    mScrollView = scrollView;
    // The former connection is dropped first, so at most one exists; a null scroll view just ends
    // the following of the focus.
    QObject::disconnect(mFocusObserver);
    if (scrollView && qApp) {
        mFocusObserver = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && isAncestorOf(now)) scrollToResponder(now);
        });
    }
}

bool KdWindow::makeFirstResponder(QWidget* responder) {
    if (!responder || !isAncestorOf(responder)) return false;
    responder->setFocus(Qt::OtherFocusReason);
    // Needed although focusChanged scrolls too: no signal comes when the responder already has the
    // focus, and none is followed without a scroll view. A second call changes nothing once the
    // field is visible.
    scrollToResponder(responder);
    return true;
}

void KdWindow::scrollToResponder(QWidget* responder) {
    // Only a QScrollArea has the document widget used below; another kind of scroll view is left
    // alone.
    auto* area = qobject_cast<QScrollArea*>(mScrollView.data());
    if (!responder || !area || !isAncestorOf(area)) return;
    QScrollBar* bar = area->verticalScrollBar();
    if (!bar || !bar->isVisibleTo(area) || bar->maximum() <= 0) return;
    QWidget* document = area->widget();
    if (!document || !document->isAncestorOf(responder)) return;
    const QRect field(responder->mapTo(document, QPoint(0, 0)), responder->size());
    // The document's position is the negated scroll offset: at (0, -100) with a viewport 200 high,
    // rows 100 to 299 are visible. A field at y 350 enlarges the union, so the bar goes to 350, or
    // to its maximum if that is less.
    const QRect visible(-document->pos(), area->viewport()->size());
    if (visible.united(field) != visible) {
        // The document is drawn top-down, so its origin is the top-left corner.
        area->horizontalScrollBar()->setValue(field.x());
        bar->setValue(field.y());
    }
}

// ---- Frames --------------------------------------------------------------------------------

void KdWindow::setFrame(const QRect& frame, bool display, bool /*animate*/) {
    // With the flag set, constrainFrameRect returns the frame unchanged, so a frame given here is
    // used exactly, even where it passes the screen's edge.
    mDisableAdjustWindowFrame = true;
    setGeometry(constrainFrameRect(frame));
    if (display) update();
    mDisableAdjustWindowFrame = false;
}

QRect KdWindow::constrainFrameRect(const QRect& frame) const {
    if (mDisableAdjustWindowFrame) return frame;
    QScreen* s = screen();
    if (!s) return frame;
    const QRect area = s->availableGeometry();
    QRect r = frame;
    // Bottom goes before top and right before left, so the top-left corner wins when the frame is
    // too large. On an area 1080 high from 0, a frame 1200 high at y 50 moves to -120, then to 0,
    // and is cut to 1080.
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.left() < area.left()) r.moveLeft(area.left());
    return r.intersected(area);
}

bool KdWindow::event(QEvent* event) {
    // The parent's own events are dropped by the shield filter; this keeps a shield on top
    // of widgets added to its window later.
    if (event->type() == QEvent::ChildAdded && !mIsShield) {
        // Delayed because the new child is still being constructed when this event arrives. The
        // timer is dropped if the shield is deleted first.
        if (KdWindow* shield = shieldWindow(this)) QTimer::singleShot(0, shield, [shield] { shield->raise(); });
    }
    return QWidget::event(event);
}

void KdWindow::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press the panel's default button, as in any dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            // findChildren also goes into child dialogs, so the button's window is compared to
            // keep their default buttons out.
            if (button->isDefault() && button->isVisible() && button->isEnabled() && button->window() == this) {
                button->click();
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- Zoom ----------------------------------------------------------------------------------

QRect KdWindowAnimation::lastStartFrame() { return gLastStart; }
QRect KdWindowAnimation::lastEndFrame() { return gLastEnd; }

// Zooms a picture of the window from start to end in a temporary window, then shows the real one
// in its place. The call returns only after that, while a local event loop keeps other events
// running.
void KdWindowAnimation::showWindowFrame(const QRect& end, const QRect& start) {
    if (!mWindow) return;
    gLastStart = start;
    gLastEnd = end;
    mWindow->setGeometry(end);
    // Taken after the final geometry is set, so the hidden window is laid out and drawn at its end
    // size.
    const QPixmap snapshot = mWindow->grab();

    auto* zoom = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    zoom->setAttribute(Qt::WA_TranslucentBackground);
    // Nothing else owns the temporary window, so close() at the end is what deletes it.
    zoom->setAttribute(Qt::WA_DeleteOnClose);
    auto* image = new QLabel(zoom);
    image->setPixmap(snapshot);
    image->setScaledContents(true);
    zoom->setGeometry(start);
    image->setGeometry(zoom->rect());
    // Set before show(), so the picture does not flash at full strength before the fade begins.
    zoom->setWindowOpacity(0.0);
    zoom->show();

    QParallelAnimationGroup group;
    auto* move = new QPropertyAnimation(zoom, "geometry", &group);
    move->setStartValue(start);
    move->setEndValue(end);
    move->setDuration(kDurationMs);
    auto* fade = new QPropertyAnimation(zoom, "windowOpacity", &group);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(kDurationMs);
    // The label is in no layout, so it has to be resized with each step; its scaled contents then
    // stretch the picture.
    QObject::connect(move, &QPropertyAnimation::valueChanged, image,
                     [image, zoom](const QVariant&) { image->setGeometry(zoom->rect()); });

    QEventLoop loop;
    QObject::connect(&group, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    // A stalled animation timer must never hold the caller.
    QTimer::singleShot(kDurationMs * 8, &loop, &QEventLoop::quit);
    group.start();
    // If the group has already finished inside start(), its quit came before the loop ran and
    // would not end it, so the loop is entered only while the group runs.
    if (group.state() == QAbstractAnimation::Running) loop.exec();
    // Matters when the timer ended the loop: the animations must not go on moving a window that is
    // being closed.
    group.stop();
    zoom->close();

    // Tested again because the loop has handled other events since the first check.
    if (mWindow) {
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
    }
}
