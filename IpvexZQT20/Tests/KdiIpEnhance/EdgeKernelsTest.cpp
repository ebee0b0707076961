/*
 * Checks the edge kernels at two depths: level tables are built alone and looked up with
 * hand-worked sums, then whole pictures are filtered and compared byte by byte or sample by
 * sample. In a picture test the record names a level and an image kind, the kernel forms a
 * weighted sum K at a sample, the table turns K into a correction, and sample plus correction is
 * limited to 0..255. Expected pictures come from worked numbers, the grey kernel, a pixel-by-pixel
 * definition, a second run or the source itself. Each picture test pairs its record with an
 * EdgeGuard, because the record can own a kernel.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Enhance/Edge/CEdgeFuncColorRGB.h"
#include "Enhance/Edge/CEdgeFuncMS.h"
#include "Enhance/Edge/CEdgeFuncOn.h"
#include "EnhanceTestSupport.h"

using namespace kditest;

namespace {

// Builds the level table straight after construction, since Level is looked up without any picture
// call that could build it. A failed build is recorded by EXPECT but the kernel is still returned,
// so the checks that follow run regardless.
template <class K, class... A>
std::unique_ptr<K> built(A&&... a) {
    auto k = std::make_unique<K>(std::forward<A>(a)...);
    EXPECT_TRUE(k->MakeLevelTable());
    return k;
}

TEST(EdgeKernelTablesTest, WorkedValues) {
    struct Case {
        const char* name;
        std::unique_ptr<CEdgeFuncGray> k;
        int32_t sum;
        int32_t level;
    };
    // Sums sit on both sides of a threshold where a table has one: level 5 gives 0 for 64, 65 / 2
    // = 32 for 65, and the sum itself for 193. Level 6 gives 15 for 1020 and -15 for -255, so the
    // sum is limited to 255 before it is scaled down. Negative sums round toward zero: -17 gives
    // -1 for red 1, where an arithmetic shift by four would give -2.
    Case cases[] = {
        {"level 6 limits first", built<CEdgeFunc6>(), 1020, 15},
        {"level 6 below", built<CEdgeFunc6>(), -255, -15},
        {"level 7", built<CEdgeFunc7>(), -1000, -31},
        {"level 8", built<CEdgeFunc8>(), 300, 63},
        {"level 9", built<CEdgeFunc9>(), 101, 50},
        {"level 10 limits", built<CEdgeFuncA>(), -700, -255},
        {"red 1 truncates toward zero", built<CEdgeFuncR1>(), -17, -1},
        {"red 1 small", built<CEdgeFuncR1>(), 15, 0},
        {"level 5 below threshold", built<CEdgeFunc5>(), 64, 0},
        {"level 5 halves", built<CEdgeFunc5>(), 65, 32},
        {"level 5 whole", built<CEdgeFunc5>(), 193, 193},
        {"level 5 limited", built<CEdgeFunc5>(), -600, -255},
        {"level 2 below", built<CEdgeFunc2>(), 192, 0},
        {"level 2 sixteenth", built<CEdgeFunc2>(), -200, -12},
        {"level 2 eighth", built<CEdgeFunc2>(), 256, 32},
        {"level 3", built<CEdgeFunc3>(), 129, 8},
        {"level 3 below", built<CEdgeFunc3>(), -128, 0},
        {"level 4", built<CEdgeFunc4>(), 255, 63},
        {"level 4 half", built<CEdgeFunc4>(), -256, -128},
        {"513 ignores +-1", built<CEdgeFuncColorV2RGB1>(), 1, 0},
        {"513 eighth", built<CEdgeFuncColorV2RGB1>(), 16, 2},
        {"514 sixteenth", built<CEdgeFuncColorV2RGB2>(), 192, 12},
        {"514 eighth", built<CEdgeFuncColorV2RGB2>(), 193, 24},
        {"515", built<CEdgeFuncColorV2RGB3>(), -33, -2},
        {"516 is flat", built<CEdgeFuncColorV2RGB4>(), 900, 0},
        {"517 as level 3", built<CEdgeFuncColorV2RGB5>(), 300, 37},
        {"interleaved 1 is flat", built<CEdgeFuncColorRGB1>(), -900, 0},
        {"MS2", built<CEdgeFuncMS2>(), 61, 0},
        {"MS2 half", built<CEdgeFuncMS2>(), 62, 31},
        {"MS3", built<CEdgeFuncMS3>(), 31, 31},
        {"MS4 below", built<CEdgeFuncMS4>(), 20, 0},
        {"MS4", built<CEdgeFuncMS4>(), 21, 31},
        {"MS5", built<CEdgeFuncMS5>(), -16, -32},
        {"MS5 limited", built<CEdgeFuncMS5>(), 4000, 255},
        {"MS grey 2", built<CEdgeFuncMSforGray2>(), -124, -31},
        {"MS grey 3 below", built<CEdgeFuncMSforGray3>(), 82, 0},
        {"MS grey 3", built<CEdgeFuncMSforGray3>(), 83, 31},
        {"MS grey 4", built<CEdgeFuncMSforGray4>(), 50, 31},
        {"MS grey 5 below", built<CEdgeFuncMSforGray5>(), -41, 0},
        {"MS grey 5", built<CEdgeFuncMSforGray5>(), -42, -31},
        {"MS grey 5 edge", built<CEdgeFuncMSforGray5>(), -4096, -255},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.k->Level(c.sum), c.level);
    }
}

// The six parameters form two triples, each starting with a threshold and ending with a divisor.
// The first triple applies above its threshold of 100, the second above 50, and smaller sums give
// 0.
TEST(EdgeKernelTablesTest, ParameterTables) {
    tagEDGEINFO defaults = edgeRecord(0);
    defaults.bParam = 1;
    defaults.lParam[0] = 100, defaults.lParam[1] = 1, defaults.lParam[2] = 0;  // divisor 0: defaults
    defaults.lParam[3] = 50, defaults.lParam[4] = 1, defaults.lParam[5] = 2;
    auto k = built<CEdgeFuncV3>(defaults);
    EXPECT_EQ(k->Level(192), 0);
    // The zero divisor in the first triple discards the second one as well: with threshold 50 and
    // divisor 2 still in force, -200 would give -100 instead of -6.
    EXPECT_EQ(k->Level(-200), -6);   // / 32 up to 255
    EXPECT_EQ(k->Level(256), 16);    // / 16 above
    tagEDGEINFO given = defaults;
    // With a divisor of 4 both triples count: -51 / 2 gives -25 from the second, and 101 / 4 gives
    // 25 from the first.
    given.lParam[2] = 4;
    auto c = built<CEdgeFuncColorV3RGB>(given);
    EXPECT_EQ(c->Level(50), 0);
    EXPECT_EQ(c->Level(-51), -25);
    EXPECT_EQ(c->Level(101), 25);
    // 1020 = 4 x 255 is the largest sum a centre with four neighbours can reach, and 1020 / 4
    // lands exactly on 255.
    EXPECT_EQ(c->Level(1020), 255);
}

// The clamps absorb every correction here. The centre has K = 4 x 255 = 1020, which the table
// turns into 15, and 255 + 15 is cut back to 255. A direct neighbour has K = -255, so 0 - 15 is
// raised to 0.
TEST(EdgeKernelTest, Level6BrightPixelKeepsItsNeighbours) {
    Picture src(3, 3, 8, 1, KDI_LINE_ORDER);
    fillGray(src, {{0, 0, 0}, {0, 255, 0}, {0, 0, 0}});
    Picture dst(3, 3, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(6);
    // The guard refers to r, so it is declared after it: destruction runs in reverse order and the
    // release happens while the record still exists, also when an ASSERT leaves the test early.
    EdgeGuard g{r};
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.bytes, src.bytes);
}

// Four columns is the narrowest row on which these tests see the five-column kernel filter.
// Samples that start at 0 show the table's answer directly: 0 + T(60) = 60 in the middle row.
TEST(EdgeKernelTest, FiveColumnKernelOnFourPixelRows) {
    Picture src(4, 3, 8, 1, KDI_LINE_ORDER);
    fillGray(src, {{0, 40, 0, 0}, {0, 100, 0, 0}, {0, 0, 0, 0}});
    Picture dst(4, 3, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(EDGELEVEL_MS + 3);
    EdgeGuard g{r};
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    // Column 2 of a four-pixel row takes the second-to-last weights (-1, 1, 9, 1), not the
    // interior ones: K = 100 - 40 = 60 rather than 200 - 40.
    EXPECT_EQ(grayRows(dst), (std::vector<std::vector<int>>{{0, 100, 0, 0}, {60, 255, 60, 0}, {0, 0, 0, 0}}));
}

// At three columns the page must come through as it was, although it has enough rows.
TEST(EdgeKernelTest, FiveColumnKernelPassesNarrowRows) {
    Picture src(3, 4, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 2);
    Picture dst(3, 4, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(EDGELEVEL_MS + 5);
    EdgeGuard g{r};
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    // The comparison takes in the row padding too, which works because fillRandom writes only the
    // used bytes of a row.
    EXPECT_EQ(dst.bytes, src.bytes);
}

// Splits an interleaved or line-order colour picture into three grey pictures.
void planes(Picture& c, Picture* out[3]) {
    // Each picture in out must be 8-bit grey and at least as large as c. Interleaved samples lie 3
    // bytes apart, so channel 1 of pixel 2 is byte 7; in line order a row holds three runs of
    // lSync bytes, one for each channel.
    for (int32_t y = 0; y < c.info.lHeight; ++y)
        for (int32_t x = 0; x < c.info.lWidth; ++x)
            for (int p = 0; p < 3; ++p)
                out[p]->at8(x, y) = c.info.dwRGBOrder == KDI_PIXEL_ORDER ? c.row(y)[x * 3 + p]
                                                                         : c.row(y)[p * c.info.lSync + x];
}

// The grey kernel serves as the reference: source and filtered picture are split into channels,
// each source channel is filtered as a grey page, and the result must match that channel of the
// colour output. A channel leaking into another would show up as a difference.
TEST(EdgeKernelTest, ColourKernelsFilterEachChannelLikeTheGreyKernel) {
    struct Case {
        const char* name;
        uint32_t order;
        uintptr_t kind;
        int32_t level;
        // Grey level with the same table as the colour level; it differs from level only for 517,
        // which behaves as level 3.
        int32_t greyLevel;
    } cases[] = {
        {"interleaved level 3", KDI_PIXEL_ORDER, EDGEKIND_PIXEL_ORDER, 3, 3},
        {"interleaved 517 as level 3", KDI_PIXEL_ORDER, EDGEKIND_PIXEL_ORDER, EDGELEVEL_COLOR_V2 + 5, 3},
        {"interleaved level 5", KDI_PIXEL_ORDER, EDGEKIND_PIXEL_ORDER, 5, 5},
        {"line order level 4", KDI_LINE_ORDER, EDGEKIND_LINE_ORDER, 4, 4},
        {"line order, kind from lSpp", KDI_LINE_ORDER, EDGEKIND_AUTO, 5, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(5, 4, 8, 3, c.order);
        fillRandom(src, 21);
        Picture dst(5, 4, 8, 3, c.order);
        // For an explicit kind edgeRecord creates the kernel at once; with EDGEKIND_AUTO the
        // record goes in without one and EdgeFuncEx has to choose from the picture.
        tagEDGEINFO r = edgeRecord(c.level, c.kind);
        EdgeGuard g{r};
        ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
        Picture s0(5, 4, 8, 1, KDI_LINE_ORDER), s1(5, 4, 8, 1, KDI_LINE_ORDER), s2(5, 4, 8, 1, KDI_LINE_ORDER);
        Picture d0(5, 4, 8, 1, KDI_LINE_ORDER), d1(5, 4, 8, 1, KDI_LINE_ORDER), d2(5, 4, 8, 1, KDI_LINE_ORDER);
        Picture* sp[3] = {&s0, &s1, &s2};
        Picture* dp[3] = {&d0, &d1, &d2};
        planes(src, sp);
        planes(dst, dp);
        for (int p = 0; p < 3; ++p) {
            Picture expect(5, 4, 8, 1, KDI_LINE_ORDER);
            tagEDGEINFO gr = edgeRecord(c.greyLevel);
            EdgeGuard gg{gr};
            ASSERT_EQ(EdgeFuncEx(&expect.info, &sp[p]->info, &gr), 0);
            EXPECT_EQ(dp[p]->bytes, expect.bytes) << "channel " << p;
        }
    }
}

// The cross kernel written out pixel by pixel: k = n c - (sum of the n neighbours present),
// out = c + T(k), both clamped. The filter's rows skip the per-pixel tests for neighbours
// inside the row; every size, borders included, must give exactly this.
TEST(EdgeKernelTest, CrossKernelEqualsItsDefinitionAtEverySize) {
    // Limiting the level to 255 either way cannot alter the final sample: with c in 0..255, c +
    // 255 already clamps to 255 and c - 255 to 0.
    auto level = [](int32_t k) { return std::clamp(EdgeTables::Level5(k), -255, 255); };
    for (int32_t spp : {1, 3}) {
        // Widths 1 and 2 have no pixel with neighbours on both sides and width 3 has exactly one
        // per row, so the border paths run with and without an interior. At 1 x 1 no neighbour
        // exists, k is 0 and the sample must stay.
        for (int32_t w : {1, 2, 3, 4, 17, 64}) {
            for (int32_t h : {1, 2, 3, 6}) {
                SCOPED_TRACE(::testing::Message() << spp << " samples, " << w << " x " << h);
                const uint32_t order = spp == 1 ? KDI_LINE_ORDER : KDI_PIXEL_ORDER;
                Picture src(w, h, 8, spp, order);
                // Since h stays below 7, w * 7 + h gives each size its own seed, and a failure can
                // be repeated.
                fillRandom(src, uint32_t(w * 7 + h));
                Picture dst(w, h, 8, spp, order);
                tagEDGEINFO r = spp == 1 ? edgeRecord(5) : edgeRecord(5, EDGEKIND_PIXEL_ORDER);
                EdgeGuard g{r};
                ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        for (int32_t ch = 0; ch < spp; ++ch) {
                            // Reads the untouched source, stepping spp bytes so that neighbours
                            // come from the same channel.
                            auto at = [&](int32_t xx, int32_t yy) { return int32_t(src.row(yy)[xx * spp + ch]); };
                            const int32_t c = at(x, y);
                            // Weighting the centre by the neighbours found keeps flat areas at k =
                            // 0 along the borders too. A corner of 100 beside 60 and 75 has n = 2
                            // and k = 200 - 135 = 65, so the level is 32 and the result 132.
                            int32_t n = 0, sum = 0;
                            if (y > 0) sum += at(x, y - 1), ++n;
                            if (y + 1 < h) sum += at(x, y + 1), ++n;
                            if (x > 0) sum += at(x - 1, y), ++n;
                            if (x + 1 < w) sum += at(x + 1, y), ++n;
                            const int32_t want = std::clamp(c + level(n * c - sum), 0, 255);
                            ASSERT_EQ(int32_t(dst.row(y)[x * spp + ch]), want) << "at " << x << "," << y << " channel " << ch;
                        }
            }
        }
    }
}

// K has the opposite sign to the sharpening kernels, neighbours minus n times the centre, so
// adding the level pulls a sample toward its surroundings: 116 - 8 = 108.
TEST(EdgeKernelTest, SofteningLevelMovesSamplesTowardTheirNeighbours) {
    // One channel of interest (green); the others stay flat.
    Picture src(3, 3, 8, 3, KDI_PIXEL_ORDER, 0, 100);
    src.row(1)[1 * 3 + 1] = 116;  // K = 4 × 100 − 4 × 116 = −64 → −8
    src.row(0)[0 * 3 + 1] = 101;  // first row, first pixel: K = 100 + 100 − 2 × 101 = −2 → 0
    Picture dst(3, 3, 8, 3, KDI_PIXEL_ORDER);
    tagEDGEINFO r = edgeRecord(EDGELEVEL_COLOR_V2 + 1, EDGEKIND_PIXEL_ORDER);
    EdgeGuard g{r};
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.row(1)[1 * 3 + 1], 108);
    EXPECT_EQ(dst.row(0)[0 * 3 + 1], 101);
    // (1, 0) sees 116 below and 101 left: K = 101 + 116 + 100 − 3 × 100 = 17 → 2.
    EXPECT_EQ(dst.row(0)[1 * 3 + 1], 102);
    // Channel 0 of the same pixel is flat, so its K is 0 whatever happens in green.
    EXPECT_EQ(dst.row(1)[1 * 3 + 0], 100);
}

// The table for this level is flat, so the bytes do not change, but the band protocol still
// applies: a row is held back until the row below it is known or the page ends.
TEST(EdgeKernelTest, Level516WritesThePageUnchangedOneRowLate) {
    Picture src(4, 5, 8, 3, KDI_PIXEL_ORDER);
    fillRandom(src, 9);
    Picture dst(4, 5, 8, 3, KDI_PIXEL_ORDER);
    tagEDGEINFO r = edgeRecord(EDGELEVEL_COLOR_V2 + 4, EDGEKIND_PIXEL_ORDER);
    EdgeGuard g{r};
    // EdgeFuncStartEx writes the number of rows it delivered into the destination record, 4 of 5
    // here, so it gets a copy and dst.info keeps describing the whole page.
    tagKDIIMAGEINFO d = dst.info;
    ASSERT_EQ(EdgeFuncStartEx(&d, &src.info, &r), 0);
    EXPECT_EQ(d.lHeight, 4);
    tagKDIIMAGEINFO last = band(dst.info, 4, 1);
    // No source is left at the end; the call delivers the held row into a one-row band placed at
    // row 4.
    ASSERT_EQ(EdgeFuncFinishEx(&last, nullptr, &r), 0);
    EXPECT_EQ(dst.bytes, src.bytes);
}

// In place, a row is overwritten before the row below it is filtered, so the kernel must still
// work from the original samples.
TEST(EdgeKernelTest, InPlaceEqualsSeparateDestination) {
    Picture src(6, 7, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 13);
    Picture dst(6, 7, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = edgeRecord(EDGELEVEL_MS_GRAY + 4);
    EdgeGuard g{r};
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    // The second run gets its own record, so nothing from the first can carry over. It also has to
    // come last, because it destroys src.
    tagEDGEINFO r2 = edgeRecord(EDGELEVEL_MS_GRAY + 4);
    EdgeGuard g2{r2};
    ASSERT_EQ(EdgeFuncEx(&src.info, &src.info, &r2), 0);
    EXPECT_EQ(src.bytes, dst.bytes);
}

}  // namespace
