#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Detection/Engines/CDetectSizeWithDuplex2.h"

namespace {

using D2 = CDetectSizeWithDuplex2;

// A column-major picture: one column per vector, all of equal length, 8-bit.
struct Picture {
    int width, height;
    std::vector<uint8_t> px;
    Picture(int w, int h, uint8_t fill) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}
    void column(int x, int from, int to, uint8_t v) {
        for (int y = from; y < to; ++y) px[static_cast<size_t>(y) * width + x] = v;
    }
    CImg::tagIMGSET set(int dpi = 150) { return CImg::tagIMGSET{px.data(), width, height, width, dpi, dpi, 8, 0}; }
};

// Runs one filter over every line it can examine, keeping `reach` lines queued around it.
void runFilter(D2::CEdgeFlt& f, Picture& pic, int dark = 100, int threshold = 40) {
    CImgLineBuffer q;
    auto s = pic.set();
    q.init(s);
    const int window = f.topReach() + f.bottomReach() + 1;
    for (int y = 0; y < pic.height; ++y) {
        q.push_back(pic.px.data() + static_cast<size_t>(y) * pic.width);
        if (q.getQueLine() < window) continue;
        f.filterLine(q, pic.width, q.newest() - f.bottomReach(), dark, threshold);
        q.pop_front();
    }
}

TEST(DuplexEdgeFilters, StepsAndReaches) {
    struct Row { int dpi; int step; } rows[] = {{150, 1}, {200, 2}, {300, 2}, {600, 4}};
    for (const auto& r : rows) {
        Picture pic(4, 4, 0);
        auto s = pic.set(r.dpi);
        D2::CEdgeFlt_TopShadowEdge top;
        top.init(s, 5);
        EXPECT_EQ(top.topReach(), 5 * r.step) << r.dpi;
        EXPECT_EQ(top.bottomReach(), 0);
        EXPECT_EQ(top.trimWidth(), 5 * r.dpi * 10 / 254);
        D2::CEdgeFlt_BtmShadowEdge2 bottom;
        bottom.init(s, 0);
        EXPECT_EQ(bottom.bottomReach(), r.step) << r.dpi;
        EXPECT_EQ(bottom.trimWidth(), 0);
    }
}

TEST(DuplexEdgeFilters, TopFilterKeepsTheLineAfterTheFirstDarkRun) {
    Picture pic(4, 40, 200);
    pic.column(0, 5, 8, 30);    // shadow starting at the first examined line
    pic.column(1, 12, 15, 30);  // first run
    pic.column(1, 25, 28, 30);  // a later run is ignored
    pic.column(3, 12, 15, 150); // not dark enough (the darkness limit is 100)
    auto s = pic.set();
    D2::CEdgeFlt_TopShadowEdge f;
    f.init(s, 0);
    runFilter(f, pic);
    // Column 0: lines 5..7 are dark; the mean with the line before keeps line 8 (mean of 30
    // and 200 is 115) above the limit, so the run ends at 7: the edge is line 8.
    EXPECT_EQ(f.edge()[0], 8);
    EXPECT_EQ(f.edge()[1], 15);
    EXPECT_EQ(f.edge()[2], -1);
    EXPECT_EQ(f.edge()[3], -1);
}

TEST(DuplexEdgeFilters, OneStepTopFilterStopsAfterTheFirstRun) {
    Picture pic(2, 40, 200);
    pic.column(0, 10, 13, 30);
    pic.column(0, 20, 22, 30);
    auto s = pic.set();
    D2::CEdgeFlt_TopShadowEdge2 f;
    f.init(s, 0);
    runFilter(f, pic);
    // Only the first line of a run stands out against the line just above it: the edge is
    // the line after it, and the column is finished.
    EXPECT_EQ(f.edge()[0], 11);
    EXPECT_EQ(f.edge()[1], -1);
}

