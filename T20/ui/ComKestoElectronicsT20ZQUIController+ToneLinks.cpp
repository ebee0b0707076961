// The settings window controller: what the tone panel asks of the preview after a change.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

// The prescan panel re-filters the preview a second after the last request.
void ComKestoElectronicsT20ZQUIController::toneRequestImageFilter() { requestImageFilter(); }
