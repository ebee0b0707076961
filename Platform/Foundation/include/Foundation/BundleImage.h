// Named images of a bundle, the one way every program and module here loads its artwork.
//
// The artwork is drawn as SVG: Resources/[subdir/]<stem>.svg, where <stem> is the asked name
// without a picture extension (".png", ".tiff", ".tif", ".icns", ".svg"), so a name such as
// "TPL_DragMouseV_N.tiff" and "pel_osx" both find their drawing. The drawing's own size
// (its width and height) is the image's size in points; it is rendered at the screen's
// device pixel ratio, rounded up, and carries that ratio. Rendered images are kept per file.
// Thread-safe.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include "Foundation/Bundle.h"
#include "Foundation/Export.h"

namespace kd {

// The image, or a null image when the bundle holds no such drawing or it cannot be read.
KD_FOUNDATION_EXPORT QImage imageNamed(const Bundle& bundle, const QString& name, const QString& subdir = {});

// The same image as an icon (a null icon when absent).
KD_FOUNDATION_EXPORT QIcon iconNamed(const Bundle& bundle, const QString& name, const QString& subdir = {});

// The file the image is drawn from; empty when absent.
KD_FOUNDATION_EXPORT QString imagePathNamed(const Bundle& bundle, const QString& name, const QString& subdir = {});

}  // namespace kd
