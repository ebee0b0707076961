/*
 * Checks the counting of black and white transitions along rows and down columns inside a
 * rectangle, on bi-level, grey and colour pages. edgeRecord prepares the request with a fixed
 * slice level of 128, and CountEdge writes both counts back into it. The counts start at -5, so a
 * test can tell a count of zero from a record that was left alone. Return code and last error are
 * checked side by side.
 */
#include <gtest/gtest.h>

#include "AnalysisTestImage.h"
#include "Analysis/Edge/CountEdge.h"
#include "Binarization/BinFuncInfo.h"
#include "Image/IpLastError.h"

using atest::Pic;

namespace {

tagCOUNT_EDGE_INFO edgeRecord(int32_t l, int32_t t, int32_t r, int32_t b) {
    tagCOUNT_EDGE_INFO e{};
    e.dwSize = COUNT_EDGE_INFO_SIZE;
    e.dwMethod = BINMETHOD_FIXED;
    e.lSliceLevel = 128;
    e.lSecondValue = 128;
    e.lLeft = l;
    e.lTop = t;
    // Right and bottom are exclusive: an area from 2 to 30 has column 29 as its last.
    e.lRight = r;
    e.lBottom = b;
    e.lHorizontal = e.lVertical = -5;
    return e;
}

}  // namespace

// A transition belongs to the pixel it starts from, and its neighbour may lie just outside the
// area. A mark at column 30 therefore still gives one for the step from 29 to 30, but none
// vertically. At the page's own edge there is no neighbour: a mark in column 39 of 40 has only the
// step from 38.
TEST(CountEdge, BilevelTransitionsInsideTheArea) {
    struct Case {
        const char* name;
        int32_t x, y;           // one black pixel (or -1 for none)
        bool allBlack;
        tagCOUNT_EDGE_INFO area;
        int32_t h, v;
    } cases[] = {
        {"white page", -1, -1, false, edgeRecord(0, 0, 40, 30), 0, 0},
        {"black page", -1, -1, true, edgeRecord(0, 0, 40, 30), 0, 0},
        {"one pixel inside", 10, 10, false, edgeRecord(2, 2, 30, 20), 2, 2},
        {"pixel in the area's last column", 29, 10, false, edgeRecord(2, 2, 30, 20), 2, 2},
        {"pixel just right of the area", 30, 10, false, edgeRecord(2, 2, 30, 20), 1, 0},
        {"pixel just below the area", 10, 20, false, edgeRecord(2, 2, 30, 20), 0, 1},
        {"pixel in the page's last column", 39, 5, false, edgeRecord(0, 0, 40, 30), 1, 2},
        {"pixel in the page's last row", 5, 29, false, edgeRecord(0, 0, 40, 30), 2, 1},
        {"empty area", 10, 10, false, edgeRecord(20, 2, 10, 20), 0, 0},
    };
    for (const auto& c : cases) {
        // Set bits are black. Five bytes hold exactly the 40 pixels of a row.
        Pic page(40, 30, 1, 1, c.allBlack ? 0xFF : 0x00, 5);  // rows not padded to words
        if (c.x >= 0) page.setBit(c.x, c.y);
        auto r = c.area;
        ASSERT_EQ(CountEdge(&page.info, &r), 0) << c.name;
        EXPECT_EQ(r.lHorizontal, c.h) << c.name;
        EXPECT_EQ(r.lVertical, c.v) << c.name;
        EXPECT_EQ(IpGetLastError(), 0) << c.name;
    }
}

TEST(CountEdge, GreyAndColourPages) {
    Pic grey(20, 10, 8, 1, 250);
    grey.g(5, 5) = 10;
    grey.g(6, 5) = 10;
    auto r = edgeRecord(0, 0, 20, 10);
    ASSERT_EQ(CountEdge(&grey.info, &r), 0);
    EXPECT_EQ(r.lHorizontal, 2);
    // Both columns of the two-pixel mark are entered and left once, 2 × 2 = 4, while the row sees
    // the mark as one piece and counts 2.
    EXPECT_EQ(r.lVertical, 4);

    // Identical planes count what one plane counts.
    Pic colour(20, 10, 8, 3, 250);
    colour.rgb(5, 5, 10, 10, 10);
    colour.rgb(6, 5, 10, 10, 10);
    auto c = edgeRecord(0, 0, 20, 10);
    // The planes add up to 6 and 12, and the division by three brings back 2 and 4.
    ASSERT_EQ(CountEdge(&colour.info, &c), 0);
    EXPECT_EQ(c.lHorizontal, 2);
    EXPECT_EQ(c.lVertical, 4);
    // A mark in one plane only: its transitions divided among three planes.
    Pic red(20, 10, 8, 3, 250);
    for (int32_t x = 3; x < 6; ++x) red.rgb(x, 5, 10, 250, 250);
    auto d = edgeRecord(0, 0, 20, 10);
    ASSERT_EQ(CountEdge(&red.info, &d), 0);
    EXPECT_EQ(d.lHorizontal, 0);  // 2 / 3
    EXPECT_EQ(d.lVertical, 2);    // 6 / 3
}

TEST(CountEdge, FailuresAndDepthsNotCounted) {
    Pic page(16, 16, 1, 1, 0);
    auto r = edgeRecord(0, 0, 16, 16);
    r.dwSize = 36;
    EXPECT_EQ(CountEdge(&page.info, &r), -1);
    EXPECT_EQ(IpGetLastError(), -1);
    // A refused record keeps its counts, so callers must look at the return code before reading
    // them.
    EXPECT_EQ(r.lHorizontal, -5);
    auto ok = edgeRecord(0, 0, 16, 16);
    EXPECT_EQ(CountEdge(nullptr, &ok), -1);
    EXPECT_EQ(CountEdge(&page.info, nullptr), -1);
    page.info.lpImage = nullptr;
    EXPECT_EQ(CountEdge(&page.info, &ok), -1);
    EXPECT_EQ(ok.lHorizontal, -5);
    // Depths that are not counted are no error: the call succeeds, the last error is 0 again after
    // the failures above, and the counts stay as they were.
    for (int32_t bps : {16, 4}) {
        Pic odd(16, 16, bps, 1, 0x5A);
        auto o = edgeRecord(0, 0, 16, 16);
        EXPECT_EQ(CountEdge(&odd.info, &o), 0);
        EXPECT_EQ(IpGetLastError(), 0);
        EXPECT_EQ(o.lHorizontal, -5);
        EXPECT_EQ(o.lVertical, -5);
    }
}
