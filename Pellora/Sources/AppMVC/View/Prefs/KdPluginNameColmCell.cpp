#include "KdPluginNameColmCell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// The object value as [row, icon, name]; false when it is not such a list.
bool parts(const QVariant& value, QImage* icon, QString* name)
{
    const QVariantList list = value.toList();
    if (value.typeId() != QMetaType::QVariantList || list.size() < 3)
        return false;
    *icon = list.at(1).value<QImage>();
    *name = list.at(2).toString();
    return true;
}

}  // namespace

QColor KdPluginNameColmCell::titleColor() const
{
    return mHighlighted || (mStateOn && !mLightsByGray) ? QColor(Qt::white) : QColor(Qt::black);
}

QRect KdPluginNameColmCell::iconRect(const QRect& frame, const QRect& rowRect, const QSize& iconSize)
{
    const int x = frame.x() + int(std::floor(std::abs(kIconColumnWidth - iconSize.width()) / 2.0));
    // Lower edge on the row's lower edge.
    const int y = rowRect.y() + rowRect.height() - iconSize.height();
    return QRect(QPoint(x, y), iconSize);
}

void KdPluginNameColmCell::drawWithFrame(QPainter& painter, const QRect& frame, const QRect& rowRect,
                                         const QWidget* view) const
{
    QImage icon;
    QString name;
    if (!parts(mObjectValue, &icon, &name))
        return;
    painter.save();
    if (!icon.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(iconRect(frame, rowRect, icon.size()), icon);
    }
    if (!name.isEmpty()) {
        const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        painter.setFont(font);
        // The selection colour is for the focused list of the key window only.
        const bool active = view && view->window() && view->window()->isActiveWindow() && view->hasFocus();
        // Outside a selection the name takes the list's text colour, which reads on the
        // list's background in either theme.
        const bool selected = mHighlighted || (mStateOn && !mLightsByGray);
        const QColor plain = view ? view->palette().color(QPalette::Text) : QColor(Qt::black);
        painter.setPen(active && selected ? titleColor() : plain);
        const QRect textRect(frame.x() + kIconColumnWidth, frame.y(), frame.width() - kIconColumnWidth, frame.height());
        const QString shown = QFontMetrics(font).elidedText(name, Qt::ElideRight, std::max(0, textRect.width()));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter.restore();
}

QVariant KdPluginNameColmCell::accessibilityValue() const
{
    const QVariantList list = mObjectValue.toList();
    return list.size() > 2 ? list.at(2) : QVariant();
}

void KdPluginNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row's background and selection as the table draws them, then the cell's content.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* view = option.widget;
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

    KdPluginNameColmCell cell;
    cell.setObjectValue(index.data(kObjectValueRole));
    cell.setHighlighted(option.state & QStyle::State_Selected);
    QRect rowRect = option.rect;
    if (auto* table = qobject_cast<const QAbstractItemView*>(view))
        rowRect = table->visualRect(index);
    cell.drawWithFrame(*painter, option.rect, rowRect, view);
}
