// The current simplex engine's own cases; what it shares with the first generation runs in
// SimplexEnginesTest.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SimplexScan.h"

namespace {

using namespace simplex_scan;
using Option = CDetectSize3::tagOPTION;

Option defaults(bool topShadow = false) { return currentDefaults(topShadow); }
Info run(synth::Page& page, const Option& o, int bandLines = 0) { return runCurrent(page, o, bandLines); }

TEST(DetectSize3, BlankPageRollsBackToTheScannedAreaLessMargins) {
    auto page = synth::makePage(400, 600, {}, 8, 0, 200, synth::Look{180, 180, 180, 0, 0});
    // With no edge to find, the answer is built from the margins: 400 - 7 = 393 on the right,
    // while negative margins count as 0. A right margin of 500 cannot be taken off 400 columns, so
    // the left margin of 10 is used on that side too and the right edge becomes 390.
    struct Row { const char* name; int left, top, right; int32_t eLeft, eTop, eRight; } rows[] = {
        {"margins", 5, 3, 7, 5, 3, 393},
        {"negative margins", -5, -3, 0, 0, 0, 400},
        {"right margin wider than the page", 10, 0, 500, 10, 0, 390},
    };
    for (const auto& r : rows) {
        Option o = defaults();
        o.lLeftMargin = r.left;
        o.lTopMargin = r.top;
        o.lRightMargin = r.right;
        const Info info = run(page, o);
        EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0})) << r.name;
        EXPECT_EQ(info.lLeft, r.eLeft) << r.name;
        EXPECT_EQ(info.lTop, r.eTop) << r.name;
        EXPECT_EQ(info.lRight, r.eRight) << r.name;
        EXPECT_EQ(info.lBottom, 590) << r.name;  // every comparison: 600 - 11 + 1
        // Corner 0 pairs the left edge with the bottom and corner 2 the right edge with the top,
        // so both must follow the rolled-back rectangle and not stay at measured points.
        EXPECT_EQ(info.ptCorner[0], (tagEDGEPOINT{r.eLeft, 590})) << r.name;
        EXPECT_EQ(info.ptCorner[2], (tagEDGEPOINT{r.eRight, r.eTop})) << r.name;
    }
}

TEST(DetectSize3, SheetMuchShorterThanTheScanRollsBack) {
    const auto sheet = synth::turnedSheet(200, 160, 300, 220, 3);
    auto page = synth::makePage(400, 600, sheet);
    const Info info = run(page, defaults());
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_EQ(info.lTop, 0);
    EXPECT_EQ(info.lBottom, 590);
    EXPECT_EQ(info.lLeft, 0);
    EXPECT_EQ(info.lRight, 400);
}

TEST(DetectSize3, DisagreeingTopAndBottomSlantsGiveNoSlantButKeepTheRectangle) {
    // Top edge turned by 8 degrees, bottom edge level.
    const std::vector<synth::Pt> sheet = {{50, 40}, {350, 82}, {350, 570}, {50, 570}};
    auto page = synth::makePage(400, 600, sheet);
    const Info info = run(page, defaults());
    // {1, 0} is the level direction reported when no slant is accepted. The rectangle must still
    // lie near the drawn sheet; a full roll-back would give 0, 590, 0 and 400 instead.
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_NEAR(info.lTop, 40, 6);
    EXPECT_NEAR(info.lBottom, 570, 6);
    EXPECT_NEAR(info.lLeft, 50, 6);
    EXPECT_NEAR(info.lRight, 350, 6);
}

TEST(DetectSize3, SensorPointsOffTheTopEdgeDropTheSlant) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    Option far = defaults();
    far.ptSensor[0] = {100, 300};
    far.ptSensor[1] = {300, 300};
    far.lTopMargin = 30;
    const Info info = run(page, far);
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    // Step-top mode keeps the measured rectangle (slant roll-back, not the full one); with
    // the top edge as reference the top is lowered to the top margin.
    EXPECT_EQ(info.lTop, 30);
    // Half the turned width is 150 cos 3 + 260 sin 3 = 163.4, so the sheet's left extreme is 200 -
    // 163.4 = 36.6 and its right one 363.4. A bound of 390 therefore tells the measured right edge
    // from the full 400.
    EXPECT_NEAR(info.lLeft, 37, 10);
    EXPECT_LT(info.lRight, 390);
    // The corner has to move with the lowered top, or it would disagree with the rectangle.
    EXPECT_EQ(info.ptCorner[2], (tagEDGEPOINT{info.lRight, 30}));

    // The same page and sensor points with the top shadow as reference take the other path: the
    // measured rectangle is dropped as well and the full width comes back.
    Option farShadow = far;
    farShadow.bTopShadow = 1;
    const Info full = run(page, farShadow);
    EXPECT_EQ(full.lRight, 400);
    EXPECT_EQ(full.lLeft, 0);
}

