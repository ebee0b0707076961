/*
 * Measures and draws single lines of themed text with an optional shadow. Both public drawing
 * calls end in one helper that works purely in y-down coordinates; a y-up painter is first turned
 * back over the target rectangle, so the glyphs are never mirrored.
 */
#include "KdTextStyle.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Draws one line with its top-left corner at `topLeft` in y-down coordinates.
void drawLine(QPainter& p, const QString& text, const QPointF& topLeft, qreal width, const KdTextAttributes& a) {
    const QFontMetricsF fm(a.font);
    const QString shown = a.lineBreak == Qt::ElideNone ? text : fm.elidedText(text, a.lineBreak, width);
    // Measured after eliding, so alignment fits what is really drawn. A 60-wide text in a width of
    // 100 moves by 20 when centred and by 40 when right-aligned.
    const qreal textWidth = fm.horizontalAdvance(shown);
    qreal x = topLeft.x();
    if (a.alignment & Qt::AlignHCenter) x += (width - textWidth) * 0.5;
    else if (a.alignment & Qt::AlignRight) x += width - textWidth;
    const QPointF baseline(x, topLeft.y() + fm.ascent());
    p.setFont(a.font);
    if (a.shadow && a.shadow->color.alpha() > 0) {
        // Offsets are y-up; on screen (0, -1) lies below the text. A one-point blur is drawn as
        // a faint halo around the offset copy.
        const QPointF offset(a.shadow->offset.x(), -a.shadow->offset.y());
        QColor c = a.shadow->color;
        if (a.shadow->blurRadius > 0) {
            QColor halo = c;
            // The four halo copies have a quarter of the shadow's alpha and lie under the main
            // copy; any positive radius gives the same one-point halo.
            halo.setAlphaF(c.alphaF() * 0.25f);
            p.setPen(halo);
            for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
                p.drawText(baseline + offset + d, shown);
        }
        p.setPen(c);
        p.drawText(baseline + offset, shown);
    }
    p.setPen(a.color);
    p.drawText(baseline, shown);
}

}  // namespace

// Ignores eliding: this is the full width, with the font's ascent plus descent as height.
QSizeF KdTextStyle::sizeOfString(const QString& text, const KdTextAttributes& attrs) {
    if (text.isEmpty()) return QSizeF(0, 0);
    const QFontMetricsF fm(attrs.font);
    return QSizeF(fm.horizontalAdvance(text), fm.height());
}

void KdTextStyle::drawString(QPainter& painter, const QString& text, const QRectF& rect,
                             const KdTextAttributes& attrs, bool yUp) {
    if (text.isEmpty()) return;
    painter.save();
    if (yUp) {
        // Local y-down coordinates with the rectangle's top edge at 0.
        painter.translate(rect.x(), rect.y() + rect.height());
        painter.scale(1, -1);
        drawLine(painter, text, QPointF(0, 0), rect.width(), attrs);
    } else {
        drawLine(painter, text, rect.topLeft(), rect.width(), attrs);
    }
    painter.restore();
}

void KdTextStyle::drawStringAtPoint(QPainter& painter, const QString& text, const QPointF& point,
                                    const KdTextAttributes& attrs, bool yUp) {
    // The rectangle is exactly as wide as the text, so alignment has no effect here.
    const QSizeF size = sizeOfString(text, attrs);
    drawString(painter, text, QRectF(point, size), attrs, yUp);
}
