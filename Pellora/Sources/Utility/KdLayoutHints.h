// Layout hints written into interface titles after "$$": a list separated by ",", each hint
// a keyword, ":" and a value. "FNSZ" font size, "FRAM" frame (up to four numbers separated
// by "$": x, y, width, height, in the widget's parent coordinates), "TCWD" table column width.
// Example title: "Name$$FNSZ:11,FRAM:20$40$120$22".
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace KdLayoutHints {

struct Hint {
    QString keyword;
    QString value;
    bool operator==(const Hint&) const = default;
};

struct Title {
    QString visible;  // the text before "$$" (the whole title when there is none)
    QString hints;    // the text after "$$"
    bool hasHints = false;
};

Title splitTitle(const QString& title);
// Parts without ":" are skipped; the keyword is the first field and the value the second.
QList<Hint> parse(const QString& hints);
// The hint value as a number: its leading number, 0 when it has none.
double number(const QString& value);
// The frame after a FRAM value: the numbers given replace x, y, width and height in order;
// the missing ones keep the current values.
QRect applyFrame(const QRect& current, const QString& value);

}  // namespace KdLayoutHints