TEST(DuplexEdgeFilters, BottomFiltersKeepTheLineBeforeTheLastDarkRun) {
    Picture pic(2, 40, 200);
    pic.column(0, 10, 13, 30);
    pic.column(0, 20, 23, 30);
    auto s = pic.set();
    D2::CEdgeFlt_BtmShadowEdge f;
    f.init(s, 0);
    runFilter(f, pic);
    // The mean of this line and the next is dark from line 19 (200 and 30 give 115: not yet)
    // so the run starts at 20: the edge is 19.
    EXPECT_EQ(f.edge()[0], 19);
    EXPECT_EQ(f.edge()[1], -1);
    D2::CEdgeFlt_BtmShadowEdge2 g;
    g.init(s, 0);
    runFilter(g, pic);
    // Against the line just below, only the last line of a run stands out (line 22): the
    // edge is the line before it, from the last run.
    EXPECT_EQ(g.edge()[0], 21);
}

TEST(DuplexEdgeFilters, NoiseGateDropsShortRunsAndMediansTheRest) {
    // 150 dpi: five millimetres are 29 columns.
    Picture pic(120, 2, 0);
    auto s = pic.set();
    D2::CEdgeFlt_TopShadowEdge f;
    f.init(s, 0);
    for (int x = 0; x < 29; ++x) f.edge()[x] = 40;  // short run: dropped
    for (int x = 40; x < 100; ++x) f.edge()[x] = 60;
    f.edge()[70] = 90;  // a spike inside the long run: smoothed
    f.noizegate(150, 150);
    EXPECT_EQ(f.edge()[10], -1);
    EXPECT_EQ(f.edge()[40], 60);
    EXPECT_EQ(f.edge()[70], 60);
    EXPECT_EQ(f.getLeftEdge(), 40);
    EXPECT_EQ(f.getRightEdge(), 99);

    D2::CEdgeFlt_BtmShadowEdge g;
    g.init(s, 0);
    for (int x = 0; x < 29; ++x) g.edge()[x] = 40;
    g.noizegate(150, 150);
    EXPECT_EQ(g.getLeftEdge(), 119);  // empty: the last column
    EXPECT_EQ(g.getRightEdge(), 0);
}

TEST(DuplexEdgeFilters, TrimDropsEndsThatTurnTheWrongWay) {
    Picture pic(12, 2, 0);
    auto s = pic.set(254);  // trim width: mm x 10 columns
    D2::CEdgeFlt_TopShadowEdge top;
    top.init(s, 0);
    top.edge() = {-1, 50, 50, 52, 53, 53, 53, 53, 53, 52, 50, -1};
    top.trim(true);  // width 0: nothing
    EXPECT_EQ(top.edge()[1], 50);

    top.init(s, 1);  // ten columns
    top.edge() = {-1, 50, 50, 52, 53, 53, 53, 53, 53, 52, 50, -1};
    top.trim(true);
    // From the left: 50 = 50 pending, 50 -> 52 clears both, 52 -> 53 clears 52, 53 = 53
    // pending ... the walk reaches its ten steps before the profile turns. From the right
    // the values rise inward until they level: 50 and 52 go.
    EXPECT_EQ(top.edge()[1], -1);
    EXPECT_EQ(top.edge()[2], -1);
    EXPECT_EQ(top.edge()[3], -1);
    EXPECT_EQ(top.edge()[10], -1);
    EXPECT_EQ(top.edge()[9], -1);

    D2::CEdgeFlt_BtmShadowEdge bottom;
    bottom.init(s, 1);
    bottom.edge() = {-1, 60, 58, 57, 57, 57, 57, 57, 57, 57, 57, -1};
    bottom.trim(false);
    // Bottom form: a falling start is cut until the profile stops falling.
    EXPECT_EQ(bottom.edge()[1], -1);
    EXPECT_EQ(bottom.edge()[2], -1);
    EXPECT_EQ(bottom.edge()[3], 57);
}

