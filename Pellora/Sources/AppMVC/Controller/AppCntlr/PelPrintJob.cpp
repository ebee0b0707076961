// PelPrintJob: state 302 prints the run's pages straight from their raw page files.
#include "PelPrintJob.h"

#include "AppMainCntlr.h"

#include "AppMainCntlrLinkHooks.h"
#include "PelPageImageReader.h"
#include "KD_Func.h"
#include "KD_Message.h"
#include "PelError.h"
#include "PelFuncSettingMdl.h"
#include "PelUtilsMethod.h"

// Each printing hook that is not set falls back on the real thing: the page reader, the system
// printer or the system's printer list.
void PelPrintJob::exePrintImgFiles() {
    AppMainCntlr::LinkHooks& hooks = mCntlr.linkHooks();
    PelPrintableView::PageLoader loader = hooks.printPageLoader;
    if (!loader) {
        // The page reader, turned by the page's rotation; nothing once the temporary page
        // folder is gone or cannot be listed.
        loader = [this](int index) -> std::optional<PelPrintPage> {
            if (!KD_Func::directoryFilesAtPath(PelUtilsMethod::tmpImageFolderPath())) return std::nullopt;
            try {
                int bpp = 0, width = 0, height = 0, rotation = 0;
                float xRes = 0, yRes = 0;
                QImage image = mPageReader.imageRepByIndex(index, &bpp, &width, &height, &xRes, &yRes, &rotation);
                if (image.isNull()) return std::nullopt;
                return PelPrintPage{image, xRes, yRes};
            } catch (...) {
                // An exception from the page reader becomes a missing page, which the view reports
                // as an empty rectangle; the run then ends as Failed instead of throwing out of
                // the print loop.
                return std::nullopt;
            }
        };
    }
    // This pointer is held until the run is over, since run() gets the settings as a bare pointer.
    const std::shared_ptr<PelFuncSettingMdl> settings = mCntlr.curFuncMdlApp();
    const PelPrintOperation::Result result = PelPrintOperation::run(
        settings.get(), int(mCntlr.countOfImgInfoDict()), loader,
        hooks.printerFactory ? hooks.printerFactory : PelPrintOperation::PrinterFactory(PelPrintOperation::systemPrinter),
        hooks.availablePrinters ? hooks.availablePrinters
                                : std::function<QStringList()>(PelPrintOperation::availablePrinters));
    const QString key = PelPrintOperation::messageKey(result);
    if (!key.isEmpty()) KD_Message::showErrorPanel(PelError(key));
    // Every result except Printed posts 308, including NoOperation, which has an empty message key
    // and so shows no alert.
    mCntlr.setAppStateNum(result == PelPrintOperation::Result::Printed ? 306 : 308);
}
