#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "AnalysisTestImage.h"
#include "Analysis/Resolution/CDetectResolution.h"
#include "Analysis/Resolution/DetectResolution.h"
#include "Image/IpLastError.h"

using atest::Pic;

namespace {

tagDETECT_RESOLUTION_INFO resRecord(const Pic& p, int32_t cmd) {
    tagDETECT_RESOLUTION_INFO r{};
    r.dwSize = DETECT_RESOLUTION_INFO_SIZE;
    r.lCommand = cmd;
    r.lWidth = p.info.lWidth;
    r.lHeight = p.info.lHeight;
    r.lXResolution = p.info.lXResolution;
    r.lYResolution = p.info.lYResolution;
    r.lResult = -1;
    return r;
}

void paint(Pic& p, const std::function<unsigned char(int32_t, int32_t)>& f) {
    for (int32_t y = 0; y < p.info.lHeight; ++y)
        for (int32_t x = 0; x < p.info.lWidth; ++x) p.g(x, y) = f(x, y);
}

}  // namespace

TEST(DetectResolution, AnswersByContent) {
    struct Case {
        const char* name;
        int32_t res;
        std::function<unsigned char(int32_t, int32_t)> pixel;
        int32_t expected;
    } cases[] = {
        {"blank page", 300, [](int32_t, int32_t) { return 240; }, 150},
        {"checkerboard at 300 dpi", 300, [](int32_t x, int32_t y) { return (x + y) % 2 ? 20 : 230; }, 300},
        {"checkerboard at 200 dpi", 200, [](int32_t x, int32_t y) { return (x + y) % 2 ? 20 : 230; }, 200},
        {"wide bars at 600 dpi", 600, [](int32_t x, int32_t) { return (x / 8) % 2 ? 20 : 230; }, 300},
        {"two-pixel bars at 600 dpi", 600, [](int32_t x, int32_t) { return (x / 2) % 2 ? 20 : 230; }, 400},
        {"wide bars at 200 dpi", 200, [](int32_t x, int32_t) { return (x / 8) % 2 ? 20 : 230; }, 150},
    };
    for (const auto& c : cases) {
        Pic page(400, 400, 8, 1, 0, 0, c.res);
        paint(page, c.pixel);
        auto r = resRecord(page, RESOLUTION_CMD_PAGE);
        ASSERT_EQ(DetectResolution(&page.info, &r), 0) << c.name;
        EXPECT_EQ(r.lResult, c.expected) << c.name;
        EXPECT_EQ(r.hDetector, nullptr) << c.name;
    }
}

TEST(DetectResolution, EdgeCountsAlongAndAcross) {
    // Vertical bars: edges only along the lines (one per bar boundary, per line).
    Pic page(64, 10, 8, 1, 0, 0, 300);
    paint(page, [](int32_t x, int32_t) { return (x / 8) % 2 ? 20 : 230; });
    auto r = resRecord(page, RESOLUTION_CMD_PAGE);
    ASSERT_EQ(DetectResolution(&page.info, &r), 0);
    EXPECT_EQ(r.lEdgesAlong, 7 * 10);
    EXPECT_EQ(r.lEdgesAcross, 0);
    // A ramp steeper than the threshold over several steps is one edge.
    Pic ramp(8, 2, 8, 1, 0, 0, 300);
    paint(ramp, [](int32_t x, int32_t) { return static_cast<unsigned char>(x < 2 ? 0 : std::min(255, (x - 1) * 50)); });
    auto q = resRecord(ramp, RESOLUTION_CMD_PAGE);
    ASSERT_EQ(DetectResolution(&ramp.info, &q), 0);
    EXPECT_EQ(q.lEdgesAlong, 2);
    // Colour pages are measured on their grey levels.
    Pic colour(64, 10, 8, 3, 0, 0, 300);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const unsigned char v = (x / 8) % 2 ? 20 : 230;
            colour.rgb(x, y, v, v, v);
        }
    auto c = resRecord(colour, RESOLUTION_CMD_PAGE);
    ASSERT_EQ(DetectResolution(&colour.info, &c), 0);
    EXPECT_EQ(c.lEdgesAlong, 70);
}

