// The data source's settings window, palettes and panels, walked as the module loads them
// with the bundle's texts, at the window's default and minimum sizes: texts fit their
// controls, no control covers or is cut off by another (nor one of another view laid over
// it), every picture is there, every control has an accessible name in words, every caption
// shows its value, no two buttons read the same, a panel shows all of itself at the window's
// opening size, titles carry no padding and stay on their pictures, no unit is said twice in a
// row, a text that says "Click X" has its X, Tab reaches every control, Esc and Ctrl+W close
// the windows a user expects them to close, and no two views look the same.
#include <QImage>
#include <QWidget>

#include "KdUiWalkTests.h"
#include "T20UiWalk.h"

namespace {

const QString kBundle = QStringLiteral(T20_BUNDLE);

kdui::Walk walk() { return t20_walk::walk(kBundle); }
bool isKey(const QString& text) { return kdui::isRawKey(kBundle, text); }

const QStringList kViews{"t20-settings-scan-simple",
                         "t20-settings-scan-simple-prescan",
                         "t20-settings-scan-advanced",
                         "t20-settings-scan-advanced-prescan",
                         "t20-palette-image",
                         "t20-palette-tone",
                         "t20-palette-preferences",
                         "t20-panel-info",
                         "t20-panel-maintenance",
                         "t20-progress",
                         "t20-scan-panel",
                         "t20-settings-settings",
                         "t20-settings-settings-preview"};

KD_UI_WALK_TESTS(T20Walk, walk, isKey, kViews)

// Each view the walk names shows something of its own: two views that look the same are one
// state under two names (the settings-only dialog has no simple mode to show).
TEST(T20WalkViews, NoTwoViewsLookTheSame)
{
    QList<QPair<QString, QImage>> seen;
    QStringList same;
    walk().run([&](const kdui::View& view) {
        view.window->show();
        const QImage image = view.window->grab().toImage();
        for (const auto& [name, other] : seen)
            if (other == image)
                same << name + QStringLiteral(" = ") + view.name;
        seen.append({view.name, image});
    });
    EXPECT_EQ(seen.size(), kViews.size());
    EXPECT_TRUE(same.isEmpty()) << kdui::lines(same);
}

}  // namespace
