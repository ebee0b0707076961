// The two threshold tables behind the page judgements: the colour test's per-grey-level
// spread table and the edge-count thresholds of the blank-page judgement.
#include <gtest/gtest.h>

#include <climits>

#include "Pipeline/Analysis/BlankSkipThresh.h"
#include "Pipeline/Analysis/ColorOrGrayThresholdBuilder.h"

using namespace Kdi::Ipvex;

namespace {

// Pins the numbers produced by ColorOrGrayThresholdBuilderImp, which fills a 256-entry table for a
// sensitivity of 1 to 7, and by BlankSkipThresh, which derives an edge-count threshold from
// sensitivity, bits per pixel and resolution. The two share no state, and each test builds its own
// builders. GetOffset reads level 0 as the sensitivity given to the constructor, so a builder
// holding 4 answers 0.15, while one holding 0 has nothing to fall back on and refuses. A null
// output pointer is accepted.
TEST(ColorOrGrayThreshold, OffsetCodesFollowTheSensitivityRange) {
    ColorOrGrayThresholdBuilderImp b(4, 0);
    double out = -1;
    EXPECT_EQ(b.GetOffset(&out, 0), 0) << "0 stands for the stored sensitivity";
    EXPECT_DOUBLE_EQ(out, 0.15);
    EXPECT_EQ(b.GetOffset(&out, 7), 0);
    EXPECT_DOUBLE_EQ(out, 0.405);
    EXPECT_EQ(b.GetOffset(nullptr, 1), 0);
    out = -1;
    EXPECT_EQ(b.GetOffset(&out, 8), ColorOrGrayThresholdBuilder::kOffsetLevelTooHigh);
    EXPECT_EQ(b.GetOffset(&out, -1), ColorOrGrayThresholdBuilder::kOffsetBadLevel);
    EXPECT_DOUBLE_EQ(out, -1) << "a refused level leaves the output alone";
    ColorOrGrayThresholdBuilderImp zero(0, 0);
    EXPECT_EQ(zero.GetOffset(&out, 0), ColorOrGrayThresholdBuilder::kOffsetBadLevel);
    EXPECT_EQ(b.getMinSensitivity(), 1);
    EXPECT_EQ(b.getMaxSensitivity(), 7);
}

// The table is not monotonic: it follows the level up to 32, drops to 28 at 33 and 12 at 40, then
// climbs again to 99 at 255.
TEST(ColorOrGrayThreshold, SensitivityFourTable) {
    ColorOrGrayThresholdBuilderImp b(4, 0);
    unsigned char t[256];
    ASSERT_TRUE(b.BuildThreshold(t, 256));
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(t[i], i) << "dark level " << i << " keeps its own value";
    const struct {
        int level, value;
    } known[] = {{33, 28}, {40, 12}, {60, 15}, {128, 31}, {200, 50}, {255, 99}};
    for (const auto& k : known) EXPECT_EQ(t[k.level], k.value) << "level " << k.level;
    for (int i = 0; i < 256; ++i) EXPECT_LE(t[i], i) << "never above the level itself";
}

// Entries for sensitivity 7 are at least as large as those for 2 from level 60 upward, and
// strictly larger at 255. Lower levels are not compared.
TEST(ColorOrGrayThreshold, HigherSensitivityAllowsLessSpread) {
    unsigned char low[256], high[256];
    ASSERT_TRUE(ColorOrGrayThresholdBuilderImp(2, 0).BuildThreshold(low, 256));
    ASSERT_TRUE(ColorOrGrayThresholdBuilderImp(7, 0).BuildThreshold(high, 256));
    for (int i = 60; i < 256; ++i) EXPECT_GE(high[i], low[i]) << i;
    EXPECT_GT(high[255], low[255]);
}

TEST(ColorOrGrayThreshold, RefusesWhatItCannotBuild) {
    unsigned char t[256];
    // The filler value 7 shows whether a refused build touched the table. The refusals cover a
    // length other than 256 and the sensitivities 0 and 8 on either side of the range.
    for (auto& v : t) v = 7;
    EXPECT_FALSE(ColorOrGrayThresholdBuilderImp(4, 0).BuildThreshold(t, 255));
    EXPECT_FALSE(ColorOrGrayThresholdBuilderImp(0, 0).BuildThreshold(t, 256));
    EXPECT_FALSE(ColorOrGrayThresholdBuilderImp(8, 0).BuildThreshold(t, 256));
    EXPECT_EQ(t[100], 7) << "a refused build writes nothing";
    EXPECT_FALSE(ColorOrGrayThresholdBuilderImp(4, 0).SetGammaTable(t, 256));
    // Only one offset set exists; another target table reads the same offsets.
    unsigned char other[256];
    ASSERT_TRUE(ColorOrGrayThresholdBuilderImp(4, 1).BuildThreshold(other, 256));
    ASSERT_TRUE(ColorOrGrayThresholdBuilderImp(4, 0).BuildThreshold(t, 256));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(other[i], t[i]);
}

// The curve and its inverse need no sensitivity, so a default-constructed builder will do. The
// loop steps from 30 to exactly 255, leaving the linear dark end to the direct checks.
TEST(ColorOrGrayThreshold, CurvesMeetTheirInverse) {
    ColorOrGrayThresholdBuilderImp b;
    EXPECT_DOUBLE_EQ(b.gmm(24), 24 * 1.333) << "linear at the dark end";
    EXPECT_NEAR(b.gmm(255), 391 - 103 + 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(b.gmminv(30), 30 / 1.333);
    for (int x = 30; x < 256; x += 15) EXPECT_NEAR(b.gmminv(b.gmm(x)), x, 1e-9) << x;
}

struct ThreshCase {
    const char* name;
    int32_t sensitivity, bits, resolution, expected;
};

// Between points the value lies on a straight line: bi-level 200 at 15 is 915 + (1862 - 915) × 5 /
// 10 = 1388.5, cut to 1388. Resolutions without a row of their own use the other row times
// resolution / 600, so 1200 doubles it. Depths other than 1, 8 and 24 bits give 0.
TEST(BlankSkipThresh, InterpolatedThresholds) {
    const ThreshCase cases[] = {
        {"grey 300 at a point", 10, 8, 300, 1127},
        {"bi-level 200 between points", 15, 1, 200, 1388},
        {"colour at another resolution, scaled", 10, 24, 240, 1449},
        {"bi-level 150 at 0", 0, 1, 150, 0},
        {"bi-level 400 at 20", 20, 1, 400, 3951},
        {"grey 400 in the third segment", 30, 8, 400, 4955},
        {"colour 400 in the last segment", 60, 24, 400, 38787},
        {"colour 300 at 100", 100, 24, 300, 100000},
        {"grey 600 uses the other row unscaled", 50, 8, 600, 15525},
        {"bi-level 1200 doubles the other row", 10, 1, 1200, 6540},
        {"grey 100 scales the other row down", 20, 8, 100, 6281 * 100 / 600},
        {"above 100 extends the last segment", 150, 8, 150, 74166},
        {"below 0 extends the first segment", -10, 24, 200, -557},
        {"16 bits per pixel", 50, 16, 300, 0},
        {"4 bits per pixel", 50, 4, 300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlankSkipThresh::GetThresh(c.sensitivity, c.bits, c.resolution), c.expected) << c.name;
}

// One step past a point must already use the next slope: grey at 21 is 2083 + 3514 / 30, cut to
// 2200, and bi-level at 11 is 1627.8, cut to 1627.
TEST(BlankSkipThresh, JustPastEachPointTheNextLineApplies) {
    EXPECT_EQ(BlankSkipThresh::GetThreshGray(21, 300), 2083 + (5597 - 2083) / 30);
    EXPECT_EQ(BlankSkipThresh::GetThreshGray(51, 300), static_cast<int32_t>(5597 + (100000 - 5597) / 50.0));
    EXPECT_EQ(BlankSkipThresh::GetThreshBin(11, 300), static_cast<int32_t>(1484 + (2922 - 1484) / 10.0));
}

TEST(BlankSkipThresh, TwoPointLineCutsTowardZero) {
    EXPECT_EQ(BlankSkipThresh::GetThreshFrom2Point(10, 915, 20, 1862, 15), 1388);
    EXPECT_EQ(BlankSkipThresh::GetThreshFrom2Point(0, 0, 10, -15, 1), -1) << "-1.5 cuts to -1";
    EXPECT_EQ(BlankSkipThresh::GetThreshFrom2Point(0, 0, 10, 15, 1), 1);
    // Far-out sensitivities do not overflow.
    EXPECT_EQ(BlankSkipThresh::GetThreshBin(INT32_MAX, 300), INT32_MAX);
    // Extending the first segment this far leaves the int32_t range, so the result stops at the
    // limit instead of wrapping to a positive number.
    EXPECT_EQ(BlankSkipThresh::GetThreshBin(INT32_MIN, 300), INT32_MIN);
}

}  // namespace
