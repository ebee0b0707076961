#include "ui/ZQPrescanPanel.h"

// The views belong to the controller's windows; the image is the panel's own copy.
ZQPrescanPanel::ZQPrescanPanel(ComKestoElectronicsT20ZQUIController& cntlr) : mCntlr(cntlr) {}
ZQPrescanPanel::~ZQPrescanPanel() = default;
