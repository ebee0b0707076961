// Finding installed applications through their desktop entries, as the freedesktop.org
// menu specification lays them out: "applications" folders under $XDG_DATA_HOME and each
// folder of $XDG_DATA_DIRS, searched in that order. An application is named either by its
// desktop-file id ("org.example.Viewer") or by the Name of its entry; the result is the
// path of the entry, which is what launching and icon lookups take.
#pragma once

#include <QString>

namespace PelDesktopApps {

// The entry of the application with that id or name; empty when none is installed.
// A name that is itself the path of an existing entry or program is returned unchanged.
QString applicationPath(const QString& name);

// The entry of the application registered as default handler of a MIME type or URL scheme
// ("x-scheme-handler/mailto") in the mimeapps.list files; empty when none.
QString defaultHandlerPath(const QString& mimeType);

}  // namespace PelDesktopApps
