/*
 * Checks the steps that prepare a page for colour detection: the threshold tables, the
 * block-averaging reducers, the line store that repaints colour fringes near black, and the
 * filters that blacken halftone hue climbs and fringes in place. A reducer is used in a fixed
 * order: init with sizes and resolutions, option_init for the line-store variants, image once per
 * strip from top to bottom, then getResultImage, which the helper reduce wraps. Expected values
 * are worked out by hand or recomputed from the spread tables, and several tests feed the same
 * page in strips to show that the cuts leave no trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "AnalysisTestImage.h"
#include "Analysis/Color/CHalftoneColorGapFilter.h"
#include "Analysis/Color/CKdiResCon.h"
#include "Analysis/Color/CKdiResCon2.h"
#include "Analysis/Color/CKdiResCon3.h"
#include "Analysis/Color/ColorThresholdTables.h"
#include "Analysis/Color/ReviseColorGap.h"
#include "Analysis/Moire/ReduceMoire.h"

using atest::Pic;

namespace {

// A saturated pixel whose hue (256 units a turn) is h.
void hued(Pic& p, int32_t x, int32_t y, int32_t h) {
    // The half unit aims at the middle of a hue step, so rounding the samples does not tip the
    // pixel into the next one. Samples stay within 28 to 228 and fit a byte; h = 0 gives (228, 79,
    // 77).
    const double a = (h + 0.5) * std::numbers::pi / 128.0;
    auto s = [&](double shift) { return static_cast<unsigned char>(std::lround(128 + 100 * std::cos(a + shift))); };
    p.rgb(x, y, s(0), s(-2 * std::numbers::pi / 3), s(2 * std::numbers::pi / 3));
}

// The samples come back in their own vector, while out receives the size, resolution and line
// pitch needed to index them.
std::vector<uint8_t> reduce(CKdiResCon& r, tagKDIIMAGEINFO& out) {
    std::vector<uint8_t> pixels;
    r.getResultImage(&out, pixels);
    return pixels;
}

}  // namespace

TEST(ColorThresholdTables, DarkPixelsAreNeverColour) {
    // The spread of a pixel, largest minus smallest sample, is at most its largest sample. Where
    // an entry equals its index the spread cannot exceed it, so such a pixel is not colour.
    for (int i = 0; i <= 60; ++i) {
        EXPECT_EQ(ColorThresholdLow()[i], i);
        EXPECT_EQ(ColorThresholdMiddle()[i], i);
    }
    // The high table keeps the identity up to 62, the other two only up to 60. Past that point the
    // entries drop: a largest sample of 61 needs a spread above 55 in the low table but above 60
    // in the middle one.
    EXPECT_EQ(ColorThresholdHigh()[62], 62);
    EXPECT_EQ(ColorThresholdLow()[61], 55);
    EXPECT_EQ(ColorThresholdMiddle()[61], 60);
    EXPECT_EQ(ColorThresholdMiddle()[255], 45);
    EXPECT_EQ(ColorThresholdHigh()[63], 57);
    EXPECT_EQ(ColorThresholdHigh()[255], 78);
    EXPECT_EQ(ColorThresholdLow()[255], 24);
}

TEST(CKdiResCon, AveragesBlocksOfTheSpreadTables) {
    Pic line(12, 1, 8, 3, 0);
    for (int32_t x = 0; x < 12; ++x) line.rgb(x, 0, static_cast<unsigned char>(10 * x), 7, static_cast<unsigned char>(x));
    CKdiResCon r;
    // Only the width shrinks: 12 × 75 / 300 = 3 columns, while 300 to 300 dpi keeps the single
    // line. The spread table need not cut equal blocks; here they are 5, 5 and 2 pixels wide.
    r.init(12, 1, 300, 300, 75, 300);
    r.image(&line.info);
    tagKDIIMAGEINFO out{};
    auto px = reduce(r, out);
    ASSERT_EQ(out.lWidth, 3);
    ASSERT_EQ(out.lHeight, 1);
    EXPECT_EQ(out.lXResolution, 75);
    EXPECT_EQ(px[0], 20);   // pixels 0 to 4
    EXPECT_EQ(px[3], 70);   // 5 to 9
    EXPECT_EQ(px[6], 105);  // 10 and 11
    EXPECT_EQ(px[4], 7);
    // Index 8 is the third sample of the third pixel. Means are cut, not rounded: 21 / 2 = 10.
    EXPECT_EQ(px[8], 10);  // (10 + 11) / 2

    // A reduction that leaves no column or line is reported by throwing an int.
    EXPECT_THROW(CKdiResCon().init(3, 3, 300, 300, 75, 75), int);  // 3 × 75 / 300 = 0
}

TEST(CKdiResCon, EqualResolutionsReproduceThePageAcrossStrips) {
    Pic page(7, 9, 8, 3, 0);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 7; ++x)
            page.rgb(x, y, static_cast<unsigned char>(x * 30), static_cast<unsigned char>(y * 20), 99);
    CKdiResCon r;
    r.init(7, 9, 200, 200, 200, 200);
    tagKDIIMAGEINFO top = page.info, rest = page.info;
    top.lHeight = 4;
    rest.lpImage += 4 * page.info.lSync;
    rest.lHeight = 5;
    r.image(&top);
    // A null strip between two real ones must be ignored without counting any lines.
    r.image(nullptr);
    r.image(&rest);
    EXPECT_TRUE(r.IsFull());
    tagKDIIMAGEINFO out{};
    auto px = reduce(r, out);
    // Result lines are 3 × 7 = 21 bytes long with no padding, whereas the page is read through its
    // own row pointers.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t b = 0; b < 21; ++b) ASSERT_EQ(px[static_cast<size_t>(y) * 21 + b], page.row(y)[b]) << y << "," << b;
}

namespace {

// Reduces a busy w x h page at 300 dpi to dx x dy, fed in strips of uneven heights, and
// checks that each result sample is the integer mean of the source block the spread tables
// give it (a block closes at each nonzero entry).
void expectBlockMeans(int32_t w, int32_t h, int32_t dx, int32_t dy) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(dx) + "x" + std::to_string(dy));
    // The first sample stays between 240 and 255 on purpose. In a block of 350 lines it adds up to
    // at least 350 × 240 = 84000 per column, beyond the 65535 of a 16-bit sum.
    Pic page(w, h, 8, 3, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            page.rgb(x, y, static_cast<unsigned char>(255 - (x * 37 + y * 11) % 16), static_cast<unsigned char>((x * y) % 251),
                     static_cast<unsigned char>((x * 5 + y * 97) % 241));
    CKdiResCon r;
    r.init(w, h, 300, 300, dx, dy);
    // The bands are 7, 10, 13 and so on lines high, starting at 0, 7, 17, 30. Their cuts fall
    // inside blocks, so the reducer has to carry partial sums from one strip to the next.
    for (int32_t y0 = 0, band = 7; y0 < h; y0 += band, band += 3) {
        tagKDIIMAGEINFO strip = page.info;
        strip.lpImage = page.row(y0);
        strip.lHeight = std::min(band, h - y0);
        r.image(&strip);
    }
    tagKDIIMAGEINFO out{};
    const auto px = reduce(r, out);
    std::vector<uint16_t> xt(static_cast<size_t>(w)), yt(static_cast<size_t>(h));
    // The tables are built with the sizes the reducer reported, so the expected blocks follow its
    // own cuts.
    MakeSpreadCountTable(xt.data(), out.lWidth, w);
    MakeSpreadCountTable(yt.data(), out.lHeight, h);
    auto blocks = [](const std::vector<uint16_t>& t) {
        std::vector<std::pair<int32_t, int32_t>> b;
        // Turns the table into half-open ranges: a nonzero entry at i ends the block that began
        // after the previous nonzero entry.
        for (int32_t i = 0, from = 0; i < static_cast<int32_t>(t.size()); ++i)
            if (t[static_cast<size_t>(i)] != 0) {
                b.emplace_back(from, i + 1);
                from = i + 1;
            }
        return b;
    };
    const auto bx = blocks(xt), by = blocks(yt);
    // These must hold before the loops below, which index the block lists by result column and
    // line.
    ASSERT_EQ(static_cast<int32_t>(bx.size()), out.lWidth);
    ASSERT_EQ(static_cast<int32_t>(by.size()), out.lHeight);
    for (int32_t Y = 0; Y < out.lHeight; ++Y)
        for (int32_t X = 0; X < out.lWidth; ++X)
            for (int32_t c = 0; c < 3; ++c) {
                int32_t sum = 0, count = 0;
                for (int32_t y = by[static_cast<size_t>(Y)].first; y < by[static_cast<size_t>(Y)].second; ++y)
                    for (int32_t x = bx[static_cast<size_t>(X)].first; x < bx[static_cast<size_t>(X)].second; ++x) {
                        sum += page.row(y)[3 * x + c];
                        ++count;
                    }
                ASSERT_EQ(px[static_cast<size_t>(Y) * out.lSync + 3 * static_cast<size_t>(X) + c], sum / count)
                    << X << "," << Y << "," << c;
            }
}

}  // namespace

TEST(CKdiResCon, EveryPixelIsTheMeanOfItsBlockAtEveryRatio) {
    // At 299 dpi 203 columns become 203 × 299 / 300 = 202, so the blocks are almost all single
    // pixels; at 300 dpi each block is one pixel. In the last call 700 × 1 / 300 = 2 lines remain.
    for (int32_t to : {25, 50, 75, 100, 150, 200, 299, 300}) expectBlockMeans(203, 61, to, to);
    // Blocks of 350 nearly white lines: more than a 16-bit sum of single samples holds.
    expectBlockMeans(9, 700, 300, 1);
}

TEST(LineStore, RepaintsFringesTwoLinesFromDarkAndDropsTheLastLines) {
    // Coloured pixels on a white page: (1, 3) has black two lines below, (3, 3) one line below.
    Pic page(5, 10, 8, 3, 0);
    page.fillRgb(255, 255, 255);
    page.rgb(1, 3, 220, 40, 40);
    page.rgb(1, 5, 0, 0, 0);
    page.rgb(3, 3, 220, 40, 40);
    page.rgb(3, 4, 0, 0, 0);
    // The first line is coloured with a dark line two below: the page top is padded with
    // copies of line 0, which is not dark, so only the line below matters.
    page.rgb(0, 0, 40, 220, 40);
    page.rgb(0, 2, 10, 10, 10);
    // Both line stores run through the same base reference and must agree: the halftone variant
    // may not disturb these isolated pixels.
    for (bool halftone : {false, true}) {
        CKdiResCon2 plain;
        CKdiResCon3 variant;
        CKdiResCon2& r = halftone ? variant : plain;
        r.init(5, 10, 300, 300, 300, 300);
        // The last argument is the repaint colour, stored low byte first: 0xEE, 0xFF and 0xC0
        // become samples 0, 1 and 2. The mask leaves this value as it is.
        r.option_init(ColorThresholdMiddle(), 0, 0, 0x00C0FFEE & 0xFFFFFF);
        r.image(&page.info);
        tagKDIIMAGEINFO out{};
        auto px = reduce(r, out);
        auto at = [&](int x, int y) { return px.data() + static_cast<size_t>(y) * 15 + 3 * x; };
        EXPECT_EQ(at(1, 3)[0], 0xEE);
        EXPECT_EQ(at(1, 3)[1], 0xFF);
        EXPECT_EQ(at(1, 3)[2], 0xC0);
        // Dark directly below is not enough. Two lines below (3, 3) the page is white, so the
        // pixel keeps its colour.
        EXPECT_EQ(at(3, 3)[0], 220);
        EXPECT_EQ(at(0, 0)[0], 0xEE);
        EXPECT_EQ(at(4, 7)[0], 255);
        // A 10-line page through a 5-line window delivers 8 lines; the last two stay zero.
        EXPECT_EQ(at(4, 8)[0], 0);
        EXPECT_EQ(at(4, 9)[0], 0);
    }
}

TEST(LineStore, StripsOfOneLineGiveTheSameResult) {
    Pic page(4, 12, 8, 3, 0);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 4; ++x)
            page.rgb(x, y, static_cast<unsigned char>((x * 71 + y * 13) % 256), static_cast<unsigned char>(y * 20),
                     static_cast<unsigned char>((x + y) % 2 ? 5 : 200));
    // Same page and options for both; only the delivery differs, one call against twelve.
    CKdiResCon2 whole, parts;
    for (CKdiResCon2* r : {&whole, &parts}) {
        r->init(4, 12, 300, 300, 150, 150);
        r->option_init(ColorThresholdHigh(), 1, 60, 0);
    }
    whole.image(&page.info);
    for (int32_t y = 0; y < 12; ++y) {
        // Each strip lives in its own buffer that is gone before the next strip arrives.
        Pic strip(4, 1, 8, 3, 0);
        // The reducer has to keep its own copy of the lines its window still needs, because this
        // buffer is destroyed at the end of the iteration.
        std::copy(page.row(y), page.row(y) + 12, strip.row(0));
        parts.image(&strip.info);
    }
    tagKDIIMAGEINFO a{}, b{};
    EXPECT_EQ(reduce(whole, a), reduce(parts, b));
}

TEST(CStoreLine2, ColourClassMap) {
    CStoreLine2 s;
    // The options alone are enough for classifying and softening single pixels; no page size is
    // set.
    s.option_init(ColorThresholdMiddle(), 0, 0, 0);
    const uint8_t red[3] = {200, 100, 40};
    const uint8_t blue[3] = {40, 100, 200};
    const uint8_t grey[3] = {128, 128, 128};
    EXPECT_EQ(s.ColorClass(red), 1);
    EXPECT_EQ(s.ColorClass(blue), 2);
    EXPECT_EQ(s.ColorClass(grey), 0);
    uint8_t p[3] = {200, 100, 40}, q[3] = {40, 100, 200};
    s.Soften(p, q);
    // Twice the strong sample plus 140, divided by 4: 540 / 4 = 135. The strong 200 of each pixel
    // is pulled towards grey by the same amount.
    EXPECT_EQ(p[0], (400 + 140) / 4);
    EXPECT_EQ(q[2], (400 + 140) / 4);
}

TEST(HalftoneFilter, ClimbingHueTurnsBlackAfterAFullTurn) {
    Pic line(20, 1, 8, 3, 0);
    // Each step climbs 20 of the 256 hue units. Pixel 13 is the first with a full turn behind it,
    // 13 × 20 = 260, and only then can the pixels before it be blackened. Pixel 0, where the climb
    // starts, keeps its colour.
    for (int32_t x = 0; x < 20; ++x) hued(line, x, 0, (20 * x + 3) % 256);
    CHalftoneColorGapFilter f;
    ASSERT_EQ(f.FilterProcess(&line.info), 1);
    auto black = [&](int32_t x) { return line.row(0)[3 * x] == 0 && line.row(0)[3 * x + 1] == 0 && line.row(0)[3 * x + 2] == 0; };
    EXPECT_FALSE(black(0));
    for (int32_t x = 1; x < 20; ++x) EXPECT_TRUE(black(x)) << x;  // pixels 1 to 13 at the 14th, then each
    // The same climb down a column.
    Pic column(1, 20, 8, 3, 0);
    for (int32_t y = 0; y < 20; ++y) hued(column, 0, y, (20 * y + 3) % 256);
    // The same filter object takes a page of another shape, so nothing from the earlier call may
    // influence this one.
    ASSERT_EQ(f.FilterProcess(&column.info), 1);
    EXPECT_NE(column.row(0)[0] | column.row(0)[1] | column.row(0)[2], 0);
    EXPECT_EQ(column.row(19)[0] | column.row(19)[1] | column.row(19)[2], 0);
}

TEST(HalftoneFilter, ShortClimbsAndGreysStay) {
    Pic line(13, 2, 8, 3, 0);
    for (int32_t x = 0; x < 13; ++x) {
        hued(line, x, 0, 20 * x + 3);  // travel 240: less than a full turn
        // The second line drifts only slightly from grey, up to (112, 124, 100), and must not be
        // taken for a hue climb.
        line.rgb(x, 1, static_cast<unsigned char>(100 + x), static_cast<unsigned char>(100 + 2 * x), 100);
    }
    // The whole buffer is compared afterwards, so a change to any byte shows.
    std::vector<unsigned char> before = line.bytes;
    CHalftoneColorGapFilter f;
    ASSERT_EQ(f.FilterProcess(&line.info), 1);
    EXPECT_EQ(line.bytes, before);
    // The filter works on three samples per pixel; other pages and null give 0, and success gives
    // 1.
    Pic grey(4, 4, 8, 1, 0);
    EXPECT_EQ(f.FilterProcess(&grey.info), 0);
    EXPECT_EQ(f.FilterProcess(nullptr), 0);
}

TEST(ReviseColorGap, BlackensFringesAndKeepsTheLastLines) {
    Pic page(3, 8, 8, 3, 0);
    page.fillRgb(255, 255, 255);
    page.rgb(1, 2, 30, 200, 30);  // coloured, black two lines below
    page.rgb(1, 4, 0, 0, 0);
    page.rgb(2, 7, 30, 200, 30);  // last line: cannot be judged, kept
    page.rgb(2, 5, 0, 0, 0);
    // Works in place. Unlike the line store, which leaves its last two result lines zero, it has
    // to keep the page's last lines as they were.
    ASSERT_EQ(ReviseColorGap(&page.info), 0);
    EXPECT_EQ(page.row(2)[3], 0);
    EXPECT_EQ(page.row(2)[4], 0);
    EXPECT_EQ(page.row(0)[0], 255);
    EXPECT_EQ(page.row(7)[7], 200);
    EXPECT_EQ(page.row(6)[0], 255);
    EXPECT_EQ(ReviseColorGap(nullptr), -1);
}
