// The agent's windows as it builds them, for the layout tests and the screenshot program: its
// menu with the default entries and with a user's jobs, and its About window.
#pragma once

#include "KdUiWalk.h"

namespace perch_walk {

// The walk over the staged bundle (bundleDir: share/PerchApp of the build's stage).
kdui::Walk walk(const QString& bundleDir);


}  // namespace perch_walk
