// The settings window controller: window state, palettes, alerts, help.
#include <QEventLoop>
#include <QWidget>

#include "ui/ComKestoElectronicsT20ZQUIController.h"

struct ZQThumbnailTaskState {};

bool ComKestoElectronicsT20ZQUIController::confirmModeSwitch() { return runModalResetSettingsAlert() != 0; }
void ComKestoElectronicsT20ZQUIController::saveMainUISettings() {}
void ComKestoElectronicsT20ZQUIController::storeWindowState() {}
void ComKestoElectronicsT20ZQUIController::savePalettes() {}
void ComKestoElectronicsT20ZQUIController::restorePalettes() {}
void ComKestoElectronicsT20ZQUIController::hidePalettes() {}
void ComKestoElectronicsT20ZQUIController::syncAllSettingUI() {}
void ComKestoElectronicsT20ZQUIController::fieldTextDidChange(QWidget* field) { (void)field; }
int ComKestoElectronicsT20ZQUIController::runModalResetSettingsAlert() { return 1; }
QPixmap ComKestoElectronicsT20ZQUIController::createAlertIcon(const QSize& size, bool) const { return QPixmap(size); }
void ComKestoElectronicsT20ZQUIController::bringToFront(QWidget* window) {
    if (window != nullptr) window->raise();
}
void ComKestoElectronicsT20ZQUIController::showZQHelp() {}
QWidget* ComKestoElectronicsT20ZQUIController::palette(int) const { return nullptr; }
void ComKestoElectronicsT20ZQUIController::exitModalAlert(QWidget*) {}
int ComKestoElectronicsT20ZQUIController::runModalAlertWindow(QWidget*) { return 0; }
std::optional<bool> ComKestoElectronicsT20ZQUIController::runUserNotification(const QString&, const QString&,
                                                                              const QString&) {
    return std::nullopt;
}
bool ComKestoElectronicsT20ZQUIController::openHelpPage(const QString&) { return false; }
void ComKestoElectronicsT20ZQUIController::showThumbnailImage(std::shared_ptr<ZQThumbnailTaskState>) {}
void ComKestoElectronicsT20ZQUIController::loadStateAlerts() {}
int ComKestoElectronicsT20ZQUIController::runModalContinueModeAlert(bool, const QString&) { return 0; }
int ComKestoElectronicsT20ZQUIController::runModalRollerExchangeAlert(const QString&, bool, bool) { return 1; }
