// The settings window's artwork: the one way the window loads its images from the data
// source's bundle, and every image name it asks for.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The separator pattern between the preview controls.
inline constexpr const char* kZQSeparatorImage = "SPL_LineLink_N.tiff";

// The named image of the data source's bundle (kd::imageNamed); null when absent.
QImage ZQBundleImage(const QString& name);
QPixmap ZQBundlePixmap(const QString& name);
// The caution icon of `size`, badged with the application's icon on the lower right.
QPixmap ZQAlertIcon(const QSize& size, bool badgeAppIcon);
// The windows' icon: the image the bundle's Info.plist names under CFBundleIconFile.
QString ZQWindowIconName();
QIcon ZQWindowIcon();

// Every image name the window asks for, as it asks for it.
QStringList ZQRollOverImageNames();  // roll-over buttons and step marks
QStringList ZQCursorImageNames();    // the preview's crop and pan cursors
QStringList ZQImageNamesInUse();     // all of them, each once
