// Scan area arithmetic of the settings window, in 1/1200 inch (floating point).
//
// The preview shows the page turned by the data orientation; the area capabilities hold the
// area in the scanner's frame (the page as fed). Orientation 1 is upright, 2 and 4 turn the
// page a quarter (width and height swap), 3 turns it half.
//
// Length units of the window (the unit capability): 0 pixels at the X resolution, 1 inch,
// 2 millimetres. They change only how a length is shown and typed.
#pragma once

#include <QLocale>
#include <QString>

struct ZQAreaRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ZQAreaRect&, const ZQAreaRect&) = default;
};

enum EZQLengthUnit : int { kZQUnitPixels = 0, kZQUnitInch = 1, kZQUnitMillimetre = 2 };

inline constexpr double kZQUnitsPerInch = 1200.0;
inline constexpr double kZQMillimetresPerInch = 25.4;
// The smallest area side, in pixels at the X resolution.
inline constexpr int kZQMinAreaPixels = 64;

inline bool ZQAreaTurnsQuarter(int orientation) { return orientation == 2 || orientation == 4; }

// The area in the scanner's frame from a crop rectangle in the shown frame of base size
// (baseWidth, baseHeight); false (area untouched) for an orientation other than 1 to 4.
bool ZQAreaFromCrop(int orientation, const ZQAreaRect& crop, double baseWidth, double baseHeight, ZQAreaRect* area);
// The crop rectangle that shows an area; orientations other than 2 to 4 show it upright.
ZQAreaRect ZQAreaCropFromArea(int orientation, const ZQAreaRect& area, double baseWidth, double baseHeight);

// Smallest crop side in 1/1200 inch at an X resolution (64 pixels, whole-number division).
int ZQAreaMinCropSize(int xResolution);

// Characters a size field accepts and its length, by unit; the size label behind it.
QString ZQAreaAllowedCharacters(int unit);
int ZQAreaMaxLength(int unit);
QString ZQAreaUnitLabel(int unit);

// The scan area's size text: pixels are truncated and at least 64.
QString ZQAreaSizeText(int unit, double value, double xResolution);
// The margin text of a margin in whole millimetres.
QString ZQAreaMarginText(int unit, int millimetres, double xResolution);
// A typed value in a unit, in 1/1200 inch (pixels at the X resolution).
double ZQAreaFromUnit(int unit, double entered, double xResolution);

// The custom paper panel's size text: pixels in single precision, truncated, no minimum;
// millimetres in double precision.
QString ZQPaperSizeText(int unit, float value, float xResolution);
// A typed value in 1/1200 inch as the custom paper panel stores it (single precision).
float ZQPaperFromUnit(int unit, double entered, float xResolution);

// Number of typed text: its leading number read with the decimal separator of the user's
// locale (no grouping), else the leading number of the text as a C number (0 when there is
// none).
double ZQAreaParseNumber(const QString& text);
double ZQAreaParseNumber(const QString& text, const QLocale& locale);
