#include <gtest/gtest.h>

#include <vector>

#include "Color/RemoveShadow.h"
#include "ColorTestImage.h"

using ctest::Pic;
namespace rs = RemoveShadowSpace;

namespace {

constexpr uint8_t kBacking = 230;
constexpr uint8_t kShadow = 100;
constexpr uint8_t kPaper = 200;

// At 300 dpi: backing above, a 5-line shadow from bandTop, the document below it.
void topScene(Pic& p, int32_t bandTop) {
    for (int32_t y = 0; y < p.h; ++y) {
        const uint8_t v = y < bandTop ? kBacking : (y < bandTop + 5 ? kShadow : kPaper);
        for (int32_t x = 0; x < p.w; ++x)
            for (int32_t s = 0; s < p.spp; ++s) p.at(x, y)[s] = v;
    }
}

tagREMOVE_SHADOW_INFO shadowRecord(bool top, int32_t edgeLine) {
    tagREMOVE_SHADOW_INFO r{};
    r.dwSize = REMOVE_SHADOW_INFO_SIZE;
    r.bTop = top ? 1 : 0;
    r.lEdgeLine = edgeLine;
    return r;
}

// Every sample of row y equals v.
bool rowIs(Pic& p, int32_t y, uint8_t v) {
    for (int32_t x = 0; x < p.w; ++x)
        for (int32_t s = 0; s < p.spp; ++s)
            if (p.at(x, y)[s] != v) return false;
    return true;
}

}  // namespace

// Shadow rows 50 to 54 under a backing of 230: the band starts 4 lines (0.4 mm) above the
// shadow, its end lies 6 lines below the last dark row, and the backing 2 mm (23 lines)
// higher up is copied down over it, so rows 23 to 57 become backing.
TEST(RemoveShadow, TopBandIsPaintedWithTheBacking) {
    for (int32_t spp : {1, 3}) {
        Pic p(80, 120, spp);
        topScene(p, 50);
        auto r = shadowRecord(true, 55);
        ASSERT_EQ(RemoveShadow(&p.info, &r), 0);
        for (int32_t y = 0; y < 120; ++y)
            EXPECT_TRUE(rowIs(p, y, y <= 57 ? kBacking : kPaper)) << "spp " << spp << " row " << y;
    }
}

TEST(RemoveShadow, UnknownResolutionCountsAs300) {
    for (int32_t dpi : {0, -300}) {
        Pic p(80, 120, 1);
        topScene(p, 50);
        p.info.lXResolution = p.info.lYResolution = dpi;
        auto r = shadowRecord(true, 55);
        ASSERT_EQ(RemoveShadow(&p.info, &r), 0);
        for (int32_t y = 0; y < 120; ++y) EXPECT_TRUE(rowIs(p, y, y <= 57 ? kBacking : kPaper)) << dpi << " row " << y;
    }
}

TEST(RemoveShadow, BottomBandIsTheMirrorImage) {
    Pic p(80, 120, 1);
    Pic top(80, 120, 1);
    topScene(top, 50);
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 80; ++x) p.set(x, y, top.g(x, 119 - y));
    auto r = shadowRecord(false, 65);
    ASSERT_EQ(RemoveShadow(&p.info, &r), 0);
    for (int32_t y = 0; y < 120; ++y) EXPECT_TRUE(rowIs(p, y, y >= 62 ? kBacking : kPaper)) << y;
}

TEST(RemoveShadow, NarrowPageIsStillPainted) {
    Pic p(63, 120, 1);
    topScene(p, 50);
    auto r = shadowRecord(true, 55);
    ASSERT_EQ(RemoveShadow(&p.info, &r), 0);
    EXPECT_TRUE(rowIs(p, 52, kBacking));
    EXPECT_TRUE(rowIs(p, 58, kPaper));
}

TEST(RemoveShadow, BandNearTheTopIsPaintedWithTheColour) {
    // The band starts 6 lines down: nothing lies 2 mm above it, so the colour (white, since no
    // column had a backing sample) fills rows 0 to the band's end.
    Pic p(80, 60, 1);
    topScene(p, 10);
    auto r = shadowRecord(true, 15);
    ASSERT_EQ(RemoveShadow(&p.info, &r), 0);
    for (int32_t y = 0; y < 60; ++y) EXPECT_TRUE(rowIs(p, y, y <= 17 ? 255 : kPaper)) << y;
}

TEST(RemoveShadow, PagesLeftAsTheyWere) {
    struct Case {
        const char* name;
        int32_t bandTop;  // -1: no band at all
        int32_t edgeLine;
        uint32_t size;
        int32_t search;
    };
    const Case cases[] = {
        {"edge line within 0.5 mm of the top", 50, 4, REMOVE_SHADOW_INFO_SIZE, 0},
        {"edge line within 0.5 mm of the bottom", 50, 116, REMOVE_SHADOW_INFO_SIZE, 0},
        {"no darkening near the edge", -1, 55, REMOVE_SHADOW_INFO_SIZE, 0},
        {"band 5 mm from the edge line", 50, 55 + 59, REMOVE_SHADOW_INFO_SIZE, 0},
        {"search distance beyond a short record", 50, 55 + 59, REMOVE_SHADOW_INFO_SIZE - 4, 100000},
    };
    for (const auto& c : cases) {
        Pic p(80, 120, 1);
        if (c.bandTop >= 0)
            topScene(p, c.bandTop);
        else
            std::fill(p.px.begin(), p.px.end(), kPaper);
        const auto before = p.px;
        auto r = shadowRecord(true, c.edgeLine);
        r.dwSize = c.size;
        r.lSearch = c.search;
        EXPECT_EQ(RemoveShadow(&p.info, &r), 0) << c.name;
        EXPECT_EQ(p.px, before) << c.name;
    }
}

