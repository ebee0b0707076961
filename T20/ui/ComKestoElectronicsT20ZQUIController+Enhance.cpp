// The settings window controller: image enhancement, preferences palette and scanner information, favourites and roll-over buttons.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

void ComKestoElectronicsT20ZQUIController::setupRollOverButtons() {}
void ComKestoElectronicsT20ZQUIController::buildFavoriteControls() {}
void ComKestoElectronicsT20ZQUIController::updateFavoriteControls() {}
void ComKestoElectronicsT20ZQUIController::initImageEnhanceUI() {}
void ComKestoElectronicsT20ZQUIController::initExtraSettingUI() {}
void ComKestoElectronicsT20ZQUIController::initScannerInformationPanel() {}
