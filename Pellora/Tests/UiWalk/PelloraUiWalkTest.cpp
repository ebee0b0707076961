// Every window and view state of the application, walked as the program builds them with the
// bundle's texts, at the window's default and minimum sizes: texts fit their controls, no
// control covers or is cut off by another, every picture is there, every control has an
// accessible name in words, Tab reaches every control, and Esc and Ctrl+W close the windows
// a user expects them to close.
#include <gtest/gtest.h>

#include "PelloraUiWalk.h"

namespace {

const QString kBundle = QStringLiteral(PELLORA_BUNDLE);

// Problems that remain only because a picture of the theme is not drawn yet.
const QStringList kMissingArt = {};

class PelloraWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { report = new kdui::WalkReport(kdui::checkWalk(pellora_walk::walk(kBundle), isKey)); }
    static void TearDownTestSuite()
    {
        delete report;
        report = nullptr;
    }
    static bool isKey(const QString& text) { return pellora_walk::isRawKey(kBundle, text); }
    static std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }
    static kdui::WalkReport* report;
};

kdui::WalkReport* PelloraWalk::report = nullptr;

TEST_F(PelloraWalk, VisitsEveryWindowAndView)
{
    const QStringList expected{"pellora-main-free-scan", "pellora-main-job-list",   "pellora-main-scanning",
                               "pellora-process-scanning", "pellora-main-preview",  "pellora-main-confirm",
                               "pellora-process-finished", "pellora-prefs-general", "pellora-prefs-email",
                               "pellora-prefs-themes",     "pellora-prefs-plugins", "pellora-panel-file-name",
                               "pellora-panel-options-pdf", "pellora-panel-options-tiff",
                               "pellora-panel-options-jpeg", "pellora-alert", "pellora-about"};
    EXPECT_EQ(lines(report->views), lines(expected));
}

TEST_F(PelloraWalk, EveryControlFitsIsSeenWholeShowsItsPictureAndIsNamed)
{
    QStringList unused;
    const QStringList left = kdui::withoutExpected(report->layout, kMissingArt, &unused);
    EXPECT_TRUE(left.isEmpty()) << left.size() << " problems:\n" << lines(left);
    EXPECT_TRUE(unused.isEmpty()) << "pictures now drawn, take them off the list:\n" << lines(unused);
}

TEST_F(PelloraWalk, TabReachesEveryControl)
{
    EXPECT_TRUE(report->tab.isEmpty()) << lines(report->tab);
}

TEST_F(PelloraWalk, EscAndCtrlWCloseTheSecondaryWindows)
{
    EXPECT_TRUE(report->keys.isEmpty()) << lines(report->keys);
}

}  // namespace
