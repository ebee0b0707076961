/*
 * Converts between a stored print-info dictionary and PelPrintInfo, and works out the printable
 * area. fromDict starts from the default sheet, overwrites the fields whose keys are present and
 * gives up at the first unusable value; its last step uses imageablePageBounds to check paper and
 * margins together. toDict writes the same keys in a form fromDict can read. choosePrinterName
 * works on names alone and touches no print info.
 */
#include "PelPrintInfo.h"

#include <QRegularExpression>
#include <QVariantList>

#include <cmath>

namespace {

const QString kPaperSizeKey = QStringLiteral("NSPaperSize");
const QString kLeftMarginKey = QStringLiteral("NSLeftMargin");
const QString kRightMarginKey = QStringLiteral("NSRightMargin");
const QString kTopMarginKey = QStringLiteral("NSTopMargin");
const QString kBottomMarginKey = QStringLiteral("NSBottomMargin");
const QString kScalingFactorKey = QStringLiteral("NSScalingFactor");
const QString kOrientationKey = QStringLiteral("NSOrientation");
const QString kPrinterKey = QStringLiteral("NSPrinter");

// Numeric text counts too, since QVariant converts it, so "72" gives 72. The finite test matters
// because NaN compares false with everything and would slip past the callers' range checks.
std::optional<double> number(const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// [w, h] or the platform's "{w, h}" text form.
std::optional<QSizeF> sizeValue(const QVariant& v) {
    // Stays empty for a variant that is neither a list nor text, so the count check below refuses
    // it.
    QList<QVariant> parts;
    if (v.typeId() == QMetaType::QVariantList) {
        parts = v.toList();
    } else if (v.typeId() == QMetaType::QString) {
        // The pattern only isolates two runs of number characters: "{612, 792}" yields "612" and
        // "792". A run such as "1-2" also matches here and is refused later by number().
        static const QRegularExpression form(QStringLiteral("^\\s*\\{\\s*([-0-9.eE+]+)\\s*,\\s*([-0-9.eE+]+)\\s*\\}\\s*$"));
        const auto m = form.match(v.toString());
        if (!m.hasMatch()) return std::nullopt;
        parts = {m.captured(1), m.captured(2)};
    }
    if (parts.size() != 2) return std::nullopt;
    const auto w = number(parts[0]), h = number(parts[1]);
    // The presence tests must come first, as the comparisons dereference both values.
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    return QSizeF(*w, *h);
}

}  // namespace

std::optional<PelPrintInfo> PelPrintInfo::fromDict(const QVariantMap& dict) {
    // Begins with the header's defaults, so a dictionary holding only a top margin of 36 describes
    // a letter sheet with a printable area of 468 by 666.
    PelPrintInfo info;
    if (dict.contains(kPaperSizeKey)) {
        auto size = sizeValue(dict.value(kPaperSizeKey));
        if (!size) return std::nullopt;
        info.paperSize = *size;
    }
    // Ties each key to the field it fills, so the four margins share one loop and one rule. The
    // pointers refer to the local info and are valid only during this call.
    const std::pair<const QString*, double*> margins[] = {{&kLeftMarginKey, &info.leftMargin},
                                                          {&kRightMarginKey, &info.rightMargin},
                                                          {&kTopMarginKey, &info.topMargin},
                                                          {&kBottomMarginKey, &info.bottomMargin}};
    for (const auto& [key, field] : margins) {
        if (!dict.contains(*key)) continue;
        auto value = number(dict.value(*key));
        // Zero is allowed here, unlike for the paper size and the scaling factor.
        if (!value || *value < 0) return std::nullopt;
        *field = *value;
    }
    if (dict.contains(kScalingFactorKey)) {
        auto value = number(dict.value(kScalingFactorKey));
        if (!value || *value <= 0) return std::nullopt;
        info.scalingFactor = *value;
    }
    // Orientation never causes a refusal: 1 means landscape, and any other value, including one
    // that does not convert, becomes portrait.
    if (dict.contains(kOrientationKey)) info.orientation = dict.value(kOrientationKey).toInt() == 1 ? 1 : 0;
    info.printerName = dict.value(kPrinterKey).toString();
    // Has to wait until paper and margins are both read, because each can be acceptable alone.
    // Left and right margins of 306 on a 612 wide sheet leave a width of 0, which counts as empty.
    if (info.imageablePageBounds().isEmpty()) return std::nullopt;
    return info;
}

QVariantMap PelPrintInfo::toDict() const {
    QVariantMap d{
        {kPaperSizeKey, QVariantList{paperSize.width(), paperSize.height()}},
        {kLeftMarginKey, leftMargin},
        {kRightMarginKey, rightMargin},
        {kTopMarginKey, topMargin},
        {kBottomMarginKey, bottomMargin},
        {kScalingFactorKey, scalingFactor},
        {kOrientationKey, qint64(orientation)},
    };
    // An empty name is left out, and fromDict reads the missing key back as an empty name, so the
    // round trip keeps it.
    if (!printerName.isEmpty()) d.insert(kPrinterKey, printerName);
    return d;
}

QRectF PelPrintInfo::imageablePageBounds() const {
    // The defaults give 612 - 72 - 72 = 468 by 792 - 90 - 90 = 612. Oversized margins give a zero
    // or negative extent, which is not clamped because fromDict relies on isEmpty to detect it.
    // Scaling factor and orientation play no part.
    return QRectF(0.0, 0.0, paperSize.width() - leftMargin - rightMargin,
                  paperSize.height() - topMargin - bottomMargin);
}

QString PelPrintInfo::choosePrinterName(const QString& jobPrinter, const QString& dictPrinter,
                                        const QStringList& availablePrinters) {
    // The name must match exactly, including case. Otherwise the dictionary's name is returned as
    // it stands, without being looked up in the list, and it may be empty.
    if (!jobPrinter.isEmpty() && availablePrinters.contains(jobPrinter)) return jobPrinter;
    return dictPrinter;
}
