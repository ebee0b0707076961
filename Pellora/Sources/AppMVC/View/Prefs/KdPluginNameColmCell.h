// KdPluginNameColmCell: draws the icon-and-name column of the preferences' plug-in list.
// Its object value is the list [row (int), icon (QImage, may be null), name (QString)]: the
// icon sits upright in the middle of the first 40 points with its lower edge on the row's
// lower edge, the name follows from 40 points on, cut at the tail. KdPluginNameDelegate lets
// a Qt table draw its column through the cell. Main thread only.
#pragma once

#include <QAccessible>
#include <QColor>
#include <QStyledItemDelegate>
#include <QVariant>

class QAbstractItemView;
class QPainter;

class KdPluginNameColmCell {
public:
    static constexpr int kIconColumnWidth = 40;

    void setObjectValue(const QVariant& value) { mObjectValue = value; }
    const QVariant& objectValue() const { return mObjectValue; }
    void setHighlighted(bool on) { mHighlighted = on; }
    bool isHighlighted() const { return mHighlighted; }
    void setState(bool on) { mStateOn = on; }
    void setLightsByGray(bool on) { mLightsByGray = on; }

    // White on a highlighted row, or with the state on when the cell does not light by
    // gray; black otherwise.
    QColor titleColor() const;
    // `frame` is the cell's rectangle and `rowRect` the whole row's (Qt coordinates);
    // `view` decides whether the name may take the title colour (its window is active and
    // it has the focus).
    void drawWithFrame(QPainter& painter, const QRect& frame, const QRect& rowRect, const QWidget* view) const;
    // Where the icon goes for an icon of `iconSize`.
    static QRect iconRect(const QRect& frame, const QRect& rowRect, const QSize& iconSize);

    // Accessibility: a static text whose value is the name (none when the list is short).
    static QAccessible::Role accessibilityRole() { return QAccessible::StaticText; }
    QVariant accessibilityValue() const;

private:
    QVariant mObjectValue;
    bool mHighlighted = false;
    bool mStateOn = false;
    bool mLightsByGray = true;
};

class KdPluginNameDelegate : public QStyledItemDelegate {
public:
    // The model's role that holds the cell's object value.
    static constexpr int kObjectValueRole = Qt::UserRole + 20;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
