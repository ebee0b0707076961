// Frames of the themed views are kept in the platform's y-up view coordinates (origin at the
// bottom left), as the drawing formulas are written; Qt paints y-down. These helpers are the
// one place where the two meet.
//
// A widget that stands for an unflipped view calls KdFlip::beginUnflipped() on its painter
// before handing frames to KdUI; a widget that stands for a flipped view paints in Qt's own
// coordinates and passes kKdDrawFlipped where a drawing takes flags.
#pragma once

#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace KdFlip {

// Turns the painter's coordinates y-up over a view of height `viewHeight`.
inline void beginUnflipped(QPainter& painter, qreal viewHeight) {
    painter.translate(0, viewHeight);
    painter.scale(1, -1);
}

// Flips the current coordinates over a frame: the frame maps onto itself, turned upside down.
// This is how a drawing handles a flipped view. (Flipping over the frame's height alone would
// be the same only for a frame at y = 0; any other frame would land mirrored elsewhere.)
inline void flipOverFrame(QPainter& painter, const QRectF& frame) {
    painter.translate(0, 2 * frame.y() + frame.height());
    painter.scale(1, -1);
}

// A y-up rectangle inside a view of height `viewHeight` as a Qt rectangle, and back (the
// conversion is its own inverse).
inline QRectF toQt(const QRectF& r, qreal viewHeight) {
    return QRectF(r.x(), viewHeight - r.y() - r.height(), r.width(), r.height());
}
inline QRectF fromQt(const QRectF& r, qreal viewHeight) { return toQt(r, viewHeight); }
inline QPointF toQt(const QPointF& p, qreal viewHeight) { return QPointF(p.x(), viewHeight - p.y()); }
inline QPointF fromQt(const QPointF& p, qreal viewHeight) { return toQt(p, viewHeight); }

}  // namespace KdFlip
