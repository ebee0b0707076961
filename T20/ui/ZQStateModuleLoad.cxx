// Compiled into the module T20 only (not into T20_static, whose tests choose their own
// window): a host that loads the data source finds the settings window under its class
// name from the moment the module is loaded.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

namespace {

const bool sRegistered = (RegisterComKestoElectronicsT20ZQUIController(), true);

}  // namespace
