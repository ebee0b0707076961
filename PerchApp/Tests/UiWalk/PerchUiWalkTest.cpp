// The agent's menu and About window, walked as the agent builds them with the bundle's texts,
// at the window's default and minimum sizes: texts fit their controls, no control covers or
// is cut off by another, every picture is there, every control has an accessible name in
// words, Tab reaches every control, and Esc and Ctrl+W close the windows a user expects them
// to close.
#include "KdUiWalkTests.h"
#include "PerchUiWalk.h"

namespace {

const QString kBundle = QStringLiteral(PERCH_BUNDLE);

kdui::Walk walk() { return perch_walk::walk(kBundle); }
bool isKey(const QString& text) { return kdui::isRawKey(kBundle, text); }

const QStringList kViews{"perch-menu-default", "perch-menu-jobs", "perch-about"};

KD_UI_WALK_TESTS(PerchWalk, walk, isKey, kViews)
KD_UI_WALK_LOOK_TEST(PerchWalk)

}  // namespace
