// Behaviour both simplex engines share, run over each engine with its own expected values.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SimplexScan.h"

namespace {

using namespace simplex_scan;
using engine_checks::expectCornersNear;
using engine_checks::same;
using engine_checks::slantDegrees;

// What a case sets; each engine maps it onto its own option.
struct Knobs {
    int32_t threshold1 = -1, threshold2 = -1;  // first generation
    bool topShadow = false;                    // current
    tagEDGEPOINT sensor[2] = {{-1, -1}, {-1, -1}};
    int32_t paperLength = 0;
    std::optional<int32_t> bottomMargin;       // unset: the engine's test default
};

struct Sheet {
    double deg;
    int threshold1, threshold2;
    bool topShadow;
    int bpp, order;
};

// The return codes of the set-up cases (see RefusesBadSetUp).
struct SetUpCodes {
    int32_t wrongSize, noResolution, wrongInfoSize;
};

struct EngineRow {
    const char* name;
    Info (*run)(synth::Page& page, const Knobs& k, int bandLines);
    // The whole page through result(page, info, option), and its return code.
    std::pair<int32_t, Info> (*wholePage)(synth::Page& page);
    SetUpCodes (*setUp)();
    std::vector<Sheet> sheets;
    bool extentNearSheet;  // the rectangle checked against the sheet
    tagEDGEPOINT straightSlant;
    int32_t straightLeft, straightTop, straightRight, straightBottom;
    std::vector<std::pair<int, tagEDGEPOINT>> straightCorners;
    std::vector<int> bandSizes;
    int32_t longPaperBottomMargin;
    int32_t longPaperLeftAbove;
};

CDetectSize::tagOPTION optionOf(const CDetectSize*, const Knobs& k) {
    auto o = firstGenDefaults();
    o.lThreshold1 = k.threshold1;
    o.lThreshold2 = k.threshold2;
    o.ptSensor[0] = k.sensor[0];
    o.ptSensor[1] = k.sensor[1];
    o.lPaperLength = k.paperLength;
    if (k.bottomMargin) o.lBottomMargin = *k.bottomMargin;
    return o;
}

CDetectSize3::tagOPTION optionOf(const CDetectSize3*, const Knobs& k) {
    auto o = currentDefaults(k.topShadow);
    o.ptSensor[0] = k.sensor[0];
    o.ptSensor[1] = k.sensor[1];
    o.lPaperLength = k.paperLength;
    if (k.bottomMargin) o.lBottomMargin = *k.bottomMargin;
    return o;
}

Info runFirstGenWith(synth::Page& page, const Knobs& k, int strip) {
    return runFirstGen(page, optionOf(static_cast<const CDetectSize*>(nullptr), k), strip);
}
Info runCurrentWith(synth::Page& page, const Knobs& k, int bandLines) {
    return runCurrent(page, optionOf(static_cast<const CDetectSize3*>(nullptr), k), bandLines);
}

template <class Engine>
std::pair<int32_t, Info> wholePage(synth::Page& page) {
    Engine e;
    Info info{60, {}, {}, 0, 0, 0, 0};
    auto s = page.set();
    const int32_t rc = e.result(s, info, optionOf(static_cast<const Engine*>(nullptr), Knobs{}));
    return {rc, info};
}

template <class Engine>
SetUpCodes setUp() {
    std::vector<uint8_t> buf(100, 0);
    CImg::tagIMGSET s{buf.data(), 10, 10, 10, 200, 200, 8, 0};
    const auto good = optionOf(static_cast<const Engine*>(nullptr), Knobs{});
    SetUpCodes c{};
    Engine e;
    auto wrong = good;
    wrong.ulSize -= 1;
    c.wrongSize = e.Initialize(s, wrong);
    CImg::tagIMGSET noRes = s;
    noRes.ydpi = 0;
    c.noResolution = e.Initialize(noRes, good);
    Info info{59, {}, {}, 0, 0, 0, 0};
    c.wrongInfoSize = e.result(s, info, good);
    return c;
}

// FirstGeneration, 200 dpi: distance N = 7, run limit 1, inset 7. The first lasting darkening
// (into the shadow on lines 46..49) is recorded at comparison 40, the first lasting
// brightening at 44: top = min(44 + 7, 40 + 5) = 45. The last strong change is leaving the
// lower shadow (line 573). Level: slant (1, 0), corners from the rectangle moved in by the
// inset.
// Current: sheet columns 50..349, lines 50..569, shadows on lines 46..49 and 570..573; 200
// dpi: line distance 11, persistence 1, inset 7, one millimetre 7. Top: the first lasting
// darkening is recorded at comparison 36 (line 46 against line 36), moved by the line
// distance: 47. Bottom: the brightening out of the lower shadow starts at comparison 570. The
// outline is flat: slant (349 - 50, 0), handled as no slant, and the corners come from the
// edge extent: x = 50 + 7/2 and 349 - 7/2.
std::vector<EngineRow> engines() {
    return {
        {"FirstGeneration", &runFirstGenWith, &wholePage<CDetectSize>, &setUp<CDetectSize>,
         {{3, -1, -1, false, 8, 0}, {-3, -1, -1, false, 8, 0}, {7, -1, -1, false, 8, 0}, {3, 60, 20, false, 8, 0},
          {-4, 60, 20, false, 8, 0}, {3, -1, -1, false, 24, 0}, {3, -1, -1, false, 24, 1}},
         false, {1, 0}, 53, 52, 346, 566, {{1, {346, 566}}, {3, {53, 52}}}, {1, 9, 100}, 0, 20},
        {"Current", &runCurrentWith, &wholePage<CDetectSize3>, &setUp<CDetectSize3>,
         {{3, -1, -1, false, 8, 0}, {-3, -1, -1, false, 8, 0}, {8, -1, -1, false, 8, 0}, {-6, -1, -1, false, 8, 0},
          {3, -1, -1, true, 8, 0}, {-3, -1, -1, true, 8, 0}, {8, -1, -1, true, 8, 0}, {3, -1, -1, false, 24, 0},
          {3, -1, -1, false, 24, 1}},
         true, {299, 0}, 53, 47, 346, 570, {{0, {53, 563}}, {2, {346, 54}}}, {1, 7, 64}, 20, 10},
    };
}

class SimplexEngines : public ::testing::TestWithParam<EngineRow> {};

TEST_P(SimplexEngines, FindsSlantAndCornersOfATurnedSheet) {
    const EngineRow& p = GetParam();
    for (const auto& r : p.sheets) {
        const std::string name = std::to_string(r.deg) + " T " + std::to_string(r.threshold1) + "/" +
                                 std::to_string(r.threshold2) + (r.topShadow ? " shadow top" : " step top") +
                                 " bpp " + std::to_string(r.bpp) + "/" + std::to_string(r.order);
        const auto sheet = synth::turnedSheet(200, 310, 300, 520, r.deg);
        auto page = synth::makePage(400, 600, sheet, r.bpp, r.order);
        Knobs k;
        k.threshold1 = r.threshold1;
        k.threshold2 = r.threshold2;
        k.topShadow = r.topShadow;
        const Info info = p.run(page, k, 0);
        EXPECT_EQ(info.ulSize, 60u) << name;
        EXPECT_NEAR(slantDegrees(info.vSlant), r.deg, 1.0) << name;
        expectCornersNear(info, sheet, 20, name);
        if (!p.extentNearSheet) continue;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const auto& pt : sheet) {
            minX = std::min(minX, pt.x);
            maxX = std::max(maxX, pt.x);
            minY = std::min(minY, pt.y);
            maxY = std::max(maxY, pt.y);
        }
        EXPECT_NEAR(info.lLeft, minX, 10) << name;
        EXPECT_NEAR(info.lRight, maxX, 10) << name;
        EXPECT_NEAR(info.lTop, minY, 10) << name;
        EXPECT_NEAR(info.lBottom, maxY, 10) << name;
    }
}

