// The sample sheets: size and printed content of each side. Plain data, no drawing.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace samplesheets {

// What one side carries. An empty side is blank paper.
struct SideText {
    QString heading;
    QStringList paragraphs;  // body text, set in a serif face
    QStringList lines;       // lines set one by one in a fixed-pitch face (receipts)
    bool logo = false;       // a colour logo in the top right corner
    bool isBlank() const { return heading.isEmpty() && paragraphs.isEmpty() && lines.isEmpty(); }
    // Every printed word, in reading order, one paragraph or line a line.
    QString plainText() const;
};

struct SheetSpec {
    QString name;
    QString description;
    double widthMm = 0, lengthMm = 0;
    double marginMm = 20;
    double bodyPoints = 11;     // size of the body text
    double headingPoints = 18;  // size of the heading
    // The language of the printed words (text-recognition code): "eng", "fra", "deu", "jpn".
    // Japanese is set in the CJK font.
    QString language = QStringLiteral("eng");
    SideText front, back;
};

// Every sample sheet, in a fixed order.
const std::vector<SheetSpec>& AllSheets();

}  // namespace samplesheets
