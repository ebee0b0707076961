// The models' link to the platform layer: the application's localized strings and its
// standard user defaults.
#pragma once

#include "PelModelEnv.h"

QString pelSystemLocalizedString(const QString& key);
std::shared_ptr<PelUserDefaults> pelSystemUserDefaults();
