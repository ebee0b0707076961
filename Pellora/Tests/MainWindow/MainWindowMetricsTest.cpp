// The main window's size and placement rules with exact numbers.
#include <gtest/gtest.h>

#include "PelMainWindowMetrics.h"

#include <cmath>

namespace M = PelMainWindowMetrics;

TEST(MainWindowMetrics, DividerLimitsKeepBothPanesUsable)
{
    EXPECT_EQ(M::constrainMinCoordinate(0), 179);
    EXPECT_EQ(M::constrainMinCoordinate(50), 229);
    EXPECT_EQ(M::constrainMaxCoordinate(1000), 382);
}

TEST(MainWindowMetrics, RightPaneIsRaisedTo618WideAtTheLeftPanesCost)
{
    // 900 wide, left pane dragged to 400: 497 by subtraction, raised to 618, left 279.
    const auto frames = M::splitViewResizeSubviews({900, 500}, {0, 0, 400, 480}, {403, 0, 497, 480}, 3);
    EXPECT_EQ(frames.left, QRect(0, 0, 279, 500));
    EXPECT_EQ(frames.right, QRect(282, 0, 618, 500));
    // A right pane already wide enough keeps the left pane's width; both take the height.
    const auto wide = M::splitViewResizeSubviews({1200, 700}, {0, 0, 300, 600}, {303, 0, 897, 600}, 3);
    EXPECT_EQ(wide.left, QRect(0, 0, 300, 700));
    EXPECT_EQ(wide.right, QRect(303, 0, 897, 700));
}

TEST(MainWindowMetrics, PreviewAreaFollowsTheWindowAndTheTopBar)
{
    M::PreviewInput in;
    in.windowFrame = {1200, 800};
    in.contentHeight = 778;
    in.leftPaneWidth = 300;
    in.toolbarHeight = 40;
    in.windowMinSize = {800, 600};
    EXPECT_EQ(M::previewSize(in, false), QSizeF(897, 627));
    in.topbarCollapsed = true;
    EXPECT_EQ(M::previewSize(in, false), QSizeF(897, 724));
    // At the minimum size the top bar counts as expanded: 800 - 185, 600 - (22 + 111 + 40).
    EXPECT_EQ(M::previewSize(in, true), QSizeF(615, 427));
}

TEST(MainWindowMetrics, FreeScanToolbarSpreadsItsLargeGaps)
{
    QMap<int, int> widths;
    for (int tag = 6000; tag <= 6011; ++tag)
        widths.insert(tag, 32);
    const QMap<int, int> xs = M::previewToolbarXs(800, widths, true);
    const QList<QPair<int, int>> expected{{6000, 10},  {6001, 47},  {6002, 84},  {6003, 121}, {6004, 158},
                                          {6005, 195}, {6006, 317}, {6007, 439}, {6008, 476}, {6009, 513},
                                          {6010, 635}, {6011, 763}, {6012, 763}};
    for (const auto& [tag, x] : expected)
        EXPECT_EQ(xs.value(tag, -1), x) << "tag " << tag;
}

TEST(MainWindowMetrics, JobScanToolbarLeavesOutTheRotateButtons)
{
    QMap<int, int> widths;
    for (int tag = 6000; tag <= 6011; ++tag)
        widths.insert(tag, 32);
    const QMap<int, int> xs = M::previewToolbarXs(800, widths, false);
    EXPECT_FALSE(xs.contains(6003));
    // Nine items, 288 wide: f = 502, G = trunc((502 - 30) / 4) = 118.
    EXPECT_EQ(xs.value(6002), 84);
    EXPECT_EQ(xs.value(6006), 84 + 32 + 118);
    EXPECT_EQ(xs.value(6007), 234 + 32 + 118);
    EXPECT_EQ(xs.value(6011), 763);
}

TEST(MainWindowMetrics, NarrowToolbarSpreadsAllGapsEvenly)
{
    QMap<int, int> widths;
    for (int tag = 6000; tag <= 6011; ++tag)
        widths.insert(tag, 32);
    // f = 450 - 10 - 384 = 56: G would be 2, so every gap is trunc(56 / 13) = 4.
    const QMap<int, int> xs = M::previewToolbarXs(450, widths, true);
    EXPECT_EQ(xs.value(6000), 10);
    EXPECT_EQ(xs.value(6001), 46);
    EXPECT_EQ(xs.value(6006), 10 + 6 * 32 + 6 * 4 - 4 + 4);
    EXPECT_EQ(xs.value(6011), 450 - 32 - 4);
}

TEST(MainWindowMetrics, CentredPairs)
{
    const M::PairX both = M::centredPair(300, 100, 120, true, true);
    EXPECT_EQ(both.first, 45);
    EXPECT_EQ(both.second, 155);
    // Only the output-settings button shown: it is centred.
    const M::PairX second = M::centredPair(300, 100, 120, false, true);
    EXPECT_EQ(second.second, 90);
    const M::PairX none = M::centredPair(301, 100, 120, false, false);
    EXPECT_EQ(none.first, 45);
    EXPECT_EQ(none.second, 155);
}

