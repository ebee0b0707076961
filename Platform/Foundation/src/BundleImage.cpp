/*
 * Finds a bundle's SVG drawings by name and turns them into images and icons at the screen's pixel
 * density. A name becomes a path through the bundle's localized resource lookup, then a cached or
 * freshly drawn image. The cache is shared by all threads under one mutex.
 */
#include "Foundation/BundleImage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>
#include <mutex>

namespace kd {

namespace {

// Lets callers keep asking for "icon.png" while the SVG "icon" is found. Only one listed suffix is
// removed; other endings, as in "icon.v2", stay.
QString stemOf(const QString& name) {
    static const char* const kPictureTypes[] = {".png", ".tiff", ".tif", ".icns", ".svg"};
    for (const char* type : kPictureTypes) {
        const QLatin1String suffix(type);
        if (name.endsWith(suffix, Qt::CaseInsensitive)) return name.chopped(suffix.size());
    }
    return name;
}

int renderRatio() {
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    const qreal ratio = app != nullptr ? app->devicePixelRatio() : 1.0;
    // Rounded up so that a 1.5 screen gets a drawing at 2, to be scaled down rather than up.
    return std::max(1, int(std::ceil(ratio)));
}

QImage render(const QString& path, int ratio) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) return {};
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    }
    // Set after painting, because a painter on an image with a ratio would scale its coordinates
    // again. A 16x16 drawing at ratio 2 has 32x32 pixels and still displays at 16x16.
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace

QString imagePathNamed(const Bundle& bundle, const QString& name, const QString& subdir) {
    const QString stem = stemOf(name);
    if (stem.isEmpty()) return {};
    return bundle.pathForResource(stem, QStringLiteral("svg"), subdir);
}

QImage imageNamed(const Bundle& bundle, const QString& name, const QString& subdir) {
    const QString path = imagePathNamed(bundle, name, subdir);
    if (path.isEmpty()) return {};
    const int ratio = renderRatio();
    // A drawing replaced on disk is drawn again.
    const QFileInfo file(path);
    const QString key = QString::number(ratio) + QLatin1Char(':') +
                        QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':') +
                        QString::number(file.size()) + QLatin1Char(':') + file.absoluteFilePath();
    static std::mutex mutex;
    static QHash<QString, QImage> cache;
    {
        std::lock_guard lock(mutex);
        auto it = cache.constFind(key);
        if (it != cache.constEnd()) return *it;
    }
    // Drawn without the lock, so two threads may draw the same image; the results are equal and
    // the later one is kept.
    QImage image = render(path, ratio);
    std::lock_guard lock(mutex);
    cache.insert(key, image);
    return image;
}

QIcon iconNamed(const Bundle& bundle, const QString& name, const QString& subdir) {
    const QImage image = imageNamed(bundle, name, subdir);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace kd
