/*
 * Shows a QMenu as a themed panel and runs its own input loop until a row is chosen or the menu is
 * given up. A pop-up button copies its items into a menu and opens a panel over itself; a context
 * menu opens one at the click. Both then go the same way: make the rows, lay them out, show the
 * panel, block in mouseDown(), read lastSelectedItemIndex(), close the panel and report the
 * choice. Row frames and placement are computed y-up and flipped to Qt coordinates for drawing,
 * hit tests and window geometry.
 */
#include "KdMenuView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDynamicPropertyChangeEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <cmath>

#include "KD_Func.h"
#include "KdMenuAccessibility.h"
#include "KdFlip.h"
#include "KdUI.h"

namespace {

// These metrics serve both cellSize() and drawInterior(), so measured and drawn widths agree. A 50
// wide title with an icon on the left measures 10 + 20 + 50 + 24 = 104, and drawing leaves it 104
// - 34 - 20 = 50.
constexpr int kTitleInset = 10;
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;
constexpr int kArrowSpace = 24;

QFont boldFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

// An action without the property counts as tag 0.
int tagOf(const QAction* action) {
    const QVariant v = action ? action->property("tag") : QVariant();
    return v.isValid() ? v.toInt() : 0;
}

QImage iconFor(const QAction* action) {
    if (!action) return {};
    // The top byte of the tag picks the themed icon: 0x02000010 gives 2. Shifting as unsigned
    // keeps a tag with its high bit set from becoming a negative index. The action's own icon is
    // the fallback.
    const QImage themed = KdUI::iconImageAtIndex(int(unsigned(tagOf(action)) >> 24));
    if (!themed.isNull()) return themed;
    return action->icon().isNull() ? QImage() : action->icon().pixmap(kIconSize, kIconSize).toImage();
}

// Title and icon of an item in `frame` (Qt coordinates).
void drawInterior(QPainter& painter, const QRectF& frame, const QString& title, const QImage& icon, bool hasImage,
                  bool highlighted, bool enabled, bool imageOnRight, const QFont& font) {
    const float alpha = enabled ? 1.0f : KdUI::kDisabledFraction;
    KdTextAttributes attrs;
    attrs.font = boldFont(font);
    QColor color = highlighted ? QColor(Qt::white) : KdUI::controlTitleColor();
    color.setAlphaF(alpha);
    attrs.color = color;
    attrs.shadow = highlighted ? KdUI::textShaowWithCalibratedWhite(0, alpha) : KdUI::textShaowWithAlpha(alpha);
    attrs.lineBreak = Qt::ElideRight;
    const bool drawIcon = hasImage && !icon.isNull();
    const QSizeF textSize = KdTextStyle::sizeOfString(title, attrs);
    QRectF titleRect(frame.x() + kTitleInset, frame.y() + (frame.height() - textSize.height()) * 0.5,
                     frame.width() - kTitleInset - kArrowSpace, textSize.height());
    QPointF iconOrigin(frame.x() + kTitleInset, frame.y() + (frame.height() - kIconSize) * 0.5);
    if (drawIcon && !imageOnRight) titleRect.adjust(kIconSize + kIconGap, 0, 0, 0);
    // On the right the icon follows the measured text, not the row's edge: inset 10 and a 50 wide
    // title put it at 68.
    if (drawIcon && imageOnRight) iconOrigin.setX(titleRect.x() + textSize.width() + 8);
    KdTextStyle::drawString(painter, title, titleRect, attrs, false);
    if (drawIcon)
        KdUI::drawImage(painter, icon, QRectF(iconOrigin, QSizeF(kIconSize, kIconSize)), {}, alpha, true);
}

}  // namespace

// ---- KMenuItemCell ------------------------------------------------------------------------

bool KMenuItemCell::isSeparator() const { return mItem && mItem->isSeparator(); }
bool KMenuItemCell::isEnabled() const { return mItem && mItem->isEnabled(); }
bool KMenuItemCell::isOn() const { return mItem && mItem->isChecked(); }

