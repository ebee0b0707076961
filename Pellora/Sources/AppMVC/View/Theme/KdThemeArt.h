// The application's built-in theme art: every theme image name, drawn in code, for a bundle
// that ships no image of that name. Dark and light ("_white") variants, red and blue items.
// Unknown names answer a null image.
#pragma once

#include <QImage>
#include <QString>

namespace KdThemeArt {

QImage imageNamed(const QString& name);

}  // namespace KdThemeArt
