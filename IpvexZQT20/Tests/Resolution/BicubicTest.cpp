#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConvertPages.h"
#include "Resolution/CBicubic.h"

using namespace Kdi::Ipvex;
using namespace restest;
using ipvextest::info;

namespace {

int clamp255(int v) { return std::clamp(v, 0, 255); }

TEST(CubicWeights, KernelValuesAndTheirSum) {
    const int32_t A = CBicubic::kParameter;
    EXPECT_EQ(CBicubic::GetInValue(0, A), 262144);
    EXPECT_EQ(CBicubic::GetInValue(64, A), 0);
    EXPECT_EQ(CBicubic::GetOutValue(64, A), 0);
    EXPECT_EQ(CBicubic::GetOutValue(128, A), 0);
    // Half-way: W(32) = 5/8, V(96) = -1/8 of the scale.
    EXPECT_EQ(CBicubic::GetInValue(32, A), 163840);
    EXPECT_EQ(CBicubic::GetOutValue(96, A), -32768);
    for (int32_t t = 0; t < 64; ++t) {
        const int64_t sum = int64_t{CBicubic::GetOutValue(t + 64, A)} + CBicubic::GetInValue(t, A) +
                            CBicubic::GetInValue(64 - t, A) + CBicubic::GetOutValue(128 - t, A);
        EXPECT_EQ(sum, CBicubic::kWeightScale) << t;
    }
}

TEST(CubicForms, InterpolationFormsPerByte) {
    const uint8_t a[] = {0, 200, 10}, b[] = {100, 100, 250}, c[] = {200, 0, 0}, d[] = {0, 255, 255};
    uint8_t out[3];
    CBicubic::ExpandVertical_Bilinear(a, b, out, 0, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0, 200, 10}));
    CBicubic::ExpandVertical_Bilinear(a, b, out, 16, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{25, 175, 70}));  // (48a + 16b) / 64
    CBicubic::ExpandVertical_Bilinear_Last(a, b, out, 64, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{100, 100, 250}));
    CBicubic::ExpandVertical_Bilinear_Last(a, b, out, 96, 3);
    // (-32a + 96b) / 64, truncated toward zero, limited: 150, 50, 370 -> 255.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{150, 50, 255}));
    CBicubic::ExpandVertical_Bilinear_Last(b, a, out, 127, 3);
    // (-63b + 127a) / 64: -98.4 -> 0, 298.4 -> 255, -226.4 -> 0.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0, 255, 0}));
    CBicubic::ExpandVertical_Bicubic(a, b, c, d, out, 0, 3, CBicubic::kParameter);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{100, 100, 250}));
    CBicubic::ExpandVertical_Bicubic(a, b, c, d, out, 32, 3, CBicubic::kParameter);
    // At t = 32: (-a + 5b + 5c - d) / 8, limited.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], clamp255((-a[i] + 5 * b[i] + 5 * c[i] - d[i]) / 8)) << i;
}

// 100 lines to 200: two straight lines at the top, cubic lines at t 0 and 32, two straight
// lines of the last segment and two beyond the last line.
TEST(CubicConverter, HundredToTwoHundredLineSequence) {
    auto value = [](int y) { return y == 98 ? 0 : y == 99 ? 200 : (y * y * 7 + 3 * y) % 251; };
    CImg page = makePage(3, 100, 1, 100, 100, [&](int, int y, int) { return value(y); });
    ASSERT_EQ(convertWhole(page, 100, 200), RTN_OK);
    ASSERT_EQ(page.getHeight(), 200);
    ASSERT_EQ(page.getWidth(), 3);
    EXPECT_EQ(info(page).lYResolution, 200);
    auto out = [&](int k) { return at(page, 1, k); };
    EXPECT_EQ(out(0), value(0));
    EXPECT_EQ(out(1), (value(0) + value(1)) / 2);
    for (int j = 1; j <= 97; ++j) {
        ASSERT_EQ(out(2 * j), value(j)) << j;
        ASSERT_EQ(out(2 * j + 1), clamp255((-value(j - 1) + 5 * value(j) + 5 * value(j + 1) - value(j + 2)) / 8)) << j;
    }
    EXPECT_EQ(out(196), value(98));
    EXPECT_EQ(out(197), (value(98) + value(99)) / 2);
    EXPECT_EQ(out(198), value(99));
    EXPECT_EQ(out(199), 255);  // (-32 x 0 + 96 x 200) / 64 = 300, limited
}

TEST(CubicConverter, TenToFourteenStartsWithTwoStraightLines) {
    CImg page = makePage(1, 10, 1, 300, 300, [](int, int y, int) { return y == 0 ? 0 : y == 1 ? 128 : 60 + 10 * y; });
    ASSERT_EQ(convertWhole(page, 300, 420), RTN_OK);
    ASSERT_EQ(page.getHeight(), 14);
    EXPECT_EQ(at(page, 0, 0), 0);
    EXPECT_EQ(at(page, 0, 1), 128 * 45 / 64);  // t = 10 x 64 / 14 = 45
}

// Pages of fewer than four lines never fill all four buffers; their lines come from their
// own lines only.
TEST(CubicConverter, OneLinePageRepeatsItsLine) {
    CImg page = makePage(4, 1, 1, 100, 100, [](int x, int, int) { return 17 + x; });
    ASSERT_EQ(convertWhole(page, 100, 300), RTN_OK);
    ASSERT_EQ(page.getHeight(), 3);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(lineOf(page, y), (std::vector<uint8_t>{17, 18, 19, 20}));
}

