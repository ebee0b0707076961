/*
 * Checks the edge filter when it is driven by the records that oldRecord makes, with fixed rows,
 * clamping cases and random pages. A whole-page run gives the reference, and the band runs must
 * reproduce it byte for byte through start, continuation and finish on one record. That record's
 * lLines counts the rows written so far, and a page has to be started before it can be continued.
 * The border rows and columns of a page are copied, so a band run holds back its last row until it
 * is known whether more lines follow.
 */
#include <gtest/gtest.h>

#include "EnhanceTestSupport.h"
#include "Image/IpLastError.h"

using namespace kditest;

namespace {

// Only the middle row has neighbours on both sides, and its end pixels 180 and 67 are copied. Of
// the inner four, 157 and 113 come through as they are, 84 is darkened to 70 and 184 is raised to
// 217.
TEST(EdgeFuncOldTest, Level3WorkedRow) {
    Picture src(6, 3, 8, 1, KDI_LINE_ORDER);
    fillGray(src, {{94, 76, 125, 90, 186, 175}, {180, 157, 113, 84, 184, 67}, {159, 170, 60, 174, 128, 118}});
    Picture dst(6, 3, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = oldRecord(3);
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.info.lHeight, 3);
    EXPECT_EQ(r.lLines, 3);
    auto rows = grayRows(dst);
    EXPECT_EQ(rows[1], (std::vector<int>{180, 157, 113, 70, 217, 67}));
    EXPECT_EQ(rows[0], (std::vector<int>{94, 76, 125, 90, 186, 175}));
    EXPECT_EQ(rows[2], (std::vector<int>{159, 170, 60, 174, 128, 118}));
}

TEST(EdgeFuncOldTest, WholePageKeepsFirstAndLastRows) {
    Picture src(5, 5, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 4);
    Picture dst(5, 5, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = oldRecord(4);
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    auto in = grayRows(src), out = grayRows(dst);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[4], in[4]);
    for (int y = 1; y < 4; ++y) {
        EXPECT_EQ(out[y][0], in[y][0]);
        EXPECT_EQ(out[y][4], in[y][4]);
    }
    // Guards against a filter that merely copies, which would pass all the border checks above.
    EXPECT_NE(out, in) << "random rows are filtered";
}

// The rows written are 3, 3, 2 and 1 for bands of 4, 3 and 2 lines and a finish without source, 9
// in all. Each destination band therefore begins one row above its source band.
TEST(EdgeFuncOldTest, BandsEqualWholePage) {
    for (int32_t spp : {1, 3}) {
        SCOPED_TRACE(spp);
        Picture src(6, 9, 8, spp, KDI_LINE_ORDER);
        fillRandom(src, 8);
        Picture whole(6, 9, 8, spp, KDI_LINE_ORDER), banded(6, 9, 8, spp, KDI_LINE_ORDER);
        tagEDGEINFO rw = oldRecord(5);
        ASSERT_EQ(EdgeFuncEx(&whole.info, &src.info, &rw), 0);

        tagEDGEINFO r = oldRecord(5);
        tagKDIIMAGEINFO s = band(src.info, 0, 4), d = band(banded.info, 0, 4);
        ASSERT_EQ(EdgeFuncStartEx(&d, &s, &r), 0);
        EXPECT_EQ(d.lHeight, 3);
        EXPECT_EQ(r.lLines, 3);
        s = band(src.info, 4, 3), d = band(banded.info, 3, 3);
        ASSERT_EQ(EdgeFuncContEx(&d, &s, &r), 0);
        EXPECT_EQ(d.lHeight, 3);
        s = band(src.info, 7, 2), d = band(banded.info, 6, 2);
        ASSERT_EQ(EdgeFuncContEx(&d, &s, &r), 0);
        EXPECT_EQ(d.lHeight, 2);
        d = band(banded.info, 8, 1);
        // No lines follow, so the row held back is now known to be the last of the page.
        ASSERT_EQ(EdgeFuncFinishEx(&d, nullptr, &r), 0);
        EXPECT_EQ(d.lHeight, 1);
        EXPECT_EQ(r.lLines, 9);
        EXPECT_EQ(banded.bytes, whole.bytes);
    }
}

// The start takes two lines and writes row 0. The single line that follows completes row 1, and
// the finish gets three lines but writes four rows, 2 to 5, so its band needs room for the held
// row too.
TEST(EdgeFuncOldTest, OneLineMiddleBandStillPaysItsRow) {
    Picture src(5, 6, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 12);
    Picture whole(5, 6, 8, 1, KDI_LINE_ORDER), banded(5, 6, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO rw = oldRecord(1);
    ASSERT_EQ(EdgeFuncEx(&whole.info, &src.info, &rw), 0);
    tagEDGEINFO r = oldRecord(1);
    tagKDIIMAGEINFO s = band(src.info, 0, 2), d = band(banded.info, 0, 2);
    ASSERT_EQ(EdgeFuncStartEx(&d, &s, &r), 0);
    s = band(src.info, 2, 1), d = band(banded.info, 1, 1);
    ASSERT_EQ(EdgeFuncContEx(&d, &s, &r), 0);
    EXPECT_EQ(d.lHeight, 1);
    s = band(src.info, 3, 3), d = band(banded.info, 2, 4);
    ASSERT_EQ(EdgeFuncFinishEx(&d, &s, &r), 0);
    EXPECT_EQ(d.lHeight, 4);
    EXPECT_EQ(banded.bytes, whole.bytes);
}

// Sharpening pushes an extreme pixel further from its surroundings. 255 on black would go above
// 255 and 0 on white below 0, so without clamping the stored byte would wrap.
TEST(EdgeFuncOldTest, Level5ClampsAWhitePixelInBlack) {
    Picture src(3, 3, 8, 1, KDI_LINE_ORDER);
    fillGray(src, {{0, 0, 0}, {0, 255, 0}, {0, 0, 0}});
    Picture dst(3, 3, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = oldRecord(5);
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.at8(1, 1), 255);
    Picture dark(3, 3, 8, 1, KDI_LINE_ORDER, 0, 255);
    dark.at8(1, 1) = 0;
    ASSERT_EQ(EdgeFuncEx(&dst.info, &dark.info, &r), 0);
    EXPECT_EQ(dst.at8(1, 1), 0);
}

TEST(EdgeFuncOldTest, Level2CopiesAndRedOnlyCopiesRedOverTheOthers) {
    Picture src(4, 4, 8, 1, KDI_LINE_ORDER);
    fillRandom(src, 1);
    Picture dst(4, 4, 8, 1, KDI_LINE_ORDER);
    tagEDGEINFO r = oldRecord(2);
    ASSERT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.bytes, src.bytes);

    Picture colour(4, 4, 8, 3, KDI_LINE_ORDER);
    fillRandom(colour, 6);
    // The extra bit 2 in the order field asks for red alone. In line order the three samples of a
    // row lie lSync bytes apart, so the checks below find the copies of red at lSync and 2 *
    // lSync.
    colour.info.dwRGBOrder = KDI_LINE_ORDER | 2u;
    Picture cd(4, 4, 8, 3, KDI_LINE_ORDER);
    tagEDGEINFO rc = oldRecord(4);
    ASSERT_EQ(EdgeFuncEx(&cd.info, &colour.info, &rc), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const unsigned char red = cd.row(y)[x];
            EXPECT_EQ(cd.row(y)[cd.info.lSync + x], red);
            EXPECT_EQ(cd.row(y)[2 * cd.info.lSync + x], red);
        }
    EXPECT_EQ(cd.row(0)[1], colour.row(0)[1]) << "red of the first row unchanged";
}

TEST(EdgeFuncOldTest, RefusalsLeaveTheRecordAlone) {
    Picture dst(4, 4, 8, 1, KDI_LINE_ORDER);
    struct Case {
        const char* name;
        int32_t bps, spp, height, level;
    } cases[] = {
        {"16-bit", 16, 1, 4, 3},
        {"two samples", 8, 2, 4, 3},
        {"one line", 8, 1, 1, 3},
        {"level 6", 8, 1, 4, 6},
        {"level 0", 8, 1, 4, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(4, c.height, c.bps, c.spp, KDI_LINE_ORDER, 0, 50);
        tagEDGEINFO r = oldRecord(c.level);
        // An arbitrary mark: a refused call must reset neither the progress nor the level.
        r.lLines = 77;
        EXPECT_EQ(EdgeFuncStartEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(EdgeFuncEx(&dst.info, &src.info, &r), -1);
        EXPECT_EQ(r.lLines, 77);
        EXPECT_EQ(r.lLevel, c.level);
    }
    tagEDGEINFO r = oldRecord(3);
    r.lLines = 9;
    // With both pictures null the call succeeds and resets the record instead: the level becomes 1
    // and the line count 0, which makes the continuation below fail.
    ASSERT_EQ(EdgeFuncEx(nullptr, nullptr, &r), 0);
    EXPECT_EQ(r.lLevel, 1);
    EXPECT_EQ(r.lLines, 0);
    Picture src(4, 4, 8, 1, KDI_LINE_ORDER);
    EXPECT_EQ(EdgeFuncContEx(&dst.info, &src.info, &r), -1) << "no page started";
}

}  // namespace
