// Menus, the key-view loop, view traversal and window placement. Main thread only.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <algorithm>

#include "KD_Func.h"
#include "PelUtilsMethod.h"

namespace {

// A null control, a control of another kind and a button without a menu all come back as nullptr,
// which callers take as nothing to do. Combo boxes have no QMenu here, so callers test for them
// first.
QMenu* menuOf(QObject* control) {
    if (auto* menu = qobject_cast<QMenu*>(control)) return menu;
    if (auto* button = qobject_cast<QPushButton*>(control)) return button->menu();
    if (auto* tool = qobject_cast<QToolButton*>(control)) return tool->menu();
    return nullptr;
}

// The first entry with the tag wins. Without a match the index is -1, which the range checks in
// changeComboItem and setComboItemEnabled turn into a no-op.
int comboIndexWithTag(QComboBox* combo, int tag) {
    return combo->findData(tag, KD_Func::kTagRole);
}

QAction* actionWithTag(QMenu* menu, int tag) {
    for (QAction* action : menu->actions()) {
        // The validity test matters for tag 0: an action that was never tagged yields an invalid
        // QVariant, whose toInt() is also 0. Submenus are not searched.
        const QVariant value = action->property("tag");
        if (value.isValid() && value.toInt() == tag) return action;
    }
    return nullptr;
}

// A null title, a null icon or an invalid object means "leave as it is". An empty but non-null
// title is still applied and blanks the text.
void changeComboItem(QComboBox* combo, int index, const QString& title, const QIcon& image, const QVariant& object) {
    if (index < 0 || index >= combo->count()) return;
    if (!title.isNull()) combo->setItemText(index, title);
    if (!image.isNull()) combo->setItemIcon(index, image);
    if (object.isValid()) combo->setItemData(index, object, Qt::UserRole);
}

void changeAction(QAction* action, const QString& title, const QIcon& image, const QVariant& object) {
    if (!action) return;
    if (!title.isNull()) action->setText(title);
    if (!image.isNull()) action->setIcon(image);
    if (object.isValid()) action->setData(object);
}

void setComboItemEnabled(QComboBox* combo, int index, bool enabled) {
    // Single entries can be disabled only through QStandardItemModel, the model a QComboBox has by
    // default. A combo given some other model is left unchanged.
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (!model || index < 0 || index >= combo->count()) return;
    if (QStandardItem* item = model->item(index)) item->setEnabled(enabled);
}

bool takesTabFocus(QWidget* w) {
    return w && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus);
}

// The key-view loop of one window: Tab and Backtab inside any view of the loop move along it.
class KdKeyViewLoop : public QObject {
public:
    // The class has no meta-object of its own, so findChild recognises the loop by this object
    // name. No other direct child of a window may use it.
    static constexpr const char* kName = "kdKeyViewLoop";

    // The window is the parent and therefore the owner: the loop dies with it and nobody deletes
    // it by hand.
    explicit KdKeyViewLoop(QWidget* window) : QObject(window) { setObjectName(QLatin1String(kName)); }

    // Looking among direct children only keeps the loop of a nested dialog from being mistaken for
    // this window's. With create false a window without a loop gives nullptr.
    static KdKeyViewLoop* of(QWidget* window, bool create) {
        if (!window) return nullptr;
        auto* loop = window->findChild<KdKeyViewLoop*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        if (!loop && create) loop = new KdKeyViewLoop(window);
        return loop;
    }

    // The old views are released before the list is cleared, since the list is the only record of
    // where filters were installed. The new pointers must be non-null, because install
    // dereferences them. Widgets added inside a view later are not watched until the next call.
    void setViews(const QList<QWidget*>& views) {
        for (const QPointer<QWidget>& view : views_) uninstall(view);
        views_.clear();
        for (QWidget* view : views) views_.append(view);
        for (QWidget* view : views) install(view);
    }

