// The host's window the settings window belongs to: the data source hands its id (the
// host's hParent) to the window in the parameter "HostWindow", and the settings window is
// made a transient of it, so that the window manager keeps it over the host's window and
// never lets it fall behind.
#pragma once

#include <QVariantMap>

class QWidget;

// Makes `window` a transient of the host's window named in `parameters`; nothing when none
// is named or the window system cannot reach it.
void ZQKeepOverHostWindow(QWidget* window, const QVariantMap& parameters);
