// The settings window controller: basic settings, custom paper sizes and the scan area.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

void ComKestoElectronicsT20ZQUIController::initBasicSettingUI() {}
void ComKestoElectronicsT20ZQUIController::initAreaSelectionUI() {}
void ComKestoElectronicsT20ZQUIController::takeScanAreaControls(bool forPrescan) { (void)forPrescan; }
void ComKestoElectronicsT20ZQUIController::resetScanArea() {}