    // Pure list order with wrap-around: disabled or hidden views are not skipped as they are for
    // the Tab key, and a single view is its own successor. The result can be null if the following
    // view has been destroyed.
    QWidget* next(QWidget* view) const {
        const qsizetype at = indexOf(view);
        if (at < 0 || views_.isEmpty()) return nullptr;
        return views_[(at + 1) % views_.size()];
    }

protected:
    // Returning true swallows the key press, so Qt does not move the focus a second time. Whenever
    // no member can take the focus the answer is false and the normal Tab handling runs.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab may arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both count
        // as backwards.
        const bool backwards = key->key() == Qt::Key_Backtab ||
                               (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const qsizetype at = memberIndex(qobject_cast<QWidget*>(watched));
        if (at < 0) return false;
        const qsizetype n = views_.size();
        // Steps 1 to n-1 try every other member once and never the current one; a loop of one view
        // falls through to false.
        for (qsizetype step = 1; step < n; ++step) {
            // Adding n before the second modulo keeps a backward index from going negative. With n
            // = 4, at = 0 and step 1 going back: -1 % 4 is -1, plus 4 is 3, the last view.
            QWidget* candidate = views_[((backwards ? at - step : at + step) % n + n) % n];
            if (takesTabFocus(candidate)) {
                candidate->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return true;
            }
        }
        return false;
    }

private:
    qsizetype indexOf(QWidget* view) const {
        for (qsizetype i = 0; i < views_.size(); ++i)
            if (views_[i] == view) return i;
        return -1;
    }
    // The loop member that `w` is, or lies inside (the focus often sits in an inner widget).
    qsizetype memberIndex(QWidget* w) const {
        // The innermost member wins because the climb starts at the widget itself. It ends at the
        // first window, after testing that window too, so a dialog parented to a member does not
        // count as lying inside it.
        for (; w; w = w->parentWidget()) {
            const qsizetype at = indexOf(w);
            if (at >= 0) return at;
            if (w->isWindow()) break;
        }
        return -1;
    }
    // Key events go to the inner widget that has the focus, so descendants need the filter as
    // well. A widget reached twice, as a member and as a descendant, still has one filter, because
    // Qt moves an already installed filter instead of adding another.
    void install(QWidget* view) {
        view->installEventFilter(this);
        for (QWidget* inner : view->findChildren<QWidget*>()) inner->installEventFilter(this);
    }
    void uninstall(QWidget* view) {
        // A view destroyed since setViews shows up here as null.
        if (!view) return;
        view->removeEventFilter(this);
        for (QWidget* inner : view->findChildren<QWidget*>()) inner->removeEventFilter(this);
    }

    // A destroyed view turns into a null entry instead of a dangling pointer. The list does not
    // shrink, so whoever reads an entry must expect null.
    QList<QPointer<QWidget>> views_;
};

QPointF originInWindow(QWidget* view) {
    if (!view || view->isWindow()) return {0, 0};
    return QPointF(view->mapTo(view->window(), QPoint(0, 0)));
}

// Negates the y axis so that larger y means higher up, with y() as the bottom edge. A rectangle
// with top 100 and height 50 gets y = -150 and spans -150 to -100. The same formula converts back:
// -(-150 + 50) = 100.
QRectF toYUp(const QRectF& r) { return QRectF(r.x(), -(r.y() + r.height()), r.width(), r.height()); }

}  // namespace

// ---- Menus -----------------------------------------------------------------------------

void KD_Func::addMenuItem(QObject* control, const QString& title, int tag, const QIcon& image,
                          const QVariant& representedObject) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->addItem(title);
        const int index = combo->count() - 1;
        if (!image.isNull()) combo->setItemIcon(index, image);
        // A negative tag means the entry gets none. Combo entries keep the tag under kTagRole,
        // leaving Qt::UserRole for the represented object.
        if (tag >= 0) combo->setItemData(index, tag, kTagRole);
        if (representedObject.isValid()) combo->setItemData(index, representedObject, Qt::UserRole);
        return;
    }
    QMenu* menu = menuOf(control);
    if (!menu) return;
    // The menu is made the parent because addAction does not take ownership of an action.
    auto* action = new QAction(menu);
    if (!title.isNull()) action->setText(title);
    if (!image.isNull()) action->setIcon(image);
    if (tag >= 0) action->setProperty("tag", tag);
    if (representedObject.isValid()) action->setData(representedObject);
    menu->addAction(action);
}

