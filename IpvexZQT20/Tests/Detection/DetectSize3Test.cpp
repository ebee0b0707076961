#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Detection/Engines/CDetectSize3.h"
#include "SyntheticPage.h"

namespace {

using Info = CDetectSize3::tagDETECTSIZEINFO;
using Option = CDetectSize3::tagOPTION;

Option defaults(bool topShadow = false) {
    Option o{};
    o.ulSize = sizeof(Option);
    for (auto& s : o.ptSensor) s = {-1, -1};
    o.lBottomMargin = 39;  // 5 mm at 200 dpi
    o.lThreshold1 = o.lThreshold2 = o.lInset = o.lLineDistance = o.lRunLimit = o.lDarkLevel = -1;
    o.bTopShadow = topShadow ? 1 : 0;
    return o;
}

Info run(synth::Page& page, const Option& o, int bandLines = 0) {
    CDetectSize3 e;
    auto s = page.set();
    EXPECT_EQ(e.Initialize(s, o), 0);
    if (bandLines <= 0) {
        EXPECT_EQ(e.first(s), 0);
        CImg::tagIMGSET empty{nullptr, page.width, 0, 0, page.dpi, page.dpi, page.bpp, page.order};
        EXPECT_EQ(e.last(empty), 0);
    } else {
        for (int y = 0; y < page.height; y += bandLines) {
            const int n = std::min(bandLines, page.height - y);
            // Each band lives only for the call, as the pipeline's bands do.
            std::vector<uint8_t> copy(page.pixels.begin() + static_cast<long>(y) * page.sync(),
                                      page.pixels.begin() + static_cast<long>(y + n) * page.sync());
            auto b = page.band(y, n);
            b.buffer = copy.data();
            if (y == 0) e.first(b);
            else if (y + n >= page.height) e.last(b);
            else e.mid(b);
        }
    }
    Info info{};
    EXPECT_EQ(e.result(info, o), 0);
    return info;
}

double slantDegrees(const tagEDGEPOINT& s) {
    const tagEDGEPOINT n = s.x >= s.y ? s : tagEDGEPOINT{s.y, -s.x};
    return std::atan2(n.y, n.x) * 180.0 / M_PI;
}

// Every reported corner lies near a different corner of the true sheet.
void expectCornersNear(const Info& info, const std::vector<synth::Pt>& truth, double tol, const char* name) {
    bool used[4] = {};
    for (const auto& c : info.ptCorner) {
        int best = -1;
        double bestD = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double d = std::hypot(c.x - truth[i].x, c.y - truth[i].y);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        EXPECT_LE(bestD, tol) << name << " corner (" << c.x << "," << c.y << ")";
        EXPECT_FALSE(used[best]) << name;
        used[best] = true;
    }
}

struct SheetCase {
    const char* name;
    double deg;
    bool topShadow;
    int bpp, order;
};

TEST(DetectSize3, FindsSlantCornersAndRectangleOfATurnedSheet) {
    const SheetCase cases[] = {
        {"3 deg, step top", 3, false, 8, 0},     {"-3 deg, step top", -3, false, 8, 0},
        {"8 deg, step top", 8, false, 8, 0},     {"-6 deg, step top", -6, false, 8, 0},
        {"3 deg, shadow top", 3, true, 8, 0},    {"-3 deg, shadow top", -3, true, 8, 0},
        {"8 deg, shadow top", 8, true, 8, 0},    {"3 deg, colour pixels", 3, false, 24, 0},
        {"3 deg, colour planes", 3, false, 24, 1},
    };
    for (const auto& c : cases) {
        const auto sheet = synth::turnedSheet(200, 310, 300, 520, c.deg);
        auto page = synth::makePage(400, 600, sheet, c.bpp, c.order);
        const Info info = run(page, defaults(c.topShadow));
        EXPECT_EQ(info.ulSize, 60u) << c.name;
        EXPECT_NEAR(slantDegrees(info.vSlant), c.deg, 1.0) << c.name;
        expectCornersNear(info, sheet, 20, c.name);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const auto& p : sheet) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(info.lLeft, minX, 10) << c.name;
        EXPECT_NEAR(info.lRight, maxX, 10) << c.name;
        EXPECT_NEAR(info.lTop, minY, 10) << c.name;
        EXPECT_NEAR(info.lBottom, maxY, 10) << c.name;
    }
}

TEST(DetectSize3, StraightSheetWorkedValues) {
    // Sheet columns 50..349, lines 50..569, shadows on lines 46..49 and 570..573; 200 dpi:
    // line distance 11, persistence 1, inset 7, one millimetre 7.
    // Top: the first lasting darkening is recorded at comparison 36 (line 46 against line 36),
    // moved by the line distance: 47. Bottom: the brightening out of the lower shadow starts
    // at comparison 570. The outline is flat: slant (349 - 50, 0), handled as no slant, and
    // the corners come from the edge extent: x = 50 + 7/2 and 349 - 7/2.
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 0);
    auto page = synth::makePage(400, 600, sheet);
    const Info info = run(page, defaults());
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{299, 0}));
    EXPECT_EQ(info.lTop, 47);
    EXPECT_EQ(info.lBottom, 570);
    EXPECT_EQ(info.lLeft, 53);
    EXPECT_EQ(info.lRight, 346);
    EXPECT_EQ(info.ptCorner[0], (tagEDGEPOINT{53, 563}));
    EXPECT_EQ(info.ptCorner[2], (tagEDGEPOINT{346, 54}));
}

