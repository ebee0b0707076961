// The layout tests every program runs over its walk, defined once: KD_UI_WALK_TESTS(Suite,
// walk, isRawKey, views) makes the test suite `Suite` whose tests check that
//   - the walk visits exactly `views`, in order;
//   - no control's text is cut, no controls overlap, none is cut off by its parent, every
//     picture is there and every control has an accessible name in words;
//   - Tab reaches every control of every window;
//   - Esc and Ctrl+W close the windows a user expects them to close.
// KD_UI_WALK_LOOK_TEST(Suite) adds the rendered look's test to such a suite.
// `walk` and `isRawKey` are callables: kdui::Walk() and bool(const QString&).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "KdUiWalk.h"

namespace kdui {

inline std::string lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

}  // namespace kdui

#define KD_UI_WALK_TESTS(Suite, walkFunction, isRawKeyFunction, expectedViews)                                   \
    class Suite : public ::testing::Test {                                                                       \
    protected:                                                                                                   \
        static void SetUpTestSuite() { report = new kdui::WalkReport(kdui::checkWalk(walkFunction(), isRawKeyFunction)); } \
        static void TearDownTestSuite()                                                                          \
        {                                                                                                        \
            delete report;                                                                                       \
            report = nullptr;                                                                                    \
        }                                                                                                        \
        static inline kdui::WalkReport* report = nullptr;                                                        \
    };                                                                                                           \
    TEST_F(Suite, VisitsEveryWindowAndView) { EXPECT_EQ(kdui::lines(report->views), kdui::lines(expectedViews)); } \
    TEST_F(Suite, EveryControlFitsIsSeenWholeShowsItsPictureAndIsNamed)                                          \
    {                                                                                                            \
        EXPECT_TRUE(report->layout.isEmpty()) << report->layout.size() << " problems:\n"                       \
                                              << kdui::lines(report->layout);                                    \
    }                                                                                                            \
    TEST_F(Suite, TabReachesEveryControl) { EXPECT_TRUE(report->tab.isEmpty()) << kdui::lines(report->tab); }    \
    TEST_F(Suite, EscAndCtrlWCloseTheSecondaryWindows)                                                           \
    {                                                                                                            \
        EXPECT_TRUE(report->keys.isEmpty()) << kdui::lines(report->keys);                                        \
    }

// Adds to a suite of KD_UI_WALK_TESTS whose walk checks the look (kdui::Walk::checkLook): every
// text reads against what is drawn behind it and no caption shows an empty value.
#define KD_UI_WALK_LOOK_TEST(Suite)                                                                              \
    TEST_F(Suite, EveryTextReadsAgainstWhatIsDrawnBehindIt)                                                     \
    {                                                                                                            \
        EXPECT_TRUE(report->look.isEmpty()) << report->look.size() << " problems:\n" << kdui::lines(report->look); \
    }
