// The preview frame's arithmetic: unit conversions, zoomed layout, handles and the limits
// of dragging and setting the crop rectangle.
#include <gtest/gtest.h>

#include <QRectF>

#include <string>
#include <vector>

#include "ui/ZQPreviewGeometry.h"

using namespace zqpreview;

namespace {

// Compares each side on its own, so a failure names the side that is off, and what tells which
// table row it was. The comparison allows a few units of rounding in the last place.
void ExpectRect(const QRectF& actual, const QRectF& expected, const std::string& what) {
    EXPECT_DOUBLE_EQ(actual.x(), expected.x()) << what;
    EXPECT_DOUBLE_EQ(actual.y(), expected.y()) << what;
    EXPECT_DOUBLE_EQ(actual.width(), expected.width()) << what;
    EXPECT_DOUBLE_EQ(actual.height(), expected.height()) << what;
}

}  // namespace

// Both directions use the frame's origin and the ratio of frame to base size. Here the ratio is
// 0.2 on both axes, so x is 20 + 100 x 0.2 = 40 and y is 30 + 200 x 0.2 = 70.
TEST(PreviewGeometry, BaseAndViewUnitsConvertThroughTheImageFrame) {
    const QRectF frame(20, 30, 200, 400);
    const QSizeF base(1000, 2000);
    ExpectRect(baseToView(QRectF(100, 200, 500, 1000), frame, base), QRectF(40, 70, 100, 200), "to view");
    ExpectRect(viewToBase(QRectF(40, 70, 100, 200), frame, base), QRectF(100, 200, 500, 1000), "to base");
    // Before the page has a size nothing divides by zero.
    ExpectRect(viewToBase(QRectF(40, 70, 100, 200), frame, QSizeF(0, 0)), QRectF(0, 0, 0, 0), "no base size");
    // A default QRectF has no size, which stands for a page that has not been laid out yet; the
    // result is the empty rectangle at the origin.
    ExpectRect(baseToView(QRectF(1, 2, 3, 4), QRectF(), base), QRectF(0, 0, 0, 0), "no frame");
}

TEST(PreviewGeometry, ZoomedViewKeepsThePageAspectAndNeverShrinksBelowTheClipArea) {
    struct Case {
        const char* name;
        double z;
        QSizeF base;
        QSizeF expected;
    };
    // Above zoom 1 the page is fitted into the enlarged clip area. The tall page in 600 x 800
    // would be about 267 wide and is raised to 300; the wide page in 1200 x 1600 becomes 1200 x
    // 600. At zoom 0.5 the clip size is simply halved.
    const std::vector<Case> cases{
        {"zoom 1 fills the clip area", 1.0, {1000, 1000}, {300, 400}},
        {"zoom 0.5 halves it", 0.5, {1000, 1000}, {150, 200}},
        {"square page at zoom 2", 2.0, {1000, 1000}, {600, 600}},
        {"tall page at zoom 2 keeps the clip width", 2.0, {1000, 3000}, {300, 800}},
        {"wide page at zoom 4", 4.0, {2000, 1000}, {1200, 600}},
    };
    for (const Case& c : cases) {
        const QSizeF size = zoomedViewSize(c.z, QSizeF(300, 400), c.base);
        // Fitting the aspect involves divisions, so a small tolerance is allowed.
        EXPECT_NEAR(size.width(), c.expected.width(), 1e-9) << c.name;
        EXPECT_NEAR(size.height(), c.expected.height(), 1e-9) << c.name;
    }
}

