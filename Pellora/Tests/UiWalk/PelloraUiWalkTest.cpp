// Every window and view state of the application, walked as the program builds them with the
// bundle's texts, at the window's default and minimum sizes: texts fit their controls, no
// control covers or is cut off by another, every picture is there, every control has an
// accessible name in words, Tab reaches every control, and Esc and Ctrl+W close the windows
// a user expects them to close. The rendered windows are looked at too: every text reads
// against what is drawn behind it, captions show a value, and the themed controls' slices meet
// cleanly at the pixel ratio the test runs at (CTest runs the walks at 1, 1.5 and 2).
//
// The light suite starts the program in its dark theme and switches in the preferences before
// it walks: the windows built before the switch must show the new theme whole.
#include "KdUiWalkTests.h"
#include "PelloraUiWalk.h"

namespace {

const QString kBundle = QStringLiteral(PELLORA_BUNDLE);

kdui::Walk darkWalk() { return pellora_walk::walk(kBundle, pellora_walk::Theme::Dark); }
kdui::Walk lightWalk() { return pellora_walk::walk(kBundle, pellora_walk::Theme::Light); }
bool isKey(const QString& text) { return kdui::isRawKey(kBundle, text); }

const QStringList kStates{"main-free-scan",     "main-job-save",       "main-job-mail",          "main-job-print",
                          "main-job-application", "main-not-connected", "main-scanning",     "process-scanning",       "main-preview",
                          "main-confirm",       "main-confirm-wide",       "process-finished",    "process-scan-finished",    "prefs-general",          "prefs-email",
                          "prefs-themes",       "prefs-plugins",       "panel-file-name",        "panel-options-pdf",
                          "panel-options-tiff", "panel-options-jpeg",  "alert",                  "about"};

QStringList viewsNamed(const QString& prefix)
{
    QStringList views;
    for (const QString& state : kStates)
        views << prefix + state;
    return views;
}

KD_UI_WALK_TESTS(PelloraWalk, darkWalk, isKey, viewsNamed(QStringLiteral("pellora-")))
KD_UI_WALK_LOOK_TEST(PelloraWalk)

KD_UI_WALK_TESTS(PelloraLightWalk, lightWalk, isKey, viewsNamed(QStringLiteral("pellora-light-")))
KD_UI_WALK_LOOK_TEST(PelloraLightWalk)

}  // namespace