// Measures with the bold font that drawInterior() uses; a plain font would come out narrower and
// the title would be elided. Rounding up keeps a fraction of the text width from being lost.
QSizeF KMenuItemCell::cellSize() const {
    if (!mItem || mItem->isSeparator()) return QSizeF(0, kSeparatorHeight);
    const QFont font = boldFont(mParent ? mParent->font() : QApplication::font());
    const qreal text = QFontMetricsF(font).horizontalAdvance(mItem->text());
    // Room for an icon is reserved under the same condition as it is drawn, so context menu rows
    // stay narrow.
    const bool icon = (!mParent || mParent->showsItemImages()) && !iconFor(mItem).isNull();
    return QSizeF(std::ceil(kTitleInset + (icon ? kIconSize + kIconGap : 0) + text + kArrowSpace), kRowHeight);
}

void KMenuItemCell::draw(QPainter& painter, const QRectF& frame, bool imageOnRight, bool showImage) const {
    if (!mItem) return;
    if (mItem->isSeparator()) {
        QColor c = KdUI::staticTextColor(4096);
        c.setAlphaF(0.5);
        painter.setPen(c);
        // The half puts a one-pixel line on the centre of a pixel row instead of across two: a
        // centre at 13.0 becomes 13.5.
        const qreal y = std::floor(frame.center().y()) + 0.5;
        painter.drawLine(QPointF(frame.x() + 8, y), QPointF(frame.right() - 8, y));
        return;
    }
    KdDrawFlags flags = kKdKindLeftColumnSelection | kKdDrawFlipped;
    if (mHighlighted) flags |= kKdDrawSelected;
    if (!mItem->isEnabled()) flags |= kKdDrawDisabled;
    painter.save();
    // The background's brush starts at the row's own corner, so each row is filled alike wherever
    // it lies. The restore() below undoes this before the title is drawn.
    painter.setBrushOrigin(frame.topLeft());
    KdUI::drawControlWithFrame(painter, QRectF(frame.x() + 4, frame.y(), frame.width() - 8, kRowHeight), flags);
    painter.restore();
    drawInterior(painter, frame, mItem->text(), iconFor(mItem), showImage, mHighlighted, mItem->isEnabled(), imageOnRight,
                 mParent ? mParent->font() : QApplication::font());
}

// ---- KdMenuWindow ---------------------------------------------------------------------------

KdMenuWindow::KdMenuWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing the panel also deletes it together with its child view, so the chosen row has to be
    // read before close().
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    // Needed here as well as in the button, since a context menu can open in a program that has
    // made no pop-up button.
    KdMenuAccessibility::install();
}

// ---- KdMenuView -----------------------------------------------------------------------------

KdMenuView::KdMenuView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

KdMenuView::~KdMenuView() = default;

void KdMenuView::setMenu(QMenu* menu) {
    // Setting the same menu again keeps the existing rows, so actions added to it meanwhile do not
    // show up.
    if (menu == mMenu && !mCells.isEmpty()) return;
    mMenu = menu;
    mCells.clear();
    if (!menu) return;
    // One row for each action, separators included, in the menu's order. Callers use the row
    // number as an index into the items, so no action may be skipped here.
    for (QAction* action : menu->actions()) {
        auto cell = std::make_shared<KMenuItemCell>(this);
        cell->setMenuItem(action);
        mCells.append(cell);
    }
}

// The line that global y-up coordinates are flipped about: the bottom edge of the whole virtual
// desktop, not of one screen. A desktop starting at -200 with height 1280 gives 1080. Both
// directions of a conversion must use this same value, or panels shift vertically.
qreal KdMenuView::screenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 0;
    const QRect g = s->virtualGeometry();
    return g.y() + g.height();
}

// Works y-up, so y is the menu's lower edge. Subtracting selY brings the checked row's lower edge
// to the anchor: anchor 500 and selY 70 give y 430. With height 600 and a visible top of 1000 the
// menu would reach 1030, so y drops to 1000 - 2 - 600 = 398. The lower and left limits are applied
// last and therefore win when the menu is larger than the visible area.
QRectF KdMenuView::placeMenu(const QPointF& anchor, const QSizeF& size, qreal selY, const QRectF& visible) {
    const qreal w = size.width(), h = size.height();
    qreal y = anchor.y() - selY;
    qreal x = anchor.x();
    const qreal top = visible.y() + visible.height(), bottom = visible.y();
    const qreal right = visible.x() + visible.width(), left = visible.x();
    if (y + h > top - 2) y = top - 2 - h;
    y = std::max(y, bottom + 2);
    if (x + w > right - 2) x = right - 2 - w;
    x = std::max(x, left + 2);
    return QRectF(x, y, w, h);
}

