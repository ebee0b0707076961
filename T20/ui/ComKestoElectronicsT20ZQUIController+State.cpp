// The settings window controller: window state, palettes, alerts, help, scanner access and the modal window stack.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

bool ComKestoElectronicsT20ZQUIController::confirmModeSwitch() { return true; }
void ComKestoElectronicsT20ZQUIController::saveMainUISettings() {}
void ComKestoElectronicsT20ZQUIController::storeWindowState() {}
void ComKestoElectronicsT20ZQUIController::savePalettes() {}
void ComKestoElectronicsT20ZQUIController::restorePalettes() {}
void ComKestoElectronicsT20ZQUIController::hidePalettes() {}
void ComKestoElectronicsT20ZQUIController::syncAllSettingUI() {}
void ComKestoElectronicsT20ZQUIController::fieldTextDidChange(QWidget* field) { (void)field; }
