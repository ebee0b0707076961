// The settings window controller: what the tone panel asks of the preview after a change.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

// The preview's delayed re-filter belongs to the prescan panel, which is not wired in yet:
// until it is, a tone change leaves the preview as it is.
void ComKestoElectronicsT20ZQUIController::toneRequestImageFilter() {}
