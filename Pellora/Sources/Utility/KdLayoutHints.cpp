/*
 * Turns the tail of an interface title into layout data: splitTitle cuts the title at the first
 * "$$", parse breaks the tail into keyword and value pairs, and number and applyFrame read the
 * values. Malformed text is skipped or read as a default instead of being reported.
 */
#include "KdLayoutHints.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace KdLayoutHints {

Title splitTitle(const QString& title) {
    const qsizetype at = title.indexOf(QStringLiteral("$$"));
    if (at < 0) return {title, QString(), false};
    return {title.left(at), title.mid(at + 2), true};
}

QList<Hint> parse(const QString& hints) {
    QList<Hint> result;
    if (hints.isEmpty()) return result;
    for (const QString& part : hints.split(QLatin1Char(','))) {
        if (!part.contains(QLatin1Char(':'))) continue;
        const QStringList fields = part.split(QLatin1Char(':'));
        result.append(Hint{fields.value(0).trimmed(), fields.value(1).trimmed()});
    }
    return result;
}

double number(const QString& value) {
    static const QRegularExpression kLeading(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch m = kLeading.match(value);
    if (!m.hasMatch()) return 0.0;
    return m.captured(0).trimmed().toDouble();
}

QRect applyFrame(const QRect& current, const QString& value) {
    const QStringList fields = value.split(QLatin1Char('$'));
    int values[4] = {current.x(), current.y(), current.width(), current.height()};
    // An empty field still counts as given: "20$$120" sets x to 20, y to 0 and width to 120, and
    // only the height stays.
    for (int i = 0; i < 4 && i < fields.size(); ++i) values[i] = static_cast<int>(std::lround(number(fields[i])));
    return QRect(values[0], values[1], values[2], values[3]);
}

}  // namespace KdLayoutHints
