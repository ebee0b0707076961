// The blank-page step on finished pages: its record, the counting frame, the threshold
// boundary, the threshold row chosen by the page's kind, and the single-step entry point.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnalysisPages.h"
#include "EntryPoints.h"
#include "Pipeline/Analysis/CIsBlankPage.h"

using namespace Kdi::Ipvex;
using namespace analysistest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// Runs the step on the page with a sensitivity; returns {result, verdict}.
std::pair<int, int> judge(CImg& page, int32_t sensitivity) {
    CIsBlankPage step(CIsBlankPage::kChainOption, dBlankSkipPlus, false);
    uint8_t verdict = 9;
    tagISBLANKPAGESTEP rec{ISBLANKPAGESTEP_SIZE, 0, sensitivity, 0, &verdict, 128, 128, {0, 0}};
    int rc = step.IPInterface(page, &rec);
    return {rc, verdict};
}

// n isolated dark pixels well inside the frame of a 400 x 300 page at 300 dpi (frame 59).
std::vector<std::pair<int, int>> isolatedDots(int n) {
    std::vector<std::pair<int, int>> dots;
    for (int i = 0; static_cast<int>(dots.size()) < n; ++i) dots.push_back({62 + (i % 80) * 3, 62 + (i / 80) * 3});
    return dots;
}

TEST(BlankPageStep, RecordChecks) {
    CIsBlankPage step;
    CImg page;
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);
    uint8_t verdict = 7;
    tagISBLANKPAGESTEP rec{ISBLANKPAGESTEP_SIZE - 4, 0, 10, 0, &verdict, 128, 128, {0, 0}};
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    EXPECT_EQ(verdict, 7) << "a refused record is not touched";
    rec.ulSize = ISBLANKPAGESTEP_SIZE;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_OK);
    EXPECT_EQ(verdict, 0) << "taking the record clears the verdict";
    EXPECT_EQ(step.record().lBlankSkipSlice, 10);
    EXPECT_EQ(step.IPFirst(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPMiddle(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPLast(page), RTN_NOT_SUPPORTED);
    EXPECT_STREQ(step.getName(), "IsBlankPage");
}

TEST(BlankPageStep, ConstructorsKeepTheBilevelTables) {
    CIsBlankPage plain;
    EXPECT_DOUBLE_EQ(plain.plusTable()[4][1], 0.4);
    EXPECT_DOUBLE_EQ(plain.plusTable()[6][0], 600);
    EXPECT_FALSE(plain.flag());
    CIsBlankPage chain(CIsBlankPage::kChainOption, dBlankSkipPlus, false);
    EXPECT_EQ(chain.option(), 257);
    EXPECT_DOUBLE_EQ(chain.plusTable()[1][1], 0.36);
    EXPECT_DOUBLE_EQ(chain.plusTable()[6][1], -0.44);
    EXPECT_DOUBLE_EQ(chain.plusTable()[7][0], 0);
}

TEST(BlankPageStep, EmptyPageAndZeroSensitivity) {
    CImg empty;
    auto [rc, verdict] = judge(empty, 10);
    EXPECT_EQ(rc, RTN_PAR);
    EXPECT_EQ(verdict, 0) << "a failure leaves the page counted as not blank";

    CImg white = bilevelPage(400, 300, 300, {});
    std::tie(rc, verdict) = judge(white, 0);
    EXPECT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 0) << "sensitivity 0 judges nothing";
    std::tie(rc, verdict) = judge(white, 1);
    EXPECT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 1);
}

TEST(BlankPageStep, CountingFrame) {
    struct Case {
        const char* name;
        int32_t w, h, xres, yres;
        int32_t frame[4];
    } cases[] = {
        {"300 dpi", 400, 300, 300, 300, {59, 59, 341, 241}},
        {"200 dpi", 400, 300, 200, 200, {39, 39, 361, 261}},
        {"different resolutions", 400, 300, 200, 600, {39, 118, 361, 182}},
        {"60 pixels wide at 300 dpi", 60, 300, 300, 300, {0, 0, 60, 300}},
        {"frame meets itself", 118, 300, 300, 300, {0, 0, 118, 300}},
        {"just room for one column", 119, 300, 300, 300, {59, 59, 60, 241}},
        {"no resolution", 400, 300, 0, 300, {0, 0, 400, 300}},
    };
    for (const auto& c : cases) {
        int32_t f[4];
        CIsBlankPage::countingFrame(c.w, c.h, c.xres, c.yres, f);
        EXPECT_TRUE(std::equal(f, f + 4, c.frame)) << c.name << ": " << f[0] << " " << f[1] << " " << f[2] << " " << f[3];
    }
}

