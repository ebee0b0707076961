// Codes and keys shared with the application: event classes, ids and parameter keywords,
// the launch record and the settings record "ZQ_AppSetting".
#pragma once

#include "PelAgentProtocol.h"

namespace PerchKeys {

using namespace PelAgentProtocol;

}  // namespace PerchKeys