TEST(DetectSize3, VeryLongExpectedPaperIsTooLong) {
    // 100 dpi: 900 mm are 3543 lines.
    const auto sheet = synth::turnedSheet(200, 1793, 200, 3560, 1.5);
    auto page = synth::makePage(400, 3600, sheet, 8, 0, 100);
    Option o = defaults();
    o.lBottomMargin = 20;
    o.lPaperLength = 3543;
    CDetectSize3 e;
    auto s = page.set();
    // The question is answered straight after set-up, before any line is fed, so it rests on the
    // options and the resolution. 900 / 25.4 * 100 = 3543.3 is cut to 3543, and the limit itself
    // already counts as too long.
    ASSERT_EQ(e.Initialize(s, o), 0);
    EXPECT_TRUE(e.IsTooLongPaper());
    o.lPaperLength = 3542;
    CDetectSize3 shorter;
    ASSERT_EQ(shorter.Initialize(s, o), 0);
    EXPECT_FALSE(shorter.IsTooLongPaper());
}

TEST(DetectSize3, RefusesBadSetUp) {
    CDetectSize3 e;
    std::vector<uint8_t> buf(100, 0);
    CImg::tagIMGSET s{buf.data(), 10, 10, 10, 200, 200, 8, 0};
    Option o = defaults();
    // One field is spoiled at a time and then restored, so every code can be tied to its cause.
    // The same engine object is reused to show that a refused set-up does not prevent a later good
    // one.
    s.xdpi = 0;
    EXPECT_EQ(e.Initialize(s, o), static_cast<int32_t>(0x80000003u));
    s.xdpi = 200;
    s.width = 0;
    EXPECT_EQ(e.Initialize(s, o), static_cast<int32_t>(0x80000002u));
    s.width = 10;
    EXPECT_EQ(e.Initialize(s, o), 0);
    // A band of another width is refused.
    CImg::tagIMGSET wide{buf.data(), 9, 10, 10, 200, 200, 8, 0};
    EXPECT_EQ(e.first(wide), static_cast<int32_t>(0x80000003u));
}

TEST(DetectSize3, UnequalResolutionsMapBackToTheScannedGrid) {
    // 400 x 200 dpi: the sheet is twice as wide in pixels as it is in lines per inch.
    const std::vector<synth::Pt> sheetLines = synth::turnedSheet(200, 310, 300, 520, 3);
    std::vector<synth::Pt> sheet;
    // Only x is doubled: the sheet keeps its shape on paper while its columns are twice as dense
    // as its lines.
    for (const auto& p : sheetLines) sheet.push_back({p.x * 2, p.y});
    auto page = synth::makePage(800, 600, sheet);
    CDetectSize3 e;
    auto set = page.set();
    // The record's resolution is changed by hand because the page was drawn at the default one;
    // the pixels stay as they are.
    set.xdpi = 400;
    ASSERT_EQ(e.Initialize(set, defaults()), 0);
    e.first(set);
    Info info{};
    e.result(info, defaults());
    // 36.6 and 363.4 are the extremes on the square grid, so the reported columns must be near 73
    // and 727. The top is counted in lines and is not doubled.
    EXPECT_NEAR(info.lLeft, 2 * 36.6, 20);
    EXPECT_NEAR(info.lRight, 2 * 363.4, 20);
    EXPECT_NEAR(info.lTop, 42.5, 10);
    // The slant's x is scaled back to the 400 dpi columns.
    EXPECT_NEAR(std::atan2(info.vSlant.y, info.vSlant.x / 2.0) * 180 / M_PI, 3, 1.0);
}

}  // namespace