TEST(BlankPageStep, BilevelThresholdIsInclusive) {
    // Sensitivity 10 at 300 dpi: 1484 edges or fewer is blank.
    CImg page = bilevelPage(400, 300, 300, isolatedDots(371));
    ASSERT_EQ(layerEdgeCount(page), 1484);
    const std::vector<uint8_t> before = bytesOf(page);
    auto [rc, verdict] = judge(page, 10);
    EXPECT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 1);
    EXPECT_EQ(bytesOf(page), before) << "the page is not changed";

    // The x resolution chooses the row: at 150 dpi across the same count would be busy.
    info(page).lYResolution = 150;
    ASSERT_EQ(layerEdgeCount(page), 1484);
    std::tie(rc, verdict) = judge(page, 10);
    EXPECT_EQ(verdict, 1);
    info(page).lYResolution = 300;

    // One more dark pixel just right of the frame adds the one pair across its border.
    setDark(page, 341, 150);
    ASSERT_EQ(layerEdgeCount(page), 1485);
    std::tie(rc, verdict) = judge(page, 10);
    EXPECT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 0);
}

TEST(BlankPageStep, BorderMarksAreLeftOut) {
    // Dense marks in the 5 mm border (holes, edge shadow) do not make a page busy.
    std::vector<std::pair<int, int>> border;
    for (int y = 0; y < 300; y += 2)
        for (int x = 0; x < 50; x += 2) {
            border.push_back({x, y});
            border.push_back({399 - x, y});
        }
    CImg page = bilevelPage(400, 300, 300, border);
    auto [rc, verdict] = judge(page, 1);
    EXPECT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 1);
}

TEST(BlankPageStep, NarrowPageCountsTheWholePage) {
    // 60 pixels at 300 dpi leave no frame: marks near the left border count.
    std::vector<std::pair<int, int>> dots;
    for (int y = 2; y < 200; y += 4) dots.push_back({5, y});
    CImg page = bilevelPage(60, 200, 300, dots);
    ASSERT_EQ(layerEdgeCount(page), 200);
    // Sensitivity 1 at 300 dpi gives 148.
    auto [rc, verdict] = judge(page, 1);
    EXPECT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 0);
    std::tie(rc, verdict) = judge(page, 2);  // 296
    EXPECT_EQ(verdict, 1);
}

TEST(BlankPageStep, OtherDepthsHaveThresholdZero) {
    // Nothing is counted on a 16-bit page, and threshold 0 takes that as blank.
    CImg page;
    ASSERT_TRUE(page.createImg(200, 200, 16, 1, Kdi::PIXEL_ORDER, 300, 300));
    ASSERT_FALSE(page.isNull());
    auto& i = info(page);
    for (int64_t k = 0; k < i.tImageSize; k += 7) i.pImage[k] = 0xFF;
    auto [rc, verdict] = judge(page, 50);
    EXPECT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 1);
}

// The documented threshold rows, written out independently of the step.
int32_t expectedThreshold(int bits, int res, int s) {
    static const int32_t bin[5][5] = {{0, 676, 1356, 3686, 100000}, {0, 915, 1862, 5025, 150000},
                                      {0, 1484, 2922, 7823, 220000}, {0, 2026, 3951, 10541, 300000},
                                      {0, 3270, 6187, 16108, 470000}};
    static const int32_t grey[5][5] = {{0, 367, 647, 1834, 38000}, {0, 571, 1011, 2880, 75000},
                                       {0, 1127, 2083, 5597, 100000}, {0, 1879, 3150, 8566, 160000},
                                       {0, 3491, 6281, 15525, 400000}};
    static const int32_t colour[5][5] = {{0, 357, 659, 1768, 37000}, {0, 557, 1034, 2869, 75000},
                                         {0, 1118, 2069, 5599, 100000}, {0, 1737, 3231, 8484, 160000},
                                         {0, 3623, 6438, 15650, 400000}};
    const int32_t(*t)[5] = bits == 1 ? bin : bits == 8 ? grey : colour;
    const int row = res == 150 ? 0 : res == 200 ? 1 : res == 300 ? 2 : res == 400 ? 3 : 4;
    const int col = s == 10 ? 1 : s == 20 ? 2 : s == 50 ? 3 : 4;
    return row == 4 ? t[row][col] * res / 600 : t[row][col];
}