TEST(DetectSize3, BandsOfAnySizeGiveTheSameAnswer) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 4);
    auto page = synth::makePage(400, 600, sheet);
    const Info whole = run(page, defaults());
    for (int lines : {1, 7, 64}) {
        const Info banded = run(page, defaults(), lines);
        EXPECT_EQ(std::memcmp(&whole, &banded, sizeof(Info)), 0) << lines;
    }
    CDetectSize3 e;
    Info info{60, {}, {}, 0, 0, 0, 0};
    auto s = page.set();
    EXPECT_EQ(e.result(s, info, defaults()), 0);
    EXPECT_EQ(std::memcmp(&whole, &info, sizeof(Info)), 0);
}

TEST(DetectSize3, BlankPageRollsBackToTheScannedAreaLessMargins) {
    auto page = synth::makePage(400, 600, {}, 8, 0, 200, synth::Look{180, 180, 180, 0, 0});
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
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_NEAR(info.lTop, 40, 6);
    EXPECT_NEAR(info.lBottom, 570, 6);
    EXPECT_NEAR(info.lLeft, 50, 6);
    EXPECT_NEAR(info.lRight, 350, 6);
}

TEST(DetectSize3, SensorPointsOffTheTopEdgeDropTheSlant) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    Option near = defaults();
    near.ptSensor[0] = {100, 45};
    near.ptSensor[1] = {300, 300};  // one point on the edge is enough
    const Info ok = run(page, near);
    EXPECT_NE(ok.vSlant.y, 0);

    Option far = defaults();
    far.ptSensor[0] = {100, 300};
    far.ptSensor[1] = {300, 300};
    far.lTopMargin = 30;
    const Info info = run(page, far);
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    // Step-top mode keeps the measured rectangle (slant roll-back, not the full one); with
    // the top edge as reference the top is lowered to the top margin.
    EXPECT_EQ(info.lTop, 30);
    EXPECT_NEAR(info.lLeft, 37, 10);
    EXPECT_LT(info.lRight, 390);
    EXPECT_EQ(info.ptCorner[2], (tagEDGEPOINT{info.lRight, 30}));

    Option farShadow = far;
    farShadow.bTopShadow = 1;
    const Info full = run(page, farShadow);
    EXPECT_EQ(full.lRight, 400);
    EXPECT_EQ(full.lLeft, 0);
}

TEST(DetectSize3, VeryLongExpectedPaperMeansNoSlant) {
    // 100 dpi: 900 mm are 3543 lines. A sheet that fills a 3600-line scan.
    const auto sheet = synth::turnedSheet(200, 1793, 200, 3560, 1.5);
    auto page = synth::makePage(400, 3600, sheet, 8, 0, 100);
    Option o = defaults();
    o.lBottomMargin = 20;
    const Info slanted = run(page, o);
    EXPECT_NE(slanted.vSlant.y, 0);
    o.lPaperLength = 3543;
    CDetectSize3 e;
    auto s = page.set();
    ASSERT_EQ(e.Initialize(s, o), 0);
    EXPECT_TRUE(e.IsTooLongPaper());
    e.first(s);
    Info info{};
    e.result(info, o);
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_LT(info.lRight, 390);  // the measured rectangle, not the roll-back
    EXPECT_GT(info.lLeft, 10);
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
    o.ulSize = 75;
    EXPECT_EQ(e.Initialize(s, o), static_cast<int32_t>(0x80000003u));
    o = defaults();
    s.xdpi = 0;
    EXPECT_EQ(e.Initialize(s, o), static_cast<int32_t>(0x80000003u));
    s.xdpi = 200;
    s.width = 0;
    EXPECT_EQ(e.Initialize(s, o), static_cast<int32_t>(0x80000002u));
    s.width = 10;
    Info info{59, {}, {}, 0, 0, 0, 0};
    EXPECT_EQ(e.result(s, info, o), static_cast<int32_t>(0x80000003u));
    EXPECT_EQ(e.Initialize(s, o), 0);
    // A band of another width is refused.
    CImg::tagIMGSET wide{buf.data(), 9, 10, 10, 200, 200, 8, 0};
    EXPECT_EQ(e.first(wide), static_cast<int32_t>(0x80000003u));
}

TEST(DetectSize3, UnequalResolutionsMapBackToTheScannedGrid) {
    // 400 x 200 dpi: the sheet is twice as wide in pixels as it is in lines per inch.
    const std::vector<synth::Pt> sheetLines = synth::turnedSheet(200, 310, 300, 520, 3);
    std::vector<synth::Pt> sheet;
    for (const auto& p : sheetLines) sheet.push_back({p.x * 2, p.y});
    auto page = synth::makePage(800, 600, sheet);
    CDetectSize3 e;
    auto set = page.set();
    set.xdpi = 400;
    ASSERT_EQ(e.Initialize(set, defaults()), 0);
    e.first(set);
    Info info{};
    e.result(info, defaults());
    EXPECT_NEAR(info.lLeft, 2 * 36.6, 20);
    EXPECT_NEAR(info.lRight, 2 * 363.4, 20);
    EXPECT_NEAR(info.lTop, 42.5, 10);
    // The slant's x is scaled back to the 400 dpi columns.
    EXPECT_NEAR(std::atan2(info.vSlant.y, info.vSlant.x / 2.0) * 180 / M_PI, 3, 1.0);
}

}  // namespace
