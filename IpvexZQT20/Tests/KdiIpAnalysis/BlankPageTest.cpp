#include <gtest/gtest.h>

#include "AnalysisTestImage.h"
#include "Analysis/Blank/BlankCount.h"
#include "Analysis/Blank/BlankRatio.h"
#include "Analysis/Blank/IsBlankPage.h"
#include "Image/IpLastError.h"

using atest::Pic;

namespace {

tagISBLANKINFO blankRecord(uint32_t threshold, int32_t polarity, uint32_t size = ISBLANKINFO_SIZE) {
    tagISBLANKINFO r{};
    r.dwSize = size;
    r.dwThreshold = threshold;
    r.lPolarity = polarity;
    return r;
}

}  // namespace

TEST(BlankRatio, ShortFractions) {
    const tagSHORTRAT s = ToSHORTRAT(tagLONGRAT{70000, 140000});
    EXPECT_EQ(s.num, 70000 >> 3);
    EXPECT_EQ(s.den, 140000 >> 3);
    EXPECT_TRUE((tagSHORTRAT{1, 3} < tagSHORTRAT{1, 2}));
    EXPECT_TRUE((tagLONGRAT{2, 4} == tagSHORTRAT{1, 2}));
    EXPECT_TRUE((tagSHORTRAT{3, 4} > tagLONGRAT{2, 3}));
    EXPECT_EQ(ToLONGRAT(tagSHORTRAT{-2, 5}).num, -2);
    EXPECT_EQ(PackSHORTRAT(UnpackSHORTRAT(0x75300001u)), 0x75300001u);
}

TEST(BlankCount, BitsAndFrames) {
    const uint8_t line[3] = {0xF0, 0x0F, 0x81};
    EXPECT_EQ(GetBitNumBit(line, 0, 24), 10);
    EXPECT_EQ(GetBitNumBit(line, 2, 4), 2);
    EXPECT_EQ(GetBitNumBit(line, 6, 7), 1);
    EXPECT_EQ(GetBitNumBit(line, 3, 10), 2);
    EXPECT_EQ(GetBitNumByte(line, 3), 10);
    int32_t frame = 0;
    // Polarity 1: the set runs at both ends (4 + 1 pixels) are frame.
    EXPECT_EQ(GetBitNumFrame(line, 0, 24, 1, 0, frame), 5);
    EXPECT_EQ(frame, 5);
    // Polarity 0: the clear runs at the ends; here none, so nothing is frame.
    EXPECT_EQ(GetBitNumFrame(line, 0, 24, 0, 0, frame), 10);
    EXPECT_EQ(frame, 0);
    const uint8_t column[3] = {0x80, 0x00, 0x80};
    EXPECT_EQ(GetBitNumBit(column, 0, 3, 1), 2);
}

TEST(IsBlankPageEx2, BilevelMarkedPixels) {
    // All white, polarity 1, 99 per cent: share 0, 100 - 0 > 99.
    Pic white(40, 40, 1, 1, 0x00);
    auto r = blankRecord(99, 1, ISBLANKINFO_SIZE_LONG);
    r.lReserved[0] = 7;
    EXPECT_EQ(IsBlankPageEx2(&white.info, &r), 1);
    EXPECT_EQ(r.dwSize, ISBLANKINFO_SIZE);
    EXPECT_EQ(r.lReserved[0], 7);
    EXPECT_EQ(r.lCount, 0);
    EXPECT_EQ(r.lReference, 1600);
    EXPECT_EQ(r.lShare, 0);
    // Called again without resetting: the two pages are measured together.
    Pic marked(40, 40, 1, 1, 0x00);
    for (int32_t x = 0; x < 32; ++x) marked.setBit(x, 5);
    EXPECT_EQ(IsBlankPageEx2(&marked.info, &r), 0);  // 32 of 3200: share 1, and 100 - 1 is not above 99
    EXPECT_EQ(r.lCount, 32);
    EXPECT_EQ(r.lReference, 3200);
    EXPECT_EQ(r.lShare, 1);
    auto fresh = blankRecord(99, 1);
    EXPECT_EQ(IsBlankPageEx2(&marked.info, &fresh), 0);  // share 2: 98 is not above 99
    EXPECT_EQ(fresh.lShare, 2);
}