TEST(PreviewGeometry, ImageFrameKeepsAMarginAtZoomOneAndFillsTheViewWhenZoomed) {
    struct Case {
        const char* name;
        QRectF bounds;
        double z;
        QSizeF base;
        QRectF expected;
    };
    // The margin leaves 260 x 360, so the tall page is 180 x 360 and starts at (300 - 180) / 2 =
    // 60. In the last row the square is 261 wide and would start at y 69.5 and end at 330.5;
    // rounding outwards gives 69 to 331, a height of 262.
    const std::vector<Case> cases{
        {"square page in a tall view, 20-point margin", {0, 0, 300, 400}, 1.0, {1000, 1000}, {20, 70, 260, 260}},
        {"tall page is as high as the margin allows", {0, 0, 300, 400}, 1.0, {1000, 2000}, {60, 20, 180, 360}},
        {"zoom 2 fills the enlarged view", {0, 0, 600, 600}, 2.0, {1000, 1000}, {0, 0, 600, 600}},
        {"edges are made integral", {0, 0, 301, 400}, 1.0, {1000, 1000}, {20, 69, 261, 262}},
    };
    for (const Case& c : cases) ExpectRect(imageFrameFor(c.bounds, c.z, c.base), c.expected, c.name);
}

TEST(PreviewGeometry, MouseRegionsFindHandlesBeforeTheInside) {
    const QRectF crop(100, 100, 50, 40);
    // The index is the region number used everywhere else: 0 to 7 are handles and 8 is the inside.
    // A handle is 9 x 9 and starts 4 points before its anchor, so the right middle one, anchored
    // at (150, 120), starts at (146, 116).
    const auto regions = mouseRegions(crop);
    ExpectRect(regions[0], QRectF(96, 96, 9, 9), "top left");
    ExpectRect(regions[2], QRectF(146, 136, 9, 9), "bottom right");
    ExpectRect(regions[5], QRectF(146, 116, 9, 9), "right middle");
    ExpectRect(regions[8], crop, "inside");

    struct Case {
        const char* name;
        QPointF p;
        int region;
    };
    // Handles must be tested before the inside because they overlap it, as (100, 100) shows. The
    // far edge does not belong to a handle: the top-left one spans 96 to 105, so x = 105 misses
    // it.
    const std::vector<Case> cases{
        {"corner handle wins over the inside", {100, 100}, 0},
        {"inside", {125, 120}, 8},
        {"top middle handle", {125, 98}, 4},
        {"far edge of a handle is outside", {105, 96}, -1},
        {"outside everything", {160, 160}, -1},
        {"bottom left handle", {97, 143}, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(regionAt(regions, c.p), c.region) << c.name;

    EXPECT_EQ(regionMask(0), kEdgeTop | kEdgeLeft);
    EXPECT_EQ(regionMask(2), kEdgeRight | kEdgeBottom);
    EXPECT_EQ(regionMask(7), kEdgeLeft);
    // The inside and no region both have the mask 0, so the mask alone cannot tell a move from a
    // miss; the region number has to be checked first.
    EXPECT_EQ(regionMask(8), 0);
    EXPECT_EQ(regionMask(-1), 0);
}

TEST(PreviewGeometry, DraggingStaysInsideTheFrameAndAboveTheMinimumSize) {
    // Five base units a view point; the minimum of 100 base units is 20 points.
    const QRectF frame(0, 0, 200, 200);
    const QSizeF base(1000, 1000);
    const QSizeF minimum(100, 100);
    // The right and bottom edges are at 110, which is the fixed point for the left and top
    // handles.
    const QRectF b0(50, 50, 60, 60);
    struct Case {
        const char* name;
        int mask;
        QPointF delta;
        QRectF expected;
    };
    // A handle moves only its own edges and the opposite ones stay. Dragging the left one by 50
    // would leave 10 points, so it stops at 110 - 20 = 90. Mask 0 moves the whole rectangle and
    // keeps its size, so x can reach 200 - 60 = 140 at most.
    const std::vector<Case> cases{
        {"left handle to the right stops at the minimum, right edge stays", kEdgeLeft, {50, 0}, {90, 50, 20, 60}},
        {"left handle stops at the frame's left edge", kEdgeLeft, {-80, 0}, {0, 50, 110, 60}},
        {"right handle stops at the frame's right edge", kEdgeRight, {200, 0}, {50, 50, 150, 60}},
        {"right handle to the left stops at the minimum", kEdgeRight, {-55, 0}, {50, 50, 20, 60}},
        {"top handle up", kEdgeTop, {0, -30}, {50, 20, 60, 90}},
        {"top handle down stops at the minimum, bottom stays", kEdgeTop, {0, 100}, {50, 90, 60, 20}},
        {"bottom handle stops at the frame's bottom", kEdgeBottom, {0, 500}, {50, 50, 60, 150}},
        {"top-left corner moves both edges", kEdgeTop | kEdgeLeft, {-10, -10}, {40, 40, 70, 70}},
        {"moving stops at the right and top edges", 0, {500, -500}, {140, 0, 60, 60}},
        {"moving stops at the left and bottom edges", 0, {-500, 500}, {0, 140, 60, 60}},
        {"moving inside", 0, {10, 5}, {60, 55, 60, 60}},
    };
    for (const Case& c : cases) ExpectRect(dragCropBounds(c.mask, b0, c.delta, frame, base, minimum), c.expected, c.name);
}

TEST(PreviewGeometry, SetCropRectCutsAtThePageEdgeOrRaisesToTheMinimum) {
    const QSizeF base(1000, 800);
    const QSizeF minimum(100, 100);
    struct Case {
        const char* name;
        QRectF in;
        QRectF expected;
    };
    // Each dimension is either cut at the page edge or raised to the minimum, not both. Starting
    // at 950, a width of 300 is cut to 50 and stays there, below the minimum of 100, because
    // raising it would push the rectangle off the page.
    const std::vector<Case> cases{
        {"too wide is cut at the right edge, too low raised", {900, 0, 300, 50}, {900, 0, 100, 100}},
        {"cut at the right edge is not raised to the minimum width", {950, 0, 300, 200}, {950, 0, 50, 200}},
        {"too small is raised", {0, 0, 50, 50}, {0, 0, 100, 100}},
        {"cut at the bottom edge", {0, 790, 100, 20}, {0, 790, 100, 10}},
        {"fits unchanged", {10, 20, 300, 400}, {10, 20, 300, 400}},
    };
    for (const Case& c : cases) ExpectRect(limitCropRect(c.in, base, minimum), c.expected, c.name);
}

TEST(PreviewGeometry, ZoomStepsRunOneTwoFourSixEight) {
    struct Case {
        double z;
        int direction;
        int expected;
    };
    // The ends hold: 8 upwards stays 8 and 1 downwards stays 1. A zoom between two steps goes to
    // the next step in the given direction, so 3.5 upwards gives 4.
    const std::vector<Case> cases{{1, 1, 2}, {2, 1, 4}, {4, 1, 6}, {6, 1, 8}, {8, 1, 8}, {8, -1, 6},
                                  {6, -1, 4}, {4, -1, 2}, {2, -1, 1}, {1, -1, 1}, {3.5, 1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(steppedZoom(c.z, c.direction), c.expected) << "from " << c.z << " by " << c.direction;
}

TEST(PreviewGeometry, FlipAndIntegralRectangles) {
    // Only y changes: 100 - 20 - 40 = 40. Applying the flip twice gives the original back, so the
    // same function serves both directions.
    ExpectRect(flipRect(QRectF(10, 20, 30, 40), 100), QRectF(10, 40, 30, 40), "flip");
    ExpectRect(flipRect(flipRect(QRectF(10, 20, 30, 40), 100), 100), QRectF(10, 20, 30, 40), "flip twice");
    // Edges are rounded outwards: 0.5 to 10.5 becomes 0 to 11, and 1.2 to 11.2 becomes 1 to 12.
    ExpectRect(integralRect(QRectF(0.5, 1.2, 10, 10)), QRectF(0, 1, 11, 11), "integral");
    // A rectangle without width gives a null rectangle, and its position is not kept.
    EXPECT_TRUE(integralRect(QRectF(5, 5, 0, 10)).isNull());
}