TEST(RemoveShadow, LongerSearchDistanceAcceptsAFarBand) {
    Pic p(80, 120, 1);
    topScene(p, 50);
    auto r = shadowRecord(true, 55 + 59);
    r.lSearch = 10000;
    ASSERT_EQ(RemoveShadow(&p.info, &r), 0);
    EXPECT_TRUE(rowIs(p, 52, kBacking));
}

TEST(RemoveShadow, BadArguments) {
    Pic p(80, 120, 1);
    auto r = shadowRecord(true, 55);
    r.dwSize = 3;
    EXPECT_EQ(RemoveShadow(&p.info, &r), REMOVE_SHADOW_BAD_ARGS);
    EXPECT_EQ(RemoveShadow(&p.info, nullptr), REMOVE_SHADOW_BAD_ARGS);
    r.dwSize = REMOVE_SHADOW_INFO_SIZE;
    EXPECT_EQ(RemoveShadow(nullptr, &r), REMOVE_SHADOW_BAD_ARGS);
    p.info.lBps = 1;
    EXPECT_EQ(RemoveShadow(&p.info, &r), REMOVE_SHADOW_BAD_ARGS);
    p.info.lBps = 8;
    EXPECT_TRUE(CanRemoveShadow(&p.info, &r));
    r.lEdgeLine = 4;
    EXPECT_FALSE(CanRemoveShadow(&p.info, &r));
}

TEST(RemoveShadowSpace, DecideLineCutsAtTheFirstFailingStep) {
    struct Case {
        const char* name;
        std::vector<int32_t> in;
        int32_t start, tolerance;
        std::vector<int32_t> out;
    };
    const Case cases[] = {
        {"small steps pass", {10, 11, 12, 11, 10}, 2, 2, {10, 11, 12, 11, 10}},
        {"jump sum within 4x tolerance", {10, 10, 13, 16, 16}, 0, 2, {10, 10, 13, 16, 16}},
        {"jump sum over 4x tolerance", {10, 13, 16, 19, 19}, 0, 2, {10, 13, 16, -1, -1}},
        {"invalid value ends the side", {5, -2, 5, 5, 5}, 4, 2, {-1, -1, 5, 5, 5}},
        {"value beyond the page is invalid", {5, 5, 500, 5}, 0, 2, {5, 5, -1, -1}},
    };
    for (const auto& c : cases) {
        auto line = c.in;
        rs::DecideLine(line, 100, c.start, c.tolerance);
        EXPECT_EQ(line, c.out) << c.name;
    }
}

TEST(RemoveShadowSpace, LineTopSkipsTheFirstValuesFromEachEnd) {
    // From the left, 3 and the 1 beside it are passed over: the smallest after them is 2 at 7.
    // From the right, 2 and the 9 beside it are passed over: the smallest is 1 at 2, which wins.
    const std::vector<int32_t> line = {-1, 3, 1, 9, 7, 8, 9, 2};
    EXPECT_EQ(rs::GetLineTop(line, 100, 1), 2);
    // Each end's first value only counts when the other scan reaches it.
    const std::vector<int32_t> ends = {0, 9, 9, 5, 9, 9, 9, 0};
    EXPECT_EQ(rs::GetLineTop(ends, 100, 1), 7);  // right scan finds 0 at 0; left finds 0 at 7 first
    EXPECT_EQ(rs::GetLineTop(ends, 100, 7), -1);  // both scans skip past the other end
    EXPECT_EQ(rs::GetLineTop(std::vector<int32_t>(5, -1), 100, 1), -1);
}

TEST(RemoveShadowSpace, MedianOnlyBetweenKnownColumns) {
    std::vector<int32_t> line = {-1, 5, 5, 40, 5, 5, 5, 5, -1};
    rs::MedeianFilterCore(line, 3);
    EXPECT_EQ(line, (std::vector<int32_t>{-1, 5, 5, 5, 5, 5, 5, 5, -1}));
    std::vector<int32_t> tooShort = {-1, 5, 40, 5, -1};
    rs::MedeianFilterCore(tooShort, 3);
    EXPECT_EQ(tooShort, (std::vector<int32_t>{-1, 5, 40, 5, -1}));
}

TEST(RemoveShadowSpace, CorrectLineFillsGapsAndCutsSteps) {
    const std::vector<int32_t> start(8, 10);
    std::vector<int32_t> line = {20, -3, -3, 23, 30, 31, -1, 22};
    rs::CorrectLine(line, start, 0, 1, 2, 100);
    // 21 and 22 interpolated; 30 cut to 25, 31 to 27; everything after the unknown is dropped.
    EXPECT_EQ(line, (std::vector<int32_t>{20, 21, 22, 23, 25, 27, -1, -1}));
    std::vector<int32_t> held = {20, -3, -3, 80};
    rs::CorrectLine(held, start, 0, 1, 100, 12);
    EXPECT_EQ(held[1], 22);  // interpolated 40 and 60 held to start + offset = 22
    EXPECT_EQ(held[2], 22);
}
