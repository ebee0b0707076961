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
    // Loads DejaVuSerif, DejaVuSans-Bold and DejaVuSansMono from `dir`; false and a message
    // in *error when one is missing.
    bool load(const QString& dir, QString* error);
};

// The side drawn on white paper, RGB32, 300 dpi.
QImage RenderSide(const SheetSpec& sheet, const SideText& side, const SheetFonts& fonts);

// P6 when `colour`, else P5 from the image's grey values; false when the file cannot be
// written.
bool WritePnm(const QImage& image, bool colour, const QString& path);

}  // namespace samplesheets
