/*
 * Writes window frames and origins as text and reads them back, flipping the vertical axis both
 * ways with the same sum: screen height less y less frame height. The readers match the whole
 * string against a pattern built from kNumber and return no value when it does not fit. Text gives
 * back the same place only when it is read with the screen height it was written with.
 */
#include "ui/ZQStateGeometry.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

namespace {

// The exponent part is a non-capturing group, so each %1 in the patterns below adds exactly one
// capture.
const QString kNumber = QStringLiteral("\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*");

// Cocoa stores floating-point coordinates; a window lies on whole pixels.
int ToPixel(const QString& number) { return static_cast<int>(std::lround(number.toDouble())); }

}  // namespace

int ZQStatePrimaryScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 0;
}

QString ZQStringFromRect(const QRect& frame, int screenHeight) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(screenHeight - frame.y() - frame.height())
        .arg(frame.width())
        .arg(frame.height());
}

std::optional<QRect> ZQRectFromString(const QString& text, int screenHeight) {
    static const QRegularExpression shape(QStringLiteral("^\\s*\\{\\s*\\{%1,%1\\}\\s*,\\s*\\{%1,%1\\}\\s*\\}\\s*$").arg(kNumber));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int x = ToPixel(match.captured(1));
    const int y = ToPixel(match.captured(2));
    const int w = ToPixel(match.captured(3));
    const int h = ToPixel(match.captured(4));
    if (w <= 0 || h <= 0) return std::nullopt;
    // With a screen height of 900, "{{10, 100}, {400, 300}}" gives a top edge of 900 - 100 - 300 =
    // 500.
    return QRect(x, screenHeight - y - h, w, h);
}

QString ZQStringFromOrigin(const QRect& frame, int screenHeight) {
    return QStringLiteral("{%1, %2}").arg(frame.x()).arg(screenHeight - frame.y() - frame.height());
}

std::optional<QPoint> ZQTopLeftFromOriginString(const QString& text, const QSize& size, int screenHeight) {
    static const QRegularExpression shape(QStringLiteral("^\\s*\\{%1,%1\\}\\s*$").arg(kNumber));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return QPoint(ToPixel(match.captured(1)), screenHeight - ToPixel(match.captured(2)) - size.height());
}
