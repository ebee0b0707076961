/*
 * Checks the detection of a page's background colour and the painting of pixels close to it,
 * through the command record of ColorSaturation and through the helper functions below it. The
 * record's handle carries the state from create to detect, paint and release, and painting is
 * refused until detection has run. The all-in-one command does the work in one call and refuses a
 * record that already has a handle. Later tests take the helpers one at a time: sloping page
 * borders, isolated points and the edge bitmap.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Color/CColorSaturation.h"
#include "Color/ColorSaturation.h"
#include "Color/ColorSaturationFunc.h"
#include "ColorTestImage.h"

using ctest::Pic;
namespace csf = COLOR_SATURATION_FUNC;

namespace {

// The two levels of -1 ask for the defaults, which the create test reads back as 12 for the edge
// and 40 for the spare level. Zero corners set no limit: painting then reaches (0, 23) on a 24-row
// page.
tagCOLOR_SATURATION_INFO record(int32_t command) {
    tagCOLOR_SATURATION_INFO r{};
    r.dwSize = COLOR_SATURATION_INFO_SIZE;
    r.lCommand = command;
    r.lSpareLevel = -1;
    r.lEdgeLevel = -1;
    return r;
}

// Background 100 with a dark 3x3 block, a bright 4x4 block, a pixel of 89 (just below the
// widened background range, but not an edge against its neighbours) and one of 103.
void greyScene(Pic& p) {
    std::fill(p.px.begin(), p.px.end(), 100);
    for (int32_t y = 2; y < 5; ++y)
        for (int32_t x = 2; x < 5; ++x) p.set(x, y, 20);
    for (int32_t y = 16; y < 20; ++y)
        for (int32_t x = 16; x < 20; ++x) p.set(x, y, 250);
    // The step from 100 to 89 is 11, which is under the default edge level of 12, so this pixel
    // does not count as an edge. The scene needs at least 21 rows and 20 columns.
    p.set(12, 12, 89);
    p.set(5, 20, 103);
}

}  // namespace

TEST(ColorSaturation, ShortOrMissingRecordIsRefusedForEveryCommand) {
    Pic p(8, 8, 1, 100);
    // The size is checked before the command: release and the unknown command 7 return 0 with a
    // full record, but 13 with a short one.
    for (int32_t cmd = 0; cmd <= 7; ++cmd) {
        auto r = record(cmd);
        r.dwSize = COLOR_SATURATION_INFO_SIZE - 1;
        const auto before = p.px;
        EXPECT_EQ(ColorSaturation(&p.info, &r), 13) << cmd;
        EXPECT_EQ(r.hHandle, nullptr);
        EXPECT_EQ(p.px, before);
    }
    EXPECT_EQ(ColorSaturation(&p.info, nullptr), 13);
}

TEST(ColorSaturation, CommandOrderRules) {
    Pic p(8, 8, 1, 100);
    auto r = record(COLOR_SATURATION_CMD_RELEASE);
    EXPECT_EQ(ColorSaturation(&p.info, &r), 0);  // release without handle
    // An unknown command is accepted and does nothing; in particular it creates no handle.
    r.lCommand = 7;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 0);
    EXPECT_EQ(r.hHandle, nullptr);
    r.lCommand = COLOR_SATURATION_CMD_DETECT;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);  // no handle

    r.lCommand = COLOR_SATURATION_CMD_CREATE;
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    CColorSaturation* first = r.hHandle;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->EdgeLevel(), 12);
    EXPECT_EQ(first->SpareLevel(), 40);
    // The pointer is compared afterwards because a second create that replaced it would lose the
    // first object.
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);  // second create keeps the first handle
    EXPECT_EQ(r.hHandle, first);
    r.lCommand = COLOR_SATURATION_CMD_ALL;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);  // all-in-one refuses a kept handle

    r.lCommand = COLOR_SATURATION_CMD_PAINT;
    const auto before = p.px;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);  // painting before detection
    EXPECT_EQ(p.px, before);

    // The handle made above has lasted through the refused calls, so it must be released here.
    r.lCommand = COLOR_SATURATION_CMD_RELEASE;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 0);
    EXPECT_EQ(r.hHandle, nullptr);
}

TEST(ColorSaturation, RefusesPagesThatAreNotEightBit) {
    Pic p(8, 8, 1, 100);
    p.info.lBps = 16;
    auto r = record(COLOR_SATURATION_CMD_ALL);
    // This marker value shows that a refused call leaves the result field alone.
    r.lResult = 1234;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);
    EXPECT_EQ(r.lResult, 1234);
    EXPECT_EQ(r.hHandle, nullptr);
    p.info.lBps = 1;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);
    // The valid depth is restored so that the missing image is the only reason for the last
    // refusal.
    p.info.lBps = 8;
    p.info.lpImage = nullptr;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);
}

TEST(ColorSaturation, GreyPageKeepsMarksAndPaintsNearBackground) {
    Pic p(24, 24, 1);
    greyScene(p);
    auto r = record(COLOR_SATURATION_CMD_ALL);
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    // On a grey page the background level is repeated in the three low bytes, so 100 is reported
    // as 0x646464.
    EXPECT_EQ(r.lResult, 100 | 100 << 8 | 100 << 16);
    EXPECT_EQ(p.g(12, 12), 100);  // outside the range, no edge, isolated: painted over
    // The pixel of 103 lies inside the range of 100 to 132 found for this scene, so it is evened
    // out to the background.
    EXPECT_EQ(p.g(5, 20), 100);
    for (int32_t y = 2; y < 5; ++y)
        for (int32_t x = 2; x < 5; ++x) EXPECT_EQ(p.g(x, y), 20);
    for (int32_t y = 16; y < 20; ++y)
        for (int32_t x = 16; x < 20; ++x) EXPECT_EQ(p.g(x, y), 250);
}

TEST(ColorSaturation, StepwiseCommandsGiveTheRangesOfTheBackground) {
    Pic p(24, 24, 1);
    greyScene(p);
    auto r = record(COLOR_SATURATION_CMD_CREATE);
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    r.lCommand = COLOR_SATURATION_CMD_DETECT;
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    ASSERT_TRUE(r.hHandle->Detected());
    EXPECT_EQ(r.hHandle->BackgroundColor(), 0x646464u);
    EXPECT_EQ(r.hHandle->LowerBounds(), 0x646464u);  // 100
    EXPECT_EQ(r.hHandle->UpperBounds(), 0x848484u);  // 132: narrowed to 32 above the lower
    r.lCommand = COLOR_SATURATION_CMD_PAINT;
    // Mode and colour are set after create and detect and still take effect, so the paint command
    // reads them from the record at that time.
    r.lPaintMode = COLOR_SATURATION_PAINT_GIVEN;
    r.dwPaintColor = 7;
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    EXPECT_EQ(p.g(0, 23), 7);
    EXPECT_EQ(p.g(12, 12), 7);
    // The dark block is far from the background range and keeps its level even when a given colour
    // is painted.
    EXPECT_EQ(p.g(3, 3), 20);
    r.lCommand = COLOR_SATURATION_CMD_RELEASE;
    EXPECT_EQ(ColorSaturation(&p.info, &r), 0);
}

TEST(ColorSaturation, FlatHistogramHasNoBackgroundAndLeavesThePage) {
    Pic p(256, 4, 1);
    // Each of the 256 levels occurs four times, so no level stands out as a peak.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 256; ++x) p.set(x, y, static_cast<uint8_t>(x));
    const auto before = p.px;
    auto r = record(COLOR_SATURATION_CMD_ALL);
    // Finding no background counts as success for the caller; the result of -1 is what tells it
    // apart from a painted page.
    EXPECT_EQ(ColorSaturation(&p.info, &r), 0);
    EXPECT_EQ(r.lResult, -1);
    EXPECT_EQ(p.px, before);

    std::vector<uint32_t> h(256, 100);
    int32_t peak = 0, lo = 0, hi = 0;
    EXPECT_EQ(CColorSaturation::DetectBrightnessHistgram(h.data(), &peak, &lo, &hi), CColorSaturation::kNoBackground);
    EXPECT_EQ(CColorSaturation::DetectBrightnessHistgram(nullptr, &peak, &lo, &hi), 13);
}

TEST(ColorSaturation, BlackOrWhiteByLightness) {
    struct Case {
        uint8_t level;
        uint8_t painted;
    };
    // The two levels sit on either side of the switch: a background of 160 is painted black and
    // one of 161 white. The page is uniform, so one pixel stands for it.
    for (const Case c : {Case{160, 0}, Case{161, 255}}) {
        Pic p(6, 6, 3);
        p.fillRgb(c.level, c.level, c.level);
        auto r = record(COLOR_SATURATION_CMD_ALL);
        r.lPaintMode = COLOR_SATURATION_PAINT_BLACK_WHITE;
        ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
        for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(p.at(3, 3)[s], c.painted) << int(c.level);
    }
}

TEST(ColorSaturation, UnknownPaintModePaintsZero) {
    Pic p(6, 6, 1, 120);
    auto r = record(COLOR_SATURATION_CMD_ALL);
    // The unknown mode is not refused. The background of 120 is still found and painted over, but
    // with 0.
    r.lPaintMode = 9;
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    EXPECT_EQ(p.g(1, 1), 0);
}

TEST(ColorSaturation, ColourPageGetsItsOwnBackground) {
    Pic p(20, 20, 3);
    p.fillRgb(200, 180, 160);
    for (int32_t y = 3; y < 7; ++y)
        for (int32_t x = 3; x < 7; ++x) p.rgb(x, y, 10, 20, 30);
    // Three above the background in each sample, so it is painted over, while the dark block keeps
    // its colour.
    p.rgb(14, 14, 203, 183, 163);
    auto r = record(COLOR_SATURATION_CMD_ALL);
    r.ptA = {0, 0};
    // Right and bottom corners are given as width and height, one past the last pixel.
    r.ptB = {20, 0};
    r.ptC = {0, 20};
    r.ptD = {20, 20};
    r.lEdgeLevel = 16;
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    // The first sample goes into the low byte, the same order as on the grey page.
    EXPECT_EQ(static_cast<uint32_t>(r.lResult), 200u | 180u << 8 | 160u << 16);
    EXPECT_EQ(p.at(14, 14)[0], 200);
    EXPECT_EQ(p.at(14, 14)[1], 180);
    EXPECT_EQ(p.at(14, 14)[2], 160);
    EXPECT_EQ(p.at(4, 4)[0], 10);
}

TEST(ColorSaturation, PipelineCornersCoverTheWholePage) {
    Pic p(10, 7, 1, 50);
    auto r = record(COLOR_SATURATION_CMD_CREATE);
    r.ptA = {0, 0};
    r.ptB = {10, 0};
    r.ptC = {0, 7};
    r.ptD = {10, 7};
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    r.lCommand = COLOR_SATURATION_CMD_DETECT;
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    const auto& left = r.hHandle->ShapeLeft();
    const auto& right = r.hHandle->ShapeRight();
    ASSERT_EQ(left.size(), 8u);  // rows 0 to 7, both included
    ASSERT_EQ(right.size(), 8u);
    // Row 7 lies below the last page row, so the comparison stops after the seven real rows. The
    // right border of 10 is one past the last column.
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(left[i], 0);
        EXPECT_EQ(right[i], 10);
    }
    r.lCommand = COLOR_SATURATION_CMD_RELEASE;
    ColorSaturation(&p.info, &r);
}

TEST(ColorSaturation, CornersLimitThePaintedRegion) {
    Pic p(16, 16, 1, 160);
    auto r = record(COLOR_SATURATION_CMD_ALL);
    r.ptA = {4, 2};
    r.ptB = {12, 2};
    r.ptC = {4, 10};
    r.ptD = {12, 10};
    r.lPaintMode = COLOR_SATURATION_PAINT_GIVEN;
    r.dwPaintColor = 9;
    ASSERT_EQ(ColorSaturation(&p.info, &r), 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // The left and top corners belong to the region, the right and bottom ones do not:
            // columns 4 to 11 and rows 2 to 9 are painted.
            const bool inside = y >= 2 && y < 10 && x >= 4 && x < 12;
            EXPECT_EQ(p.g(x, y), inside ? 9 : 160) << x << "," << y;
        }
}

TEST(ColorSaturation, CornersOutOfOrderAreRefusedBeforePainting) {
    Pic p(16, 16, 1, 160);
    const auto before = p.px;
    auto r = record(COLOR_SATURATION_CMD_ALL);
    r.ptA = {0, 0};
    r.ptB = {16, 5};
    r.ptC = {0, 40};  // below the bottom corner D
    r.ptD = {16, 10};
    EXPECT_EQ(ColorSaturation(&p.info, &r), 13);
    // The page must be unchanged after the refusal, so the corners have to be checked before the
    // first pixel is written.
    EXPECT_EQ(p.px, before);
}

TEST(ColorSaturationFunc, ShapeSegments) {
    struct Case {
        const char* name;
        tagSATPOINT p1, p2;
        std::vector<int32_t> expected;
    };
    // The list holds one x for each row from the first point down to, but not including, the
    // second, and rows above the page are skipped. From (10, 0) to (0, 3) the offsets are 0, −10/3
    // = −3 and −20/3 = −6, truncated toward zero, which gives 10, 7, 4.
    const Case cases[] = {
        {"down-left with remainder", {10, 0}, {0, 3}, {10, 7, 4}},
        {"down-right", {0, 0}, {3, 2}, {0, 1}},
        {"starts above the page", {0, -4}, {8, 4}, {4, 5, 6, 7}},
        {"ends on row 0 from above", {0, -4}, {8, 0}, {}},
        {"level", {0, 3}, {9, 3}, {}},
        {"upward", {0, 5}, {2, 1}, {}},
        {"wholly above", {0, -5}, {2, -1}, {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> list;
        // The return value is 1 for an empty list too, so a caller has to look at the list to see
        // whether the segment covers any row.
        EXPECT_EQ(csf::GetShapeFrom2Poiunt(&c.p1, &c.p2, list), 1) << c.name;
        EXPECT_EQ(list, c.expected) << c.name;
    }
    std::vector<int32_t> list;
    EXPECT_EQ(csf::GetShapeFrom2Poiunt(nullptr, nullptr, list), 0);
}

TEST(ColorSaturationFunc, OnPoint) {
    const tagSATPOINT a{0, 0}, b{7, 2}, c{5, 3}, d{2, 3};
    // Row 1 on the line from (0, 0) to (7, 2) gives 1 × 7 / 2. Rows outside the segment, like −1
    // in the next check, are extrapolated along the same line.
    EXPECT_EQ(csf::GetOnPoint(1, &a, &b), 3);   // 3.5 truncated
    EXPECT_EQ(csf::GetOnPoint(-1, &a, &b), -3); // toward zero
    EXPECT_EQ(csf::GetOnPoint(9, &c, &d), 2);   // same row: the smaller x
    // Far corners: the exact value where it fits, the 32-bit bound where it does not.
    const tagSATPOINT lo{INT32_MIN, INT32_MIN}, hi{INT32_MAX, INT32_MAX};
    // The corners are 2^32 − 1 apart in both directions, more than 32 bits with sign can hold, so
    // the differences need wider arithmetic.
    EXPECT_EQ(csf::GetOnPoint(0, &lo, &hi), 0);
    const tagSATPOINT steep{0, 0}, far{INT32_MAX, 1};
    // The line moves INT32_MAX columns per row, so the exact x is that number squared; the result
    // stops at the 32-bit bound.
    EXPECT_EQ(csf::GetOnPoint(INT32_MAX, &steep, &far), INT32_MAX);
}

TEST(ColorSaturationFunc, EraseIsolatedPoint) {
    // 3 bytes by 4 rows.
    uint8_t map[12] = {
        0x01, 0x80, 0x10,  // pair across the first border; lone bit in the last byte
        0x01, 0x90, 0x00,  // pair across the border; lone 0x10 in the middle byte
        0x00, 0x18, 0x00,  // a pair inside the middle byte, no vertical partner
        0x00, 0x00, 0x00,
    };
    // Bit 0x01 of one byte and 0x80 of the next are neighbouring pixels, so the horizontal pass
    // must look across byte borders. The pair 0x18 in row 2 passes it and falls only to the
    // vertical pass.
    ASSERT_EQ(csf::EraseIsolatedPoint(map, 3, 4), 1);
    const uint8_t expected[12] = {
        0x01, 0x80, 0x10,  // first row copied as it is
        0x01, 0x80, 0x00,  // horizontal pass removed 0x10; the rest have partners above
        0x00, 0x00, 0x00,  // no partner above or below
        0x00, 0x00, 0x00,
    };
    EXPECT_EQ(0, std::memcmp(map, expected, sizeof map));
    EXPECT_EQ(csf::EraseIsolatedPoint(nullptr, 3, 4), 0);
}

TEST(ColorSaturationFunc, EdgeImageMarksBothPartners) {
    Pic p(9, 3, 1, 100);
    p.set(4, 1, 120);
    auto map = csf::GetEdgeImage(&p.info, 12);
    ASSERT_NE(map, nullptr);
    // bytes per row 2: (4,1) with its neighbours left, right, above and below.
    EXPECT_EQ(map[0], 0x08);
    // Column 4 is bit 0x08, and 0x1C adds columns 3 and 5. The step of 20 is above 12, and both
    // pixels of such a pair are marked, so unchanged neighbours appear as well.
    EXPECT_EQ(map[2], 0x1C);
    EXPECT_EQ(map[4], 0x08);
    // Nine columns need two bytes per row; these are the second bytes, which hold column 8 alone.
    EXPECT_EQ(map[1] | map[3] | map[5], 0);
    std::vector<uint8_t> keep(6, 0);
    // This form writes into a buffer of the caller and returns a status, where the other one
    // returns the map itself.
    EXPECT_EQ(csf::GetEdgeImage(keep.data(), nullptr, 12), 13);
    p.set(4, 1, 112);  // difference 12 is not above the threshold
    map = csf::GetEdgeImage(&p.info, 12);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[0] | map[2] | map[4], 0);
}
