#include "T20UiWalk.h"

#include <QApplication>
#include <QTabWidget>
#include <QVariantMap>

#include <memory>

#include "CZQCapabilities.h"
#include "Foundation/Bundle.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"

namespace t20_walk {

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window's controller with a scanner that answers its information as the virtual one does
// and alerts that are answered at once (a walk has no user).
class WalkController : public ComKestoElectronicsT20ZQUIController {
public:
    using ComKestoElectronicsT20ZQUIController::showMaintenancePanel;
    using ComKestoElectronicsT20ZQUIController::showScannerInformationPanel;

protected:
    bool enhanceGetScannerInfo(QVariantMap* info) override
    {
        *info = {{QStringLiteral("ScannerName"), QStringLiteral("T20")},
                 {QStringLiteral("ScannerVersion"), QStringLiteral("1.00")},
                 {QStringLiteral("TotalScanCount"), 12500},
                 {QStringLiteral("RollerCount"), 3200},
                 {QStringLiteral("PadCount"), 3200},
                 {QStringLiteral("TotalCardScanCount"), 40}};
        return true;
    }
    bool enhanceClearRollerCount(bool) override { return true; }
    bool enhanceSetMaxScanLength(uint32_t) override { return true; }
    int runModalAlertWindow(QWidget*) override { return 1; }
};

QWidget* topLevelNamed(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

void visitController(bool scanning, const kdui::Visitor& visit)
{
    CZQCapabilities caps;
    if (!caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}))
        return;
    QVariantMap parameters;
    caps.SetupUserInterfaceParameters(&parameters);
    WalkController controller;
    if (!controller.mainWindow() || !controller.setupMainUIWithParam(&parameters, scanning))
        return;
    const QString setUp = scanning ? QStringLiteral("scan") : QStringLiteral("settings");
    QWidget* window = controller.mainWindow();
    const char* modes[] = {"simple", "advanced"};
    for (int mode = 0; mode < 2; ++mode) {
        const auto open = [&controller, mode] {
            controller.showMainWindow();
            controller.settingModeTab()->setCurrentIndex(mode);
            settle();
        };
        open();
        visit({QStringLiteral("t20-settings-%1-%2").arg(setUp, QString::fromLatin1(modes[mode])), window,
               kdui::CloseKeys::EscAndCtrlW, open});
    }
    controller.showMainWindow();
    settle();
    if (!scanning) {
        controller.hideMainWindow();
        return;
    }
    // The palettes over the advanced mode.
    controller.settingModeTab()->setCurrentIndex(1);
    const struct {
        int which;
        const char* name;
    } palettes[] = {{kZQImagePalette, "image"}, {kZQGammaPalette, "tone"}, {kZQPreferencePalette, "preferences"}};
    for (const auto& p : palettes) {
        QWidget* palette = controller.palette(p.which);
        if (!palette)
            continue;
        const auto open = [palette] {
            palette->show();
            settle();
        };
        open();
        visit({QStringLiteral("t20-palette-%1").arg(QString::fromLatin1(p.name)), palette, kdui::CloseKeys::EscAndCtrlW,
               open});
        palette->hide();
    }
    // Info: the scanner's information, and its maintenance panel.
    const auto openInfo = [&controller] {
        controller.showScannerInformationPanel();
        settle();
    };
    openInfo();
    if (QWidget* info = topLevelNamed("mInfoPanel")) {
        visit({QStringLiteral("t20-panel-info"), info, kdui::CloseKeys::EscAndCtrlW, openInfo});
        openInfo();
        const auto openMaintenance = [&controller] {
            controller.showMaintenancePanel();
            settle();
        };
        openMaintenance();
        if (QWidget* maintenance = topLevelNamed("mMaintenancePanel")) {
            visit({QStringLiteral("t20-panel-maintenance"), maintenance, kdui::CloseKeys::EscAndCtrlW,
                   openMaintenance});
            maintenance->close();
        }
        info->close();
    }
    settle();
    // The scan: its progress window and the panel of a manual feed.
    controller.showProgressWindow();
    settle();
    if (QWidget* progress = controller.progressWindow())
        visit({QStringLiteral("t20-progress"), progress, kdui::CloseKeys::None, {}});
    controller.hideProgressWindow();
    controller.showScanPanel();
    // The panel says what the scanner waits for, as the data source tells it.
    controller.updateScanPanel(0);
    settle();
    if (QWidget* panel = controller.scanPanel())
        visit({QStringLiteral("t20-scan-panel"), panel, kdui::CloseKeys::None, {}});
    controller.hideScanPanel();
    controller.hideMainWindow();
    settle();
}

}  // namespace

kdui::Walk walk(const QString& bundleDir)
{
    return {QStringLiteral("T20"), [bundleDir](const kdui::Visitor& visit) {
                kd::Bundle::setMainBundlePath(bundleDir);
                visitController(true, visit);
                visitController(false, visit);
                kd::Bundle::setMainBundlePath(QString());
            }};
}

}  // namespace t20_walk
