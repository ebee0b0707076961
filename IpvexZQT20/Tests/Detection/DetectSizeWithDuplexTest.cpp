// The first-generation duplex engine's own cases; what it shares with the current one runs
// in DuplexEnginesTest.
#include <gtest/gtest.h>

#include <vector>

#include "Detection/Engines/CDetectSizeWithDuplex+EdgeFlt.h"
#include "DuplexScan.h"

namespace {

using namespace duplex_scan;
using Engine = CDetectSizeWithDuplex;
using Option = Engine::tagOPTION;

Answers runFirst(Duplex& d, const Option& o) { return run<Engine>(d, o); }

TEST(DetectSizeWithDuplex, PaperLengthWithinTheScanKeepsTheSlant) {
    // 580 lines fit in the 600 lines seen less the 20-line top margin (590 do not: see
    // DuplexEnginesTest).
    Duplex s = makeDuplex(3);
    Option o = defaults<Engine>();
    o.lPaperLength = 580;
    o.lTopMargin = 20;
    o.lLeftMargin = 5;
    o.lRightMargin = 5;
    EXPECT_NE(runFirst(s, o).f.vSlant.y, 0);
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

TEST(DetectSizeWithDuplex, FilterWindowSpansBothReaches) {
    std::vector<uint8_t> buf(400 * 4);
    CImg::tagIMGSET s{buf.data(), 400, 4, 400, 200, 200, 8, 0};
    Engine e;
    ASSERT_EQ(e.Initialize(s, s, defaults<Engine>(), false), 0);
    EXPECT_EQ(e.runner()->window(), 5 * 2 + 5 * 2 + 1);
}

}  // namespace