TEST_P(SimplexEngines, StraightSheetWorkedValues) {
    const EngineRow& p = GetParam();
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 0);
    auto page = synth::makePage(400, 600, sheet);
    const Info info = p.run(page, Knobs{}, 0);
    EXPECT_EQ(info.vSlant, p.straightSlant);
    EXPECT_EQ(info.lTop, p.straightTop);
    EXPECT_EQ(info.lBottom, p.straightBottom);
    EXPECT_EQ(info.lLeft, p.straightLeft);
    EXPECT_EQ(info.lRight, p.straightRight);
    for (const auto& [i, corner] : p.straightCorners) EXPECT_EQ(info.ptCorner[i], corner) << i;
}

TEST_P(SimplexEngines, BandsOfAnySizeAndTheWholePageGiveTheSameAnswer) {
    const EngineRow& p = GetParam();
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 4);
    auto page = synth::makePage(400, 600, sheet);
    const Info whole = p.run(page, Knobs{}, 0);
    for (int lines : p.bandSizes) EXPECT_TRUE(same(whole, p.run(page, Knobs{}, lines))) << lines;
    const auto [rc, info] = p.wholePage(page);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(same(whole, info));
}

TEST_P(SimplexEngines, SensorPointOnTheTopEdgeKeepsTheSlant) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    Knobs near;
    near.sensor[0] = {100, 45};
    near.sensor[1] = {300, 300};  // one point on the edge is enough
    EXPECT_NE(GetParam().run(page, near, 0).vSlant.y, 0);
}

TEST_P(SimplexEngines, VeryLongExpectedPaperMeansNoSlant) {
    // 100 dpi: 900 mm are 3543 lines. A sheet that fills a 3600-line scan.
    const EngineRow& p = GetParam();
    const auto sheet = synth::turnedSheet(200, 1793, 200, 3560, 1.5);
    auto page = synth::makePage(400, 3600, sheet, 8, 0, 100);
    Knobs k;
    k.bottomMargin = p.longPaperBottomMargin;
    EXPECT_NE(p.run(page, k, 0).vSlant.y, 0);
    k.paperLength = 3543;
    const Info info = p.run(page, k, 0);
    EXPECT_EQ(info.vSlant, (tagEDGEPOINT{1, 0}));
    EXPECT_GT(info.lLeft, p.longPaperLeftAbove);  // the measured rectangle, not the roll-back
    EXPECT_LT(info.lRight, 390);
}

TEST_P(SimplexEngines, RefusesBadSetUp) {
    const SetUpCodes c = GetParam().setUp();
    EXPECT_EQ(c.wrongSize, static_cast<int32_t>(0x80000003u));
    EXPECT_EQ(c.noResolution, static_cast<int32_t>(0x80000003u));
    EXPECT_EQ(c.wrongInfoSize, static_cast<int32_t>(0x80000003u));
}

INSTANTIATE_TEST_SUITE_P(Engines, SimplexEngines, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<EngineRow>& info) { return std::string(info.param.name); });

}  // namespace
