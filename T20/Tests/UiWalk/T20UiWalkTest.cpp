// The data source's settings window, palettes and panels, walked as the module loads them with
// the bundle's texts, at the window's default and minimum sizes: texts fit their controls, no
// control covers or is cut off by another, every picture is there, every control has an
// accessible name in words, Tab reaches every control, and Esc and Ctrl+W close the windows
// a user expects them to close.
#include <gtest/gtest.h>

#include "T20UiWalk.h"

namespace {

const QString kBundle = QStringLiteral(T20_BUNDLE);

// Problems that remain only because a picture of the theme is not drawn yet.
const QStringList kMissingArt = {};

class T20Walk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { report = new kdui::WalkReport(kdui::checkWalk(t20_walk::walk(kBundle), isKey)); }
    static void TearDownTestSuite()
    {
        delete report;
        report = nullptr;
    }
    static bool isKey(const QString& text) { return t20_walk::isRawKey(kBundle, text); }
    static std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }
    static kdui::WalkReport* report;
};

kdui::WalkReport* T20Walk::report = nullptr;

TEST_F(T20Walk, VisitsEveryWindowAndView)
{
    const QStringList expected{"t20-settings-scan-simple", "t20-settings-scan-advanced", "t20-palette-image",
                               "t20-palette-tone",         "t20-palette-preferences",    "t20-panel-info",
                               "t20-panel-maintenance",    "t20-progress",               "t20-scan-panel",
                               "t20-settings-settings-simple", "t20-settings-settings-advanced"};
    EXPECT_EQ(lines(report->views), lines(expected));
}

TEST_F(T20Walk, EveryControlFitsIsSeenWholeShowsItsPictureAndIsNamed)
{
    QStringList unused;
    const QStringList left = kdui::withoutExpected(report->layout, kMissingArt, &unused);
    EXPECT_TRUE(left.isEmpty()) << left.size() << " problems:\n" << lines(left);
    EXPECT_TRUE(unused.isEmpty()) << "pictures now drawn, take them off the list:\n" << lines(unused);
}

TEST_F(T20Walk, TabReachesEveryControl)
{
    EXPECT_TRUE(report->tab.isEmpty()) << lines(report->tab);
}

TEST_F(T20Walk, EscAndCtrlWCloseTheSecondaryWindows)
{
    EXPECT_TRUE(report->keys.isEmpty()) << lines(report->keys);
}

}  // namespace