// Turns a frame standing on the click into one hanging from it. With the lower edge placed at 500
// and height 120 the result starts at 388 and its upper edge is at 508, 8 above the click, and it
// moves 4 to the right.
QRectF KdMenuView::contextMenuFrame(const QRectF& placed, const QPointF& click) {
    Q_UNUSED(click);
    return QRectF(placed.x() + 4, placed.y() - placed.height() + 8, placed.width(), placed.height());
}

// Lays the rows out and places the panel. Needs the rows from setMenu() and the panel's owner
// beforehand, because the owner decides the least width and whether icons count.
void KdMenuView::adjustMenuPositionWithFrame(const QRectF& anchor) {
    if (mCells.isEmpty()) return;
    auto* panel = dynamic_cast<KdMenuWindow*>(window());
    qreal w = 0;
    if (panel) {
        if (auto* owner = qobject_cast<QComboBox*>(panel->ownerView())) w = owner->width() - 8;
    }
    // 10 above and 10 below the rows. With two rows of 20 the height is 60; the first frame gets y
    // = 60 - 20 - 10 = 30 and the second y = 10.
    qreal h = 20;
    for (const auto& cell : mCells) {
        const QSizeF s = cell->cellSize();
        h += s.height();
        w = std::max(w, s.width());
    }
    qreal c = 10;
    qreal selY = 0;
    for (const auto& cell : mCells) {
        const qreal rh = cell->cellSize().height();
        const QRectF frame(0, h - rh - c, w, rh);
        cell->setCellFrameForDraw(frame);
        c = std::floor(c + rh);
        // The row to align with the anchor. If several are checked the last one counts; with none
        // checked selY stays 0 and the menu's lower edge goes to the anchor.
        if (cell->isOn()) selY = frame.y();
    }
    const qreal sh = screenHeight();
    QScreen* s = (panel ? panel->screen() : nullptr);
    if (!s) s = QGuiApplication::primaryScreen();
    const QRectF visible = s ? KdFlip::fromQt(QRectF(s->availableGeometry()), sh) : QRectF(0, 0, 1e6, 1e6);
    const QRectF placed = placeMenu(anchor.topLeft(), QSizeF(w, h), selY, visible);
    // Painting and hit tests flip the frames by the view's height, so the view must be as high as
    // the h used for the layout.
    resize(int(w), int(h));
    if (panel) panel->setGeometry(KdFlip::toQt(placed, sh).toRect());
}

bool KdMenuView::showsItemImages() const {
    auto* panel = dynamic_cast<KdMenuWindow*>(window());
    return panel && dynamic_cast<KdPopUpButton*>(panel->ownerView());
}

int KdMenuView::hilitedCellIndex() const {
    for (int i = 0; i < mCells.size(); ++i)
        if (mCells[i]->isHighlighted()) return i;
    return -1;
}

// Leaves at most one row lit; an index outside the rows, such as -1, clears the highlight.
void KdMenuView::setHilitedCellIndex(int index) {
    for (int i = 0; i < mCells.size(); ++i) mCells[i]->setHighlighted(i == index);
    update();
}

int KdMenuView::indexOfCellWithMousePoint(const QPointF& point) const {
    const QPointF yUp = KdFlip::fromQt(point, height());
    for (int i = 0; i < mCells.size(); ++i)
        if (mCells[i]->cellFrameForDraw().contains(yUp)) return i;
    return -1;
}

