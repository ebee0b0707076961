#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Detection/Engines/CDetectSizeWithDuplex+EdgeFlt.h"
#include "Detection/Engines/CDetectSizeWithDuplex.h"
#include "SyntheticPage.h"

namespace {

using Engine = CDetectSizeWithDuplex;
using Info = Engine::tagDETECTSIZEINFO;
using Option = Engine::tagOPTION;

Option defaults() {
    Option o{};
    o.ulSize = sizeof(Option);
    o.lInset = o.lTrimWidth = o.lTopContrast = o.lBottomContrast = o.lTopDarkness = o.lBottomDarkness = -1;
    return o;
}

struct Scan {
    synth::Page front, back;
    std::vector<synth::Pt> sheet;
};

// The front shows the shadow after the bottom edge, the back (mirrored, `shift` lines later)
// the shadow before the top edge.
Scan makeScan(double deg, int bpp = 8, int order = 0, int shift = 0) {
    Scan s;
    s.sheet = synth::turnedSheet(200, 310, 300, 520, deg);
    synth::Look f;
    f.topShadow = 0;
    synth::Look b;
    b.bottomShadow = 0;
    s.front = synth::makePage(400, 600, s.sheet, bpp, order, 200, f);
    auto moved = s.sheet;
    for (auto& p : moved) p.y += shift;
    s.back = synth::makePage(400, 600, moved, bpp, order, 200, b, true);
    return s;
}

struct Answers {
    Info front{}, back{};
};

Answers run(Scan& s, Option o, bool swap = false) {
    Engine e;
    auto f = s.front.set(), b = s.back.set();
    if (swap) std::swap(f, b);
    EXPECT_EQ(e.Initialize(f, b, o, swap), 0);
    EXPECT_EQ(e.first(f, b), 0);
    Answers a;
    o.bFirstSide = 1;
    EXPECT_EQ(e.result(swap ? a.back : a.front, o), 0);
    o.bFirstSide = 0;
    EXPECT_EQ(e.result(swap ? a.front : a.back, o), 0);
    return a;
}

double degrees(const tagEDGEPOINT& s) {
    const tagEDGEPOINT n = s.x >= s.y ? s : tagEDGEPOINT{s.y, -s.x};
    return std::atan2(n.y, n.x) * 180.0 / M_PI;
}

void expectNear(const Info& info, std::vector<synth::Pt> truth, bool mirrored, const std::string& name) {
    if (mirrored)
        for (auto& p : truth) p.x = 400 - p.x;
    bool used[4] = {};
    for (const auto& c : info.ptCorner) {
        int best = 0;
        double bestD = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double d = std::hypot(c.x - truth[i].x, c.y - truth[i].y);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        EXPECT_LE(bestD, 20) << name << " (" << c.x << "," << c.y << ")";
        EXPECT_FALSE(used[best]) << name;
        used[best] = true;
    }
}

TEST(DetectSizeWithDuplex, BothSidesOfATurnedSheet) {
    struct Row { double deg; int bpp, order; } rows[] = {{3, 8, 0}, {-3, 8, 0}, {6, 8, 0}, {3, 24, 0}, {-4, 24, 1}};
    for (const auto& r : rows) {
        const std::string name = std::to_string(r.deg) + " bpp " + std::to_string(r.bpp) + "/" + std::to_string(r.order);
        Scan s = makeScan(r.deg, r.bpp, r.order);
        const Answers a = run(s, defaults());
        EXPECT_NEAR(degrees(a.front.vSlant), r.deg, 1.0) << name;
        EXPECT_NEAR(degrees(a.back.vSlant), -r.deg, 1.0) << name;
        expectNear(a.front, s.sheet, false, name + " front");
        expectNear(a.back, s.sheet, true, name + " back");
    }
}

TEST(DetectSizeWithDuplex, StraightSheetWorkedValues) {
    // Top edge: the line after the back image's shadow (46..49) is 50; bottom edge: the line
    // before the front image's lower shadow (570..) is 569. Level: the corners come from the
    // rectangle 50..349 moved in by the 7-pixel inset, and the answer from the corners.
    Scan s = makeScan(0);
    const Answers a = run(s, defaults());
    for (const Info* i : {&a.front, &a.back}) {
        EXPECT_EQ(i->vSlant, (tagEDGEPOINT{1, 0}));
        EXPECT_EQ(i->ptCorner[0], (tagEDGEPOINT{53, 562}));
        EXPECT_EQ(i->ptCorner[2], (tagEDGEPOINT{346, 57}));
        EXPECT_EQ(i->lLeft, 53);
        EXPECT_EQ(i->lTop, 57);
        EXPECT_EQ(i->lRight, 346);
        EXPECT_EQ(i->lBottom, 562);
    }
}

TEST(DetectSizeWithDuplex, SwapAndRepeatedRequests) {
    Scan s = makeScan(3);
    const Answers plain = run(s, defaults());
    const Answers swapped = run(s, defaults(), true);
    EXPECT_EQ(std::memcmp(&plain.front, &swapped.front, sizeof(Info)), 0);
    EXPECT_EQ(std::memcmp(&plain.back, &swapped.back, sizeof(Info)), 0);

    Engine e;
    auto f = s.front.set(), b = s.back.set();
    ASSERT_EQ(e.Initialize(f, b, defaults(), false), 0);
    e.first(f, b);
    Option o = defaults();
    o.bFirstSide = 0;
    Info one{}, two{};
    e.result(one, o);
    e.result(two, o);
    EXPECT_EQ(std::memcmp(&one, &two, sizeof(Info)), 0);
    EXPECT_EQ(std::memcmp(&one, &plain.back, sizeof(Info)), 0);
}

TEST(DetectSizeWithDuplex, LineOffsetLowersOnlyTheBackSide) {
    Scan s0 = makeScan(3);
    const Answers base = run(s0, defaults());
    Scan s8 = makeScan(3, 8, 0, 8);
    Option o = defaults();
    o.lSensorOffset = 8;
    const Answers shifted = run(s8, o);
    EXPECT_EQ(std::memcmp(&base.front, &shifted.front, sizeof(Info)), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shifted.back.ptCorner[i], base.back.ptCorner[i]) << i;

    // Lines seen are reduced too: a blank back side falls back to 600 - 8 lines.
    Scan blank = makeScan(0);
    blank.back = synth::makePage(400, 600, {}, 8, 0, 200, synth::Look{180, 180, 180, 0, 0});
    blank.front = blank.back;
    const Answers fb = run(blank, o);
    EXPECT_EQ(fb.back.lBottom, 592);
    EXPECT_EQ(fb.front.lBottom, 600);
}

TEST(DetectSizeWithDuplex, FallBacks) {
    Scan s = makeScan(3);
    Option o = defaults();
    o.lPaperLength = 590;  // longer than the 600 lines less the top margin
    o.lTopMargin = 20;
    o.lLeftMargin = 5;
    o.lRightMargin = 5;
    const Answers a = run(s, o);
    for (const Info* i : {&a.front, &a.back}) {
        EXPECT_EQ(i->vSlant, (tagEDGEPOINT{1, 0}));
        EXPECT_EQ(i->lTop, 20);
        EXPECT_EQ(i->lLeft, 5);
        EXPECT_EQ(i->lRight, 395);
        EXPECT_EQ(i->lBottom, 600);
        EXPECT_EQ(i->ptCorner[3], (tagEDGEPOINT{5, 20}));
    }
    o.lPaperLength = 580;
    EXPECT_NE(run(s, o).front.vSlant.y, 0);
}

TEST(DetectSizeWithDuplex, ShadowDarknessDecides) {
    // Background 200: a shadow averaging 150 is not dark enough (150 >= 100), one of 90 is.
    struct Row { uint8_t shadow; bool found; } rows[] = {{150, false}, {90, true}};
    for (const auto& r : rows) {
        std::vector<uint8_t> px(2 * 40, 200);
        for (int y = 20; y < 24; ++y) px[static_cast<size_t>(y) * 2] = r.shadow;
        CImg::tagIMGSET set{px.data(), 2, 40, 2, 150, 150, 8, 0};
        Engine::CEdgeFlt_TopShadowEdge top;
        top.init(set, 0);
        CImgLineBuffer q;
        q.init(set);
        for (int y = 0; y < 40; ++y) {
            q.push_back(px.data() + y * 2);
            if (q.getQueLine() <= top.topReach()) continue;
            top.filter(q, 0, q.newest(), 100, 40);
            top.filter(q, 1, q.newest(), 100, 40);
            q.pop_front();
        }
        EXPECT_EQ(top.edge()[0] != -1, r.found) << int(r.shadow);
        if (r.found) {
            EXPECT_EQ(top.edge()[0], 24);
        }
        EXPECT_EQ(top.edge()[1], -1);
    }
}

TEST(DetectSizeWithDuplex, BottomFilterKeepsTheLastRunAndTrimStopsAtTheTurn) {
    std::vector<uint8_t> px(40, 200);
    for (int y : {10, 11, 25, 26}) px[static_cast<size_t>(y)] = 30;
    CImg::tagIMGSET set{px.data(), 1, 40, 1, 150, 150, 8, 0};
    Engine::CEdgeFlt_BtmShadowEdge bottom;
    bottom.init(set, 0);
    CImgLineBuffer q;
    q.init(set);
    for (int y = 0; y < 40; ++y) {
        q.push_back(px.data() + y);
        if (q.getQueLine() <= bottom.bottomReach()) continue;
        bottom.filter(q, 0, q.newest() - bottom.bottomReach(), 100, 40);
        q.pop_front();
    }
    EXPECT_EQ(bottom.edge()[0], 24);

    std::vector<uint8_t> row(20);
    CImg::tagIMGSET wide{row.data(), 20, 1, 20, 254, 254, 8, 0};
    Engine::CEdgeFlt_TopShadowEdge top;
    top.init(wide, 1);  // ten columns
    top.edge().assign(20, 31);
    top.edge()[0] = top.edge()[19] = -1;
    top.edge()[1] = top.edge()[2] = 30;
    top.edge()[3] = 32;
    top.trim(true);
    // Rising from the left: the flat 30, 30 and the column before the rise go; at 32 -> 31
    // the profile turns and trimming stops.
    EXPECT_EQ(top.edge()[1], -1);
    EXPECT_EQ(top.edge()[2], -1);
    EXPECT_EQ(top.edge()[3], 32);
    EXPECT_EQ(top.edge()[18], 31);  // the right end is level for the whole trim length
    // A profile too short for the trim length is left alone.
    Engine::CEdgeFlt_TopShadowEdge small;
    CImg::tagIMGSET narrow{row.data(), 8, 1, 8, 254, 254, 8, 0};
    small.init(narrow, 1);
    small.edge() = {-1, 30, 32, 33, 34, 35, 36, -1};
    small.trim(true);
    EXPECT_EQ(small.edge()[1], 30);
}

TEST(DetectSizeWithDuplex, SetUpAndStripErrors) {
    std::vector<uint8_t> buf(400 * 4);
    CImg::tagIMGSET s{buf.data(), 400, 4, 400, 200, 200, 8, 0};
    Engine e;
    Option o = defaults();
    o.ulSize = 83;
    EXPECT_EQ(e.Initialize(s, s, o, false), static_cast<int32_t>(0x80000003u));
    CImg::tagIMGSET noRes = s;
    noRes.xdpi = 0;
    EXPECT_EQ(e.Initialize(noRes, s, defaults(), false), static_cast<int32_t>(0x80000003u));
    ASSERT_EQ(e.Initialize(s, s, defaults(), false), 0);
    EXPECT_EQ(e.runner()->window(), 5 * 2 + 5 * 2 + 1);
    CImg::tagIMGSET none{nullptr, 400, 0, 0, 200, 200, 8, 0};
    CImg::tagIMGSET noLines{buf.data(), 400, 0, 400, 200, 200, 8, 0};
    EXPECT_EQ(e.last(none, none), 0);
    EXPECT_EQ(e.last(s, none), 13);
    EXPECT_EQ(e.last(noLines, s), 13);
    EXPECT_EQ(e.last(s, s), 0);
}

}  // namespace
