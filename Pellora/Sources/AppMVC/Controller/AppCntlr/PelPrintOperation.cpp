/*
 * Turns a job's print settings into a finished print, one page per sheet. run() builds the print
 * info, picks a printer name, gets a view from the registered factory, sets up the printer's page
 * layout and then loops over the view's page range with one painter. Each step that fails returns
 * its own Result at once, and messageKey() maps that to an alert key or to silence. The view
 * factory is process-wide state and must be set before run() is called.
 */
#include "PelPrintOperation.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "PelFuncSettingMdl.h"
#include "PelPrintInfo.h"

namespace PelPrintOperation {

namespace {

// A function's own static: the view layer may set it while the process starts.
ViewFactory& viewFactory() {
    static ViewFactory factory;
    return factory;
}

}  // namespace

void setViewFactory(ViewFactory factory) { viewFactory() = std::move(factory); }

std::unique_ptr<QPrinter> systemPrinter(const PelPrintInfo& info) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!info.printerName.isEmpty()) printer->setPrinterName(info.printerName);
    return printer;
}

QStringList availablePrinters() { return QPrinterInfo::availablePrinterNames(); }

Result run(const PelFuncSettingMdl* settings, int pageCount, const PelPrintableView::PageLoader& loader,
           const PrinterFactory& factory, const std::function<QStringList()>& printers) {
    if (!settings || !settings->printInfoDict()) return Result::NoSettings;
    std::optional<PelPrintInfo> info = PelPrintInfo::fromDict(*settings->printInfoDict());
    if (!info) return Result::NoPrintInfo;
    info->printerName =
        PelPrintInfo::choosePrinterName(settings->printerName(), info->printerName, printers ? printers() : QStringList());

    const ViewFactory& makeView = viewFactory();
    // The view's frame is the whole sheet in points; the margins go to the printer's page layout
    // instead.
    std::unique_ptr<PelPrintableView> made =
        makeView ? makeView(QRectF(0.0, 0.0, info->paperSize.width(), info->paperSize.height())) : nullptr;
    if (!made) return Result::Failed;
    PelPrintableView& view = *made;
    view.setPageFit(settings->printLayoutType() == 1);
    view.setPrintCount(pageCount);
    view.setPageLoader(loader);

    std::unique_ptr<QPrinter> printer = factory ? factory(*info) : nullptr;
    if (!printer) return Result::NoOperation;
    const QSizeF paper = info->paperSize;
    // The page size is given upright and the orientation does the turning: a sheet of 842 x 595
    // points becomes 595 x 842 with Landscape. Passing the wide size together with Landscape would
    // turn it twice.
    const bool landscape = paper.width() > paper.height();
    const QPageSize pageSize(landscape ? paper.transposed() : paper, QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
    // Full page is off so that the painter's origin lies at the margins' corner, as drawRect
    // expects.
    printer->setFullPage(false);
    if (!printer->setPageLayout(QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                            info->margins(), QPageLayout::Point)))
        return Result::Failed;

    int first = 0, last = 0;
    view.knowsPageRange(&first, &last);
    // An empty range is caught before the painter begins, so no print is started for it.
    if (last < first) return Result::Failed;
    QPainter painter;
    if (!painter.begin(printer.get())) return Result::Failed;
    // The view draws in points, 72 to the inch: a printer at 600 dpi gives a factor of about 8.33.
    const double toDevice = printer->resolution() / 72.0;
    for (int page = first; page <= last; ++page) {
        // This call also loads the page that drawRect draws, so it must come first. It runs before
        // newPage, so an unreadable page does not start another sheet.
        if (view.rectForPage(page).isEmpty()) {
            painter.end();
            return Result::Failed;
        }
        // The painter already stands on the first sheet after begin(); asking for a new page there
        // would put out a blank one.
        if (page > first && !printer->newPage()) {
            painter.end();
            return Result::Failed;
        }
        painter.save();
        painter.scale(toDevice, toDevice);
        view.drawRect(painter, *info);
        painter.restore();
    }
    // Ending the painter finishes the print, so a failure at this point still counts as Failed.
    return painter.end() ? Result::Printed : Result::Failed;
}

QString messageKey(Result result) {
    switch (result) {
    case Result::NoSettings:
        return QStringLiteral("Err_UnknownError");
    case Result::NoPrintInfo:
        return QStringLiteral("Err_MemFullError");
    case Result::Failed:
        return QStringLiteral("Err_PrintFailed");
    case Result::Printed:
    case Result::NoOperation:
        return {};
    }
    return {};
}

}  // namespace PelPrintOperation
