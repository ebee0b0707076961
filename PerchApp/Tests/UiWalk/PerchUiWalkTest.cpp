// The agent's menu and About window, walked as the agent builds them with the bundle's texts,
// at the window's default and minimum sizes: texts fit their controls, no control covers or
// is cut off by another, every picture is there, every control has an
// accessible name in words, Tab reaches every control, and Esc and Ctrl+W close the windows
// a user expects them to close.
#include <gtest/gtest.h>

#include "PerchUiWalk.h"

namespace {

const QString kBundle = QStringLiteral(PERCH_BUNDLE);

// Problems that remain only because a picture of the theme is not drawn yet.
const QStringList kMissingArt = {};

class PerchWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { report = new kdui::WalkReport(kdui::checkWalk(perch_walk::walk(kBundle), isKey)); }
    static void TearDownTestSuite()
    {
        delete report;
        report = nullptr;
    }
    static bool isKey(const QString& text) { return perch_walk::isRawKey(kBundle, text); }
    static std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }
    static kdui::WalkReport* report;
};

kdui::WalkReport* PerchWalk::report = nullptr;

TEST_F(PerchWalk, VisitsEveryWindowAndView)
{
    const QStringList expected{"perch-menu-default", "perch-menu-jobs", "perch-about"};
    EXPECT_EQ(lines(report->views), lines(expected));
}

TEST_F(PerchWalk, EveryControlFitsIsSeenWholeShowsItsPictureAndIsNamed)
{
    QStringList unused;
    const QStringList left = kdui::withoutExpected(report->layout, kMissingArt, &unused);
    EXPECT_TRUE(left.isEmpty()) << left.size() << " problems:\n" << lines(left);
    EXPECT_TRUE(unused.isEmpty()) << "pictures now drawn, take them off the list:\n" << lines(unused);
}

TEST_F(PerchWalk, TabReachesEveryControl)
{
    EXPECT_TRUE(report->tab.isEmpty()) << lines(report->tab);
}

TEST_F(PerchWalk, EscAndCtrlWCloseTheSecondaryWindows)
{
    EXPECT_TRUE(report->keys.isEmpty()) << lines(report->keys);
}

}  // namespace