void KD_Func::changeMenuItemAtIndex(QObject* control, const QString& title, int index, const QIcon& image,
                                    const QVariant& representedObject) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        changeComboItem(combo, index, title, image, representedObject);
        return;
    }
    // value() yields nullptr for an index out of range, and changeAction ignores that.
    if (QMenu* menu = menuOf(control)) changeAction(menu->actions().value(index), title, image, representedObject);
}

void KD_Func::changeMenuItemWithTag(QObject* control, const QString& title, int tag, const QIcon& image,
                                    const QVariant& representedObject) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        changeComboItem(combo, comboIndexWithTag(combo, tag), title, image, representedObject);
        return;
    }
    if (QMenu* menu = menuOf(control)) changeAction(actionWithTag(menu, tag), title, image, representedObject);
}

// Works like a radio group over the tags first to last: the selected one is checked and the others
// in the range are cleared. Entries outside the range keep their state, and a selected tag outside
// it clears the whole range.
void KD_Func::menuItemSelect(QObject* menuObject, int selected, int first, int last) {
    if (auto* combo = qobject_cast<QComboBox*>(menuObject)) {
        for (int tag = first; tag <= last; ++tag) {
            const int index = comboIndexWithTag(combo, tag);
            // This sets the entry's check mark; the combo's current index stays as it was.
            if (index >= 0) combo->setItemData(index, tag == selected ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
        return;
    }
    QMenu* menu = menuOf(menuObject);
    if (!menu) return;
    for (int tag = first; tag <= last; ++tag) {
        if (QAction* action = actionWithTag(menu, tag)) {
            action->setCheckable(true);
            action->setChecked(tag == selected);
        }
    }
}

void KD_Func::viewItemSelect(QWidget* view, int selected, int first, int last) {
    if (!view) return;
    for (int tag = first; tag <= last; ++tag) {
        auto* button = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(view, tag));
        if (!button) continue;
        // QAbstractButton ignores setChecked while it is not checkable, so this has to come first.
        button->setCheckable(true);
        button->setChecked(tag == selected);
    }
}

void KD_Func::setEnabledItemWithTag(bool enabled, int tag, QObject* menuObject) {
    if (auto* combo = qobject_cast<QComboBox*>(menuObject)) {
        setComboItemEnabled(combo, comboIndexWithTag(combo, tag), enabled);
        return;
    }
    if (QMenu* menu = menuOf(menuObject))
        if (QAction* action = actionWithTag(menu, tag)) action->setEnabled(enabled);
}

void KD_Func::setEnabledItemWithIndex(bool enabled, int index, QObject* menuObject) {
    if (auto* combo = qobject_cast<QComboBox*>(menuObject)) {
        setComboItemEnabled(combo, index, enabled);
        return;
    }
    if (QMenu* menu = menuOf(menuObject))
        if (QAction* action = menu->actions().value(index)) action->setEnabled(enabled);
}

void KD_Func::setAction(const char* slot, QObject* target, int index, QMenu* menu) {
    if (!menu) return;
    QAction* action = menu->actions().value(index);
    if (!action) return;
    // Drops whatever is connected to triggered, so a new slot replaces the old one instead of
    // running beside it. With a null slot or target the action is left without a handler. The slot
    // string must come from SLOT(), as the string-based connect expects.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    if (slot && target) QObject::connect(action, SIGNAL(triggered()), target, slot);
}

// ---- Key-view loop and traversal -------------------------------------------------------

int KD_Func::SortViewFunc(QWidget* a, QWidget* b) {
    // Compares top edges first and left edges only on a tie, in window coordinates so that views
    // with different parents can be compared. There is no row tolerance: a view at (200, 10) comes
    // before one at (0, 11).
    const QPointF pa = originInWindow(a), pb = originInWindow(b);
    if (pa.y() < pb.y()) return -1;
    if (pa.y() > pb.y()) return 1;
    if (pa.x() < pb.x()) return -1;
    if (pa.x() > pb.x()) return 1;
    return 0;
}

// Lists the view itself, then each child followed directly by its own subtree, so the contents of
// a container stay together. Child windows are left out together with everything in them. A null
// view gives an empty list.
QList<QWidget*> KD_Func::deepSubviewsAtView(QWidget* view) {
    QList<QWidget*> result;
    if (!view) return result;
    result.append(view);
    QList<QWidget*> children;
    for (QObject* child : view->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) children.append(w);
    // The stable sort keeps children with the same origin in their existing child order.
    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) { return SortViewFunc(a, b) < 0; });
    for (QWidget* child : children) result += deepSubviewsAtView(child);
    return result;
}

