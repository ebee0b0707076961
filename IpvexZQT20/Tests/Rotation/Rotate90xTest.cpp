/*
 * Turns small images through the rotation step and compares them with hand-written bytes or a
 * pixel-by-pixel mapping, for bi-level, grey and colour data. The step replaces the image it is
 * given, so tests that need the source afterwards keep a copy or build the same pattern twice. The
 * two bit-level helpers are checked separately from the step. Many sizes are not multiples of
 * eight, which brings the padding bits into play.
 */
#include <gtest/gtest.h>

#include "Rotation/BitOps.h"
#include "Rotation/CRotate90x.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;

namespace {

// The leftmost pixel is the top bit of its byte: x = 10 is in byte 1, shifted down by 5.
int bit(CImg& img, int x, int y) {
    auto& i = info(img);
    return (i.pImage[y * i.lSync + x / 8] >> (7 - x % 8)) & 1;
}

// A bi-level page with a pattern that has no symmetry.
CImg bilevel(int w, int h) {
    CImg img;
    // The two resolutions differ so that exchanging them in a quarter turn would show.
    EXPECT_TRUE(img.createImg(w, h, 1, 1, Kdi::PIXEL_ORDER, 300, 200));
    auto& i = info(img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 3 + x * y) % 5 < 2) i.pImage[y * i.lSync + x / 8] |= 0x80 >> (x % 8);
    return img;
}

// A fresh step for each turn, so nothing carries over between calls. The 8 is the record size the
// step accepts; 12 is refused further down.
int turn(CImg& img, int32_t degree) {
    CRotate90x step;
    tagROTATE90XINFO rec{8, degree};
    return step.IPInterface(img, &rec);
}

// Column c of the input, read from the top row down, becomes output byte c. The lowest bits of the
// eight inputs are 1, 0, 0, 0, 0, 1, 0, 1, so out[7] is 0x85.
TEST(Rotate90x, TransposeMatchesBitByBitReference) {
    const uint8_t in[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x01};
    uint8_t out[8];
    BitOps::transpose8(in, out);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ((in[r] >> (7 - c)) & 1, (out[c] >> (7 - r)) & 1) << r << "," << c;
}

TEST(Rotate90x, MirrorLineKeepsPaddingAtTheEnd) {
    uint8_t line[2] = {0b10110000, 0b01000000};  // 10 pixels: 1011000001
    // Reversing all 16 bits would bring the six padding bits to the front; the ten pixels have to
    // start at the top bit again, as 1000001101.
    BitOps::mirrorLine(line, 2, 10);
    EXPECT_EQ(line[0], 0b10000011);
    EXPECT_EQ(line[1], 0b01000000);
}

TEST(Rotate90x, BilevelTenByThreeTurnsAndBack) {
    CImg img = bilevel(10, 3);
    CImg original(img);
    ASSERT_EQ(turn(img, 90), 0);
    EXPECT_EQ(img.getWidth(), 3);
    EXPECT_EQ(img.getHeight(), 10);
    EXPECT_EQ(img.getSync(), 1);
    EXPECT_EQ(info(img).lXResolution, 300);  // resolutions are not exchanged
    ASSERT_EQ(turn(img, 270), 0);
    EXPECT_EQ(bytesOf(img), bytesOf(original));
}

TEST(Rotate90x, BilevelQuarterTurnsMatchReference) {
    // Covers an exact 8 x 8 block, a single column, and widths or heights that end one or more
    // bits into a byte.
    for (auto [w, h] : {std::pair{10, 3}, {8, 8}, {17, 13}, {1, 9}, {33, 2}}) {
        for (int degree : {90, 270}) {
            CImg src = bilevel(w, h), img = bilevel(w, h);
            ASSERT_EQ(turn(img, degree), 0);
            ASSERT_EQ(img.getWidth(), h);
            ASSERT_EQ(img.getHeight(), w);
            for (int i = 0; i < w; ++i)
                for (int j = 0; j < h; ++j) {
                    // Row i, column j of the result. For 90 degrees the top-left pixel comes from
                    // the bottom-left of the source, (0, h - 1); for 270 from the top-right, (w -
                    // 1, 0).
                    int expected = degree == 90 ? bit(src, i, h - 1 - j) : bit(src, w - 1 - i, j);
                    ASSERT_EQ(bit(img, j, i), expected) << w << "x" << h << " " << degree;
                }
            // Padding bits stay clear.
            auto& d = info(img);
            for (int y = 0; y < d.lHeight; ++y)
                for (int x = d.lWidth; x < d.lSync * 8; ++x) ASSERT_EQ(bit(img, x, y), 0);
        }
    }
}