TEST(DuplexEdgeFilters, NormalizeAndInverse) {
    Picture pic(8, 2, 0);
    auto s = pic.set();
    D2::CEdge e;
    e.init(s);
    for (int i = 0; i < 8; ++i) e.edge()[i] = i * 10;
    e.edge()[3] = -1;
    e.inverse(100);
    EXPECT_EQ(e.edge()[2], 80);
    EXPECT_EQ(e.edge()[3], -1);
    e.normalize(200, 100);  // halve the columns
    ASSERT_EQ(e.edge().size(), 4u);
    EXPECT_EQ(e.edge()[1], 80);
    EXPECT_EQ(e.edge()[2], 60);
    e.normalize(100, 200);  // double them again
    ASSERT_EQ(e.edge().size(), 8u);
    EXPECT_EQ(e.edge()[3], 80);
    e.normalize(300, 300);
    EXPECT_EQ(e.edge().size(), 8u);
}

TEST(DuplexEdgeFilters, LineBufferOwnsCopiesAfterStacking) {
    std::vector<uint8_t> a(9, 1), b(9, 2);
    CImgLineBuffer q;
    CImg::tagIMGSET s{a.data(), 3, 1, 9, 150, 150, 24, 0};
    q.init(s);
    EXPECT_EQ(q.step(), 3);
    q.push_back(a.data() + 1);
    q.push_back(b.data() + 1);
    ASSERT_TRUE(q.stackRemainImg());
    a.assign(9, 7);
    EXPECT_EQ(q.at(2, 0), 1);
    EXPECT_EQ(q.at(2, 1), 2);
    q.pop_front();
    EXPECT_EQ(q.base(), 1);
    EXPECT_EQ(q.at(0, 1), 2);
    CImg::tagIMGSET planar{a.data(), 3, 1, 9, 150, 150, 24, 1};
    q.init(planar);
    EXPECT_EQ(q.lineBytes(), 3);
    EXPECT_EQ(q.getQueLine(), 0);
}

TEST(DuplexEdgeFilters, WholeLineEqualsColumnByColumn) {
    // Noise with dark runs of several lengths and a step of three samples (colour side by
    // side): every kind keeps the same edge in every column, line after line.
    const int w = 53, h = 90, step = 3;
    std::vector<uint8_t> px(static_cast<size_t>(w) * step * h);
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * step; ++x) {
            seed = seed * 1103515245u + 12345u;
            const bool dark = ((x / step + y / 7) % 5) == 0 || (seed >> 28) == 0;
            px[static_cast<size_t>(y) * w * step + x] = static_cast<uint8_t>(dark ? 10 + (seed >> 26) : 150 + (seed >> 25));
        }
    CImg::tagIMGSET set{px.data(), w, h, w * step, 300, 300, 24, 0};
    for (ShadowEdgeKind kind : {ShadowEdgeKind::Top, ShadowEdgeKind::TopOneStep, ShadowEdgeKind::Bottom,
                                ShadowEdgeKind::BottomOneStep}) {
        CShadowEdgeFilter whole(ShadowEdgeStyle::Current, kind), single(ShadowEdgeStyle::Current, kind);
        whole.init(set, 0);
        single.init(set, 0);
        CImgLineBuffer q;
        q.init(set);
        const int window = whole.topReach() + whole.bottomReach() + 1;
        for (int y = 0; y < h; ++y) {
            q.push_back(px.data() + static_cast<size_t>(y) * w * step);
            if (q.getQueLine() < window) continue;
            const int line = q.newest() - whole.bottomReach();
            whole.filterLine(q, w, line, 100, 40);
            for (int x = 0; x < w; ++x) single.filter(q, x, line, 100, 40);
            ASSERT_EQ(whole.edge(), single.edge()) << "kind " << static_cast<int>(kind) << ", line " << line;
            q.pop_front();
        }
        EXPECT_GT(std::count_if(whole.edge().begin(), whole.edge().end(), [](int32_t e) { return e >= 0; }), w / 2)
            << static_cast<int>(kind);
    }
}

}  // namespace
