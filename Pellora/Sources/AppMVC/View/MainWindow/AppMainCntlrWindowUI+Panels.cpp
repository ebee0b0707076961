// The sheets the output settings open (receiving application, save folder, plug-in settings,
// printer and page layout), and the preferences window and the file-name and file-option
// panels, reached through their controllers (View/Prefs). They are wired only when connectPreferencePanels() ran: the
// program does it at start; tests keep the window apart from the shared panels.
#include "AppMainCntlrWindowUI.h"

#include <QApplication>
#include <QMainWindow>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <functional>
#include <memory>

#include "AppMainCntlr.h"
#include "KD_Func.h"
#include "KdHUDWindow.h"
#include "KdWindow.h"
#include "PelFileNameSettingCntlr.h"
#include "PelFileOptionSettingCntlr.h"
#include "PelBundleAccess.h"
#include "PelFuncSettingMdl.h"
#include "PelPrefsCntlr.h"
#include "PelPrintInfo.h"

namespace {

// A null window counts as not shown, so callers can pass a panel that was never built.
bool isShown(const QWidget* window)
{
    return window && window->isVisible();
}

// Runs a file sheet window-modal; when it closes, `done` hears whether it ended with OK and
// the first path chosen. The sheet deletes itself.
void runFileSheet(QFileDialog* panel, std::function<void(bool, const QString&)> done)
{
    // Deletion on close is deferred by Qt, so the panel can still be read while its finished
    // signal is being handled.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    // The panel is also the context object of the connection, so the handler and the `done` it
    // holds go away together with the sheet.
    QObject::connect(panel, &QDialog::finished, panel, [panel, done = std::move(done)](int result) {
        // With nothing selected, value(0) gives an empty string instead of reading past the end of
        // the list. `done` runs for a cancelled sheet too, so the flag is what tells the two
        // outcomes apart.
        done(result == QDialog::Accepted, panel->selectedFiles().value(0));
    });
    // open() returns at once; the answer arrives later through `done`, after the calling method
    // has already ended.
    panel->open();
}

}  // namespace

void AppMainCntlrWindowUI::connectPreferencePanels()
{
    // This flag gates the other methods that reach the preference controllers. While it is false
    // they do nothing or fall back, and the sheets of the output settings work either way.
    mUsesPreferencePanels = true;
    PelPrefsCntlr::sharedPrefsCntlr();
    PelFileNameSettingCntlr::sharedFileNameSettingCntlr();
    PelFileOptionSettingCntlr::sharedFileOptionSettingCntlr();
    // The runner looks the controller up on each call instead of capturing a pointer, so it holds
    // nothing that could go stale.
    setPrefsRunner([] { PelPrefsCntlr::sharedPrefsCntlr()->runModalPrefs(); });
}

std::shared_ptr<PelPrefsSettingMdl> AppMainCntlrWindowUI::prefsSettingObj() const
{
    // A restore replaces the preferences model: it is asked for each time, never kept here.
    if (mUsesPreferencePanels) {
        if (PelPrefsCntlr* prefs = PelPrefsCntlr::existingPrefsCntlr())
            return prefs->prefsSettingObj();
    }
    // Used when the panels are not wired, and also when they are but no preferences controller
    // exists at the moment.
    return mPrefs;
}

void AppMainCntlrWindowUI::checkAndUpdateTheme()
{
    if (mUsesPreferencePanels)
        PelPrefsCntlr::sharedPrefsCntlr()->checkAndUpdateTheme();
}

void AppMainCntlrWindowUI::closePrefsPanel()
{
    // Both an unwired window and a missing controller end up as null here, and there is then
    // nothing to close.
    if (PelPrefsCntlr* prefs = mUsesPreferencePanels ? PelPrefsCntlr::existingPrefsCntlr() : nullptr)
        prefs->closePrefsPanel();
}

void AppMainCntlrWindowUI::terminateSettingPanels()
{
    // A second call, or one without connectPreferencePanels() before it, ends here, so the
    // controllers are terminated once per wiring.
    if (!mUsesPreferencePanels)
        return;
    PelPrefsCntlr::terminatePrefsCntlr();
    PelFileNameSettingCntlr::terminateFileNameSettingCntlr();
    PelFileOptionSettingCntlr::terminateFileOptionSettingCntlr();
    mUsesPreferencePanels = false;
    // Without a runner, showPelPrefs() only ends the text editing; a runner left in place would
    // reach for the shared controller again after its termination.
    setPrefsRunner(nullptr);
}

