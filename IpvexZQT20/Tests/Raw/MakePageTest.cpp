/*
 * Rearranges colour images between pixel order, with the samples of a pixel side by side, and line
 * order, with one row per colour. Each test passes the wanted order by pointer to IPInterface and
 * checks the bytes and sync left in the same image. Grey and compressed images, unsupported orders
 * and a null pointer cover the cases where no samples move.
 */
#include <gtest/gtest.h>

#include "Raw/CMakePage.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;

namespace {

TEST(MakePage, ConvertsBetweenOrders) {
    CImg img;
    ASSERT_TRUE(img.createImg(2, 2, 6, 8, 3, Kdi::PIXEL_ORDER));
    const std::vector<uint8_t> pixel = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    fill(img, pixel);
    CMakePage step;
    uint32_t line = Kdi::LINE_ORDER, px = Kdi::PIXEL_ORDER;
    ASSERT_EQ(step.IPInterface(img, &line), 0);
    EXPECT_EQ(info(img).ulRGBOrder, Kdi::LINE_ORDER);
    // A row of two pixels took 6 bytes; now each colour row takes 2, and three of them make up one
    // line of the page.
    EXPECT_EQ(img.getSync(), 2);
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{1, 4, 2, 5, 3, 6, 7, 10, 8, 11, 9, 12}));
    EXPECT_TRUE(CImg::checkInfo(info(img)));
    ASSERT_EQ(step.IPInterface(img, &px), 0);
    EXPECT_EQ(bytesOf(img), pixel);
    EXPECT_EQ(img.getSync(), 6);
}

// The two bytes of a sample must travel together and in the same order; moving single bytes would
// mix the colours.
TEST(MakePage, SixteenBitSamplesMoveWhole) {
    CImg img;
    ASSERT_TRUE(img.createImg(2, 1, 4, 16, 3, Kdi::LINE_ORDER));
    // Rows of two 16-bit samples: red 0x0201 0x0403, green 0x1211 0x1413, blue 0x2221 0x2423.
    fill(img, {1, 2, 3, 4, 0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24});
    CMakePage step;
    uint32_t px = Kdi::PIXEL_ORDER, line = Kdi::LINE_ORDER;
    ASSERT_EQ(step.IPInterface(img, &px), 0);
    EXPECT_EQ(img.getSync(), 12);
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{1, 2, 0x11, 0x12, 0x21, 0x22, 3, 4, 0x13, 0x14,
                                                  0x23, 0x24}));
    ASSERT_EQ(step.IPInterface(img, &line), 0);
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{1, 2, 3, 4, 0x11, 0x12, 0x13, 0x14, 0x21, 0x22,
                                                  0x23, 0x24}));
}

// Colour lines wider than the page (padding at the end of each, holding stray bytes):
// every pixel is interleaved and the row's bytes past the last pixel come out zero.
TEST(MakePage, PaddedColourLinesBecomePixelsWithTheirTailZeroed) {
    const int32_t w = 3, h = 2, sync = 5;
    CImg img;
    ASSERT_TRUE(img.createImg(w, h, sync, 8, 3, Kdi::LINE_ORDER));
    std::vector<uint8_t> raw(size_t(sync) * 3 * h);
    // The values run from 10 to 39, never zero, so a stray padding byte left in the tail cannot
    // pass for a cleared one.
    for (size_t k = 0; k < raw.size(); ++k) raw[k] = uint8_t(10 + k);
    fill(img, raw);
    std::vector<uint8_t> want(raw.size(), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c)
                want[size_t(y) * 3 * sync + size_t(3 * x + c)] = raw[size_t(y) * 3 * sync + size_t(c * sync + x)];
    // The first output row starts 10, 15, 20, one byte from each colour line. Nine pixel bytes are
    // followed by six zeros, filling the new sync of 15.
    CMakePage step;
    uint32_t px = Kdi::PIXEL_ORDER;
    ASSERT_EQ(step.IPInterface(img, &px), 0);
    EXPECT_EQ(img.getSync(), 3 * sync);
    EXPECT_EQ(bytesOf(img), want);
}

TEST(MakePage, SameOrderGreyAndJpegCases) {
    CMakePage step;
    CImg grey;
    makeGrey(grey, 3, 2, 4);
    // Copied beforehand because the step works on the image it is given. With one sample per pixel
    // both orders have the same layout, so only the order field changes.
    auto before = bytesOf(grey);
    uint32_t px = 0, line = 1, two = 2, jpeg = 3;
    EXPECT_EQ(step.IPInterface(grey, &px), 0);
    EXPECT_EQ(bytesOf(grey), before);
    EXPECT_EQ(step.IPInterface(grey, &line), 0);
    EXPECT_EQ(info(grey).ulRGBOrder, Kdi::LINE_ORDER);
    EXPECT_EQ(bytesOf(grey), before);
    EXPECT_EQ(step.IPInterface(grey, &two), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPInterface(grey, &jpeg), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPInterface(grey, nullptr), RTN_PAR);
    // The first-band entry is refused even for an image that IPInterface accepts.
    EXPECT_EQ(step.IPFirst(grey), RTN_NOT_SUPPORTED);

    CImg compressed;
    ASSERT_TRUE(compressed.createJpg(10, 8, 3, 300, 300, 16));
    // Order 3 is accepted only for an image that is already compressed; the step neither
    // compresses the grey page above nor unpacks this one.
    EXPECT_EQ(step.IPInterface(compressed, &jpeg), 0);
    EXPECT_EQ(step.IPInterface(compressed, &px), RTN_NOT_SUPPORTED);
}

}  // namespace
