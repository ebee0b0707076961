// The settings window of the data source as it is loaded from the bundle, for the layout
// tests and the screenshot program: both setting modes, set up for a scan and for settings
// only, the Image, Tone and Preferences palettes, the scanner information and maintenance
// panels, the progress window and the scan panel.
#pragma once

#include "KdUiWalk.h"

namespace t20_walk {

// The walk over the staged bundle (bundleDir: lib/twain/T20.ds of the build's stage).
kdui::Walk walk(const QString& bundleDir);


}  // namespace t20_walk
