/*
 * Reads and writes controls addressed by an integer held in their dynamic "tag" property, so
 * callers need neither pointers nor concrete widget types. A call searches the container's tree
 * for the tag and then picks the Qt accessor by casting the widget found; a tag that isn't there
 * makes setters do nothing and getters return a fallback. Pop-up menus are addressed twice, by the
 * combo box's tag and by a tag stored on each item. A separate part walks the widget tree in
 * reading order and chains keyboard focus along that walk. No state is kept between calls, so each
 * one searches again.
 */
#include "ui/ZQControlsByTag.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Rows closer than this are one row of the reading order.
constexpr int kSameRowTolerance = 8;

// A widget without the property matches no tag, not even 0; toInt alone would turn the missing
// value into 0.
bool HasTag(const QWidget* widget, int tag) {
    const QVariant value = widget->property("tag");
    return value.isValid() && value.toInt() == tag;
}

// Depth first with the root itself included, so when a tag occurs twice the first one in child
// order wins and a parent beats its descendants.
QWidget* FindTagged(QWidget* root, int tag) {
    if (HasTag(root, tag)) return root;
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A dialog or pop-up parented here is a window of its own, and its tags must not answer
        // for this container. The root is exempt, so a window can be searched by passing it in.
        if (widget == nullptr || widget->isWindow()) continue;
        if (QWidget* found = FindTagged(widget, tag)) return found;
    }
    return nullptr;
}

int IntValueOf(QWidget* control) {
    if (auto* spin = qobject_cast<QSpinBox*>(control)) return spin->value();
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return slider->value();
    if (auto* bar = qobject_cast<QProgressBar*>(control)) return bar->value();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->isChecked() ? 1 : 0;
    // Text that isn't a whole number reads as 0: " 12 " gives 12, while "12.5" and an empty field
    // give 0.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().trimmed().toInt();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().trimmed().toInt();
    return 0;
}

}  // namespace

QWidget* ViewWithTag(QWidget* container, int tag) {
    return container != nullptr ? FindTagged(container, tag) : nullptr;
}

// Returns -1 when no control has the tag, and also for a combo box with nothing selected. For a
// combo box the result is the row, not the item's tag.
int GetItemIntValue(QWidget* container, int tag) {
    QWidget* control = ViewWithTag(container, tag);
    if (control == nullptr) return -1;
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentIndex();
    return IntValueOf(control);
}

void SetItemIntValue(QWidget* container, int tag, int value) {
    QWidget* control = ViewWithTag(container, tag);
    if (control == nullptr) return;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // With three items, 2 selects the last, 3 leaves the selection as it was and any negative
        // value clears it.
        if (value < combo->count()) combo->setCurrentIndex(value < 0 ? -1 : value);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(value);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        slider->setValue(value);
    } else if (auto* bar = qobject_cast<QProgressBar*>(control)) {
        bar->setValue(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setChecked(value != 0);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(QString::number(value));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(QString::number(value));
    }
}

// Answers with the selected item's tag: -1 without a combo box or selection, 0 for an item that
// carries no tag.
int GetMenuItemIntValue(QWidget* container, int tag) {
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
    if (combo == nullptr || combo->currentIndex() < 0) return -1;
    const QVariant itemTag = combo->itemData(combo->currentIndex(), kMenuItemTagRole);
    return itemTag.isValid() ? itemTag.toInt() : 0;
}

int GetMenuItemWithTag(QWidget* container, int tag, int itemTag) {
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
    if (combo == nullptr) return -1;
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i, kMenuItemTagRole);
        // An untagged item counts as tag 0, as it does when the selected tag is read, so both
        // directions agree. The first match wins.
        if ((data.isValid() ? data.toInt() : 0) == itemTag) return i;
    }
    return -1;
}

