#include "ui/ZQImages.h"

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"

namespace {

const kd::Bundle& ImageBundle() {
    if (const kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&ZQBundleImage)))
        return *bundle;
    if (const kd::Bundle* bundle = kd::Bundle::withIdentifier(QStringLiteral("com.kestoElectronics.t20"))) return *bundle;
    return kd::Bundle::main();
}

}  // namespace

QImage ZQBundleImage(const QString& name) { return kd::imageNamed(ImageBundle(), name); }

QPixmap ZQBundlePixmap(const QString& name) { return QPixmap::fromImage(ZQBundleImage(name)); }

QString ZQWindowIconName() {
    return ImageBundle().objectForInfoDictionaryKey(QStringLiteral("CFBundleIconFile")).toString();
}

QIcon ZQWindowIcon() { return kd::iconNamed(ImageBundle(), ZQWindowIconName()); }

QStringList ZQImageNamesInUse() {
    QStringList names = ZQRollOverImageNames() + ZQCursorImageNames();
    names << QString::fromLatin1(kZQSeparatorImage) << ZQWindowIconName();
    names.removeDuplicates();
    return names;
}