TEST(IsBlankPageEx2, FrameHandlingIgnoresABorder) {
    Pic page(30, 20, 1, 1, 0x00);
    for (int32_t x = 0; x < 30; ++x) {
        page.setBit(x, 0);
        page.setBit(x, 19);
    }
    for (int32_t y = 0; y < 20; ++y) {
        page.setBit(0, y);
        page.setBit(29, y);
    }
    auto r = blankRecord(50, 1, ISBLANKINFO_SIZE);
    r.byFrame = 1;
    EXPECT_EQ(IsBlankPageEx2(&page.info, &r), 1);
    // Rows 0 and 19 are all frame (30 each); the 18 rows between lose their two end pixels.
    EXPECT_EQ(r.lCount, 0);
    EXPECT_EQ(r.lReference, 600 - 60 - 36);
    // Every pixel a frame pixel: reference 0 gives share 0.
    Pic black(8, 4, 1, 1, 0xFF);
    auto b = blankRecord(50, 1, ISBLANKINFO_SIZE);
    b.byFrame = 1;
    EXPECT_EQ(IsBlankPageEx2(&black.info, &b), 1);
    EXPECT_EQ(b.lReference, 0);
    EXPECT_EQ(b.lShare, 0);
}

TEST(IsBlankPageEx2, EdgeMeasureInsetsAndCounts) {
    // A 10-pixel-wide, 2000-line page at 300 dpi: the width stays, 59 lines go at each end.
    Pic page(10, 2000, 1, 1, 0x00);
    page.setBit(5, 30);    // inside the top inset: not seen
    page.setBit(5, 1000);  // one isolated mark: one row run and one column run end
    auto r = blankRecord(100, 1, ISBLANKINFO_SIZE);
    r.byEdgeMode = 1;
    IsBlankPageEx2(&page.info, &r);
    EXPECT_EQ(r.lEdgeH, 1);
    EXPECT_EQ(r.lEdgeV, 1);
    EXPECT_EQ(r.lCount, 2);
    EXPECT_EQ(r.lReference, 2 * (2000 - 118) * 10);
    // Marks touching the right end or the bottom are open runs: not counted.
    Pic edge(16, 16, 1, 1, 0x00, 0, 25);  // at 25 dpi the inset is 4: needs more than 8
    edge.setBit(15, 3);
    auto e = blankRecord(100, 1, ISBLANKINFO_SIZE);
    e.byEdgeMode = 1;
    IsBlankPageEx2(&edge.info, &e);
    EXPECT_EQ(e.lEdgeH, 0);
    EXPECT_EQ(e.lEdgeV, 0);
}

TEST(IsBlankPageEx2, GreyPagesByHistogramOrBinarised) {
    Pic grey(10, 10, 8, 1, 200);
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 3; ++y) grey.g(x, y) = 20;
    auto h = blankRecord(20, 0, ISBLANKINFO_SIZE);
    h.lDarkLevel = 128;
    EXPECT_EQ(IsBlankPageEx2(&grey.info, &h), 1);  // 30 per cent dark > 20
    EXPECT_EQ(h.lCount, 30);
    EXPECT_EQ(h.lReference, 100);
    EXPECT_EQ(h.lShare, 30);
    // Colour pages add their three samples separately.
    Pic colour(10, 10, 8, 3, 200);
    for (int32_t x = 0; x < 10; ++x) colour.rgb(x, 0, 20, 200, 200);
    auto c = blankRecord(20, 0, ISBLANKINFO_SIZE);
    c.lDarkLevel = 128;
    IsBlankPageEx2(&colour.info, &c);
    EXPECT_EQ(c.lCount, 10);
    EXPECT_EQ(c.lReference, 300);
    // Frame handling binarises the page first (level 128): the dark band touches both ends of
    // its rows, so with polarity 1 it is frame.
    auto f = blankRecord(50, 1, ISBLANKINFO_SIZE);
    f.lDarkLevel = 128;
    f.byFrame = 1;
    EXPECT_EQ(IsBlankPageEx2(&grey.info, &f), 1);
    EXPECT_EQ(f.lCount, 0);
    EXPECT_EQ(f.lReference, 70);
}

