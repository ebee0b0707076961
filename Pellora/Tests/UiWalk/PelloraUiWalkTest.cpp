// Every window and view state of the application, walked as the program builds them with the
// bundle's texts, at the window's default and minimum sizes: texts fit their controls, no
// control covers or is cut off by another, every picture is there, every control has an
// accessible name in words, Tab reaches every control, and Esc and Ctrl+W close the windows
// a user expects them to close.
#include "KdUiWalkTests.h"
#include "PelloraUiWalk.h"

namespace {

const QString kBundle = QStringLiteral(PELLORA_BUNDLE);

kdui::Walk walk() { return pellora_walk::walk(kBundle); }
bool isKey(const QString& text) { return kdui::isRawKey(kBundle, text); }

const QStringList kViews{"pellora-main-free-scan",     "pellora-main-job-list",      "pellora-main-scanning",
                         "pellora-process-scanning",   "pellora-main-preview",       "pellora-main-confirm",
                         "pellora-process-finished",   "pellora-prefs-general",      "pellora-prefs-email",
                         "pellora-prefs-themes",       "pellora-prefs-plugins",      "pellora-panel-file-name",
                         "pellora-panel-options-pdf",  "pellora-panel-options-tiff", "pellora-panel-options-jpeg",
                         "pellora-alert",              "pellora-about"};

KD_UI_WALK_TESTS(PelloraWalk, walk, isKey, kViews)

}  // namespace
