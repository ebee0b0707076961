/*
 * Gives assistive tools a tree for the themed menu: button, open panel, rows. The rows are no
 * QObjects, so Qt cannot find them through the factory; the panel's interface makes them on demand
 * and registers them with QAccessible, keeping their ids. A row stores its panel and index and
 * looks its cell up again at each query, so its answers follow the live menu and it turns invalid
 * once the panel or the row is gone.
 */
#include "KdMenuAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include "KdFlip.h"
#include "KdMenuView.h"

namespace {

KdMenuView* viewOf(QObject* object) {
    auto* panel = dynamic_cast<KdMenuWindow*>(object);
    return panel ? panel->menuView() : nullptr;
}

class KdMenuItemAccessible : public QAccessibleInterface {
public:
    KdMenuItemAccessible(KdMenuWindow* panel, int row) : mPanel(panel), mRow(row) {}

    bool isValid() const override { return cell() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return mPanel ? mPanel->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(mPanel.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const KMenuItemCell* c = cell();
        return (t == QAccessible::Name && c && c->menuItem()) ? c->menuItem()->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        KdMenuView* view = viewOf(mPanel);
        const KMenuItemCell* c = cell();
        if (!view || !c) return {};
        // Cell frames are y-up within the view, so they are flipped by the view's height before
        // the corner is mapped to the screen.
        const QRect local = KdFlip::toQt(c->cellFrameForDraw(), view->height()).toRect();
        return QRect(view->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        const KMenuItemCell* c = cell();
        return (c && c->isSeparator()) ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const KMenuItemCell* c = cell();
        // A row whose cell is gone reads as disabled.
        s.disabled = !c || !c->isEnabled();
        s.selectable = true;
        s.selected = c && c->isHighlighted();
        return s;
    }

    int row() const { return mRow; }

private:
    const KMenuItemCell* cell() const {
        KdMenuView* view = viewOf(mPanel);
        // The index was fixed when the interface was made, while the view's rows can be replaced
        // by a shorter list, hence the check at each lookup.
        if (!view || mRow < 0 || mRow >= view->cells().size()) return nullptr;
        return view->cells()[mRow].get();
    }
    // Guarded, because a client can hold this interface longer than the panel lives.
    QPointer<KdMenuWindow> mPanel;
    int mRow;
};

class KdMenuWindowAccessible : public QAccessibleWidget {
public:
    explicit KdMenuWindowAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::PopupMenu) {}

    int childCount() const override {
        KdMenuView* view = viewOf(object());
        return view ? int(view->cells().size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (mRows.size() <= index) mRows.append(0);
        // Id 0 marks a row not asked for yet. A stored id can also outlive its interface, and then
        // the lookup gives null and the row is made and registered anew.
        if (!mRows[index] || !QAccessible::accessibleInterface(mRows[index])) {
            auto* row = new KdMenuItemAccessible(static_cast<KdMenuWindow*>(widget()), index);
            mRows[index] = QAccessible::registerAccessibleInterface(row);
        }
        return QAccessible::accessibleInterface(mRows[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (auto* row = dynamic_cast<const KdMenuItemAccessible*>(child)) return row->row();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        KdMenuView* view = viewOf(object());
        if (!view) return QAccessibleWidget::childAt(x, y);
        const int row = view->indexOfCellWithMousePoint(view->mapFromGlobal(QPointF(x, y)));
        // A point between the rows or in the panel's padding hits no cell and is left to the
        // widget's own lookup.
        return row >= 0 ? child(row) : QAccessibleWidget::childAt(x, y);
    }
private:
    mutable QList<QAccessible::Id> mRows;
};

// A pop-up button reads as a combo box showing its chosen row; while its menu is open the
// menu panel is its only child, so the open menu is found through the button.
class KdPopUpButtonAccessible : public QAccessibleWidget {
public:
    explicit KdPopUpButtonAccessible(KdPopUpButton* button) : QAccessibleWidget(button, QAccessible::ComboBox) {}

    int childCount() const override { return openPanel() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        KdMenuWindow* panel = openPanel();
        return (panel && index == 0) ? QAccessible::queryAccessibleInterface(panel) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        KdMenuWindow* panel = openPanel();
        return (panel && child && child->object() == panel) ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        auto* button = static_cast<KdPopUpButton*>(widget());
        // The chosen title is the value, and it also serves as the name when the widget has none
        // of its own; an explicit accessible name wins.
        if (t == QAccessible::Value || (t == QAccessible::Name && QAccessibleWidget::text(t).isEmpty()))
            return button->currentText();
        return QAccessibleWidget::text(t);
    }

private:
    KdMenuWindow* openPanel() const {
        auto* button = static_cast<KdPopUpButton*>(widget());
        return button ? button->cell().menuWindow() : nullptr;
    }
};

// Goes by the object's dynamic type and ignores the class name Qt passes. Null leaves the object
// to Qt's other factories.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* panel = dynamic_cast<KdMenuWindow*>(object)) return new KdMenuWindowAccessible(panel);
    if (auto* button = dynamic_cast<KdPopUpButton*>(object)) return new KdPopUpButtonAccessible(button);
    return nullptr;
}

}  // namespace

namespace KdMenuAccessibility {

void install() {
    static bool installed = false;
    if (installed) return;
    // Panel and button constructors call this each time, so the flag keeps the factory from being
    // installed repeatedly. It has no lock and relies on widgets being made on the GUI thread.
    installed = true;
    QAccessible::installFactory(factory);
}

}  // namespace KdMenuAccessibility
