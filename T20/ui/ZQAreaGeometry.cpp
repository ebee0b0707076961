/*
 * Converts scan rectangles and lengths between the forms used on screen and in the scanner
 * settings. One pair of functions turns a rectangle between the shown page and the scanner's
 * frame, each undoing the other for orientations 1 to 4. Others go between lengths in 1/1200 inch
 * and the text of a size field: typed text is parsed to a number first, then converted by its
 * unit. Nothing is kept between calls, so a caller must pass the same page size, unit and
 * resolution in both directions.
 */
#include "ui/ZQAreaGeometry.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool ZQAreaFromCrop(int orientation, const ZQAreaRect& c, double bw, double bh, ZQAreaRect* area) {
    if (area == nullptr) return false;
    switch (orientation) {
    case 1: *area = c; return true;
    // A quarter turn swaps the sides and mirrors one axis. On a shown page of 1000 by 600, a crop
    // at 100, 50 sized 300 by 200 becomes x 50, y 1000 - 400 = 600, width 200, height 300.
    case 2: *area = {c.y, bw - (c.x + c.width), c.height, c.width}; return true;
    case 3: *area = {bw - (c.x + c.width), bh - (c.y + c.height), c.width, c.height}; return true;
    case 4: *area = {bh - (c.y + c.height), c.x, c.height, c.width}; return true;
    default: return false;
    }
}

ZQAreaRect ZQAreaCropFromArea(int orientation, const ZQAreaRect& a, double bw, double bh) {
    switch (orientation) {
    // bw and bh are still the shown page's size, not the scanner's. The area at 50, 600 sized 200
    // by 300 gives x 1000 - 900 = 100 and y 50 again.
    case 2: return {bw - (a.y + a.height), a.x, a.height, a.width};
    case 3: return {bw - (a.x + a.width), bh - (a.y + a.height), a.width, a.height};
    case 4: return {a.y, bh - (a.x + a.width), a.height, a.width};
    default: return a;
    }
}

int ZQAreaMinCropSize(int xResolution) {
    if (xResolution <= 0) return 0;
    // 64 * 1200 = 76800, so 300 dpi gives 256 and 200 dpi gives 384.
    return (kZQMinAreaPixels * static_cast<int>(kZQUnitsPerInch)) / xResolution;
}

QString ZQAreaAllowedCharacters(int unit) {
    return unit == kZQUnitPixels ? QStringLiteral("0123456789") : QStringLiteral("0123456789.,");
}

int ZQAreaMaxLength(int unit) {
    switch (unit) {
    case kZQUnitPixels:
    case kZQUnitInch: return 5;
    default: return 7;
    }
}

QString ZQAreaUnitLabel(int unit) {
    switch (unit) {
    case kZQUnitInch: return QStringLiteral("\"");
    case kZQUnitMillimetre: return QStringLiteral("mm");
    default: return {};
    }
}

QString ZQAreaSizeText(int unit, double value, double xResolution) {
    switch (unit) {
    case kZQUnitPixels: {
        // At 300 dpi 10200 units are 2550 pixels; 100 units would be 25 and show as 64.
        const int pixels = static_cast<int>(value * xResolution / kZQUnitsPerInch);
        return QString::number(std::max(pixels, kZQMinAreaPixels));
    }
    case kZQUnitInch: return QString::asprintf("%.02f", value / kZQUnitsPerInch);
    case kZQUnitMillimetre: return QString::asprintf("%.02f", value * kZQMillimetresPerInch / kZQUnitsPerInch);
    default: return {};
    }
}

QString ZQAreaMarginText(int unit, int millimetres, double xResolution) {
    switch (unit) {
    case kZQUnitPixels: return QString::number(static_cast<int>(millimetres * xResolution / kZQMillimetresPerInch));
    case kZQUnitInch: return QString::asprintf("%.02f\"", millimetres / kZQMillimetresPerInch);
    case kZQUnitMillimetre: return QStringLiteral("%1mm").arg(millimetres);
    default: return {};
    }
}

double ZQAreaFromUnit(int unit, double entered, double xResolution) {
    switch (unit) {
    // The inverse of the pixel text: 2550 pixels at 300 dpi are 10200 units. Without a resolution
    // the length is 0 rather than a division by zero.
    case kZQUnitPixels: return xResolution > 0 ? entered * kZQUnitsPerInch / xResolution : 0.0;
    case kZQUnitInch: return entered * kZQUnitsPerInch;
    case kZQUnitMillimetre: return entered * kZQUnitsPerInch / kZQMillimetresPerInch;
    default: return entered;
    }
}

QString ZQPaperSizeText(int unit, float value, float xResolution) {
    switch (unit) {
    case kZQUnitPixels: {
        const float pixels = value * xResolution / 1200.0f;
        return QString::number(static_cast<int>(pixels));
    }
    case kZQUnitInch: return QString::asprintf("%.02f", static_cast<double>(value) / kZQUnitsPerInch);
    case kZQUnitMillimetre:
        return QString::asprintf("%.02f", static_cast<double>(value) * kZQMillimetresPerInch / kZQUnitsPerInch);
    default: return {};
    }
}

float ZQPaperFromUnit(int unit, double entered, float xResolution) {
    switch (unit) {
    case kZQUnitPixels: return xResolution > 0 ? static_cast<float>(entered * 1200.0 / xResolution) : 0.0f;
    case kZQUnitInch: return static_cast<float>(entered * kZQUnitsPerInch);
    case kZQUnitMillimetre: return static_cast<float>(entered * kZQUnitsPerInch / kZQMillimetresPerInch);
    default: return static_cast<float>(entered);
    }
}

double ZQAreaParseNumber(const QString& text) { return ZQAreaParseNumber(text, QLocale()); }

double ZQAreaParseNumber(const QString& text, const QLocale& locale) {
    // As a scanner of the locale reads it: the leading number with the locale's decimal
    // separator and no grouping, so "1,234" in English is 1, not 1234.
    const QString t = text.trimmed();
    const QString point = locale.decimalPoint();
    auto isDigit = [&t](qsizetype i) { return i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); };
    QString number;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) number += t.at(i++);
    int digits = 0;
    for (; isDigit(i); ++i, ++digits) number += t.at(i);
    // The locale's separator is rewritten as a dot because the C locale converts the collected
    // number below. In German "1,5" gives 1.5, while "1.5" stops at the dot and gives 1.
    if (!point.isEmpty() && QStringView(t).mid(i).startsWith(point)) {
        i += point.size();
        number += QLatin1Char('.');
        for (; isDigit(i); ++i, ++digits) number += t.at(i);
    }
    // Digits on either side of the separator count, so ".5" in English is 0.5; a lone sign or
    // separator falls through.
    if (digits > 0) return QLocale::c().toDouble(number);
    // Nothing the scanner can read: the leading number of the text as a C number.
    const QByteArray latin = t.toLatin1();
    return std::strtod(latin.constData(), nullptr);
}