void KD_Func::setNextKeyViewsAtWindow(QWidget* window, const QList<QWidget*>& targets, QWidget* replaceFrom,
                                      QWidget* replaceTo) {
    if (!window) return;
    const QList<QWidget*> all = deepSubviewsAtView(window);
    if (all.isEmpty()) return;
    QList<QWidget*> loop = all;
    // The targets are taken as a whole or not at all: one null or foreign view makes the loop fall
    // back to all views of the window. This also ensures that setViews receives no null pointer.
    if (!targets.isEmpty() &&
        std::all_of(targets.begin(), targets.end(), [&](QWidget* v) { return v && all.contains(v); }))
        loop = targets;

    if (replaceFrom && replaceTo) {
        // A container stands for the first loop entry inside it. An anchor that matches nothing
        // counts as position 0.
        auto indexOf = [&](QWidget* anchor) -> qsizetype {
            for (qsizetype i = 0; i < loop.size(); ++i)
                if (loop[i] == anchor || anchor->isAncestorOf(loop[i])) return i;
            return 0;
        };
        const qsizetype i = indexOf(replaceFrom), j = indexOf(replaceTo);
        // Neighbour swaps carry entry i to position j and move those between one place forward.
        // For A B C D E with i = 1 and j = 3 the result is A C D B E. If i is not before j,
        // nothing moves.
        for (qsizetype k = i; k < j; ++k) loop.swapItemsAt(k, k + 1);
    }

    // The pairs must be chained from front to back, because setTabOrder places the second widget
    // after the first.
    for (qsizetype k = 0; k + 1 < loop.size(); ++k) QWidget::setTabOrder(loop[k], loop[k + 1]);
    KdKeyViewLoop::of(window, true)->setViews(loop);
}

void KD_Func::setNextKeyViewsAtWindow(QWidget* window, const QList<QWidget*>& targets) {
    setNextKeyViewsAtWindow(window, targets, nullptr, nullptr);
}

void KD_Func::setNextKeyViewsAtWindow(QWidget* window) { setNextKeyViewsAtWindow(window, {}, nullptr, nullptr); }

QWidget* KD_Func::nextKeyView(QWidget* view) {
    if (!view) return nullptr;
    // Asking for the next view must not create a loop, hence create = false.
    KdKeyViewLoop* loop = KdKeyViewLoop::of(view->window(), false);
    return loop ? loop->next(view) : nullptr;
}

void KD_Func::setEnabledToAllSubViewsOfView(bool enabled, QWidget* view) {
    // Every widget is set explicitly, since enabling a parent does not re-enable a child that was
    // disabled on its own.
    for (QWidget* w : deepSubviewsAtView(view)) w->setEnabled(enabled);
}

// ---- Window placement ------------------------------------------------------------------

