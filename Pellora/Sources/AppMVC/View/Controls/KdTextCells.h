// The themed look of the text controls (KdTextField.h), each drawn through the theme engine:
//  - KdTextFieldCell: an editable field's three-slice background of its control kind, text
//    inset 10 points left and right and 4 from the top;
//  - KdComboBoxCell: the combo box body with its 22-point button, drop-down rows 25 points
//    high without spacing, drawn by KdComboBoxTextCell;
//  - KdTextView: the shared field editor stand-in: the fields it serves take the theme's
//    title colour for their text and insertion point, follow theme changes, and show text
//    being composed with an input method in that colour.
// A layout gives a cell its kind in bits 16 to 23 of the control's tag.
#pragma once

#include <QInputMethodEvent>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include "KdTextField.h"

class KdTextFieldCell : public KdControlCell {
public:
    explicit KdTextFieldCell(int controlKind = 0) : mControlKind(controlKind) {}
    // The kind a tag carries: (tag AND 0xFF0000) >> 8 (13 in bits 16-23 gives 3328).
    static int controlKindFromTag(int tag) { return int((unsigned(tag) & 0xFF0000u) >> 8); }
    void setTextControlKind(int kind) { mControlKind = kind; }
    int textControlKind() const { return mControlKind; }

    void drawBackground(QPainter& painter, const QRect& frame, QWidget* controlView) override;
    QRect textRect(const QRect& frame) const override;
    void applyTextColors(QWidget* controlView) override;

private:
    int mControlKind;
};

class KdComboBoxCell : public KdControlCell {
public:
    static constexpr int kButtonWidth = 22;
    static constexpr int kRowHeight = 25;

    void drawBackground(QPainter& painter, const QRect& frame, QWidget* controlView) override;
    QRect textRect(const QRect& frame) const override;
    void applyTextColors(QWidget* controlView) override;
    // Themes the drop-down list of `combo`: 25-point rows, no spacing, KdComboBoxTextCell rows.
    static void setUpDropDown(QComboBox* combo);
};

class KdComboBoxTextCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class KdTextView {
public:
    static KdTextView& shared();
    // The control (a line edit or an editable combo box) takes the theme's title colour for
    // its text and insertion point, now and at every theme change.
    void attach(QWidget* control);
    // Applies the title colour to every attached control (the theme-change handler).
    void handleSystemColorsDidChange();
    // The composed text's attributes with the title colour as foreground and underline
    // colour over the whole composition.
    static QList<QInputMethodEvent::Attribute> customizeMarkedText(const QInputMethodEvent& event);
    static bool isAttached(const QWidget* control);

private:
    KdTextView();
    QList<QPointer<QWidget>> mControls;
};
