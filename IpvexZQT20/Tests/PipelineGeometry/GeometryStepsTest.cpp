// The page steps that act on a found sheet: cut-out, automatic size, deskew and the
// feeding-direction correction, each on its own with records made in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GeometryFixtures.h"
#include "Pipeline/Deskew/CSkewCorrection.h"
#include "Pipeline/Geometry/CAutoSize.h"
#include "Pipeline/Geometry/CCorrectUnusualScanningDirection.h"
#include "Pipeline/Geometry/CCutOut.h"
#include "TestImages.h"

using namespace geotest;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using ipvextest::bytesOf;
using ipvextest::info;
using ipvextest::makeGrey;

namespace {

// Grey page whose pixel (x, y) is (x + 7 * y) & 0xFF, so every copy can be traced.
CImg tracedPage(int32_t w, int32_t h, int32_t spp = 1) {
    // The value is passed on before it wraps, and traced gives the wrapped form to compare with.
    return pipetest::makePage([](int x, int y, int c) { return x + 7 * y + 50 * c; }, w, h, spp, 300, 300);
}
// The expected byte for a source position: (19, 23) gives 19 + 161 = 180, and (10, 40) gives 290,
// which wraps to 34. A move of 7 columns right and 1 row up gives the same value, so new cases
// should not rest on a single pixel.
int traced(int x, int y, int c = 0) { return (x + 7 * y + 50 * c) & 0xFF; }

// The arguments run in pairs: source offset, source size, destination offset, output size. Without
// a shading step the uncovered area is expected to be 0.
tagCUTOUTINFO cutOut(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy, int32_t ow, int32_t oh,
                     CShading* shading = nullptr) {
    return tagCUTOUTINFO{CUTOUTINFO_SIZE, sx, sy, w, h, dx, dy, ow, oh, shading};
}

// ---- cut-out ----

struct CutCase {
    const char* name;
    tagCUTOUTINFO rec;
    int32_t srcX, srcY;   // source of output pixel (dstX0, dstY0)
    int32_t dstX0, dstY0;  // first copied output pixel
    // Size of the copied block after clipping. Output pixels outside this block must hold the fill
    // value 0.
    int32_t copiedW, copiedH;
};

TEST(CutOut, CopiesTheRectangleToItsPlaceAndClips) {
    // The source page is 40 x 30. In the case that starts at (30, 25) only 40 - 30 = 10 columns
    // and 30 - 25 = 5 rows are left to copy. With a source offset of -3, the 40 columns asked for
    // begin 3 before the page, so 37 real columns land at output columns 3 to 39.
    const CutCase cases[] = {
        {"plain window", cutOut(5, 3, 40, 30, 0, 0, 20, 10), 5, 3, 0, 0, 20, 10},
        // A negative destination offset starts 10 pixels further into the source and copies 10 less.
        {"destination -10", cutOut(0, 0, 30, 20, -10, 0, 40, 20), 10, 0, 0, 0, 20, 20},
        {"destination down", cutOut(0, 0, 40, 30, 0, -4, 40, 30), 0, 4, 0, 0, 40, 26},
        {"placed inside", cutOut(0, 0, 10, 10, 6, 2, 40, 30), 0, 0, 6, 2, 10, 10},
        {"source ends first", cutOut(30, 25, 40, 30, 0, 0, 40, 30), 30, 25, 0, 0, 10, 5},
        // A negative source offset moves the destination the other way.
        {"source -3", cutOut(-3, 0, 40, 30, 0, 0, 40, 30), 0, 0, 3, 0, 37, 30},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImg page = tracedPage(40, 30);
        CCutOut step;
        // The step takes a pointer to a record it may write to, so it gets a copy and the checks
        // below read the untouched case.
        tagCUTOUTINFO rec = c.rec;
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        ASSERT_EQ(page.getWidth(), c.rec.lOutWidth);
        ASSERT_EQ(page.getHeight(), c.rec.lOutHeight);
        for (int y = 0; y < page.getHeight(); ++y)
            for (int x = 0; x < page.getWidth(); ++x) {
                const bool copied =
                    x >= c.dstX0 && x < c.dstX0 + c.copiedW && y >= c.dstY0 && y < c.dstY0 + c.copiedH;
                // Maps an output pixel back to its source. In the case placed at (6, 2), output
                // (15, 11) comes from source (9, 9) and must be 9 + 63 = 72.
                const int want = copied ? traced(c.srcX + x - c.dstX0, c.srcY + y - c.dstY0) : 0;
                ASSERT_EQ(px(page, x, y), want) << x << "," << y;
            }
    }
}

TEST(CutOut, UncoveredAreaTakesThePlatenColour) {
    auto shading = greyPlatenShading();
    const uint8_t platen = static_cast<uint8_t>(shading->platenColor().gray);
    // A platen level of 0 could not be told from an area that was merely cleared, so the test
    // needs another value to prove anything.
    ASSERT_NE(platen, 0);
    CImg page = pipetest::makePage([](int, int, int) { return 17; }, 20, 10, 1, 300, 300);
    CCutOut step;
    // The 20 x 10 page is placed 4 columns in on a 30 x 12 output. Paper covers columns 4 to 23
    // and rows 0 to 9, and the checks below touch both sides of the left and right borders and a
    // row beneath the paper.
    tagCUTOUTINFO rec = cutOut(0, 0, 20, 10, 4, 0, 30, 12, shading.get());
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(px(page, 0, 0), platen);
    EXPECT_EQ(px(page, 4, 0), 17);
    EXPECT_EQ(px(page, 23, 9), 17);
    EXPECT_EQ(px(page, 24, 5), platen);
    EXPECT_EQ(px(page, 10, 10), platen);
}

TEST(CutOut, ColourRowsCopyEverySample) {
    CImg page = tracedPage(12, 6, 3);
    CCutOut step;
    tagCUTOUTINFO rec = cutOut(2, 1, 12, 6, 0, 0, 5, 4);
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    // Five pixels of three samples make a row of 15 bytes, with no padding. The last output pixel
    // (4, 3) comes from source (4 + 2, 3 + 1) = (6, 4).
    EXPECT_EQ(info(page).lSync, 15);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px(page, 4, 3, c), traced(6, 4, c));
}