TEST(DetectResolution, BlockGridAndStrips) {
    // 50 mm high at 300 dpi is shorter than one 60 mm block: one block row 708 lines high.
    Pic page(400, 591, 8, 1, 240, 0, 300);
    auto r = resRecord(page, RESOLUTION_CMD_CREATE);
    ASSERT_EQ(DetectResolution(nullptr, &r), 0);
    ASSERT_NE(r.hDetector, nullptr);
    EXPECT_EQ(r.hDetector->BlocksDown(), 1);
    EXPECT_EQ(r.hDetector->BlockHeight(), 708);
    EXPECT_EQ(r.hDetector->BlocksAcross(), 1);
    EXPECT_EQ(DetectResolution(nullptr, &r), IP_ERR_BAD_DATA);  // create twice
    r.lCommand = RESOLUTION_CMD_RELEASE;
    EXPECT_EQ(DetectResolution(nullptr, &r), 0);
    EXPECT_EQ(r.hDetector, nullptr);

    // Strips give the page's answer; asking before the last line is refused.
    Pic board(300, 90, 8, 1, 0, 0, 300);
    paint(board, [](int32_t x, int32_t y) { return (x + y) % 2 ? 20 : 230; });
    auto whole = resRecord(board, RESOLUTION_CMD_PAGE);
    ASSERT_EQ(DetectResolution(&board.info, &whole), 0);
    auto s = resRecord(board, RESOLUTION_CMD_CREATE);
    ASSERT_EQ(DetectResolution(nullptr, &s), 0);
    for (int32_t y0 = 0; y0 < 90; y0 += 40) {
        tagKDIIMAGEINFO strip = board.info;
        strip.lpImage = board.row(y0);
        strip.lHeight = std::min(40, 90 - y0);
        s.lCommand = RESOLUTION_CMD_STRIP;
        ASSERT_EQ(DetectResolution(&strip, &s), 0);
        if (y0 == 0) {
            s.lCommand = RESOLUTION_CMD_RESULT;
            EXPECT_EQ(DetectResolution(nullptr, &s), IP_ERR_BAD_DATA);
            EXPECT_EQ(s.lResult, -1);
        }
    }
    s.lCommand = RESOLUTION_CMD_RESULT;
    ASSERT_EQ(DetectResolution(nullptr, &s), 0);
    EXPECT_EQ(s.lResult, whole.lResult);
    EXPECT_EQ(s.lEdgesAlong, whole.lEdgesAlong);
    EXPECT_EQ(s.lEdgesAcross, whole.lEdgesAcross);
    s.lCommand = RESOLUTION_CMD_RELEASE;
    DetectResolution(nullptr, &s);
}

TEST(DetectResolution, MarginsAndUnequalResolutions) {
    // Busy content only in the margins: the analysed area is blank.
    Pic page(200, 200, 8, 1, 240, 0, 300);
    paint(page, [](int32_t x, int32_t y) {
        return static_cast<unsigned char>(x < 20 || y < 20 ? ((x + y) % 2 ? 20 : 230) : 240);
    });
    auto r = resRecord(page, RESOLUTION_CMD_PAGE);
    r.lLeftMargin = 20;
    r.lTopMargin = 20;
    r.lRightMargin = -7;  // counts as 0
    ASSERT_EQ(DetectResolution(&page.info, &r), 0);
    EXPECT_EQ(r.lResult, 150);
    EXPECT_EQ(r.lEdgesAlong, 0);
    // Without margins the same page is busy.
    auto base = resRecord(page, RESOLUTION_CMD_PAGE);
    base.dwSize = DETECT_RESOLUTION_INFO_SIZE_BASE;
    base.lLeftMargin = 20;  // beyond the short record: not read
    ASSERT_EQ(DetectResolution(&page.info, &base), 0);
    EXPECT_GT(base.lEdgesAlong, 0);

    auto none = resRecord(page, RESOLUTION_CMD_PAGE);
    none.lLeftMargin = 100;
    none.lRightMargin = 100;
    EXPECT_EQ(DetectResolution(&page.info, &none), IP_ERR_BAD_DATA);

    Pic board(200, 200, 8, 1, 0, 0, 300);
    paint(board, [](int32_t x, int32_t y) { return (x + y) % 2 ? 20 : 230; });
    board.info.lYResolution = 600;
    auto u = resRecord(board, RESOLUTION_CMD_PAGE);
    ASSERT_EQ(DetectResolution(&board.info, &u), 0);
    EXPECT_EQ(u.lResult, 300);
}

TEST(DetectResolution, RefusedRecordsAndOrder) {
    Pic page(50, 50, 8, 1, 240, 0, 300);
    EXPECT_EQ(DetectResolution(&page.info, nullptr), IP_ERR_BAD_DATA);
    auto r = resRecord(page, RESOLUTION_CMD_STRIP);
    EXPECT_EQ(DetectResolution(&page.info, &r), IP_ERR_BAD_DATA);
    r.lCommand = RESOLUTION_CMD_RESULT;
    EXPECT_EQ(DetectResolution(&page.info, &r), IP_ERR_BAD_DATA);
    r.lCommand = 9;
    EXPECT_EQ(DetectResolution(&page.info, &r), 0);
    auto z = resRecord(page, RESOLUTION_CMD_PAGE);
    z.lXResolution = 0;
    EXPECT_EQ(DetectResolution(&page.info, &z), IP_ERR_BAD_DATA);
    auto tiny = resRecord(page, RESOLUTION_CMD_PAGE);
    tiny.lBlockSize = 0;
    tiny.lXResolution = 1;  // 60 mm at 1 dpi is 2 pixels: still served
    EXPECT_EQ(DetectResolution(&page.info, &tiny), 0);
    Pic bilevel(50, 50, 1, 1, 0, 0, 300);
    auto b = resRecord(bilevel, RESOLUTION_CMD_PAGE);
    EXPECT_EQ(DetectResolution(&bilevel.info, &b), IP_ERR_BAD_DATA);
    auto wide = resRecord(page, RESOLUTION_CMD_PAGE);
    wide.lWidth = 60;
    EXPECT_EQ(DetectResolution(&page.info, &wide), IP_ERR_BAD_DATA);
    IpSetLastError(77);
    auto ok = resRecord(page, RESOLUTION_CMD_PAGE);
    EXPECT_EQ(DetectResolution(&page.info, &ok), 0);
    EXPECT_EQ(IpGetLastError(), 77);
}

