// The models' link to the platform layer: the application's localized strings, its
// current localization and its standard user defaults.
#pragma once

#include "PelModelEnv.h"

QString pelSystemLocalizedString(const QString& key);
std::shared_ptr<PelUserDefaults> pelSystemUserDefaults();

// The localization the application runs in, named as the models' locale tables name it
// ("Japanese", "English", "zh_CN", "pt", ...), whether the bundle's folders use ISO codes
// or the older names.
QString pelSystemLocaleStr();
// The same naming for one language tag or localization name; empty for an empty tag.
QString pelLocaleStrFromLanguage(const QString& tag);
