/*
 * Checks the pixel arithmetic of each binarising method, either against small pictures worked out
 * by hand or by feeding a page in strips and comparing it with the same page done in one call.
 * Whole-page cases go through binarise, which gives each run its own handle so that nothing
 * carries over. The strip cases instead keep one record across calls, because its handle holds the
 * errors or stored lines that the next strip needs; setting lLineCount to 0 starts a new page. A
 * set bit means dark.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BinTestSupport.h"
#include "Binarization/CBFuncED.h"

using namespace kditest;

namespace {

// Runs one method over the whole source with a fresh handle record.
void binarise(uint32_t method, int32_t slice, Picture& dst, Picture& src) {
    // The handle lives just for this call, so carried errors and stored lines cannot reach the
    // next run.
    tagBINFUNCINFO r = handleRecord(method, slice);
    HandleGuard g{r};
    // A failed ASSERT returns from this helper and not from the calling test, which then goes on
    // to its own checks. The guard releases the handle either way.
    ASSERT_EQ(BinalizeRectEx(&dst.info, &src.info, &r), 0);
}

// The destination starts as 0xFF so that kept bits can be seen. Pixels 8 and 9 fill the top two
// bits of byte 1: pixel 8 is light and clears 0x80, pixel 9 is dark and leaves 0x40.
TEST(FixedSliceTest, DarkStrictlyBelowTheLevelAndUnusedBitsKept) {
    Picture src(10, 1, 8, 1, KDI_LINE_ORDER, 0, 200);
    src.at8(0, 0) = 127;
    src.at8(1, 0) = 128;
    src.at8(9, 0) = 0;
    Picture dst(10, 1, 1, 1, KDI_LINE_ORDER, 0, 0xFF);
    binarise(0, 128, dst, src);
    EXPECT_EQ(dst.bits(0), "1000000001");
    EXPECT_EQ(dst.row(0)[1], 0x40 | 0x3F);  // bit 9 set, the six unused bits kept
    EXPECT_EQ(dst.row(0)[2], 0xFF);         // bytes past the last pixel untouched
}

// Seventeen pixels make two groups of eight and one left over. A pattern that repeats every three
// pixels differs between the groups, "10010010" and then "01001001", so a group read twice or
// skipped would show. The second line is the inverse of the first.
TEST(FixedSliceTest, StripsReadTheWholeWidthOfEightPixelGroups) {
    Picture src(17, 2, 8, 1, KDI_LINE_ORDER);
    for (int x = 0; x < 17; ++x) {
        src.at8(x, 0) = static_cast<unsigned char>(x % 3 == 0 ? 10 : 250);
        src.at8(x, 1) = static_cast<unsigned char>(x % 3 == 0 ? 250 : 10);
    }
    Picture dst(17, 2, 1, 1, KDI_LINE_ORDER);
    binarise(0, 128, dst, src);
    EXPECT_EQ(dst.bits(0), "10010010010010010");
    EXPECT_EQ(dst.bits(1), "01101101101101101");
}

// A light pixel passes on its value minus 255, a dark one its value itself.
TEST(ErrorDiffusionTest, FirstLineByHand) {
    // 200: error -55, quarter -13 to the right (100 - 13 = 87, dark), half-quarter -6 to the
    // second right; 87 dark: error 87, +21 and +10 onwards; 50 - 6 + 21 = 65, dark.
    Picture src(3, 1, 8, 1, KDI_LINE_ORDER);
    src.bytes[0] = 200;
    src.bytes[1] = 100;
    src.bytes[2] = 50;
    Picture dst(3, 1, 1, 1, KDI_LINE_ORDER, 0, 0xFF);
    binarise(1, 128, dst, src);
    EXPECT_EQ(dst.bits(0), "011");
    // Three pixels need one byte, yet byte 1 goes from 0xFF to 0. The fixed-slice method differs
    // here, as it keeps the bits and bytes beyond the last pixel.
    EXPECT_EQ(dst.row(0)[1], 0);  // the whole destination line is cleared
}

// Here a pixel equal to the level is dark, while the fixed slice makes it light. Just the first
// pixel is checked, as it is the one that has received no error from a neighbour.
TEST(ErrorDiffusionTest, LevelItselfIsDarkAndBrightLinesSpreadNegativeError) {
    Picture src(4, 1, 8, 1, KDI_LINE_ORDER, 0, 128);
    Picture dst(4, 1, 1, 1, KDI_LINE_ORDER);
    binarise(1, 128, dst, src);
    EXPECT_TRUE(dst.bit(0, 0));

    Picture light(4, 1, 8, 1, KDI_LINE_ORDER, 0, 200);
    Picture dst2(4, 1, 1, 1, KDI_LINE_ORDER);
    binarise(1, 128, dst2, light);
    EXPECT_FALSE(dst2.bit(0, 0));
}

// The errors that a line passes down must survive between calls in the record's handle. The middle
// strip is a single line, which both takes errors from the strip before and hands its own to the
// strip after.
TEST(ErrorDiffusionTest, StripsContinueThePage) {
    Picture src(13, 9, 8, 1, KDI_LINE_ORDER);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) src.at8(x, y) = static_cast<unsigned char>((37 * x + 91 * y) % 256);
    Picture whole(13, 9, 1, 1, KDI_LINE_ORDER);
    binarise(1, 128, whole, src);

    Picture strips(13, 9, 1, 1, KDI_LINE_ORDER);
    tagBINFUNCINFO r = handleRecord(1, 128);
    HandleGuard g{r};
    for (auto [first, lines] : {std::pair{0, 4}, {4, 1}, {5, 4}}) {
        // Copies of the picture records are changed, so src.info still describes the whole page
        // for the later call. The strip is chosen by moving lpImage; lYpos stays as it was,
        // because moving both would apply the offset twice.
        tagKDIIMAGEINFO s = src.info, d = strips.info;
        s.lpImage = src.row(first);
        s.lHeight = lines;
        d.lpImage = strips.row(first);
        d.lHeight = lines;
        ASSERT_EQ(BinalizeRectEx(&d, &s, &r), 0);
    }
    EXPECT_EQ(r.lLineCount, 9);
    EXPECT_EQ(strips.bytes, whole.bytes);

    // A new page clears the carried errors: the same page again gives the same bits.
    r.lLineCount = 0;
    Picture again(13, 9, 1, 1, KDI_LINE_ORDER);
    ASSERT_EQ(BinalizeRectEx(&again.info, &src.info, &r), 0);
    EXPECT_EQ(again.bytes, whole.bytes);
}

// Light pixels stand for 255 and dark ones for 0, so the dark share should be near 1 - 64/255,
// about 75 percent or 3070 of 4096 pixels. The limits are 2867 and 3276. A plain cut at 128 would
// turn the whole area dark.
TEST(ErrorDiffusionTest, GreyAreaGetsItsShareOfDarkPixels) {
    // A flat mid-grey of 64 should come out about three quarters dark.
    Picture src(64, 64, 8, 1, KDI_LINE_ORDER, 0, 64);
    Picture dst(64, 64, 1, 1, KDI_LINE_ORDER);
    binarise(1, 128, dst, src);
    int dark = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) dark += dst.bit(x, y);
    EXPECT_GT(dark, 64 * 64 * 70 / 100);
    EXPECT_LT(dark, 64 * 64 * 80 / 100);
}

TEST(ErrorDiffusionTest, WideLineThroughTheLineCallGrowsTheErrorLines) {
    Picture src(1000, 1, 8, 1, KDI_LINE_ORDER, 0, 100);
    Picture dst(1000, 1, 1, 1, KDI_LINE_ORDER);
    tagBINFUNCINFO r = handleRecord(1, 128);
    ASSERT_EQ(BinalizeLineEx(&dst.info, &src.info, &r), 0);
    // Which of the last two pixels is dark depends on the carried error, but a light pixel passes
    // a negative error to its right neighbour, so both should not be light. Two clear bits would
    // mean that the end of the line was not reached.
    EXPECT_TRUE(dst.bit(999, 0) || dst.bit(998, 0));
}

TEST(OldErrorDiffusionTest, ErrorRestartsOnEachLine) {
    // 100 ≤ 128 dark, error 100; 100 + 100 > 128 light, error -55; 100 - 55 dark.
    Picture src(3, 2, 8, 1, KDI_LINE_ORDER, 0, 100);
    Picture dst(3, 2, 1, 1, KDI_LINE_ORDER);
    CBFuncEDOld f;
    tagBINFUNCINFO r = handleRecord(0, 128);
    // Rect is called on the object itself, so the method number in the record plays no part in
    // choosing the binariser.
    f.Rect(&dst.info, &src.info, &r);
    EXPECT_EQ(dst.bits(0), "101");
    EXPECT_EQ(dst.bits(1), "101");
}

// One colour pixel with the result expected from each method at level 128. The methods differ when
// the grey value is below the level but at least one sample is not.
struct ColourCase {
    const char* name;
    unsigned char r, g, b;
    bool weightedDark;  // method 4
    bool allDark;       // method 6
};

// Method 4 compares a single weighted grey with the level, while method 6 needs red, green and
// blue each strictly below it. For 128, 0, 0 the grey is far below 128, so method 4 says dark; red
// equals the level, so method 6 says light.
TEST(ColourBinariserTest, WeightedGreyAndAllSamples) {
    const ColourCase cases[] = {
        {"cyan: grey 179", 0, 255, 255, false, false},
        {"dark grey: grey 99", 100, 100, 100, true, true},
        {"blue-ish: grey 111, blue not below", 100, 100, 200, true, false},
        {"white", 255, 255, 255, false, false},
        {"level itself is light", 128, 0, 0, true, false},
    };
    for (uint32_t order : {KDI_PIXEL_ORDER, KDI_LINE_ORDER}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (order ? " line order" : " pixel order"));
            Picture src(1, 1, 8, 3, order);
            unsigned char* p = src.row(0);
            // In line order the three samples of a pixel lie one line length apart, as each colour
            // has its own line; in pixel order they are adjacent bytes.
            const int32_t step = order == KDI_LINE_ORDER ? src.info.lSync : 1;
            p[0] = c.r;
            p[step] = c.g;
            p[2 * step] = c.b;
            Picture d4(1, 1, 1, 1, KDI_LINE_ORDER), d6(1, 1, 1, 1, KDI_LINE_ORDER);
            binarise(4, 128, d4, src);
            binarise(6, 128, d6, src);
            EXPECT_EQ(d4.bit(0, 0), c.weightedDark);
            EXPECT_EQ(d6.bit(0, 0), c.allDark);
        }
    }
}

// These methods take a colour source and a one-bit destination. Anything else is skipped with a
// return of 0, not -1, so the refusal shows only in the untouched record and pixels. The sources
// are black, so any output would set bits.
TEST(ColourBinariserTest, OtherKindsAreRefused) {
    Picture grey(8, 1, 8, 1, KDI_LINE_ORDER, 0, 0);
    Picture colour(8, 1, 8, 3, KDI_PIXEL_ORDER, 0, 0);
    Picture greyDst(8, 1, 8, 1, KDI_LINE_ORDER);
    for (uint32_t method : {4u, 6u}) {
        for (auto [dst, src] : {std::pair{&greyDst, &colour}, {&greyDst, &grey}}) {
            Picture bin(8, 1, 1, 1, KDI_LINE_ORDER);
            // The first pair keeps its eight-bit destination, which is the thing refused. For the
            // second the destination is swapped for a valid one-bit picture, leaving the grey
            // source as the sole reason.
            tagKDIIMAGEINFO* d = dst == &greyDst && src == &grey ? &bin.info : &dst->info;
            tagBINFUNCINFO r = handleRecord(method, 128);
            HandleGuard g{r};
            const tagBINFUNCINFO before = r;
            ASSERT_EQ(BinalizeRectEx(d, &src->info, &r), 0);
            // Single fields are compared and not the whole record, because the call may store a
            // handle in it.
            EXPECT_EQ(r.lLineCount, before.lLineCount);
            EXPECT_EQ(r.lSliceLevelInUse, before.lSliceLevelInUse);
            EXPECT_EQ(bin.bytes[0], 0);
            EXPECT_EQ(greyDst.bytes[0], 0);
            // The line call refuses a grey source too.
            tagBINFUNCINFO line = handleRecord(method, 128);
            EXPECT_EQ(BinalizeLineEx(&bin.info, &grey.info, &line), 0);
            EXPECT_EQ(bin.bytes[0], 0);
        }
    }
}

TEST(MedianBinariserTest, TenLinesWriteNineAndSwitchToTheMedianAtTheEighth) {
    Picture src(12, 10, 8, 1, KDI_LINE_ORDER, 0, 100);
    src.at8(6, 8) = 50;   // below its window's median of 100
    src.at8(0, 9) = 99;   // pixel 0 uses the median of columns 0 to 8
    Picture dst(12, 10, 1, 1, KDI_LINE_ORDER, 0, 0xAA);
    tagBINFUNCINFO r = handleRecord(5, 128);
    HandleGuard g{r};
    ASSERT_EQ(BinalizeRectEx(&dst.info, &src.info, &r), 0);
    // The count follows the source lines taken in, so it is 10 although nine lines were written.
    EXPECT_EQ(r.lLineCount, 10);
    for (int y = 0; y < 7; ++y) EXPECT_EQ(dst.bits(y), "111111111111") << y;  // 100 < 128
    EXPECT_EQ(dst.bits(7), "000000100000");  // from source line 8
    EXPECT_EQ(dst.bits(8), "100000000000");  // from source line 9
    EXPECT_EQ(dst.row(9)[0], 0xAA);          // left as it was
    EXPECT_EQ(dst.row(7)[1], 0);             // the unused bits of the last byte cleared too
}

TEST(MedianBinariserTest, WindowRunsOnAcrossStrips) {
    Picture src(16, 12, 8, 1, KDI_LINE_ORDER);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) src.at8(x, y) = static_cast<unsigned char>((53 * x + 29 * y * y) % 256);
    Picture whole(16, 12, 1, 1, KDI_LINE_ORDER);
    binarise(5, 128, whole, src);

    Picture strips(16, 12, 1, 1, KDI_LINE_ORDER);
    tagBINFUNCINFO r = handleRecord(5, 128);
    HandleGuard g{r};
    // Source line 7 is only stored, so from the second strip on the destination runs one
    // line behind the source; the caller hands each strip the next unwritten line.
    struct Strip {
        int first, lines, dstFirst;
    };
    for (const Strip& st : {Strip{0, 7, 0}, Strip{7, 3, 7}, Strip{10, 2, 9}}) {
        tagKDIIMAGEINFO s = src.info, d = strips.info;
        s.lpImage = src.row(st.first);
        // The source height alone is cut to the strip; d keeps the height of the full picture.
        s.lHeight = st.lines;
        d.lpImage = strips.row(st.dstFirst);
        ASSERT_EQ(BinalizeRectEx(&d, &s, &r), 0);
    }
    EXPECT_EQ(strips.bytes, whole.bytes);
}

// Three pixels are fewer than the nine columns a window spans, so the window has to be clipped to
// the line. The first rows are dark because 60 is below the fixed level of 128.
TEST(MedianBinariserTest, LineNarrowerThanTheWindowStaysInsideTheLine) {
    Picture src(3, 10, 8, 1, KDI_LINE_ORDER, 3, 60);
    Picture dst(3, 10, 1, 1, KDI_LINE_ORDER);
    binarise(5, 128, dst, src);
    EXPECT_EQ(dst.bits(0), "111");
    EXPECT_EQ(dst.bits(7), "000");  // every window value is 60: nothing below the median
}

}  // namespace
