// Window frames and palette origins as the preferences file keeps them: the platform's
// rectangle and point strings ("{{x, y}, {w, h}}", "{x, y}") in screen coordinates whose
// origin is the lower-left corner of the primary screen, y growing upwards. Qt's frames
// (origin top-left, y down) are converted here and nowhere else.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Height of the primary screen, the axis the conversion flips about (0 without a screen).
int ZQStatePrimaryScreenHeight();

QString ZQStringFromRect(const QRect& frame, int screenHeight = ZQStatePrimaryScreenHeight());
// Nothing for a string that does not hold four numbers in that shape, or a size that is
// not positive.
std::optional<QRect> ZQRectFromString(const QString& text, int screenHeight = ZQStatePrimaryScreenHeight());

// The origin of a frame is its lower-left corner.
QString ZQStringFromOrigin(const QRect& frame, int screenHeight = ZQStatePrimaryScreenHeight());
// The top-left corner in Qt coordinates of a frame of `size` whose origin the string holds.
std::optional<QPoint> ZQTopLeftFromOriginString(const QString& text, const QSize& size,
                                                int screenHeight = ZQStatePrimaryScreenHeight());
