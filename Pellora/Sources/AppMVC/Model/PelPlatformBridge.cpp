#include "PelPlatformBridge.h"

QString pelSystemLocalizedString(const QString& key)
{
    return key;
}

std::shared_ptr<PelUserDefaults> pelSystemUserDefaults()
{
    static const std::shared_ptr<PelUserDefaults> defaults = std::make_shared<PelMemoryUserDefaults>();
    return defaults;
}