TEST(CubicConverter, TwoLinePageInterpolatesThenExtrapolates) {
    CImg page = makePage(1, 2, 1, 100, 100, [](int, int y, int) { return y ? 100 : 40; });
    ASSERT_EQ(convertWhole(page, 100, 400), RTN_OK);
    ASSERT_EQ(page.getHeight(), 8);
    // Segment 0 straight (t 0, 16, 32, 48), segment 1 beyond the last line (t 64 to 112).
    const int want[] = {40, 55, 70, 85, 100, 115, 130, 145};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(at(page, 0, k), want[k]) << k;
}

// The three-line page: the first segment, then the flush at the page's end writes the
// straight segment between lines 2 and 3 and the lines beyond line 3.
TEST(CubicConverter, ThreeLinePageFlush) {
    CImg page = makePage(2, 3, 1, 100, 100, [](int x, int y, int) { return 20 + 30 * y + x; });
    ASSERT_EQ(convertWhole(page, 100, 200), RTN_OK);
    ASSERT_EQ(page.getHeight(), 6);
    const int want[] = {20, 35, 50, 65, 80, 95};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(at(page, 0, k), want[k]) << k;
        EXPECT_EQ(at(page, 1, k), want[k] + 1) << k;
    }
    // Strongly rising lines: the flush limits what it extrapolates.
    CImg steep = makePage(1, 3, 1, 100, 100, [](int, int y, int) { return y == 2 ? 250 : 0; });
    ASSERT_EQ(convertWhole(steep, 100, 500), RTN_OK);
    ASSERT_EQ(steep.getHeight(), 15);
    for (int k = 0; k < 15; ++k) {
        const int t = (k * 3 % 15) * 64 / 15;
        const int want2 = k < 5 ? 0 : k < 10 ? 250 * t / 64 : std::min(255, 250 * (t + 64) / 64);
        EXPECT_EQ(at(steep, 0, k), want2) << k;
    }
}

// A change of width with a strong vertical enlargement used to leave the expander waiting
// for lines it never took; every such conversion now ends with the full page.
TEST(CubicConverter, WidthAndHeightChangeTogether) {
    const struct {
        int32_t inRes, outRes, spp;
    } cases[] = {{300, 450, 1}, {300, 450, 3}, {200, 600, 1}, {100, 600, 3}, {150, 240, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inRes) + " to " + std::to_string(c.outRes));
        CImg page = makePage(37, 23, c.spp, c.inRes, c.inRes, [](int, int, int c2) { return 90 + c2; });
        ASSERT_EQ(convertWhole(page, c.outRes, c.outRes), RTN_OK);
        EXPECT_EQ(page.getWidth(), 37 * c.outRes / c.inRes);
        EXPECT_EQ(page.getHeight(), 23 * c.outRes / c.inRes);
        for (int32_t y = 0; y < page.getHeight(); ++y)
            for (int32_t x = 0; x < page.getWidth(); ++x)
                for (int32_t s = 0; s < c.spp; ++s) ASSERT_EQ(at(page, x, y, s), 90 + s);
    }
}

TEST(CubicConverter, HorizontalPartMatchesTheBoxConverterAcross) {
    // Lines stretched across first: with equal lines, every output line is the stretched line.
    CImg page = makePage(9, 5, 1, 300, 300, [](int x, int, int) { return 20 * x + 1; });
    ASSERT_EQ(convertWhole(page, 400, 600), RTN_OK);
    ASSERT_EQ(page.getWidth(), 12);
    ASSERT_EQ(page.getHeight(), 10);
    CImg ref = makePage(9, 1, 1, 300, 300, [](int x, int, int) { return 20 * x + 1; });
    ASSERT_EQ(convertWhole(ref, 400, 300), RTN_OK);
    for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(lineOf(page, y), lineOf(ref, 0)) << y;
}

TEST(Expander, InitializeChecksTheSetUp) {
    CImg page = makePage(4, 5, 1, 100, 100, [](int, int, int) { return 0; });
    CBicubic e;
    EXPECT_EQ(e.Initialize(), RTN_PAR);  // no descriptor
    e.setInputInfo(&info(page));
    e.setSize(4, 4, 10, 6);
    EXPECT_EQ(e.Initialize(), RTN_PAR);  // height differs from the page
    e.setSize(0, 4, 10, 5);
    EXPECT_EQ(e.Initialize(), RTN_PAR);
    e.setSize(6, 4, 10, 5);
    EXPECT_EQ(e.Initialize(), RTN_PAR);  // widths differ and nothing to stretch with
    e.setSize(4, 4, 10, 5);
    EXPECT_EQ(e.Initialize(), RTN_OK);
    EXPECT_TRUE(e.InputOneLine(&info(page)));
    EXPECT_EQ(e.linesHeld(), 1);
    CImg wide = makePage(5, 1, 1, 100, 100, [](int, int, int) { return 0; });
    EXPECT_FALSE(e.InputOneLine(&info(wide)));
    e.Release();
    EXPECT_EQ(e.linesHeld(), 0);
    EXPECT_FALSE(e.InputOneLine(&info(page)));
}

}  // namespace
