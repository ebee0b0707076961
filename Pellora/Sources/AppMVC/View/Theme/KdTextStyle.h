// Text attributes of themed titles and labels: font, colour, alignment and the soft text
// shadow of the themes. Drawing takes the painter's orientation into account, so a string
// reads upright in a y-up (unflipped) frame as well as in Qt's own coordinates.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// A text shadow: colour (with its alpha), offset in y-up terms ((0, -1) lies one point below
// the text on screen) and blur radius.
struct KdTextShadow {
    QColor color;
    QPointF offset{0, -1};
    qreal blurRadius = 1.0;
};

struct KdTextAttributes {
    QFont font;
    QColor color{Qt::black};
    std::optional<KdTextShadow> shadow;
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::TextElideMode lineBreak = Qt::ElideNone;
};

namespace KdTextStyle {

// The size a single-line string takes with these attributes.
QSizeF sizeOfString(const QString& text, const KdTextAttributes& attrs);

// Draws `text` into `rect` (current painter coordinates) with the attributes: aligned
// horizontally by attrs.alignment, from the rectangle's top, shadow first. `yUp` says that the
// painter's coordinates are y-up (the rectangle's top is its larger y).
void drawString(QPainter& painter, const QString& text, const QRectF& rect,
                const KdTextAttributes& attrs, bool yUp);

// Draws at a point: the string's bottom-left corner in y-up coordinates, its top-left one in
// y-down coordinates.
void drawStringAtPoint(QPainter& painter, const QString& text, const QPointF& point,
                       const KdTextAttributes& attrs, bool yUp);

}  // namespace KdTextStyle
