// Behaviour both duplex engines share, run over each engine with its own expected values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DuplexScan.h"

namespace {

using namespace duplex_scan;
using engine_checks::expectCornersNear;
using engine_checks::same;
using engine_checks::slantDegrees;

struct Sheet {
    double deg;
    uint32_t flags;  // the second engine's filter flags
    int bpp, order;
};

struct Rect {
    int32_t left, top, right, bottom;
};

// What a case sets; each engine maps it onto its own option.
struct Knobs {
    uint32_t flags = 0;  // the second engine's filter flags
    int32_t sensorOffset = 0;
    bool exchange = false;
    int32_t paperLength = 0;
    Rect margins{};  // left, top, right; the bottom keeps the engine's test default
};

// A sheet the engine does not trust and the answer it gives instead: the scan less the
// margins.
struct FallBack {
    double deg, height;
    Knobs knobs;
    Rect answer;
    int corner;
    tagEDGEPOINT at;
};

// The return codes of a set-up and band-order sequence (see SetUpAndBandErrors).
struct SetUpCodes {
    int32_t wrongSize, noFrontXdpi, noBackYdpi, good;
    int32_t lastNone, lastBackEmpty, lastFrontEmpty, lastNoLines, lastNoBuffer, lastFull;
};

// Everything a case needs from one engine.
struct EngineRow {
    const char* name;
    Answers (*run)(Duplex& d, const Knobs& k);
    // Two requests for one side after one feed.
    std::pair<Info, Info> (*askTwice)(Duplex& d, bool firstSide);
    SetUpCodes (*setUp)();
    std::vector<Sheet> sheets;
    double cornerTol;
    bool extentNearSheet;  // lTop and lBottom checked against the sheet
    Rect straight;         // the level sheet's rectangle
    double repeatDeg;
    bool repeatFirstSide;
    double offsetSheetHeight;
    FallBack fallBack;
};

template <class Engine> void setFlags(typename Engine::tagOPTION&, uint32_t) {}
template <> void setFlags<CDetectSizeWithDuplex2>(CDetectSizeWithDuplex2::tagOPTION& o, uint32_t flags) { o.ulFlags = flags; }

template <class Engine>
Answers runEngine(Duplex& d, const Knobs& k) {
    auto o = defaults<Engine>();
    setFlags<Engine>(o, k.flags);
    o.lSensorOffset = k.sensorOffset;
    o.lPaperLength = k.paperLength;
    o.lLeftMargin = k.margins.left;
    o.lTopMargin = k.margins.top;
    o.lRightMargin = k.margins.right;
    return run<Engine>(d, o, k.exchange);
}

template <class Engine>
std::pair<Info, Info> askTwice(Duplex& d, bool firstSide) {
    Engine e;
    auto sf = d.front.set(), sb = d.back.set();
    EXPECT_EQ(e.Initialize(sf, sb, defaults<Engine>(), false), 0);
    e.first(sf, sb);
    auto o = defaults<Engine>();
    o.bFirstSide = firstSide ? 1 : 0;
    std::pair<Info, Info> two{};
    e.result(two.first, o);
    e.result(two.second, o);
    return two;
}

template <class Engine>
SetUpCodes setUp() {
    std::vector<uint8_t> buf(400 * 4, 0);
    CImg::tagIMGSET s{buf.data(), 400, 4, 400, 200, 200, 8, 0};
    Engine e;
    SetUpCodes c{};
    auto o = defaults<Engine>();
    o.ulSize -= 1;
    c.wrongSize = e.Initialize(s, s, o, false);
    CImg::tagIMGSET noX = s, noY = s;
    noX.xdpi = 0;
    noY.ydpi = 0;
    c.noFrontXdpi = e.Initialize(noX, s, defaults<Engine>(), false);
    c.noBackYdpi = e.Initialize(s, noY, defaults<Engine>(), false);
    c.good = e.Initialize(s, s, defaults<Engine>(), false);
    CImg::tagIMGSET none{nullptr, 400, 0, 0, 200, 200, 8, 0};
    CImg::tagIMGSET noLines{buf.data(), 400, 0, 400, 200, 200, 8, 0};
    CImg::tagIMGSET noBuffer{nullptr, 400, 4, 400, 200, 200, 8, 0};
    c.lastNone = e.last(none, none);
    c.lastBackEmpty = e.last(s, none);
    c.lastFrontEmpty = e.last(none, s);
    c.lastNoLines = e.last(noLines, s);
    c.lastNoBuffer = e.last(s, noBuffer);
    c.lastFull = e.last(s, s);
    return c;
}

// FirstGeneration: the corners come from the rectangle moved in by the inset, and the answer
// from them; a paper length beyond the lines seen less the top margin is not trusted.
// Current: the rectangle is the measured one, only the corners are moved in by the inset; a
// sheet far shorter than the scan is not trusted.
std::vector<EngineRow> engines() {
    return {
        {"FirstGeneration", &runEngine<CDetectSizeWithDuplex>, &askTwice<CDetectSizeWithDuplex>,
         &setUp<CDetectSizeWithDuplex>,
         {{3, 0, 8, 0}, {-3, 0, 8, 0}, {6, 0, 8, 0}, {3, 0, 24, 0}, {-4, 0, 24, 1}},
         20, false, {53, 57, 346, 562}, 3, false, 520,
         {3, 520, {0, 0, false, 590, {5, 20, 5, 0}}, {5, 20, 395, 600}, 3, {5, 20}}},
        {"Current", &runEngine<CDetectSizeWithDuplex2>, &askTwice<CDetectSizeWithDuplex2>,
         &setUp<CDetectSizeWithDuplex2>,
         {{0, 0, 8, 0}, {3, 0, 8, 0}, {-3, 0, 8, 0}, {6, 0, 8, 0}, {3, 1, 8, 0}, {-5, 1, 8, 0}, {3, 0, 24, 0},
          {3, 0, 24, 1}},
         16, true, {50, 50, 349, 569}, 4, true, 510,
         {2, 200, {0, 0, false, 0, {4, 2, 6, 0}}, {4, 2, 394, 600}, 1, {394, 600}}},
    };
}

class DuplexEngines : public ::testing::TestWithParam<EngineRow> {};

TEST_P(DuplexEngines, BothSidesOfATurnedSheet) {
    const EngineRow& p = GetParam();
    for (const auto& r : p.sheets) {
        const std::string name = std::to_string(r.deg) + " deg flags " + std::to_string(r.flags) + " bpp " +
                                 std::to_string(r.bpp) + "/" + std::to_string(r.order);
        Duplex d = makeDuplex(r.deg, r.bpp, r.order);
        Knobs k;
        k.flags = r.flags;
        const Answers a = p.run(d, k);
        EXPECT_NEAR(slantDegrees(a.f.vSlant), r.deg, 1.0) << name;
        EXPECT_NEAR(slantDegrees(a.b.vSlant), -r.deg, 1.0) << name;
        expectCornersNear(a.f, d.sheet, p.cornerTol, name + " front");
        expectCornersNear(a.b, d.sheet, p.cornerTol, name + " back", true);
        if (p.extentNearSheet) {
            // The filters trim the edges' ends, so the extreme lines come in a little.
            EXPECT_NEAR(a.f.lTop, std::min(d.sheet[0].y, d.sheet[1].y), 6) << name;
            EXPECT_NEAR(a.f.lBottom, std::max(d.sheet[2].y, d.sheet[3].y), 6) << name;
        }
    }
}

TEST_P(DuplexEngines, StraightSheetWorkedValues) {
    // The back image's shadow lies on lines 46..49: the top edge is line 50; the front image's
    // lower shadow starts at line 570: the bottom edge is 569. Both level: slant (1, 0), the
    // corners from the rectangle (columns 50..349) moved in by the 7-pixel inset.
    const EngineRow& p = GetParam();
    Duplex d = makeDuplex(0);
    const Answers a = p.run(d, Knobs{});
    for (const Info* i : {&a.f, &a.b}) {
        EXPECT_EQ(i->vSlant, (tagEDGEPOINT{1, 0}));
        EXPECT_EQ(i->ptCorner[0], (tagEDGEPOINT{53, 562}));
        EXPECT_EQ(i->ptCorner[2], (tagEDGEPOINT{346, 57}));
        EXPECT_EQ(i->lLeft, p.straight.left);
        EXPECT_EQ(i->lTop, p.straight.top);
        EXPECT_EQ(i->lRight, p.straight.right);
        EXPECT_EQ(i->lBottom, p.straight.bottom);
    }
}

TEST_P(DuplexEngines, ExchangedImagesGiveTheSameSides) {
    const EngineRow& p = GetParam();
    Duplex d = makeDuplex(3);
    Knobs exchange;
    exchange.exchange = true;
    const Answers plain = p.run(d, Knobs{});
    const Answers exchanged = p.run(d, exchange);
    EXPECT_TRUE(same(plain.f, exchanged.f));
    EXPECT_TRUE(same(plain.b, exchanged.b));
}

TEST_P(DuplexEngines, RepeatedRequestsAgree) {
    const EngineRow& p = GetParam();
    Duplex d = makeDuplex(p.repeatDeg);
    const Answers whole = p.run(d, Knobs{});
    const auto two = p.askTwice(d, p.repeatFirstSide);
    EXPECT_TRUE(same(two.first, two.second));
    EXPECT_TRUE(same(two.first, p.repeatFirstSide ? whole.f : whole.b));
}

TEST_P(DuplexEngines, SensorOffsetShiftsOnlyTheLaterSide) {
    const EngineRow& p = GetParam();
    Duplex d0 = makeDuplex(3, 8, 0, 0, p.offsetSheetHeight);
    const Answers base = p.run(d0, Knobs{});
    Duplex d8 = makeDuplex(3, 8, 0, 8, p.offsetSheetHeight);
    Knobs offset;
    offset.sensorOffset = 8;
    const Answers shifted = p.run(d8, offset);
    // The front side sees the back image's edge moved back by the offset: no change.
    EXPECT_TRUE(same(base.f, shifted.f));
    // The back side's corners are reported 8 lines up, i.e. as in the unshifted scan.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shifted.b.ptCorner[i], base.b.ptCorner[i]) << i;
    EXPECT_EQ(shifted.b.lTop, base.b.lTop);
    EXPECT_EQ(shifted.b.vSlant, base.b.vSlant);

    // Lines seen are reduced too: a blank back side falls back to 600 - 8 lines.
    Duplex blank = makeDuplex(0);
    blank.back = synth::makePage(400, 600, {}, 8, 0, 200, synth::Look{180, 180, 180, 0, 0});
    blank.front = blank.back;
    const Answers fb = p.run(blank, offset);
    EXPECT_EQ(fb.b.lBottom, 592);
    EXPECT_EQ(fb.f.lBottom, 600);
}

TEST_P(DuplexEngines, UntrustedSheetFallsBackToTheScanLessTheMargins) {
    const FallBack& f = GetParam().fallBack;
    Duplex d = makeDuplex(f.deg, 8, 0, 0, f.height);
    const Answers a = GetParam().run(d, f.knobs);
    for (const Info* i : {&a.f, &a.b}) {
        EXPECT_EQ(i->vSlant, (tagEDGEPOINT{1, 0}));
        EXPECT_EQ(i->lLeft, f.answer.left);
        EXPECT_EQ(i->lTop, f.answer.top);
        EXPECT_EQ(i->lRight, f.answer.right);
        EXPECT_EQ(i->lBottom, f.answer.bottom);
        EXPECT_EQ(i->ptCorner[f.corner], f.at);
    }
}

TEST_P(DuplexEngines, SetUpAndBandErrors) {
    const SetUpCodes c = GetParam().setUp();
    EXPECT_EQ(c.wrongSize, static_cast<int32_t>(0x80000003u));
    EXPECT_EQ(c.noFrontXdpi, static_cast<int32_t>(0x80000003u));
    EXPECT_EQ(c.noBackYdpi, static_cast<int32_t>(0x80000003u));
    ASSERT_EQ(c.good, 0);
    EXPECT_EQ(c.lastNone, 0);
    EXPECT_EQ(c.lastBackEmpty, 13);
    EXPECT_EQ(c.lastFrontEmpty, 13);
    EXPECT_EQ(c.lastNoLines, 13);
    EXPECT_EQ(c.lastNoBuffer, 13);
    EXPECT_EQ(c.lastFull, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DuplexEngines, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<EngineRow>& info) { return std::string(info.param.name); });

}  // namespace