namespace {

// Every block's counts by the measure's definition: along each line, from each sample to the
// next; across, from each line's sample to the one below. A difference beyond the threshold
// either way is a step up or down; the first step of an edge counts it, and steps the same
// way with at most one level step before them carry it on; a new edge whose previous one
// lies one, two or three steps back is counted close.
struct ModelEdge {
    int dir = 0, steps = 0;
    bool step(int u, int v, int threshold, CDetectResolution::Counts& c) {
        const int d = v - u;
        const int now = d > threshold ? 1 : d < -threshold ? 2 : 0;
        if (now == 0) {
            ++steps;
            return false;
        }
        if (dir == 0 || !(dir == now && steps <= 1)) {
            if (dir != 0) {
                c.close1 += steps <= 1;
                c.close2 += steps <= 2;
                c.close3 += steps <= 3;
                steps = 1;
            }
            ++c.edges;
            dir = now;
            return true;
        }
        return false;
    }
};

}  // namespace

TEST(DetectResolution, EveryBlockCountsAsItsDefinitionSays) {
    // Level areas with noise under the threshold, dark strokes, scattered single pixels and
    // lines of black and white pixels in turn, on widths that are no multiple of sixteen, at several thresholds.
    for (int32_t width : {331, 256, 17}) {
        for (int32_t threshold : {30, 8, 254, 300}) {
            Pic page(width, 150, 8, 1, 0, 0, 300);
            uint32_t seed = static_cast<uint32_t>(width * 31 + threshold);
            paint(page, [&](int32_t x, int32_t y) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>(seed >> 29);
                if (y % 37 == 5) return static_cast<unsigned char>(x % 2 ? 0 : 255);  // beyond any threshold
                if ((x / 23 + y / 11) % 4 == 0 && (x + 2 * y) % 7 < 3) return static_cast<unsigned char>(30 + noise);
                if ((seed >> 20) % 97 == 0) return static_cast<unsigned char>(seed >> 24);
                return static_cast<unsigned char>(225 + noise);
            });
            auto r = resRecord(page, RESOLUTION_CMD_CREATE);
            r.lBlockSize = 5;  // 59 pixels at 300 dpi: several blocks each way
            r.lEdgeThreshold = threshold;
            CDetectResolution d;
            ASSERT_EQ(d.Init(r), 0);
            ASSERT_EQ(d.Process(&page.info), 0);
            const int32_t bw = d.BlockWidth(), bh = d.BlockHeight(), bx = d.BlocksAcross(), by = d.BlocksDown();
            std::vector<CDetectResolution::Counts> along(static_cast<size_t>(bx * by)), across(along.size());
            std::vector<ModelEdge> columns(static_cast<size_t>(width));
            for (int32_t y = 0; y < page.info.lHeight; ++y) {
                const int32_t blockRow = std::min(y / bh, by - 1);
                ModelEdge line;
                for (int32_t x = 1; x < width; ++x) {
                    const int32_t b = std::min((x - 1) / (bw + 1), bx - 1);
                    line.step(page.g(x - 1, y), page.g(x, y), threshold, along[static_cast<size_t>(blockRow * bx + b)]);
                }
                if (y == 0) continue;
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t b = std::min(x / bw, bx - 1);
                    columns[static_cast<size_t>(x)].step(page.g(x, y - 1), page.g(x, y), threshold,
                                                         across[static_cast<size_t>(blockRow * bx + b)]);
                }
            }
            uint32_t edges = 0;
            for (size_t i = 0; i < along.size(); ++i) {
                for (auto [got, want] : {std::pair{d.BlockAlong(i), along[i]}, std::pair{d.BlockAcross(i), across[i]}}) {
                    EXPECT_EQ(got.edges, want.edges) << width << " / " << threshold << ", block " << i;
                    EXPECT_EQ(got.close1, want.close1) << width << " / " << threshold << ", block " << i;
                    EXPECT_EQ(got.close2, want.close2) << width << " / " << threshold << ", block " << i;
                    EXPECT_EQ(got.close3, want.close3) << width << " / " << threshold << ", block " << i;
                    edges += want.edges;
                }
            }
            if (threshold < 255) {
                EXPECT_GT(edges, 3u * static_cast<uint32_t>(width)) << width << " / " << threshold;
            }
        }
    }
}