TEST(MainWindowMetrics, SettingAreaHeight)
{
    const QRect S(0, 0, 600, 500);
    // A collapsed band: the document is the scroll view's frame.
    EXPECT_EQ(M::topViewContentFrame(S, {0, 0, 600, 700}, {0, 100, 600, 0}, 24), S);
    // A taller scroll view: exactly as tall, from y 0.
    EXPECT_EQ(M::topViewContentFrame(S, {0, 0, 600, 400}, {0, 200, 600, 100}, 24), QRect(0, 0, 600, 500));
    // Otherwise the band's lower edge lies m above the bottom: N = 700 - 100 + 24.
    EXPECT_EQ(M::topViewContentFrame(S, {0, 0, 600, 700}, {0, 100, 600, 200}, 24), QRect(0, 76, 600, 624));
    // Before launching no margin is kept.
    EXPECT_EQ(M::topViewContentFrame(S, {0, 0, 600, 700}, {0, 100, 600, 200}, 0), QRect(0, 100, 600, 600));
}

TEST(MainWindowMetrics, TextLineHeights)
{
    EXPECT_EQ(M::stateLineHeight(14), 17);
    EXPECT_EQ(M::stateLineHeight(17), 17);
    // A wrapped state text takes its bounding height + 17.
    EXPECT_EQ(M::stateLineHeight(45), 62);
    // The info line always keeps room for one more line.
    EXPECT_EQ(M::infoLineHeight(14), 31);
}

TEST(MainWindowMetrics, ProcessWindowScanLayout)
{
    M::ProcLayoutInput in;
    in.scanLayout = true;
    in.stateLine = {200, 17};
    in.infoLine = {200, 31};
    in.spinner = {32, 32};
    in.cancel = {80, 28};
    const M::ProcLayout layout = M::procWindowLayout(in);
    // 17 + 10 + 31 + 10 + 32 + 10 + 28 = 138 high, 200 wide, + 40 each way.
    EXPECT_EQ(layout.content, QSize(240, 178));
    EXPECT_EQ(layout.stateLine, QRect(20, 141, 200, 17));
    EXPECT_EQ(layout.infoLine, QRect(20, 100, 200, 31));
    EXPECT_EQ(layout.spinner, QRect(104, 58, 32, 32));
    EXPECT_EQ(layout.cancel, QRect(80, 20, 80, 28));
}

TEST(MainWindowMetrics, EmptyInfoLineLetsTheSpinnerMoveUp)
{
    M::ProcLayoutInput in;
    in.stateLine = {200, 17};
    in.spinner = {32, 32};
    in.cancel = {80, 28};
    const M::ProcLayout layout = M::procWindowLayout(in);
    EXPECT_TRUE(layout.infoLine.isEmpty());
    EXPECT_EQ(layout.content, QSize(240, 137));
    EXPECT_EQ(layout.spinner.y(), layout.stateLine.y() - 10 - 32);
    // An info line without a state line stands at the top.
    M::ProcLayoutInput infoOnly = in;
    infoOnly.stateLine = {};
    infoOnly.infoLine = {200, 31};
    const M::ProcLayout top = M::procWindowLayout(infoOnly);
    EXPECT_EQ(top.infoLine.y(), top.content.height() - 20 - 31);
}

TEST(MainWindowMetrics, ProcessWindowEndLayoutButtons)
{
    M::ProcLayoutInput in;
    in.scanLayout = false;
    in.stateLine = {200, 17};
    in.spinner = {32, 32};
    in.backToMain = {100, 28};
    in.openFolder = {90, 28};
    in.openFolderShown = true;
    const M::ProcLayout both = M::procWindowLayout(in);
    EXPECT_EQ(both.backToMain.y(), both.openFolder.y());
    EXPECT_EQ(both.openFolder.x(), both.backToMain.x() + 100 + 10);
    EXPECT_EQ(both.backToMain.x(), (both.content.width() - 200) / 2);
    // Without the open-folder button the back button is centred alone.
    in.openFolderShown = false;
    const M::ProcLayout alone = M::procWindowLayout(in);
    EXPECT_EQ(alone.backToMain.x(), (alone.content.width() - 100) / 2);
    EXPECT_TRUE(alone.openFolder.isEmpty());
}

TEST(MainWindowMetrics, ProcessWindowGrowsAroundItsCentre)
{
    const QRect frame = M::procWindowFrame({100, 200, 300, 150}, {343, 193});
    EXPECT_EQ(frame.size(), QSize(400, 250));
    EXPECT_EQ(frame.center(), QRect(100, 200, 300, 150).center());
}

// Texts that come and go change the window's size by odd amounts many times in one job; around
// the centre it was placed at, each size sits within half a pixel of that centre, and the
// placed size lands on the placed frame again.
TEST(MainWindowMetrics, ProcessWindowKeepsItsCentreThroughOddSizes)
{
    const QRect placed(600, 400, 357, 207);
    const QPointF centre = QRectF(placed).center();
    const QSize sizes[] = {{321, 171}, {300, 150}, {343, 193}, {301, 151}, {340, 190}};
    EXPECT_EQ(M::procWindowFrame(centre, QSize(300, 150)), placed);
    for (const QSize& content : sizes) {
        const QRectF drawn = M::procWindowFrame(centre, content);
        EXPECT_LE(std::abs(drawn.center().x() - centre.x()), 0.5) << content.width();
        EXPECT_LE(std::abs(drawn.center().y() - centre.y()), 0.5) << content.height();
    }
}