TEST(BlankPageStep, EachKindUsesItsOwnRow) {
    struct Kind {
        const char* name;
        int bits;
    };
    const Kind kinds[] = {{"grey", 8}, {"colour", 24}, {"bi-level", 1}};
    const pipetest::Sample text = textPage(20, 40, 200), white = whitePaper();
    int discriminating = 0;
    for (const Kind& k : kinds) {
        for (int res : {150, 200, 240, 300, 400}) {
            // From one line of marks to eight: counts that fall among the rows' thresholds.
            for (int lines : {1, 2, 4, 8}) {
                const int top = 100, bottom = top + lines * 24;
                CImg page;
                if (k.bits == 1) {
                    std::vector<std::pair<int, int>> dots;
                    for (int y = top; y < bottom; y += 4)
                        for (int x = 80; x < 520; x += 3) dots.push_back({x, y});
                    page = bilevelPage(600, 600, res, dots);
                } else {
                    page = pipetest::makePage(
                        [&](int x, int y, int c) { return y >= top && y < bottom ? text(x, y, c) : white(x, y, c); },
                        600, 600, k.bits / 8, res, res);
                }
                const int32_t edges = layerEdgeCount(page);
                ASSERT_GT(edges, 0);
                for (int s : {10, 20, 50, 100}) {
                    SCOPED_TRACE(testing::Message() << k.name << " " << res << " dpi, sensitivity " << s << ", "
                                                    << edges << " edges");
                    const bool blank = expectedThreshold(k.bits, res, s) >= edges;
                    auto [rc, verdict] = judge(page, s);
                    ASSERT_EQ(rc, RTN_OK);
                    EXPECT_EQ(verdict, blank ? 1 : 0);
                    for (int other : {1, 8, 24})
                        if (other != k.bits && (expectedThreshold(other, res, s) >= edges) != blank) ++discriminating;
                }
            }
        }
    }
    // The pages are busy enough that a wrong row would change some verdicts.
    EXPECT_GT(discriminating, 10);
}

TEST(BlankPageStep, GreyAndColourRowsTellApart) {
    // At 400 dpi and sensitivity 11 the grey row gives 2006 and the colour row 1886: a page
    // whose count lies between is blank as grey and not blank as colour. The same marks go
    // into a grey page and into a colour page with three equal planes, which counts alike.
    auto marks = [](int n) {
        return [n](int x, int y, int) {
            const int cx = (x - 96) / 16, cy = (y - 96) / 16;
            const bool in = x >= 96 && y >= 96 && cx < 26 && cy * 26 + cx < n && (x - 96) % 16 < 3 &&
                            (y - 96) % 16 < 3;
            return in ? 20 : 232 + noise(x, y, 0, 4);
        };
    };
    const int32_t low = 1886, high = 2006;
    int lo = 0, hi = 26 * 26;
    while (lo < hi) {  // fewest marks that pass the colour threshold
        const int mid = (lo + hi) / 2;
        CImg probe = pipetest::makePage(marks(mid), 600, 600, 1, 400, 400);
        if (layerEdgeCount(probe) > low + 4)
            hi = mid;
        else
            lo = mid + 1;
    }
    CImg grey = pipetest::makePage(marks(lo), 600, 600, 1, 400, 400);
    CImg colour = pipetest::makePage(marks(lo), 600, 600, 3, 400, 400);
    const int32_t edges = layerEdgeCount(grey);
    ASSERT_GT(edges, low);
    ASSERT_LT(edges, high) << "the fixture must land between the two rows";
    ASSERT_EQ(layerEdgeCount(colour), edges);
    auto [rc, verdict] = judge(grey, 11);
    ASSERT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 1) << edges << " edges, grey";
    std::tie(rc, verdict) = judge(colour, 11);
    ASSERT_EQ(rc, RTN_OK);
    EXPECT_EQ(verdict, 0) << edges << " edges, colour";
}

TEST(BlankPageStep, SingleStepEntryPointWritesTheVerdict) {
    using Kdi::Ipvex::ZQNimbo::IsBlankPage;
    CImg white = pipetest::makePage(whitePaper(), 300, 300, 1, 200, 200);
    CImg text = pipetest::makePage(textPage(), 300, 300, 1, 200, 200);
    tagBLANKPAGEINFO rec{sizeof(tagBLANKPAGEINFO), 10, 1, {0, 0, 0}};
    EXPECT_EQ(IsBlankPage(text, &rec), RTN_OK);
    EXPECT_EQ(rec.bBlankPage, 0);
    EXPECT_EQ(IsBlankPage(white, &rec), RTN_OK);
    EXPECT_EQ(rec.bBlankPage, 1);
    tagBLANKPAGEINFO wrong{16, 10, 1, {0, 0, 0}};
    EXPECT_EQ(IsBlankPage(white, &wrong), RTN_PAR);
    EXPECT_EQ(IsBlankPage(white, nullptr), RTN_PAR);
    CImg empty;
    rec.bBlankPage = 1;
    EXPECT_EQ(IsBlankPage(empty, &rec), RTN_PAR);
    EXPECT_EQ(rec.bBlankPage, 0);
}

}  // namespace