// What `argument` holds depends on the control: the stored folder as a string for the save folder,
// an integer for the file option. The other controls ignore it. The first switch serves the sheets
// that need no preference controllers, the second those that do, which is why the flag is tested
// between them.
void AppMainCntlrWindowUI::openPanelForControl(int tag, const QVariant& argument)
{
    switch (MainWindowTag(tag)) {
    case MainWindowTag::SendApp:
        runApplicationPanel();
        return;
    case MainWindowTag::SaveFolder:
        runSaveFolderPanel(argument.toString());
        return;
    case MainWindowTag::PluginSetting:
        if (mCntlr)
            mCntlr->showPluginSettingPanel(mWindow);
        return;
    case MainWindowTag::Printer:
    case MainWindowTag::PageLayout:
        // Both tags share one method because they edit the same print settings; only the dialog
        // class and its object name differ.
        runPrinterPanel(MainWindowTag(tag) == MainWindowTag::PageLayout);
        return;
    default:
        break;
    }
    if (!mUsesPreferencePanels)
        return;
    switch (MainWindowTag(tag)) {
    case MainWindowTag::FileNameRuleButton:
        PelFileNameSettingCntlr::sharedFileNameSettingCntlr()->runModalFileNameSttngPnl();
        break;
    case MainWindowTag::FileOption:
        PelFileOptionSettingCntlr::sharedFileOptionSettingCntlr()->runModalFileOptionPnl(argument.toInt());
        break;
    default:
        break;
    }
}

// The sheets run window-modal over the main window and report to the controller when they
// close; the window keeps nothing of them.