// Returns true when the key ends tracking. The highlight is then the answer: Return, Enter and
// Space keep it, Escape clears it first so that nothing is chosen.
bool KdMenuView::handleKeyEvent(int key) {
    const int count = int(mCells.size());
    const int n = hilitedCellIndex();
    auto usable = [this](int i) { return !mCells[i]->isSeparator() && mCells[i]->isEnabled(); };
    // Both walks skip separators and disabled rows and stop at the ends without wrapping. If no
    // usable row lies that way, the old highlight stays.
    auto walkUp = [&](int start) {
        for (int i = start; i >= 0 && i < count; --i)
            if (usable(i)) {
                setHilitedCellIndex(i);
                return;
            }
    };
    auto walkDown = [&](int start) {
        for (int i = std::max(start, 0); i < count; ++i)
            if (usable(i)) {
                setHilitedCellIndex(i);
                return;
            }
    };
    switch (key) {
        case Qt::Key_Up:
            // With nothing lit, Up enters from the last row; on row 0 it stays there.
            walkUp(n < 0 ? count - 1 : (n == 0 ? 0 : n - 1));
            return false;
        case Qt::Key_Down:
            // With nothing lit n is -1, so Down begins at row 0; on the last row it stays.
            walkDown(n == count - 1 ? n : n + 1);
            return false;
        case Qt::Key_Home:
        case Qt::Key_PageUp:
            walkDown(0);
            return false;
        case Qt::Key_End:
        case Qt::Key_PageDown:
            walkUp(count - 1);
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return true;
        case Qt::Key_Escape:
            setHilitedCellIndex(-1);
            return true;
        default:
            return false;
    }
}

// Clears what an earlier run left behind but not the highlight, which the caller may have preset
// and from which the keys go on.
void KdMenuView::beginTracking() {
    mLastSelectedItemIndex = -1;
    mFirstEvent = true;
    mPointerWasInside = false;
    mLastPointer = QPointF();
}

// Handles one event and returns whether tracking goes on. The candidate is the row that would be
// chosen if this event ended it; -1 ends without a choice.
bool KdMenuView::processTrackEvent(const TrackEvent& e) {
    int candidate = mFirstEvent ? hilitedCellIndex() : -1;
    mFirstEvent = false;
    bool keepTracking = true;
    switch (e.type) {
        case TrackEvent::KeyDown:
            if (handleKeyEvent(e.key)) keepTracking = false;
            // Read after the key was handled, so Return takes the lit row and Escape finds none.
            candidate = hilitedCellIndex();
            if (keepTracking) update();
            break;
        case TrackEvent::WindowEvent:
            // The tracking filter sends 2 when the application stops being active and 4 when
            // another window moves; both close the menu.
            if (e.subtype == 0 || e.subtype == 2 || e.subtype == 4)
                keepTracking = false;
            else
                update();
            break;
        default: {
            // A resting pointer leaves the highlight alone. Otherwise the periodic events would
            // put it back under the pointer right after an arrow key had moved it.
            if (e.position != mLastPointer) {
                const bool inside = QRectF(rect()).contains(e.position);
                // The step that leaves the menu is still handled, which clears the highlight.
                // While the pointer then stays outside, its moves are ignored and the keys keep
                // control.
                if (inside || mPointerWasInside) {
                    candidate = indexOfCellWithMousePoint(e.position);
                    setHilitedCellIndex(candidate);
                    mLastPointer = e.position;
                }
                mPointerWasInside = inside;
            }
            update();
            // A release soon after opening belongs to the click that opened the menu, so the menu
            // stays up. A later one ends tracking, whether inside or outside.
            if (e.type == TrackEvent::MouseUp && e.msSinceOpen > kClickToOpenMs) {
                keepTracking = false;
                // If the pointer has not moved since the last event, the candidate was not looked
                // up above, so the lit row is taken.
                if (mPointerWasInside) candidate = hilitedCellIndex();
            }
            break;
        }
    }
    if (!keepTracking && candidate != -1) {
        blink(candidate);
        mLastSelectedItemIndex = candidate;
    }
    return keepTracking;
}

// Flashes the chosen row, blocking the thread for 3 x 50 ms. Events do not run meanwhile, hence
// repaint() instead of update(). Each pass paints the state set by the pass before: lit, dark,
// lit. The row's flag ends up off, so afterwards the choice is found in mLastSelectedItemIndex and
// not in the highlight.
void KdMenuView::blink(int row) {
    if (row < 0 || row >= mCells.size()) return;
    for (int i = 0; i < 3; ++i) {
        repaint();
        mCells[row]->setHighlighted(i % 2 != 0);
        QThread::msleep(50);
    }
}

