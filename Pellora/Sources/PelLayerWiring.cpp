// What a layer asks at run time of code it may not include, handed to it here once while the
// process starts: every program that links PelloraCore (the application and its tests) gets
// this file as one of its own objects, so nothing has to remember to call it.
//
// - The controller prints through a view: a print job's view is a PelRenderingView.
// - The preference panels run over the main window, which lives above them: theirs is the
//   window of the main controller's window UI, when it has one.
#include <QMainWindow>

#include <memory>

#include "AppMainCntlr.h"
#include "AppMainCntlrWindowUI.h"
#include "PelPrefsSupport.h"
#include "PelPrintOperation.h"
#include "PelRenderingView.h"

namespace {

[[maybe_unused]] const bool sWired = [] {
    PelPrintOperation::setViewFactory(
        [](const QRectF& frame) -> std::unique_ptr<PelPrintableView> { return std::make_unique<PelRenderingView>(frame); });
    PelPrefsSupport::setMainWindowLookup([]() -> QWidget* {
        AppMainCntlr* cntlr = AppMainCntlr::sharedAppMainCntlr();
        if (!cntlr)
            return nullptr;
        auto* ui = dynamic_cast<AppMainCntlrWindowUI*>(cntlr->ui());
        return ui ? ui->pelMainWindow() : nullptr;
    });
    return true;
}();

}  // namespace
