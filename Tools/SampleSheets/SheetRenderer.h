// Draws one side of a sample sheet at 300 dpi and writes it as a PNM file.
#pragma once

#include <QImage>
#include <QString>

#include "SheetTexts.h"

namespace samplesheets {

constexpr int kDpi = 300;

// The fonts every sheet is set in, loaded from files so no system font lookup can change
// the result.
struct SheetFonts {
    QString serif, sans, mono;  // family names
    QString cjk;                // the Japanese sheets' face; empty until loadCjk
    // Loads DejaVuSerif, DejaVuSans-Bold and DejaVuSansMono from `dir`; false and a message
    // in *error when one is missing.
    bool load(const QString& dir, QString* error);
    // Loads the face of the Japanese sheets from `file`; false and a message when it is missing.
    bool loadCjk(const QString& file, QString* error);
};

// The CJK font file used unless another is named (package fonts-ipafont-gothic).
inline constexpr const char* kDefaultCjkFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The side drawn on white paper, RGB32, 300 dpi.
QImage RenderSide(const SheetSpec& sheet, const SideText& side, const SheetFonts& fonts);

// P6 when `colour`, else P5 from the image's grey values; false when the file cannot be
// written.
bool WritePnm(const QImage& image, bool colour, const QString& path);

}  // namespace samplesheets