namespace {

// Feeds the application's input into a menu view's tracking loop while it runs.
class TrackingFilter : public QObject {
public:
    // The clock starts with the filter, so times since opening count from the start of
    // mouseDown().
    TrackingFilter(KdMenuView* view, QEventLoop* loop) : mView(view), mLoop(loop) { mClock.start(); }
    void feed(const KdMenuView::TrackEvent& e) {
        // Once tracking has ended, events that still arrive before the loop returns must not
        // change the choice.
        if (!mRunning) return;
        if (!mView->processTrackEvent(e)) {
            mRunning = false;
            mLoop->quit();
        }
    }
    KdMenuView::TrackEvent at(KdMenuView::TrackEvent::Type type, const QPointF& global) const {
        KdMenuView::TrackEvent e;
        e.type = type;
        e.position = mView->mapFromGlobal(global);
        e.msSinceOpen = mClock.elapsed();
        return e;
    }
    // Samples the pointer on a timer, so the highlight also follows when no move event reaches the
    // application.
    void periodic() { feed(at(KdMenuView::TrackEvent::Periodic, QCursor::pos())); }
    bool running() const { return mRunning; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt hands a mouse event to the native window object first and then to a widget. Acting on
        // widgets alone counts it once.
        if (!mRunning || !watched->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(event);
                // Releases of other buttons are swallowed but do not end the menu.
                if (m->button() != Qt::LeftButton && m->button() != Qt::RightButton) return true;
                feed(at(KdMenuView::TrackEvent::MouseUp, m->globalPosition()));
                return true;
            }
            case QEvent::MouseMove:
                feed(at(KdMenuView::TrackEvent::Dragged, static_cast<QMouseEvent*>(event)->globalPosition()));
                return true;
            case QEvent::Move: {
                // Another window moving closes the menu, as a window-moved event does.
                auto* w = static_cast<QWidget*>(watched);
                // The panel's own moves and those of child widgets or hidden windows do not count.
                if (w->isWindow() && w->isVisible() && w != mView->window()) {
                    KdMenuView::TrackEvent e;
                    e.type = KdMenuView::TrackEvent::WindowEvent;
                    e.subtype = 4;
                    e.msSinceOpen = mClock.elapsed();
                    feed(e);
                }
                return false;
            }
            // Swallowed so that the widgets below do not react while the menu is open; a choice by
            // mouse is made on release.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                return true;
            case QEvent::KeyPress: {
                KdMenuView::TrackEvent e;
                e.type = KdMenuView::TrackEvent::KeyDown;
                e.key = static_cast<QKeyEvent*>(event)->key();
                e.msSinceOpen = mClock.elapsed();
                feed(e);
                // Keys without a meaning for the menu are taken too, so they do not reach the
                // focused widget.
                return true;
            }
            default:
                return false;
        }
    }

private:
    KdMenuView* mView;
    QEventLoop* mLoop;
    QElapsedTimer mClock;
    bool mRunning = true;
};

}  // namespace

// Blocks in a nested event loop until an event ends tracking; the result is then in
// lastSelectedItemIndex(). The panel should be laid out and shown by then. Timers and other events
// of the application go on running inside the loop.
void KdMenuView::mouseDown() {
    beginTracking();
    QEventLoop loop;
    TrackingFilter filter(this, &loop);
    qApp->installEventFilter(&filter);
    QTimer periodic;
    periodic.setInterval(kPeriodMs);
    QObject::connect(&periodic, &QTimer::timeout, &filter, [&filter] { filter.periodic(); });
    // Switching to another application may bring no mouse or key event, so the state change is
    // turned into a window event.
    auto stateChange = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &filter,
                                        [&filter](Qt::ApplicationState state) {
                                            if (state != Qt::ApplicationActive) {
                                                KdMenuView::TrackEvent e;
                                                e.type = KdMenuView::TrackEvent::WindowEvent;
                                                e.subtype = 2;
                                                filter.feed(e);
                                            }
                                        });
    periodic.start();
    // A quit() before exec() has no effect, so the loop must not be entered if tracking is already
    // over.
    if (filter.running()) loop.exec();
    periodic.stop();
    QObject::disconnect(stateChange);
    // The filter lives on this stack frame and has to leave the application before the function
    // returns.
    qApp->removeEventFilter(&filter);
}