void SetMenuItemIntValue(QWidget* container, int tag, int itemTag) {
    const int index = GetMenuItemWithTag(container, tag, itemTag);
    if (index < 0) return;
    // An index of 0 or more proves that the lookup found a combo box, so the cast can't be null
    // here.
    qobject_cast<QComboBox*>(ViewWithTag(container, tag))->setCurrentIndex(index);
}

void SetItemHidden(QWidget* container, int tag, bool hidden) {
    if (QWidget* control = ViewWithTag(container, tag)) control->setHidden(hidden);
}

void SetItemEnabled(QWidget* container, int tag, bool enabled) {
    QWidget* control = ViewWithTag(container, tag);
    if (control == nullptr) return;
    control->setEnabled(enabled);
    auto* label = qobject_cast<QLabel*>(control);
    const QVariantList images = control->property("representedObject").toList();
    // Only a label holding at least two pictures goes on: the first is for enabled, the second for
    // disabled. Other controls are done once their enabled state is set.
    if (label == nullptr || images.size() < 2) return;
    // The mark's picture takes the place of its word, which stays its name for assistive use.
    if (label->accessibleName().isEmpty() && !label->text().isEmpty()) label->setAccessibleName(label->text());
    label->setPixmap(images.at(enabled ? 0 : 1).value<QPixmap>());
}

void SetItemString(QWidget* container, int tag, const QString& text) {
    // No null check is needed, since qobject_cast passes null through and every branch is then
    // skipped.
    QWidget* control = ViewWithTag(container, tag);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) combo->setEditText(text);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(text.trimmed().toInt());
    }
}

QString GetItemString(QWidget* container, int tag) {
    QWidget* control = ViewWithTag(container, tag);
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    // The wider base class also covers spin boxes for fractions; the text includes any prefix and
    // suffix.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) return spin->text();
    return {};
}

// Orders by row, then left to right. Tops of 10 and 18 share a row, so the left edge decides; 10
// and 19 don't, so the upper one comes first. Geometry is relative to the parent, so only siblings
// compare meaningfully.
int ArrangeView(const QWidget* a, const QWidget* b) {
    // Qt's geometry is already measured from the top of the parent.
    const int topA = a->geometry().top();
    const int topB = b->geometry().top();
    if (std::abs(topA - topB) > kSameRowTolerance) return topA < topB ? -1 : 1;
    const int leftA = a->geometry().left();
    const int leftB = b->geometry().left();
    if (leftA == leftB) return 0;
    return leftA < leftB ? -1 : 1;
}

QList<QWidget*> GetDeepSubViews(QWidget* view) {
    QList<QWidget*> result;
    if (view == nullptr) return result;
    result.append(view);
    QWidget* parent = view;
    // Goes straight to the scrolled content, leaving the viewport and scroll bars out of the walk.
    if (auto* scroll = qobject_cast<QScrollArea*>(view); scroll != nullptr && scroll->widget() != nullptr) {
        result.append(GetDeepSubViews(scroll->widget()));
        return result;
    }
    QList<QWidget*> children;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow()) children.append(widget);
    }
    // Stable, so widgets at the same position keep their child order.
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget* a, const QWidget* b) { return ArrangeView(a, b) < 0; });
    for (QWidget* child : children) result.append(GetDeepSubViews(child));
    return result;
}

void RecalcKeyViewLoop(QWidget* window) {
    const QList<QWidget*> walk = GetDeepSubViews(window);
    if (walk.isEmpty()) return;
    for (qsizetype i = 0; i < walk.size(); ++i) {
        // The modulo closes the ring: with four widgets the links are 0 to 1, 1 to 2, 2 to 3 and 3
        // to 0, while the tab order is set only for 1 to 2 and 2 to 3.
        QWidget* next = walk.at((i + 1) % walk.size());
        walk.at(i)->setProperty("nextKeyView", QVariant::fromValue(static_cast<QObject*>(next)));
        // Qt's focus chain runs among the window's descendants; the window itself only
        // closes the ring above.
        if (i > 0 && i + 1 < walk.size()) QWidget::setTabOrder(walk.at(i), next);
    }
}
