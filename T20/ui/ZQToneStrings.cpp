/*
 * Finds the bundle by the address of a function compiled into it, so texts do not depend on which
 * program hosts them.
 */
#include "ui/ZQToneStrings.h"

#include "Foundation/Bundle.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"

QString ZQToneLocalized(const char* key) {
    kd::Bundle* bundle =
        kd::Bundle::containingAddress(reinterpret_cast<const void*>(&RegisterComKestoElectronicsT20ZQUIController));
    kd::Bundle& b = bundle != nullptr ? *bundle : kd::Bundle::main();
    return b.localizedString(QString::fromLatin1(key), QString());
}