void KdMenuView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.save();
    // The background is painted y-up; the rows come after restore() because their frames are
    // flipped one by one.
    KdFlip::beginUnflipped(painter, height());
    KdUI::drawOpenMenuWithFrame(painter, QRectF(0, 0, width(), height()));
    painter.restore();
    bool imageOnRight = false;
    if (auto* panel = dynamic_cast<KdMenuWindow*>(window())) {
        if (auto* owner = dynamic_cast<KdPopUpButton*>(panel->ownerView())) imageOnRight = owner->cell().imageOnRight();
    }
    const bool showImage = showsItemImages();
    for (const auto& cell : mCells)
        cell->draw(painter, KdFlip::toQt(cell->cellFrameForDraw(), height()), imageOnRight, showImage);
}

// Shows the menu at a global point and returns after it has closed, triggering the chosen action
// last. Does nothing without a menu or an owner view.
void KdMenuView::popUpContextMenu(QMenu* menu, const QPoint& globalPos, QWidget* view, const QFont*) {
    if (!menu || !view) return;
    // The items validate themselves before the rows are made.
    emit menu->aboutToShow();
    auto* panel = new KdMenuWindow;
    panel->setOwnerView(view);
    auto* menuView = new KdMenuView(panel);
    panel->setMenuView(menuView);
    menuView->setMenu(menu);
    const qreal sh = screenHeight();
    const QPointF click = KdFlip::fromQt(QPointF(globalPos), sh);
    menuView->adjustMenuPositionWithFrame(QRectF(click, QSizeF()));
    // Reads back the frame just placed, since the shift for context menus starts from that result
    // and not from the click.
    const QRectF placed = KdFlip::fromQt(QRectF(panel->geometry()), sh);
    panel->setGeometry(KdFlip::toQt(contextMenuFrame(placed, click), sh).toRect());
    panel->show();
    panel->raise();
    panel->activateWindow();
    // The nested loop can run code that closes the panel, which would delete it.
    QPointer<KdMenuWindow> guard(panel);
    menuView->mouseDown();
    const int chosen = menuView->lastSelectedItemIndex();
    // Taken from the row before the panel closes and its rows go with it. The guarded pointer
    // becomes null if the action is deleted before it can be triggered.
    QPointer<QAction> action = (chosen >= 0 && chosen < menuView->cells().size())
                                   ? menuView->cells()[chosen]->menuItem()
                                   : nullptr;
    if (guard) {
        guard->hide();
        guard->close();
    }
    if (action) action->trigger();
}

// ---- KdPopupButtonCell ------------------------------------------------------------------

void KdPopupButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, QComboBox* control,
                                      bool highlighted) const {
    KdDrawFlags flags = KdDrawFlags(mControlKind) | kKdDrawMenuArrow | kKdDrawFlipped;
    const bool enabled = control->isEnabled();
    if (!enabled) flags |= kKdDrawDisabled;
    if (highlighted) flags |= kKdDrawItem;
    if (control->hasFocus()) flags |= kKdDrawFocus;
    painter.save();
    painter.setBrushOrigin(frame.topLeft());
    KdUI::drawControlWithFrame(painter, frame, flags);
    painter.restore();
    const int index = control->currentIndex();
    // Without a current item the button is drawn as an empty control.
    if (index < 0) return;
    const QVariant tag = control->itemData(index, KD_Func::kTagRole);
    QImage icon;
    // The item's own icon decides whether an image appears at all; the tag then decides which one,
    // and the item's icon is drawn if the theme has none for it.
    const bool hasImage = !control->itemIcon(index).isNull();
    if (hasImage) {
        icon = KdUI::iconImageAtIndex(int(unsigned(tag.toInt()) >> 24));
        if (icon.isNull()) icon = control->itemIcon(index).pixmap(kIconSize, kIconSize).toImage();
    }
    drawInterior(painter, frame, control->itemText(index), icon, hasImage, highlighted, enabled, mImageOnRight,
                 control->font());
}

