// The preferences window and the file-name and file-option panels, reached through their
// controllers (View/Prefs). They are wired only when connectPreferencePanels() ran: the
// program does it at start; tests keep the window apart from the shared panels.
#include "AppMainCntlrWindowUI.h"

#include <QApplication>

#include "AppMainCntlr.h"
#include "KdHUDWindow.h"
#include "KdWindow.h"
#include "PelFileNameSettingCntlr.h"
#include "PelFileOptionSettingCntlr.h"
#include "PelPrefsCntlr.h"

namespace {

bool isShown(const QWidget* window)
{
    return window && window->isVisible();
}

}  // namespace

void AppMainCntlrWindowUI::connectPreferencePanels()
{
    mUsesPreferencePanels = true;
    PelPrefsCntlr::sharedPrefsCntlr();
    PelFileNameSettingCntlr::sharedFileNameSettingCntlr();
    PelFileOptionSettingCntlr::sharedFileOptionSettingCntlr();
    setPrefsRunner([] { PelPrefsCntlr::sharedPrefsCntlr()->runModalPrefs(); });
}

std::shared_ptr<PelPrefsSettingMdl> AppMainCntlrWindowUI::prefsSettingObj() const
{
    // A restore replaces the preferences model: it is asked for each time, never kept here.
    if (mUsesPreferencePanels) {
        if (PelPrefsCntlr* prefs = PelPrefsCntlr::existingPrefsCntlr())
            return prefs->prefsSettingObj();
    }
    return mPrefs;
}

void AppMainCntlrWindowUI::checkAndUpdateTheme()
{
    if (mUsesPreferencePanels)
        PelPrefsCntlr::sharedPrefsCntlr()->checkAndUpdateTheme();
}

void AppMainCntlrWindowUI::closePrefsPanel()
{
    if (PelPrefsCntlr* prefs = mUsesPreferencePanels ? PelPrefsCntlr::existingPrefsCntlr() : nullptr)
        prefs->closePrefsPanel();
}

void AppMainCntlrWindowUI::terminateSettingPanels()
{
    if (!mUsesPreferencePanels)
        return;
    PelPrefsCntlr::terminatePrefsCntlr();
    PelFileNameSettingCntlr::terminateFileNameSettingCntlr();
    PelFileOptionSettingCntlr::terminateFileOptionSettingCntlr();
    mUsesPreferencePanels = false;
    setPrefsRunner(nullptr);
}

void AppMainCntlrWindowUI::openPanelForControl(int tag, const QVariant& argument)
{
    if (!mUsesPreferencePanels)
        return;
    switch (tag) {
    case AppMainCntlr::kTagFileNameRuleButton:
        PelFileNameSettingCntlr::sharedFileNameSettingCntlr()->runModalFileNameSttngPnl();
        break;
    case AppMainCntlr::kTagFileOption:
        PelFileOptionSettingCntlr::sharedFileOptionSettingCntlr()->runModalFileOptionPnl(argument.toInt());
        break;
    default:
        // The application, folder, plug-in, printer and page-layout sheets have no window
        // of their own yet.
        break;
    }
}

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
    PelPrefsCntlr* prefs = mUsesPreferencePanels ? PelPrefsCntlr::existingPrefsCntlr() : nullptr;
    return prefs ? prefs->prefsPanel() : nullptr;
}