void AppMainCntlrWindowUI::runApplicationPanel()
{
    if (!mCntlr)
        return;
    // Start at the stored application when it still exists, else among the desktop entries.
    const auto func = mCntlr->curFuncMdlApp();
    // No current function and no stored name both become an empty string, which leads to the
    // default folder below.
    const QString stored = func ? func->applicationName().value_or(QString()) : QString();
    auto* panel = new QFileDialog(mWindow);
    panel->setObjectName(QStringLiteral("selAppPanel"));
    panel->setOptions(QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters({PelBundleAccess::localizedString(QStringLiteral("SelAppPanel_Filter")),
                           PelBundleAccess::localizedString(QStringLiteral("SelAppPanel_AllFiles"))});
    const QFileInfo storedInfo(stored);
    // The stored application may be a folder or a single file. A folder is opened itself; for a
    // file such as /a/b/c.desktop the sheet opens /a/b with c.desktop selected.
    if (!stored.isEmpty() && storedInfo.isDir()) {
        panel->setDirectory(stored);
    } else if (!stored.isEmpty() && storedInfo.isFile()) {
        panel->setDirectory(storedInfo.absolutePath());
        panel->selectFile(storedInfo.fileName());
    } else {
        panel->setDirectory(KD_Func::defaultAppFolder());
    }
    runFileSheet(panel, [this](bool ok, const QString& path) {
        // The controller is tested again because the sheet closes long after the check at the top
        // of the method.
        if (mCntlr)
            mCntlr->selAppPanelDidEnd(ok, path);
    });
}

void AppMainCntlrWindowUI::runSaveFolderPanel(const QString& storedFolder)
{
    if (!mCntlr)
        return;
    auto* panel = new QFileDialog(mWindow);
    panel->setObjectName(QStringLiteral("savePlacePanel"));
    panel->setOptions(QFileDialog::DontResolveSymlinks | QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::Directory);
    // An empty or vanished stored folder fails isDir(), so the sheet then starts in the default
    // picture folder.
    panel->setDirectory(QFileInfo(storedFolder).isDir() ? storedFolder : KD_Func::defaultPictureFolder());
    runFileSheet(panel, [this](bool ok, const QString& path) {
        if (mCntlr)
            mCntlr->savePlacePanelDidEnd(ok, path);
    });
}

void AppMainCntlrWindowUI::runPrinterPanel(bool pageLayout)
{
    if (!mCntlr)
        return;
    // The job's stored print settings, on its printer when that one still exists.
    const auto func = mCntlr->curFuncMdlApp();
    PelPrintInfo info;
    // Without a stored dictionary, or with one that fromDict() rejects, `info` keeps its default
    // values.
    if (func && func->printInfoDict()) {
        if (std::optional<PelPrintInfo> stored = PelPrintInfo::fromDict(*func->printInfoDict()))
            info = *stored;
    }
    info.printerName = PelPrintInfo::choosePrinterName(func ? func->printerName() : QString(), info.printerName,
                                                       QPrinterInfo::availablePrinterNames());
    // The dialogs keep only a raw pointer to the printer. The finished handler holds a share of
    // it, so the printer outlives this method and is released with the dialog's connection.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // With an empty name the printer stays on the one QPrinter picked when it was built.
    if (!info.printerName.isEmpty())
        printer->setPrinterName(info.printerName);
    const QSizeF paper = info.paperSize;
    // Orientation is derived from the paper's sides, not from the stored orientation field; square
    // paper counts as portrait.
    const bool landscape = paper.width() > paper.height();
    // QPageLayout wants the page size upright and turns it by the orientation. Paper stored as 842
    // x 595 is passed as 595 x 842 with Landscape; passing it unturned would swap the sides twice.
    printer->setPageLayout(QPageLayout(QPageSize(landscape ? paper.transposed() : paper, QPageSize::Point, QString(),
                                                 QPageSize::FuzzyMatch),
                                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, info.margins(),
                                       QPageLayout::Point));
    QDialog* panel = pageLayout ? static_cast<QDialog*>(new QPageSetupDialog(printer.get(), mWindow))
                                : static_cast<QDialog*>(new QPrintDialog(printer.get(), mWindow));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(pageLayout ? QStringLiteral("pageLayoutPanel") : QStringLiteral("printerPanel"));
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QDialog::finished, panel, [this, printer, info](int result) {
        if (!mCntlr)
            return;
        if (result != QDialog::Accepted) {
            // A cancel is reported as well, with an empty name and no dictionary, so the
            // controller hears of each way the dialog can end.
            mCntlr->didEndPrinterPnl(false, QString(), std::nullopt);
            return;
        }
        const QPageLayout layout = printer->pageLayout();
        // Starting from a copy of the stored settings keeps those fields the dialog does not set
        // below.
        PelPrintInfo chosen = info;
        // fullRect() already has the orientation applied, so landscape paper is stored wider than
        // high again, as the test on the way in expects.
        chosen.paperSize = layout.fullRect(QPageLayout::Point).size();
        const QMarginsF margins = layout.margins(QPageLayout::Point);
        chosen.leftMargin = margins.left();
        chosen.topMargin = margins.top();
        chosen.rightMargin = margins.right();
        chosen.bottomMargin = margins.bottom();
        chosen.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
        chosen.printerName = printer->printerName();
        mCntlr->didEndPrinterPnl(true, chosen.printerName, chosen.toDict());
    });
    panel->open();
}

// Covers the file-name panel and the three file-option panels; the preferences window is not
// counted and is reached through prefsWindow().
bool AppMainCntlrWindowUI::isPanelWindowShown() const
{
    if (!mUsesPreferencePanels)
        return false;
    if (auto* names = PelFileNameSettingCntlr::sharedFileNameSettingCntlr(); isShown(names->fileNameSettingPanel()))
        return true;
    auto* options = PelFileOptionSettingCntlr::sharedFileOptionSettingCntlr();
    return isShown(options->opPDFPanel()) || isShown(options->opCompPanel()) || isShown(options->opTIFFPanel());
}

QWidget* AppMainCntlrWindowUI::prefsWindow() const
{
    // Null is a normal result here, given when the panels are not wired or no preferences
    // controller exists, so callers must test for it.
    PelPrefsCntlr* prefs = mUsesPreferencePanels ? PelPrefsCntlr::existingPrefsCntlr() : nullptr;
    return prefs ? prefs->prefsPanel() : nullptr;
}
