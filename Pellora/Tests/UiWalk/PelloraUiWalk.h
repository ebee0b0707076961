// Every window and view state of the application as it builds them, for the layout tests and
// the screenshot program: the main window's views (job list, free scan, scanning, preview
// with pages, output to confirm, finished), the preferences window's tabs, the file-name and
// file-option panels, a themed alert and the About window.
#pragma once

#include <vector>

#include "KdUiWalk.h"

namespace pellora_walk {

// The walk over the staged bundle's texts (bundleDir: share/Pellora of the build's stage).
kdui::Walk walk(const QString& bundleDir);


}  // namespace pellora_walk