TEST(CutOut, RefusalsLeaveThePage) {
    CCutOut step;
    CImg page = tracedPage(8, 8);
    // The bytes are kept to prove that neither a refusal nor a call with nothing to do writes to
    // the page.
    const auto before = bytesOf(page);
    tagCUTOUTINFO rec = cutOut(0, 0, 8, 8, 0, 0, 4, 4);
    rec.ulSize = 36;
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    EXPECT_EQ(step.IPInterface(page, nullptr), RTN_PAR);
    // Nothing to do for an output height of 0.
    rec = cutOut(0, 0, 8, 8, 0, 0, 4, 0);
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(bytesOf(page), before);
    EXPECT_EQ(page.getWidth(), 8);
    // Only 8-bit pixel-order pages.
    CImg wide;
    ASSERT_TRUE(wide.createImg(8, 8, 16, 1, Kdi::PIXEL_ORDER, 300, 300));
    rec = cutOut(0, 0, 8, 8, 0, 0, 4, 4);
    EXPECT_EQ(step.IPInterface(wide, &rec), RTN_PAR);
    EXPECT_EQ(wide.getWidth(), 8);
    CImg rows;
    // Eight bits deep like a page the step accepts, but in line order, so the sample order alone
    // causes the refusal.
    ASSERT_TRUE(rows.createImg(8, 8, 8, 8, 3, Kdi::LINE_ORDER, 300, 300));
    EXPECT_EQ(step.IPInterface(rows, &rec), RTN_PAR);
    EXPECT_EQ(rows.getWidth(), 8);
    // Band calls: the step needs the whole page.
    EXPECT_EQ(step.IPFirst(page), RTN_NOT_SUPPORTED);
}

// ---- automatic size ----

struct SizeCase {
    const char* name;
    tagAUTOSIZEINFO rec;
    int32_t x, y, w, h;  // expected window of the page
};

