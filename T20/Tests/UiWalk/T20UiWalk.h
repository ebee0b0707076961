// The settings window of the data source as it is loaded from the bundle, for the layout
// tests and the screenshot program: both setting modes of a scanning dialog, each also with
// its preview area, the settings-only dialog before and after a preview, the Image, Tone and
// Preferences palettes, the scanner information and maintenance panels, the progress window
// and the scan panel. The walk brings checks of its own (captions without values, views laid
// over other views' controls, buttons of one title, panels that scroll, padded titles).
#pragma once

#include "KdUiWalk.h"

namespace t20_walk {

// The walk over the staged bundle (bundleDir: lib/twain/T20.ds of the build's stage).
kdui::Walk walk(const QString& bundleDir);


}  // namespace t20_walk