QRectF KD_Func::placeWindowFrame(const PlacementInput& in) {
    // Works in y-up coordinates in a fixed order: shrink, move into the reference, align, and last
    // move onto the screen, so the screen limits overrule the alignment.
    float x = static_cast<float>(in.frame.x()), y = static_cast<float>(in.frame.y());
    float w = static_cast<float>(in.frame.width()), h = static_cast<float>(in.frame.height());
    const QRectF& R = in.reference;
    const QRectF& S = in.screen;
    const float rx = static_cast<float>(R.x()), ry = static_cast<float>(R.y());
    const float rRight = static_cast<float>(R.x() + R.width()), rTop = static_cast<float>(R.y() + R.height());

    if (in.resizable) {
        // The minimum beats the reference: width 900 with reference 800 and minimum 850 ends at
        // 850.
        if (w > R.width()) w = std::max(static_cast<float>(R.width()), static_cast<float>(in.minimumSize.width()));
        if (h > R.height()) h = std::max(static_cast<float>(R.height()), static_cast<float>(in.minimumSize.height()));
    }
    // The left edge is applied last and wins when the window is wider than the reference.
    if (x + w > rRight) x = rRight - w;
    x = std::max(rx, x);
    // The order of the two tests decides which edge wins for a window that is too tall. With a
    // reference of 0 to 600 and height 700, flipped content ends at y = 0, otherwise at y = -100,
    // which keeps the top edge in place.
    if (in.flippedContent) {
        if (y + h > rTop) y = rTop - h;
        if (y < ry) y = ry;
    } else {
        y = std::max(ry, y);
        if (y + h > rTop) y = rTop - h;
    }
    if (in.alignment == kAlignCentre) {
        x = static_cast<float>(R.x() + R.width() * 0.5 - w * 0.5);
        y = static_cast<float>(R.y() + R.height() * 0.5 - h * 0.5);
    } else if (in.alignment != 0) {
        // Flags may be combined. Bottom is tested after top and right after left, so the later one
        // wins; an axis without a flag keeps its clamped position.
        if (in.alignment & kAlignTop) {
            y = ry;
            if (!in.flippedContent) y = rTop - h;
        }
        if (in.alignment & kAlignBottom) y = ry;
        if (in.alignment & kAlignLeft) x = rx + 3;
        if (in.alignment & kAlignRight) x = rRight - w - 3;
    }
    const float sRight = static_cast<float>(S.x() + S.width()), sTop = static_cast<float>(S.y() + S.height());
    x = std::max(static_cast<float>(S.x()), x);
    y = std::max(static_cast<float>(S.y()), y);
    // Right and top are applied last, so a window larger than the screen keeps these two edges
    // visible. Screen width 1000 from 0 and window width 1200 give x = -200.
    if (x + w > sRight) x = sRight - w;
    if (y + h > sTop) y = sTop - h;
    return QRectF(x, y, w, h);
}

void KD_Func::windowPositionAdjustment(QWidget* window, QWidget* parentWindow, unsigned alignment) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = window->frameGeometry();
    // Frame size minus client size. Placement works with whole frames, whereas minimumSize() and
    // resize() count the client area, so this is added going in and subtracted coming out.
    const QSize decoration = frame.size() - window->geometry().size();
    const QRectF visible = screen->availableGeometry();

    PlacementInput in;
    in.frame = toYUp(frame);
    // Any widget may be passed as the parent, since its top-level window is used. Without one, the
    // available screen area is the reference.
    in.reference = toYUp(parentWindow ? QRectF(parentWindow->window()->frameGeometry()) : visible);
    in.screen = toYUp(visible);
    in.minimumSize = QSizeF(window->minimumSize() + decoration);
    // Equal minimum and maximum sizes mark a window of fixed size, which must not be shrunk.
    in.resizable = window->minimumSize() != window->maximumSize() &&
                   !window->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
    in.flippedContent = false;
    in.alignment = alignment;
    const QRectF placed = placeWindowFrame(in);

    // Undoes toYUp with the same negation, then rounds to whole pixels.
    const QRect result(qRound(placed.x()), qRound(-(placed.y() + placed.height())), qRound(placed.width()),
                       qRound(placed.height()));
    if (result.size() != frame.size()) window->resize(result.size() - decoration);
    // move() positions the frame, not the client area, so no decoration is subtracted here.
    window->move(result.topLeft());
}