TEST(AutoSize, CutsToTheRectangleClippedToThePage) {
    // Each record holds its size, left, top, width and height. On the 40 x 30 page a rectangle of
    // 50 x 50 at (30, 20) is clipped to 40 - 30 = 10 columns and 30 - 20 = 10 rows.
    const SizeCase cases[] = {
        {"inside", {20, 3, 2, 10, 5}, 3, 2, 10, 5},
        // A left of -5 starts at column 0 and keeps the record's width.
        {"left -5", {20, -5, 0, 12, 4}, 0, 0, 12, 4},
        {"top 0 and left 0", {20, 0, 0, 40, 30}, 0, 0, 40, 30},
        {"past the right and bottom", {20, 30, 20, 50, 50}, 30, 20, 10, 10},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImg page = tracedPage(40, 30);
        CAutoSize step;
        tagAUTOSIZEINFO rec = c.rec;
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        // The size is asserted before the pixels are read, because px does not check its
        // coordinates.
        ASSERT_EQ(page.getWidth(), c.w);
        ASSERT_EQ(page.getHeight(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(px(page, x, y), traced(c.x + x, c.y + y));
    }
}

TEST(AutoSize, ColourPagesAndRefusals) {
    CImg colour = tracedPage(10, 10, 3);
    CAutoSize step;
    tagAUTOSIZEINFO rec{20, 4, 5, 3, 2};
    ASSERT_EQ(step.IPInterface(colour, &rec), RTN_OK);
    ASSERT_EQ(colour.getWidth(), 3);
    // The last pixel (2, 1) of the cut comes from source (4 + 2, 5 + 1) = (6, 6).
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px(colour, 2, 1, c), traced(6, 6, c));

    CImg page = tracedPage(10, 10);
    const auto before = bytesOf(page);
    rec = {20, 10, 0, 5, 5};  // starts at the right edge: nothing left
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    // The page has 10 rows, so a top of 12 leaves nothing either.
    rec = {20, 0, 12, 5, 5};
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    EXPECT_EQ(bytesOf(page), before);
    // A null record takes nothing: the rectangle from the last record stays.
    rec = {20, 1, 1, 4, 4};
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    CImg second = tracedPage(10, 10);
    // The step keeps state between calls, so the order matters here: the accepted call just before
    // has set the rectangle at (1, 1) with width 4, and this call cuts the new page with it.
    EXPECT_EQ(step.IPInterface(second, nullptr), RTN_OK);
    EXPECT_EQ(second.getWidth(), 4);
    EXPECT_EQ(px(second, 0, 0), traced(1, 1));
    // Bi-level pages are not cut.
    CImg bits;
    ASSERT_TRUE(bits.createImg(16, 4, 1, 1, Kdi::PIXEL_ORDER, 300, 300));
    EXPECT_EQ(step.IPInterface(bits, &rec), RTN_NOT_SUPPORTED);
    EXPECT_EQ(bits.getWidth(), 16);
}

// ---- deskew ----

tagSKEWPARAM skewFor(const Sheet& s, int32_t outW, int32_t outH, bool autoSize) {
    tagSKEWPARAM p;
    std::memset(&p, 0, sizeof p);
    // The record holds whole pixels, so each exact corner is rounded to the nearest one. The tests
    // therefore allow the upright size to differ by a pixel or two.
    auto put = [](int32_t& x, int32_t& y, Pt q) {
        x = static_cast<int32_t>(std::lround(q.x));
        y = static_cast<int32_t>(std::lround(q.y));
    };
    put(p.lLeftTopX, p.lLeftTopY, s.corner(0));
    put(p.lRightTopX, p.lRightTopY, s.corner(1));
    // Corners are numbered clockwise, so the left-bottom field takes corner 3 and the right-bottom
    // field corner 2. Swapping them would cross the sides of the sheet.
    put(p.lLeftBottomX, p.lLeftBottomY, s.corner(3));
    put(p.lRightBottomX, p.lRightBottomY, s.corner(2));
    // The slant is a vector with a run of 1000, which keeps the angle usable in integers: 4
    // degrees gives a rise of 70, and -3 degrees gives -52.
    p.lSlantX = 1000;
    p.lSlantY = static_cast<int32_t>(std::lround(1000 * std::tan(s.deg * M_PI / 180)));
    p.lOutWidth = outW;
    p.lOutHeight = outH;
    p.bAutoSize = autoSize ? 1 : 0;
    return p;
}

// A turned sheet whose left half is dark and right half bright, on a mid-grey backing.
CImg turnedTwoTonePage(const Sheet& s, int32_t w, int32_t h, int32_t spp = 1) {
    // Each pixel centre is turned back into sheet coordinates measured from the centre. The tone
    // border at u = 0 thus runs parallel to the sheet's sides and turns with it. The sample number
    // is ignored, so colour pages carry the same level in all samples.
    const double r = s.deg * M_PI / 180.0, c = std::cos(r), sn = std::sin(r);
    return pipetest::makePage(
        [&](int x, int y, int) {
            const double dx = x + 0.5 - s.cx, dy = y + 0.5 - s.cy;
            const double u = dx * c + dy * sn, v = -dx * sn + dy * c;  // sheet coordinates
            if (std::fabs(u) > s.w / 2 || std::fabs(v) > s.h / 2) return 120;
            return u < 0 ? 40 : 220;
        },
        w, h, spp, 300, 300);
}

TEST(SkewCorrection, TurnsTheSheetUprightAtItsOwnSize) {
    // The sheet is 120 wide, so after turning the tone border falls near column 60. Columns 55 and
    // 65 lie 5 pixels to each side of it, and the checks also keep 5 pixels from the outer edges,
    // which leaves room for rounding and blended border pixels.
    const Sheet s{100, 90, 120, 100, 4};
    CImg page = turnedTwoTonePage(s, 200, 180);
    CSkewCorrection step;
    tagSKEWPARAM rec = skewFor(s, 0, 0, true);
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_NEAR(page.getWidth(), 120, 2);
    EXPECT_NEAR(page.getHeight(), 100, 2);
    // Upright: the dark half fills the left, the bright half the right, line after line.
    for (int y = 5; y < page.getHeight() - 5; y += 10) {
        EXPECT_EQ(px(page, 5, y), 40) << y;
        EXPECT_EQ(px(page, 55, y), 40) << y;
        EXPECT_EQ(px(page, 65, y), 220) << y;
        EXPECT_EQ(px(page, page.getWidth() - 5, y), 220) << y;
    }
    // With automatic size the output is exactly the paper, so the width the step reports must
    // match the page.
    EXPECT_EQ(step.paperWidth(), page.getWidth());
}

TEST(SkewCorrection, OutputLargerThanThePaperGetsThePlatenColourAroundIt) {
    // Automatic size off, output 100 x 100 while the paper measures 80 x 90.
    auto shading = greyPlatenShading();
    const uint8_t platen = static_cast<uint8_t>(shading->platenColor().gray);
    const Sheet s{60, 60, 80, 90, 0};
    CImg page = turnedTwoTonePage(s, 130, 130);
    // The level sheet spans columns 20 to 99 and rows 15 to 104 of the scan. In the output it
    // starts at (0, 0): paper fills columns 0 to 79 and rows 0 to 89, the tones change at column
    // 40, and the platen colour takes the rest.
    tagSKEWPARAM rec = skewFor(s, 100, 100, false);
    rec.pShading = shading.get();
    CSkewCorrection step;
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    ASSERT_EQ(page.getWidth(), 100);
    ASSERT_EQ(page.getHeight(), 100);
    EXPECT_EQ(px(page, 10, 10), 40);
    EXPECT_EQ(px(page, 70, 80), 220);
    for (int y = 0; y < 100; y += 9) EXPECT_EQ(px(page, 85, y), platen) << y;
    for (int x = 0; x < 100; x += 9) EXPECT_EQ(px(page, x, 95), platen) << x;

    // The front of a folio page keeps the paper at the right edge.
    CImg folio = turnedTwoTonePage(s, 130, 130);
    // The paper moves right by 100 - 80 = 20 columns. Column 10 is now platen, column 30 is paper
    // column 10 in the dark half, and column 95 is paper column 75 in the bright half.
    rec.lFolioFront = 1;
    ASSERT_EQ(step.IPInterface(folio, &rec), RTN_OK);
    EXPECT_EQ(px(folio, 10, 50), platen);
    EXPECT_EQ(px(folio, 30, 50), 40);
    EXPECT_EQ(px(folio, 95, 50), 220);
}

TEST(SkewCorrection, ColourSheet) {
    // The negative angle turns the sheet the other way, with the right end of its top edge higher.
    // After turning, the tones change near column 50.
    const Sheet s{80, 70, 100, 80, -3};
    CImg page = turnedTwoTonePage(s, 160, 140, 3);
    CSkewCorrection step;
    tagSKEWPARAM rec = skewFor(s, 0, 0, true);
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_NEAR(page.getWidth(), 100, 2);
    EXPECT_EQ(page.getSpp(), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(px(page, 10, 40, c), 40);
        EXPECT_EQ(px(page, 90, 40, c), 220);
    }
}

TEST(SkewCorrection, ByTheTextLines) {
    // The sheet's edges are level, but its text lines fall by 2 degrees: the text decides.
    const double slope = std::tan(2 * M_PI / 180);
    CImg page = pipetest::makePage(
        [&](int x, int y, int) {
            if (x < 10 || x >= 290 || y < 10 || y >= 290) return 120;
            // Subtracting x * slope makes each text line sink as x grows, by about 8 rows from
            // column 30 to column 270. The lines repeat every 20 rows with 4 rows of ink.
            const double v = y - x * slope;
            const int line = static_cast<int>(std::floor(v / 20));
            const bool ink = v - line * 20 < 4 && line >= 1 && line <= 12 && x >= 30 && x < 270;
            return ink ? 10 : 240;
        },
        300, 300, 1, 300, 300);
    // The corners describe a level sheet and so give a slant of 0. Any turning of the page must
    // therefore come from the text.
    const Sheet level{150, 150, 280, 280, 0};
    tagSKEWPARAM rec = skewFor(level, 0, 0, true);
    rec.bTextSlant = 1;
    // The threshold lies between the ink level 10 and the paper level 240.
    rec.ucThreshold = 128;
    CSkewCorrection step;
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    // Straightened: one text line stays on one row across the page.
    int dark = 0, rowWithInk = -1;
    // Goes down column 60 to the first ink row and stops there. A result of -1 means no ink was
    // found, and the assertion below ends the test before that value is used as a row.
    for (int y = 60; y < 200 && rowWithInk < 0; ++y)
        if (px(page, 60, y) < 60) rowWithInk = y;
    ASSERT_GE(rowWithInk, 0);
    // Samples 20 columns from 60 to 212, one row below the top of the ink, and accepts two misses.
    // In an unturned page the line would sink about 5 rows over that stretch, more than its 4 rows
    // of ink, and most samples would hit paper.
    for (int x = 60; x < 220; x += 8) dark += px(page, x, rowWithInk + 1) < 100;
    EXPECT_GE(dark, 18);
}

TEST(SkewCorrection, RefusalsLeaveThePage) {
    CSkewCorrection step;
    CImg page = tracedPage(20, 20);
    const auto before = bytesOf(page);
    EXPECT_EQ(step.IPInterface(page, nullptr), RTN_PAR);
    // Corners that enclose nothing.
    tagSKEWPARAM rec;
    std::memset(&rec, 0, sizeof rec);
    rec.bAutoSize = 1;
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    EXPECT_EQ(bytesOf(page), before);
    CImg bits;
    ASSERT_TRUE(bits.createImg(16, 4, 1, 1, Kdi::PIXEL_ORDER, 300, 300));
    // The corners enclose a proper area inside the 16 x 4 page, so it is the bit depth that is
    // refused and not the record.
    rec = skewFor(Sheet{8, 2, 8, 2, 0}, 0, 0, true);
    EXPECT_EQ(step.IPInterface(bits, &rec), RTN_NOT_SUPPORTED);
    // A 16-bit page is not rotated.
    CImg wide;
    ASSERT_TRUE(wide.createImg(20, 20, 16, 1, Kdi::PIXEL_ORDER, 300, 300));
    // Again a valid sheet inside the page, so the refusal can be put down to the 16-bit samples.
    rec = skewFor(Sheet{10, 10, 10, 10, 0}, 0, 0, true);
    EXPECT_EQ(step.IPInterface(wide, &rec), RTN_PAR);
    EXPECT_EQ(wide.getWidth(), 20);
}

// ---- feeding direction ----

TEST(FeedingDirection, CutsTurnsAndMovesTheRecords) {
    CImg page = tracedPage(20, 30);
    tagDETECT4POINTSINFO points;
    std::memset(&points, 0, sizeof points);
    points.ulSize = 100;
    // The corners are deliberately uneven and the margins all differ, so a value that lands in the
    // wrong field or is left in place shows up in the checks below.
    points.LeftTop = {2, 3};
    points.RightTop = {15, 4};
    points.LeftBottom = {1, 20};
    points.RightBottom = {14, 21};
    points.rectDoc = {1, 3, 15, 21};
    points.vectorSlant = {100, 7};
    points.lTopMargin = 5;
    points.lBottomMargin = 6;
    points.lLeftMargin = 1;
    points.lRightMargin = 2;
    points.lTopTrim = 9;
    tagREMOVESHADOWINFO shadow{16, 20, 3, 4};
    tagUNUSUALSCANNINGINFO rec{2, 18, 2, 4, &points, &shadow, 1};
    CCorrectUnusualScanningDirection step;
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    // Cut to 18 + 2 + 4 lines, the lines at the end of the scan gone, then turned.
    ASSERT_EQ(page.getHeight(), 24);
    EXPECT_EQ(info(page).tImageSize, 24u * 20u);
    // A half turn of the 20 x 24 cut brings its last pixel (19, 23) to the front. Had the page
    // been turned before the cut, the first pixel would come from row 29 instead.
    EXPECT_EQ(px(page, 0, 0), traced(19, 23));
    EXPECT_EQ(px(page, 19, 23), traced(0, 0));
    // Under a half turn each corner takes over from the one diagonally opposite. The new left-top
    // is the old right-bottom (14, 21), moved to (20 - 14, 24 - 21) = (6, 3).
    EXPECT_EQ(points.LeftTop.x, 20 - 14);
    EXPECT_EQ(points.LeftTop.y, 24 - 21);
    EXPECT_EQ(points.RightTop.x, 20 - 1);
    EXPECT_EQ(points.RightTop.y, 24 - 20);
    EXPECT_EQ(points.LeftBottom.x, 20 - 15);
    EXPECT_EQ(points.RightBottom.y, 24 - 3);
    // The sides change places in the same way: the old right side 15 becomes the left side 20 - 15
    // = 5, and the old left side 1 becomes the right side 19.
    EXPECT_EQ(points.rectDoc.left, 5);
    EXPECT_EQ(points.rectDoc.top, 3);
    EXPECT_EQ(points.rectDoc.right, 19);
    EXPECT_EQ(points.rectDoc.bottom, 21);
    // Margins belong to the sides of the page, so top swaps with bottom and left with right.
    EXPECT_EQ(points.lTopMargin, 6);
    EXPECT_EQ(points.lBottomMargin, 5);
    EXPECT_EQ(points.lLeftMargin, 2);
    EXPECT_EQ(points.lRightMargin, 1);
    // A line keeps its slope under a half turn, so the slant stays as it was. The top trim is not
    // swapped either.
    EXPECT_EQ(points.vectorSlant.x, 100);
    EXPECT_EQ(points.lTopTrim, 9);
    EXPECT_EQ(shadow.lScannerTopMargin, 4);
    EXPECT_EQ(shadow.lScannerBottomMargin, 3);

    EXPECT_EQ(step.IPInterface(page, nullptr), RTN_PAR);
    // Another direction code changes nothing.
    rec.lDirectionCode = 0;
    // The page is already cut and turned at this point, so the bytes are taken afresh. A second
    // cut or turn would show as a difference.
    const auto before = bytesOf(page);
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(bytesOf(page), before);
}

}  // namespace
