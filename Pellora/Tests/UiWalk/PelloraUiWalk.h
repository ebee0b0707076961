// Every window and view state of the application as it builds them, for the layout tests and
// the screenshot program: the main window's views (job list, free scan, scanning, preview
// with pages, output to confirm, finished), the preferences window's tabs, the file-name and
// file-option panels, a themed alert and the About window.
#pragma once

#include <vector>

#include "KdUiWalk.h"

namespace pellora_walk {

enum class Theme { Dark, Light };
// The theme pop-up's rows of the two background themes (blue items).
constexpr int kDarkThemeRow = 1;
constexpr int kLightThemeRow = 4;

// The walk over the staged bundle's texts (bundleDir: share/Pellora of the build's stage).
// In the light theme the program starts dark and the theme is switched in the preferences
// before the walk; its views are named "pellora-light-...".
kdui::Walk walk(const QString& bundleDir, Theme theme = Theme::Dark);


}  // namespace pellora_walk