TEST(IsBlankPageEx2, FractionThreshold) {
    const uint32_t oneIn30000 = 1u | (30000u << 16);
    Pic clean(100, 100, 1, 1, 0x00);
    auto r = blankRecord(oneIn30000, 1);
    EXPECT_EQ(IsBlankPageEx2(&clean.info, &r), 1);
    Pic speck(100, 100, 1, 1, 0x00);
    speck.setBit(50, 50);
    auto s = blankRecord(oneIn30000, 1);
    EXPECT_EQ(IsBlankPageEx2(&speck.info, &s), 0);  // 1 in 10000 is not fewer than 1 in 30000
    EXPECT_EQ(static_cast<uint32_t>(s.lShare), 1u | (10000u << 16));
    auto p0 = blankRecord(oneIn30000, 0);
    EXPECT_EQ(IsBlankPageEx2(&speck.info, &p0), 1);
}

TEST(IsBlankPageEx2, AreasFailuresAndOtherDepths) {
    Pic page(100, 50, 1, 1, 0x00);
    for (int32_t x = 0; x < 100; ++x) page.setBit(x, 0);  // a line outside the chosen area
    auto a = blankRecord(50, 1, ISBLANKINFO_SIZE_AREA);
    a.lAreaX = 10;
    a.lAreaY = 10;
    a.lAreaWidth = 20;
    a.lAreaHeight = 5;
    IsBlankPageEx2(&page.info, &a);
    EXPECT_EQ(a.lCount, 0);
    EXPECT_EQ(a.lReference, 100);
    // Paper area: a page without content extent is taken whole, then shrunk by a tenth.
    Pic black(100, 50, 1, 1, 0xFF);
    auto p = blankRecord(50, 1, ISBLANKINFO_SIZE);
    p.bPaperArea = 1;
    IsBlankPageEx2(&black.info, &p);
    EXPECT_EQ(p.lAreaX, 10);
    EXPECT_EQ(p.lAreaY, 5);
    EXPECT_EQ(p.lAreaWidth, 80);
    EXPECT_EQ(p.lAreaHeight, 40);
    EXPECT_EQ(p.lReference, 3200);
    // A sheet (clear) on a dark backing: the sheet is found, then shrunk; with frame
    // handling it is kept as found.
    Pic sheet(100, 50, 1, 1, 0xFF);
    for (int32_t y = 10; y < 40; ++y)
        for (int32_t x = 10; x < 90; ++x) sheet.setBit(x, y, false);
    auto s = blankRecord(50, 1, ISBLANKINFO_SIZE);
    s.bPaperArea = 1;
    IsBlankPageEx2(&sheet.info, &s);
    EXPECT_EQ(s.lAreaX, 18);
    EXPECT_EQ(s.lAreaY, 13);
    EXPECT_EQ(s.lAreaWidth, 64);
    EXPECT_EQ(s.lAreaHeight, 24);
    EXPECT_EQ(s.lCount, 0);
    auto f = blankRecord(50, 1, ISBLANKINFO_SIZE);
    f.bPaperArea = 1;
    f.byFrame = 1;
    IsBlankPageEx2(&sheet.info, &f);
    EXPECT_EQ(f.lAreaX, 10);
    EXPECT_EQ(f.lAreaWidth, 80);
    EXPECT_EQ(f.lAreaHeight, 30);

    auto n = blankRecord(50, 1);
    n.lCount = 3;
    page.info.lpImage = nullptr;
    EXPECT_EQ(IsBlankPageEx2(&page.info, &n), 0);
    EXPECT_EQ(IpGetLastError(), IP_ERR_MEMORY);
    EXPECT_EQ(n.lCount, 3);
    EXPECT_EQ(IsBlankPageEx2(&page.info, nullptr), 0);
    EXPECT_NE(IpGetLastError(), 0);

    Pic deep(10, 10, 16, 1, 0);
    auto d = blankRecord(50, 1);
    d.lCount = 4;
    d.lReference = 9;
    EXPECT_EQ(IsBlankPageEx2(&deep.info, &d), 0);
    EXPECT_EQ(IpGetLastError(), 0);
    EXPECT_EQ(d.lCount, 4);
    EXPECT_EQ(d.lReference, 9);
}
