// PelPrintInfo: the print settings a job keeps (its stored print-info dictionary), in
// points: paper size, margins, scaling factor, orientation and printer. The dictionary uses
// the platform's print-info keys ("NSPaperSize", "NSTopMargin", ..., "NSPrinter").
#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct PelPrintInfo {
    // A US letter sheet with the platform's default margins.
    QSizeF paperSize{612.0, 792.0};
    double leftMargin = 72.0;
    double rightMargin = 72.0;
    double topMargin = 90.0;
    double bottomMargin = 90.0;
    double scalingFactor = 1.0;
    int orientation = 0;  // 0 portrait, 1 landscape
    QString printerName;

    // Missing keys keep their defaults. Nothing when a present value is unusable: a paper
    // size that is not two positive numbers, a negative margin, margins that leave no
    // printable area, a scaling factor that is not positive.
    static std::optional<PelPrintInfo> fromDict(const QVariantMap& dict);
    QVariantMap toDict() const;

    QMarginsF margins() const { return {leftMargin, topMargin, rightMargin, bottomMargin}; }
    // The printable area: the paper less the margins, with its origin at the margins' corner
    // (the coordinates the page is drawn in).
    QRectF imageablePageBounds() const;

    // The printer to use: the job's printer when one of that name exists, else the
    // dictionary's.
    static QString choosePrinterName(const QString& jobPrinter, const QString& dictPrinter,
                                     const QStringList& availablePrinters);
};
