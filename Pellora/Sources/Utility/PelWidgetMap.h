// Where the application's controls are on the screen, for the desktop acceptance suite.
//
// When the environment names a file in KD_WIDGET_MAP, the application writes into it (and
// rewrites it whenever it changes) a JSON description of its visible top-level windows: each
// window's X window id, title, frame and transient parent, and for each visible control its
// class, tag, object name, text and rectangle in screen coordinates; an open menu lists its
// items with their rectangles, a list or table its visible rows. The suite reads it only to
// know where to click; what it checks it reads from the screen, the X server and the files.
// Without the variable nothing is installed.
#pragma once

class QObject;

namespace PelWidgetMap {

// Starts the map when KD_WIDGET_MAP is set; `parent` (the application) owns its timer.
void installFromEnvironment(QObject* parent);

}  // namespace PelWidgetMap
