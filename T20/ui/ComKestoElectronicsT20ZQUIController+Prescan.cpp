// The settings window controller: the prescan, the preview frame and the keyboard focus views.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

void ComKestoElectronicsT20ZQUIController::initPrescanUI() {}
void ComKestoElectronicsT20ZQUIController::clearScanImage() { mHasPreviewImage = false; }
