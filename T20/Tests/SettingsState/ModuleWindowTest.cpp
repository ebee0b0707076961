// A host loads the staged module through the Data Source Manager: the module brings its
// settings window with it, so ENABLEDS with the user interface opens the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ModuleHost.h"
#include "TWAIN/DataSourceManager.h"
#include "kd/TwainUtil.h"

namespace {

// Plays a TWAIN host that takes the staged module through a whole session. It opens the manager,
// registers a callback, opens the source by its product name and enables it with its user
// interface, then closes everything in the reverse order, as the TWAIN states demand. The module
// is loaded into this process, so its window can be found among the test's own top-level widgets.
// The scanner daemon is started before the session and stopped after it.
const std::string kTwainFolder = std::string(KD_STAGE_DIR) + "/lib/twain";

TW_UINT16 Callback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF) { return TWRC_SUCCESS; }

// Gives null both when no such window exists and when it is hidden, so one call serves before
// enabling, while enabled and after disabling.
QWidget* VisibleSettingsWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("mWindow") && widget->isVisible()) return widget;
    return nullptr;
}

}  // namespace

TEST(ModuleWindow, EnableWithTheUserInterfaceOpensTheModulesOwnWindow) {
    const pid_t daemon = modulehost::StartScannerDaemon();
    KdDSMSetDataSourceFolder(kTwainFolder.c_str());
    TW_IDENTITY app = modulehost::HostIdentity("Someone Else", "Viewer");
    ASSERT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
    TW_CALLBACK callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&Callback);
    DSM_Entry(&app, nullptr, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback);
    TW_IDENTITY source{};
    kd::twain::setPString(source.ProductName, "Kesto T-20 TWAIN");
    const TW_UINT16 opened = DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
    EXPECT_EQ(opened, TWRC_SUCCESS) << KdDSMLastLoadError();
    // A condition and not an ASSERT, so that a failed open still reaches the closing of the
    // manager and the stopping of the daemon.
    if (opened == TWRC_SUCCESS) {
        EXPECT_EQ(VisibleSettingsWindow(), nullptr);
        TW_USERINTERFACE ui{};
        ui.ShowUI = 1;
        EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS)
            << "without a registered window ENABLEDS with the user interface fails";
        EXPECT_NE(VisibleSettingsWindow(), nullptr) << "the module's settings window is up";
        EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
        EXPECT_EQ(VisibleSettingsWindow(), nullptr);
        EXPECT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    }
    DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr);
    modulehost::StopScannerDaemon(daemon);
}
