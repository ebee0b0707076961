// PelPrintOperation: one print job over the view it prints through (PelPrintableView, made by
// the view layer's factory): the job's print settings, the printer, and every page of the
// run, one page per sheet. AppMainCntlr(Print) runs it in state 302 and turns its result into
// the message and the next state.
#pragma once

#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>

#include "PelPrintInfo.h"
#include "PelPrintableView.h"

class PelFuncSettingMdl;
class QRectF;


namespace PelPrintOperation {

enum class Result {
    Printed,
    NoSettings,   // no output settings or no print-info dictionary: "Err_UnknownError"
    NoPrintInfo,  // the dictionary does not make print settings: "Err_MemFullError"
    NoOperation,  // no printer could be made: state 308 without a message
    Failed,       // the print did not run, a page could not be read, or no page: "Err_PrintFailed"
};

// Makes the view a print prints through, over a sheet of `frame` (points). The view layer
// sets it once for the process; without one nothing prints (Failed).
using ViewFactory = std::function<std::unique_ptr<PelPrintableView>(const QRectF& frame)>;
void setViewFactory(ViewFactory factory);

// Makes the printer for the settings (page size and margins are set by the caller).
using PrinterFactory = std::function<std::unique_ptr<QPrinter>(const PelPrintInfo& info)>;

// The system's printer of that name (the default printer when empty).
std::unique_ptr<QPrinter> systemPrinter(const PelPrintInfo& info);
// Printer names known to the system.
QStringList availablePrinters();

// Prints `pageCount` pages read by `loader`; fitted when the job's layout type is 1.
Result run(const PelFuncSettingMdl* settings, int pageCount, const PelPrintableView::PageLoader& loader,
           const PrinterFactory& factory = systemPrinter,
           const std::function<QStringList()>& printers = availablePrinters);

// The message key of a result ("" for Printed and NoOperation).
QString messageKey(Result result);

}  // namespace PelPrintOperation
