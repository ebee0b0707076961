// The settings window controller: tone settings, the image-filter parameters and the gamma palette.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

void ComKestoElectronicsT20ZQUIController::buildToneSettingView() {}
void ComKestoElectronicsT20ZQUIController::initToneSettingUI() {}

QVariantMap ComKestoElectronicsT20ZQUIController::currentImageFilterParam() {
    return {};
}