// Opens the panel without waiting for input. An empty control, or a combo box that is no
// KdPopUpButton, opens nothing, which trackMouse() sees from the missing panel.
void KdPopupButtonCell::attachPopUpWithFrame(const QRect& cellFrame, QComboBox* control) {
    if (!control || control->count() == 0) return;
    if (auto* button = dynamic_cast<KdPopUpButton*>(control))
        mItemsMenu = button->itemsAsMenu();
    else
        return;
    auto* panel = new KdMenuWindow;
    // Set before the layout, which takes the least width and the use of icons from the owner.
    panel->setOwnerView(control);
    auto* view = new KdMenuView(panel);
    view->resize(cellFrame.size());
    panel->setMenuView(view);
    view->setMenu(mItemsMenu.get());
    const qreal sh = KdMenuView::screenHeight();
    // The anchor is the control's lower left corner. The current item's row is checked, so its
    // lower edge meets that of the control and the row opens over the button.
    const QPoint bottomLeft = control->mapToGlobal(QPoint(cellFrame.x(), cellFrame.y() + cellFrame.height()));
    view->adjustMenuPositionWithFrame(QRectF(KdFlip::fromQt(QPointF(bottomLeft), sh), QSizeF()));
    mMenuWindow = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void KdPopupButtonCell::dismissPopUp() {
    if (mMenuWindow) mMenuWindow->close();
    mMenuWindow = nullptr;
}

bool KdPopupButtonCell::trackMouse(QComboBox* control) {
    attachPopUpWithFrame(control->rect(), control);
    if (!mMenuWindow) return true;
    KdMenuView* view = mMenuWindow->menuView();
    // Lights the current item, so the arrow keys start from it.
    view->setHilitedCellIndex(control->currentIndex());
    view->mouseDown();
    const int chosen = view->lastSelectedItemIndex();
    // The index is set before the panel closes and activated() comes last, so its slots see the
    // new item and no open menu. The signal is also sent when the current item is picked again.
    if (chosen != -1) control->setCurrentIndex(chosen);
    dismissPopUp();
    mItemsMenu.reset();
    if (chosen != -1) emit control->activated(chosen);
    return true;
}

// ---- KdPopUpButton ----------------------------------------------------------------------

KdPopUpButton::KdPopUpButton(QWidget* parent) : QComboBox(parent) { KdMenuAccessibility::install(); }

// A panel still open refers to this button as its owner, so it is closed first.
KdPopUpButton::~KdPopUpButton() { mCell.dismissPopUp(); }

void KdPopUpButton::awakeAllFromNib(QWidget* root) {
    if (!root) return;
    // The pop-ups carry no meta-object of their own: look at every combo box and keep the
    // pop-ups among them.
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        if (auto* button = dynamic_cast<KdPopUpButton*>(combo)) button->awakeFromNib();
    // findChildren() does not return the root itself.
    if (auto* self = dynamic_cast<KdPopUpButton*>(root)) self->awakeFromNib();
}

// Copies the items one to one, separators included, so a row number is also the combo box index
// that trackMouse() sets.
std::unique_ptr<QMenu> KdPopUpButton::itemsAsMenu() const {
    auto menu = std::make_unique<QMenu>();
    const auto* items = qobject_cast<const QStandardItemModel*>(model());
    for (int i = 0; i < count(); ++i) {
        // QComboBox::insertSeparator() marks its items with this description.
        if (itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(itemIcon(i), itemText(i));
        action->setProperty("tag", itemData(i, KD_Func::kTagRole));
        action->setCheckable(true);
        // The check mark also steers placement: the layout aligns the checked row with the button.
        action->setChecked(i == currentIndex());
        // Only a standard item model is asked for the enabled state; with other models the rows
        // stay enabled.
        if (items && items->item(i)) action->setEnabled(items->item(i)->isEnabled());
    }
    return menu;
}

// Takes the place of Qt's own list and returns after the menu has closed.
void KdPopUpButton::showPopup() { mCell.trackMouse(this); }

bool KdPopUpButton::event(QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "continuous") {
        const QVariant value = property("continuous");
        if (value.isValid()) {
            mCell.setControlKind(value.toBool() ? 256 : 0);
            // The property works as a one-time command and is removed once applied. Removing it
            // sends this event again, and the validity check above ends that second round.
            setProperty("continuous", QVariant());
        }
        return true;
    }
    return QComboBox::event(event);
}

void KdPopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The button is drawn highlighted for as long as its menu is open.
    mCell.drawWithFrame(painter, QRectF(rect()), this, mCell.menuWindow() != nullptr);
}
