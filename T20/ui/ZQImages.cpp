/*
 * Finds the bundle that holds the artwork and loads images and icons from it by name. The loaders
 * and the window icon all go through ImageBundle, so they look in the same place; ZQAlertIcon
 * instead composes its picture from the style's and the application's icons.
 */
#include "ui/ZQImages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"

namespace {

// Looks first for the bundle containing this very code, because in a host's process the main
// bundle may be the host's. The identifier and then the main bundle are the fallbacks.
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

QPixmap ZQAlertIcon(const QSize& size, bool badgeAppIcon) {
    QPixmap image(size);
    // A new pixmap's content is undefined, so it is cleared before the icons are blended in.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QIcon caution = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    caution.paint(&painter, QRect(QPoint(0, 0), size));
    if (badgeAppIcon) {
        // Painted second to lie over the caution icon; for 64 by 64 its rectangle starts at 32, 32
        // and measures 32 each way.
        const QIcon application = QGuiApplication::windowIcon();
        // The lower right quarter (y down here).
        application.paint(&painter, QRect(size.width() / 2, size.height() / 2, size.width() / 2, size.height() / 2));
    }
    return image;
}