TEST(Rotate90x, GreyAndColourQuarterTurns) {
    CImg grey;
    ASSERT_TRUE(grey.createImg(3, 2, 8, 1, Kdi::PIXEL_ORDER));
    fill(grey, {1, 2, 3, 4, 5, 6});
    CImg cw(grey), ccw(grey);
    // 450 is a full turn plus 90 and has to act as 90.
    ASSERT_EQ(turn(cw, 450), 0);
    EXPECT_EQ(bytesOf(cw), (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
    ASSERT_EQ(turn(ccw, 270), 0);
    EXPECT_EQ(bytesOf(ccw), (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));

    CImg colour;
    ASSERT_TRUE(colour.createImg(2, 1, 8, 3, Kdi::PIXEL_ORDER));
    fill(colour, {1, 2, 3, 4, 5, 6});
    // The three samples of a pixel stay together: two pixels in a row become two lines of three
    // bytes.
    ASSERT_EQ(turn(colour, 90), 0);
    EXPECT_EQ(colour.getWidth(), 1);
    EXPECT_EQ(colour.getSync(), 3);
    EXPECT_EQ(bytesOf(colour), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(Rotate90x, HalfTurnsAndFlips) {
    CImg grey;
    // A line length of 4 for 3 pixels leaves one padding byte, which must stay at the line end and
    // not be mirrored to the front.
    ASSERT_TRUE(grey.createImg(3, 2, 4, 8, 1, Kdi::PIXEL_ORDER));
    fill(grey, {1, 2, 3, 0, 4, 5, 6, 0});
    CImg half(grey), flip(grey);
    ASSERT_EQ(turn(half, 180), 0);
    EXPECT_EQ(bytesOf(half), (std::vector<uint8_t>{6, 5, 4, 0, 3, 2, 1, 0}));
    // -180 is not the same as 180: it reverses the order of the lines but leaves the pixels within
    // each line in place.
    ASSERT_EQ(turn(flip, -180), 0);
    EXPECT_EQ(bytesOf(flip), (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
    EXPECT_EQ(turn(grey, -90), RTN_NOT_SUPPORTED);
    EXPECT_EQ(turn(grey, -270), RTN_NOT_SUPPORTED);
    // A full turn succeeds and is no turn, unlike the negative quarter turns, which are refused.
    EXPECT_EQ(turn(grey, 360), 0);

    CImg bi = bilevel(10, 3), biHalf = bilevel(10, 3);
    ASSERT_EQ(turn(biHalf, 180), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(bit(biHalf, x, y), bit(bi, 9 - x, 2 - y));
    EXPECT_EQ(turn(bi, -180), RTN_NOT_SUPPORTED);

    // Odd-height colour page in pixel order, turned in place.
    CImg colour;
    ASSERT_TRUE(colour.createImg(2, 3, 8, 3, Kdi::PIXEL_ORDER));
    std::vector<uint8_t> px;
    for (int k = 0; k < 18; ++k) px.push_back(static_cast<uint8_t>(k));
    fill(colour, px);
    ASSERT_EQ(turn(colour, 180), 0);
    EXPECT_EQ(bytesOf(colour), (std::vector<uint8_t>{15, 16, 17, 12, 13, 14, 9, 10, 11, 6, 7, 8,
                                                     3, 4, 5, 0, 1, 2}));
}

TEST(Rotate90x, LineOrderColour) {
    CImg colour;
    ASSERT_TRUE(colour.createImg(2, 2, 8, 3, Kdi::LINE_ORDER));
    fill(colour, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CImg quarter(colour);
    EXPECT_EQ(turn(quarter, 90), RTN_NOT_SUPPORTED);
    // Each line holds a run per channel, here 1 2, 3 4, 5 6. The lines swap and each run is
    // mirrored by itself, so the channels keep their order.
    ASSERT_EQ(turn(colour, 180), 0);
    EXPECT_EQ(bytesOf(colour), (std::vector<uint8_t>{8, 7, 10, 9, 12, 11, 2, 1, 4, 3, 6, 5}));
    EXPECT_EQ(turn(colour, -180), RTN_NOT_SUPPORTED);
}

TEST(Rotate90x, RecordChecks) {
    CRotate90x step;
    CImg img;
    makeGrey(img, 2, 2);
    tagROTATE90XINFO bad{8, 45}, badSize{12, 90};
    EXPECT_EQ(step.IPInterface(img, &bad), RTN_PAR);
    EXPECT_EQ(step.IPInterface(img, &badSize), RTN_PAR);
    EXPECT_EQ(step.IPInterface(img, nullptr), RTN_PAR);
    EXPECT_EQ(step.IPFirst(img), RTN_NOT_SUPPORTED);
}

}  // namespace
