/*
 * Checks what the resolution step refuses, which stretcher and vertical method it picks, its
 * arithmetic, its behaviour without memory and its band streaming. Most tests make a page from a
 * formula, convert it in place and compare the samples with hand-worked values or with means
 * derived from the spread table. The box tests settle the arithmetic on whole pages, and the
 * streaming tests then use a whole-page result as the reference for joined bands. As a conversion
 * overwrites its page, a test that needs the input afterwards copies it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertPages.h"
#include "Core/CIPController.h"
#include "Core/ImgAlloc.h"
#include "Resolution/CStretchData.h"
#include "Resolution/CStretchFix2_3Data.h"
#include "Resolution/CStretchFix2_3RGBData.h"
#include "Resolution/CStretchRGBData.h"

using namespace Kdi::Ipvex;
using namespace restest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// Sample value of a page whose lines and columns all differ.
int ramp(int x, int y, int c) { return 7 * x + 40 * y + 90 * c; }

// Each bad record is a copy of a good one with a single field changed, so a refusal can only come
// from that field. The good record is accepted at the end by the same step, which shows that
// earlier refusals leave it usable.
TEST(ResolutionConvertSettings, RefusesBadRecordsAndImages) {
    CResolutionConvertNormal step;
    CImg page = makePage(6, 4, 1, 300, 300, ramp);
    auto rec = recordFor(page, 200, 200);
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);
    auto wrong = rec;
    // One byte short of the 36 that makeResolutionConvertInfo fills in.
    wrong.ulSize = 35;
    EXPECT_EQ(step.setInfo(page, &wrong), RTN_PAR);
    auto zero = rec;
    zero.lOutHeight = 0;
    EXPECT_EQ(step.setInfo(page, &zero), RTN_PAR);
    auto negative = rec;
    negative.lInWidth = -6;
    EXPECT_EQ(step.setInfo(page, &negative), RTN_PAR);

    // The record still describes the 8-bit page and is valid; the 16-bit image alone causes this
    // refusal.
    CImg deep;
    ASSERT_TRUE(deep.createImg(6, 4, 16, 1, Kdi::PIXEL_ORDER, 300, 300));
    EXPECT_EQ(step.setInfo(deep, &rec), RTN_PAR);
    EXPECT_EQ(step.getName(), std::string("ResolutionConvert"));
    EXPECT_EQ(step.setInfo(page, &rec), RTN_OK);
    EXPECT_EQ(step.imageMode(), CResolutionConvertNormal::IMAGEMODE_GRAY);
}

// A null image has no resolution to divide by, so the record comes out with zero counts instead of
// failing. The page given to setInfo is a good one, which leaves the zeros in the record as the
// reason for the refusal.
TEST(ResolutionConvertSettings, EmptyBandRecordIsRefused) {
    CImg none;
    auto rec = makeResolutionConvertInfo(info(none), 200, 200);
    EXPECT_EQ(rec.ulSize, 36);
    EXPECT_EQ(rec.lOutWidth, 0);
    EXPECT_EQ(rec.lInXResolution, 0);
    CImg page = makePage(6, 4, 1, 300, 300, ramp);
    CResolutionConvertNormal step;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
}

// The ratios in the case names are output over input in 256ths, fraction dropped: 668 x 256 / 1000
// is 171 and 661 x 256 / 1000 is 169, while 200 of 300 gives 170. Three pixels to two has that
// same 170 but is too short a line for the fixed stretcher.
TEST(ResolutionConvertSettings, ThreeToTwoStretcherOnlyForLongEnoughLines) {
    struct Case {
        const char* name;
        int32_t spp, outW, inW;
        bool fixed;
    } cases[] = {
        {"grey 300 to 200", 1, 200, 300, true},
        {"colour 300 to 200", 3, 200, 300, true},
        {"ratio 171", 1, 668, 1000, true},
        {"ratio 169", 1, 661, 1000, false},
        {"grey 3 to 2 pixels", 1, 2, 3, false},
        {"grey 150 to 100", 1, 100, 150, true},
        {"grey 200 to 300", 1, 300, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CResolutionConvertNormal step;
        CImg page = makePage(c.inW, 2, c.spp, 300, 300, ramp);
        auto rec = recordFor(page, 300, 300);
        // Both resolutions stay at 300 and only the output width is overwritten, so the choice
        // must follow from the pixel counts.
        rec.lOutWidth = c.outW;
        ASSERT_EQ(step.setInfo(page, &rec), RTN_OK);
        const auto* s = step.stretcher();
        // A dynamic_cast to the wrong type gives null, so either match, grey or colour, counts as
        // the fixed stretcher.
        const bool fixed = dynamic_cast<const CResolutionConvertNormal::CStretchFix2_3Data*>(s) ||
                           dynamic_cast<const CResolutionConvertNormal::CStretchFix2_3RGBData*>(s);
        EXPECT_EQ(fixed, c.fixed);
        if (!c.fixed) {
            const bool plain = c.spp == 3 ? dynamic_cast<const CResolutionConvertNormal::CStretchRGBData*>(s) != nullptr
                                          : dynamic_cast<const CResolutionConvertNormal::CStretchData*>(s) != nullptr;
            EXPECT_TRUE(plain);
        }
    }
}

TEST(BoxConverter, PageAlreadyAtTheOutputResolutionPassesUnchanged) {
    CImg page = makePage(9, 6, 1, 200, 200, ramp);
    const auto before = bytesOf(page);
    CResolutionConvertNormal step;
    auto rec = recordFor(page, 200, 200);
    // Counts that would allow a conversion do not matter.
    rec.lOutWidth = 6;
    rec.lOutHeight = 4;
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(page.getWidth(), 9);
    EXPECT_EQ(bytesOf(page), before);
}

// A one-bit page passes setInfo and is refused only when IP runs, so a caller can't take an
// accepted record as a promise of conversion. The refused page must keep its size and its pixels.
TEST(BoxConverter, OneBitPageIsTakenButNotConverted) {
    CImg page;
    ASSERT_TRUE(page.createImg(16, 4, 1, 1, Kdi::PIXEL_ORDER, 300, 300));
    // A marker in the first byte shows whether the refused page was written to.
    info(page).pImage[0] = 0xA5;
    auto rec = recordFor(page, 200, 200);
    CResolutionConvertNormal step;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_OK);
    EXPECT_EQ(step.imageMode(), CResolutionConvertNormal::IMAGEMODE_BIN);
    EXPECT_EQ(step.IP(page), RTN_PAR);
    EXPECT_EQ(page.getWidth(), 16);
    EXPECT_EQ(info(page).pImage[0], 0xA5);
}

// The page has three 8-bit samples like the colour pages that do convert, so the line order is
// what is refused. Width and order are read afterwards to show that the page was neither converted
// nor rearranged.
TEST(BoxConverter, LineOrderColourIsRefused) {
    CImg page;
    ASSERT_TRUE(page.createImg(6, 3, 8, 3, Kdi::LINE_ORDER, 300, 300));
    auto rec = recordFor(page, 200, 200);
    CResolutionConvertNormal step;
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    EXPECT_EQ(page.getWidth(), 6);
    EXPECT_EQ(info(page).ulRGBOrder, Kdi::LINE_ORDER);
}

TEST(BoxConverter, ThreeToTwoAcrossWithUnchangedHeightUsesWeightedPairs) {
    CImg page = makePage(300, 2, 1, 300, 300, [](int x, int y, int) { return x * 37 + y * 11; });
    CImg src = page;
    ASSERT_EQ(convertWhole(page, 200, 300), RTN_OK);
    ASSERT_EQ(page.getWidth(), 200);
    ASSERT_EQ(page.getHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int g = 0; g < 99; ++g) {
            const int p0 = at(src, 3 * g, y), p1 = at(src, 3 * g + 1, y), p2 = at(src, 3 * g + 2, y);
            ASSERT_EQ(at(page, 2 * g, y), (2 * p0 + p1) / 3) << g;
            ASSERT_EQ(at(page, 2 * g + 1, y), (2 * p2 + p1) / 3) << g;
        }
}

// Once the height shrinks too, the weighted pairs give way to plain means over blocks of pixels.
TEST(BoxConverter, ThreeToTwoWithVerticalReductionAveragesBlocks) {
    CImg page = makePage(6, 3, 1, 300, 300, [](int x, int y, int) { return x * 10 + y * 3; });
    CImg src = page;
    ASSERT_EQ(convertWhole(page, 200, 200), RTN_OK);
    ASSERT_EQ(page.getWidth(), 4);
    ASSERT_EQ(page.getHeight(), 2);
    // Tables 1, 0, 1 both ways: pixel 0 and line 0 alone, then pairs.
    auto mean = [&](std::initializer_list<std::pair<int, int>> px) {
        // The whole block is summed before one truncating division, so no fraction is lost between
        // the two directions.
        int s = 0;
        for (auto [x, y] : px) s += at(src, x, y);
        return s / static_cast<int>(px.size());
    };
    EXPECT_EQ(at(page, 0, 0), mean({{0, 0}}));
    EXPECT_EQ(at(page, 1, 0), mean({{1, 0}, {2, 0}}));
    EXPECT_EQ(at(page, 0, 1), mean({{0, 1}, {0, 2}}));
    // The block is 13, 23, 16 and 26, which add up to 78, and 78 / 4 is cut to 19.
    EXPECT_EQ(at(page, 1, 1), mean({{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    // Over six pixels the width table runs 1, 0, 1, 1, 0, 1, so output 3 collects pixels 4 and 5.
    EXPECT_EQ(at(page, 3, 1), mean({{4, 1}, {5, 1}, {4, 2}, {5, 2}}));
}

// The width resolution is the same in and out in both blocks, so only the grouping of lines
// affects the values.
TEST(BoxConverter, VerticalReductionAveragesGroupsOfLines) {
    {
        CImg page = makePage(2, 4, 1, 400, 400, [](int x, int y, int) { return 10 * y + 1 + x; });
        ASSERT_EQ(convertWhole(page, 400, 200), RTN_OK);
        ASSERT_EQ(page.getHeight(), 2);
        EXPECT_EQ(lineOf(page, 0), (std::vector<uint8_t>{6, 7}));    // (1 + 11) / 2, (2 + 12) / 2
        EXPECT_EQ(lineOf(page, 1), (std::vector<uint8_t>{26, 27}));  // (21 + 31) / 2, (22 + 32) / 2
    }
    {
        CImg page = makePage(1, 3, 1, 300, 300, [](int, int y, int) { return y == 2 ? 2 : 1; });
        ASSERT_EQ(convertWhole(page, 300, 100), RTN_OK);
        ASSERT_EQ(page.getHeight(), 1);
        EXPECT_EQ(at(page, 0, 0), 1);  // (1 + 1 + 2) / 3
    }
}

TEST(BoxConverter, EnlargementBelowOnePointFourReplicatesLinesAndPixels) {
    CImg page = makePage(3, 3, 1, 300, 300, [](int x, int y, int) { return 50 * y + x; });
    // Three pixels into seven use the counts 2, 3, 2, and three lines into four use 1, 1, 2, which
    // is why the last line appears twice.
    ASSERT_EQ(convertWhole(page, 700, 400), RTN_OK);
    ASSERT_EQ(page.getWidth(), 7);
    ASSERT_EQ(page.getHeight(), 4);
    const std::vector<uint8_t> rows[] = {{0, 0, 1, 1, 1, 2, 2}, {50, 50, 51, 51, 51, 52, 52}, {100, 100, 101, 101, 101, 102, 102}};
    EXPECT_EQ(lineOf(page, 0), rows[0]);
    EXPECT_EQ(lineOf(page, 1), rows[1]);
    EXPECT_EQ(lineOf(page, 2), rows[2]);
    EXPECT_EQ(lineOf(page, 3), rows[2]);
    EXPECT_EQ(info(page).lXResolution, 700);
    EXPECT_EQ(info(page).lYResolution, 400);

    // Two pixels into three use the counts 1, 2, so the second pixel is the one repeated.
    CImg two = makePage(2, 1, 1, 200, 200, [](int x, int, int) { return 9 + x; });
    ASSERT_EQ(convertWhole(two, 300, 200), RTN_OK);
    EXPECT_EQ(lineOf(two, 0), (std::vector<uint8_t>{9, 10, 10}));
}

TEST(BoxConverter, ColourReductionAveragesEachSample) {
    CImg page = makePage(4, 2, 3, 300, 300, [](int x, int y, int c) { return 60 * c + 4 * x + y; });
    ASSERT_EQ(convertWhole(page, 150, 150), RTN_OK);
    ASSERT_EQ(page.getWidth(), 2);
    ASSERT_EQ(page.getHeight(), 1);
    // The offset of 60 per channel would expose samples averaged across channels. For c = 1 the
    // first block adds up to 240 + 10 = 250, which gives 62.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(at(page, 0, 0, c), (4 * 60 * c + 0 + 4 + 0 + 4 + 0 + 0 + 1 + 1) / 4);
        EXPECT_EQ(at(page, 1, 0, c), (4 * 60 * c + 8 + 12 + 8 + 12 + 0 + 0 + 1 + 1) / 4);
    }
}

// Which output pixels (or lines) input pixel i goes into, by the spread table: a reduction
// groups the inputs up to each 1, an enlargement copies input i into its count of outputs.
std::vector<std::vector<int32_t>> outputsOf(int32_t out, int32_t in) {
    // The table comes from the same function the converter offers, so this helper checks the
    // averaging and leaves the table's own values to the spread table tests.
    std::vector<int32_t> t(static_cast<size_t>(in));
    CResolutionConvertNormal::makeSpreadCountTable(t.data(), out, in);
    std::vector<std::vector<int32_t>> to(static_cast<size_t>(in));
    int32_t o = 0;
    if (out < in) {
        for (int32_t i = 0; i < in; ++i) {
            // The entry is added after input i is placed, because an input marked 1 still belongs
            // to the group it closes: 1, 0, 1 sends the inputs to outputs 0, 1, 1.
            to[static_cast<size_t>(i)].push_back(o);
            o += t[static_cast<size_t>(i)];
        }
    } else {
        // Equal counts come here as well; every entry is then 1 and each input maps to itself. For
        // 1, 2 the inputs go to {0} and {1, 2}.
        for (int32_t i = 0; i < in; ++i)
            for (int32_t k = 0; k < t[static_cast<size_t>(i)]; ++k) to[static_cast<size_t>(i)].push_back(o++);
    }
    return to;
}

// Reduces a busy page's height (and its width as asked) and checks each output sample
// against the integer mean of the input samples the two tables send to it.
void expectBlockMeans(int32_t w, int32_t h, int32_t spp, int32_t in, int32_t outX, int32_t outY) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(in) + " to " +
                 std::to_string(outX) + "x" + std::to_string(outY) + (spp == 3 ? " colour" : " grey"));
    // The values already lie between 0 and 255, so makePage's mask leaves them alone and the sums
    // below can call the formula again instead of reading a saved page.
    auto busy = [](int x, int y, int c) { return (x * 73 + y * 151 + c * 29 + x * y * 7) % 256; };
    CImg page = makePage(w, h, spp, in, in, busy);
    ASSERT_EQ(convertWhole(page, outX, outY), RTN_OK);
    const int32_t ow = page.getWidth(), oh = page.getHeight();
    // Sums are kept per sample but counts per pixel, as the channels of a pixel share one block.
    std::vector<int64_t> sum(static_cast<size_t>(ow) * oh * spp), count(static_cast<size_t>(ow) * oh);
    const auto xs = outputsOf(ow, w), ys = outputsOf(oh, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t oy : ys[static_cast<size_t>(y)])
            for (int32_t x = 0; x < w; ++x)
                for (int32_t ox : xs[static_cast<size_t>(x)]) {
                    // With the width enlarged, one input pixel adds to several outputs, so a block
                    // may be one pixel wide and several lines tall.
                    const size_t o = static_cast<size_t>(oy) * ow + static_cast<size_t>(ox);
                    ++count[o];
                    for (int32_t c = 0; c < spp; ++c) sum[o * spp + static_cast<size_t>(c)] += busy(x, y, c);
                }
    for (int32_t y = 0; y < oh; ++y)
        for (int32_t x = 0; x < ow; ++x) {
            const size_t o = static_cast<size_t>(y) * ow + static_cast<size_t>(x);
            // This guards the division below and also shows that the tables leave no output pixel
            // without input.
            ASSERT_GT(count[o], 0) << x << "," << y;
            for (int32_t c = 0; c < spp; ++c)
                ASSERT_EQ(at(page, x, y, c), sum[o * spp + static_cast<size_t>(c)] / count[o]) << x << "," << y << "," << c;
        }
}

TEST(BoxConverter, EverySampleIsTheMeanOfItsBlockAtEveryReduction) {
    // At every offered resolution, across reduced, kept or enlarged.
    const int32_t res[] = {100, 150, 200, 240, 300, 400, 600};
    for (int32_t spp : {1, 3})
        for (int32_t in : {300, 400, 600})
            for (int32_t outY : res) {
                // Only height reductions are plain block means. An unchanged height can use the
                // weighted pairs, and an enlarged one can be cubic.
                if (outY >= in) continue;
                // Neither 97 nor 41 divides evenly by these ratios, so the blocks differ in size
                // within a page: 41 lines from 300 to 200 become 27.
                for (int32_t outX : res) expectBlockMeans(97, 41, spp, in, outX, outY);
            }
    // 600 lines into one: far more than a 16-bit sum of single samples holds.
    for (int32_t spp : {1, 3}) expectBlockMeans(13, 600, spp, 600, 300, 1);
}

// The cubic kernel takes over at exactly 1.4 times the height; an interpolated line shows
// it, since replication only repeats input lines.
TEST(ConverterChoice, CubicFromExactlyOnePointFourTimesTheHeight) {
    struct Case {
        int32_t inRes, outRes;
        int32_t height;
        bool cubic;
    } cases[] = {
        {1000, 1400, 1000, true}, {1000, 1399, 1000, false}, {10, 14, 10, true},
        {10, 13, 10, false},      {300, 600, 20, true},     {300, 420, 50, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " lines " + std::to_string(c.inRes) + " to " + std::to_string(c.outRes));
        // Lines alternate between 0 and 90: replication gives nothing else.
        CImg page = makePage(2, c.height, 1, 300, c.inRes, [](int, int y, int) { return (y % 2) * 90; });
        // The width resolution stays at 300, so the height ratio alone picks the method. 420 / 300
        // is exactly 1.4 and turns cubic, while 1399 / 1000 just misses it.
        ASSERT_EQ(convertWhole(page, 300, c.outRes), RTN_OK);
        ASSERT_EQ(page.getHeight(), static_cast<int64_t>(c.height) * c.outRes / c.inRes);
        bool interpolated = false;
        // Every line is constant across its width, so column 0 speaks for the whole line, and one
        // in-between value settles the question.
        for (int32_t y = 0; y < page.getHeight() && !interpolated; ++y) {
            const int v = at(page, 0, y);
            interpolated = v != 0 && v != 90;
        }
        EXPECT_EQ(interpolated, c.cubic);
    }
}

TEST(ConverterFailures, NoMemoryGivesThreeAndKeepsThePage) {
    // 200 fails on the reduction path; 450 and 700 are 1.5 and about 2.3 times the height, so they
    // fail on the cubic one.
    for (int32_t outRes : {200, 450, 700}) {
        SCOPED_TRACE(outRes);
        CImg page = makePage(30, 20, 1, 300, 300, ramp);
        const auto before = bytesOf(page);
        CResolutionConvertNormal step;
        auto rec = recordFor(page, outRes, outRes);
        // The settings are made before the failures are armed, so IP is the call that runs out of
        // memory.
        ASSERT_EQ(step.setInfo(page, &rec), RTN_OK);
        // The expander's buffers come first on the cubic path, so fail a few allocations.
        ImgAlloc::failAllocations(0, 8);
        const int rc = step.IP(page);
        // The failures are lifted straight after IP, before any check, so that they can't reach
        // later allocations such as the next round's page.
        ImgAlloc::resetFailures();
        EXPECT_EQ(rc, RTN_MEMORY);
        EXPECT_EQ(page.getWidth(), 30);
        EXPECT_EQ(bytesOf(page), before);
    }
}

// The bands of a page, joined, come out as the whole page does: for reductions,
// replicating enlargements, the three-to-two path and the cubic path with and without a
// change of width.
TEST(BandStreaming, BandsJoinedEqualTheWholePage) {
    struct Case {
        const char* name;
        int32_t spp, w, h, inX, inY, outX, outY;
    } cases[] = {
        {"reduce 300 to 200", 1, 31, 47, 300, 300, 200, 200},
        {"reduce 600 to 100 colour", 3, 25, 61, 600, 600, 100, 100},
        {"three to two across", 1, 30, 20, 300, 300, 200, 300},
        {"enlarge 300 to 400", 1, 17, 29, 300, 300, 400, 400},
        {"cubic 150 to 300 tall", 1, 13, 40, 300, 150, 300, 300},
        {"cubic 300 to 450 both ways", 3, 11, 33, 300, 300, 450, 450},
        {"cubic 300 to 600 narrower", 1, 19, 25, 300, 300, 200, 600},
        {"cubic 3 lines", 1, 5, 3, 100, 100, 600, 600},
        {"cubic 2 lines", 1, 5, 2, 100, 100, 600, 600},
        {"cubic 1 line", 1, 5, 1, 100, 100, 600, 600},
    };
    // The first split feeds single lines, the hardest case for state carried between bands. The
    // others use uneven heights that cut through groups of lines: {2, 3, 5} over 29 lines ends
    // with a band of 19. On the one-line page each split comes down to a single band.
    const std::vector<std::vector<int32_t>> splits = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                       1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                       1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                                      {7, 13},
                                                      {2, 3, 5}};
    for (const auto& c : cases) {
        CImg whole = makePage(c.w, c.h, c.spp, c.inX, c.inY, ramp);
        // The unconverted copy has to be taken before the next line overwrites the page.
        CImg page = whole;
        ASSERT_EQ(convertWhole(whole, c.outX, c.outY), RTN_OK) << c.name;
        // The page is ended both ways: by a last band that carries lines, and by an empty one that
        // only brings out what the step still holds.
        for (bool emptyLast : {false, true}) {
            for (const auto& split : splits) {
                SCOPED_TRACE(std::string(c.name) + (emptyLast ? ", empty last band" : "") + ", split of " +
                             std::to_string(split.size()));
                CImg joined;
                ASSERT_EQ(convertBands(page, c.outX, c.outY, split, joined, emptyLast), RTN_OK);
                ASSERT_FALSE(joined.isNull());
                EXPECT_EQ(joined.getWidth(), whole.getWidth());
                EXPECT_EQ(joined.getHeight(), whole.getHeight());
                // Bytes and sizes alone would not show a band that kept its input resolution.
                EXPECT_EQ(info(joined).lYResolution, c.outY);
                EXPECT_EQ(bytesOf(joined), bytesOf(whole));
            }
        }
    }
}

// Through a streaming controller that is also called for the empty last band, the caller
// gets the page band by band.
TEST(BandStreaming, ControllerDeliversTheSamePageBandByBand) {
    CImg whole = makePage(12, 30, 1, 300, 300, ramp);
    CImg page = whole;
    ASSERT_EQ(convertWhole(whole, 300, 600), RTN_OK);

    CIPController<CResolutionConvertNormal> ctl;
    ASSERT_NE(ctl.create(), nullptr);
    ctl.setMode(IPMODE_STREAM_FLUSH);
    // The record is made from the full 30-line page, not from a 10-line band, because the spread
    // of lines depends on the total height.
    auto rec = recordFor(page, 300, 600);
    CImg joined;
    for (int32_t y = 0; y < 30; y += 10) {
        // Adding y to the band's own line number makes its ramp carry on where the previous band
        // stopped.
        CImg band = makePage(12, 10, 1, 300, 300, [y](int x, int yy, int c) { return ramp(x, yy + y, c); });
        // No band with lines is sent as the last one; the empty image after the loop ends the
        // page.
        ASSERT_EQ(execIP(ctl, band, &rec, y == 0 ? IMAGESTATE_FIRST : IMAGESTATE_MIDDLE), RTN_OK);
        ASSERT_TRUE(joined.appendImg(band));
    }
    CImg last;
    ASSERT_EQ(execIP(ctl, last, &rec, IMAGESTATE_LAST), RTN_OK);
    ASSERT_TRUE(joined.appendImg(last));
    EXPECT_EQ(joined.getHeight(), 60);
    EXPECT_EQ(bytesOf(joined), bytesOf(whole));
}

// A page that ends before the lines its record announced is finished by the last band
// with the output lines that lie over the lines it had, built from those lines only.
TEST(BandStreaming, PageEndingEarlyIsFinishedAtTheLastBand) {
    const struct {
        int32_t outRes, wantHeight;
    } cases[] = {
        {150, 6},   // pairs of lines: six closed groups
        {400, 15},  // replication 1, 1, 1, 2 ... over twelve lines
        {900, 36},  // cubic: lines at k / 3 below line 12
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outRes);
        // This 20-line page only supplies the record and is never converted. The step is told of
        // 20 lines and gets 12.
        CImg page = makePage(8, 20, 1, 300, 300, [](int, int y, int) { return 10 + y; });
        auto rec = recordFor(page, 300, c.outRes);
        CResolutionConvertNormal step;
        CImg band = makePage(8, 12, 1, 300, 300, [](int, int y, int) { return 10 + y; });
        ASSERT_EQ(step.IPFirstInterface(band, &rec), RTN_OK);
        CImg joined;
        ASSERT_TRUE(joined.appendImg(band));
        CImg none;
        ASSERT_EQ(step.IPLastInterface(none, &rec), RTN_OK);
        ASSERT_TRUE(joined.appendImg(none));
        ASSERT_FALSE(joined.isNull());
        // The height follows the lines received, not those announced: at 900 the record promises
        // 60 lines, but twelve lines times three give 36.
        EXPECT_EQ(joined.getHeight(), c.wantHeight);
        for (int32_t y = 0; y < joined.getHeight(); ++y) {
            // The lines fed hold 10 to 21, so a value outside that range would have been built
            // from something other than those lines.
            ASSERT_GE(at(joined, 0, y), 10) << y;
            ASSERT_LE(at(joined, 0, y), 21) << y;
        }
    }
}

// A band that closes no output line (an open group of a reduction) gives an empty band,
// never the input band back.
TEST(BandStreaming, BandWithoutAFinishedLineComesBackEmpty) {
    CImg page = makePage(6, 8, 1, 400, 400, ramp);
    CResolutionConvertNormal step;
    auto rec = recordFor(page, 100, 100);  // no group of lines closes within the first two
    CImg band = makePage(6, 2, 1, 400, 400, ramp);
    ASSERT_EQ(step.IPFirstInterface(band, &rec), RTN_OK);
    EXPECT_TRUE(band.isNull());
}

}  // namespace
