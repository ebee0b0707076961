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

// The return codes of a set-up and band-order sequence (see SetUpAndBandErrors).
struct SetUpCodes {
    int32_t wrongSize, noFrontXdpi, noBackYdpi, good;
    int32_t lastNone, lastBackEmpty, lastFrontEmpty, lastNoLines, lastNoBuffer, lastFull;
};

// Everything a case needs from one engine.
struct EngineRow {
    const char* name;
    Answers (*run)(Duplex& d, uint32_t flags, int32_t sensorOffset, bool exchange);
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
};

template <class Engine> void setFlags(typename Engine::tagOPTION&, uint32_t) {}
template <> void setFlags<CDetectSizeWithDuplex2>(CDetectSizeWithDuplex2::tagOPTION& o, uint32_t flags) { o.ulFlags = flags; }

template <class Engine>
Answers runEngine(Duplex& d, uint32_t flags, int32_t sensorOffset, bool exchange) {
    auto o = defaults<Engine>();
    setFlags<Engine>(o, flags);
    o.lSensorOffset = sensorOffset;
    return run<Engine>(d, o, exchange);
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

template <class Engine>
EngineRow rowOf(const char* name) {
    EngineRow r{};
    r.name = name;
    r.run = &runEngine<Engine>;
    r.askTwice = &askTwice<Engine>;
    r.setUp = &setUp<Engine>;
    return r;
}

std::vector<EngineRow> engines() {
    EngineRow first = rowOf<CDetectSizeWithDuplex>("FirstGeneration");
    first.sheets = {{3, 0, 8, 0}, {-3, 0, 8, 0}, {6, 0, 8, 0}, {3, 0, 24, 0}, {-4, 0, 24, 1}};
    first.cornerTol = 20;
    first.extentNearSheet = false;
    // The corners come from the rectangle moved in by the inset, and the answer from them.
    first.straight = {53, 57, 346, 562};
    first.repeatDeg = 3;
    first.repeatFirstSide = false;
    first.offsetSheetHeight = 520;

    EngineRow second = rowOf<CDetectSizeWithDuplex2>("Current");
    second.sheets = {{0, 0, 8, 0}, {3, 0, 8, 0}, {-3, 0, 8, 0}, {6, 0, 8, 0},
                     {3, 1, 8, 0}, {-5, 1, 8, 0}, {3, 0, 24, 0}, {3, 0, 24, 1}};
    second.cornerTol = 16;
    second.extentNearSheet = true;
    // The rectangle is the measured one; only the corners are moved in by the inset.
    second.straight = {50, 50, 349, 569};
    second.repeatDeg = 4;
    second.repeatFirstSide = true;
    second.offsetSheetHeight = 510;
    return {first, second};
}

class DuplexEngines : public ::testing::TestWithParam<EngineRow> {};

TEST_P(DuplexEngines, BothSidesOfATurnedSheet) {
    const EngineRow& p = GetParam();
    for (const auto& r : p.sheets) {
        const std::string name = std::to_string(r.deg) + " deg flags " + std::to_string(r.flags) + " bpp " +
                                 std::to_string(r.bpp) + "/" + std::to_string(r.order);
        Duplex d = makeDuplex(r.deg, r.bpp, r.order);
        const Answers a = p.run(d, r.flags, 0, false);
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
    const Answers a = p.run(d, 0, 0, false);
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
    const Answers plain = p.run(d, 0, 0, false);
    const Answers exchanged = p.run(d, 0, 0, true);
    EXPECT_TRUE(same(plain.f, exchanged.f));
    EXPECT_TRUE(same(plain.b, exchanged.b));
}

TEST_P(DuplexEngines, RepeatedRequestsAgree) {
    const EngineRow& p = GetParam();
    Duplex d = makeDuplex(p.repeatDeg);
    const Answers whole = p.run(d, 0, 0, false);
    const auto two = p.askTwice(d, p.repeatFirstSide);
    EXPECT_TRUE(same(two.first, two.second));
    EXPECT_TRUE(same(two.first, p.repeatFirstSide ? whole.f : whole.b));
}

TEST_P(DuplexEngines, SensorOffsetShiftsOnlyTheLaterSide) {
    const EngineRow& p = GetParam();
    Duplex d0 = makeDuplex(3, 8, 0, 0, p.offsetSheetHeight);
    const Answers base = p.run(d0, 0, 0, false);
    Duplex d8 = makeDuplex(3, 8, 0, 8, p.offsetSheetHeight);
    const Answers shifted = p.run(d8, 0, 8, false);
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
    const Answers fb = p.run(blank, 0, 8, false);
    EXPECT_EQ(fb.b.lBottom, 592);
    EXPECT_EQ(fb.f.lBottom, 600);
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
