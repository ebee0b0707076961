/*
 * Unpacks 12-bit samples to 16-bit words, mirrors simplex rows and splits interleaved duplex rows
 * into a front and a back image. Most tests build a tiny image from hand-picked bytes, pass it
 * with a record to a step's IPInterface and compare the bytes or words left in the same image. For
 * duplex data the front replaces the input, while the back stays in the step until getBackImage
 * collects it. The unpacking and splitting cores are also called directly on plain buffers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Core/ImgAlloc.h"
#include "Raw/CCollectArrayForDuplex.h"
#include "Raw/CCollectArrayForSimplex.h"
#include "Raw/CExtendBitData12To16.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;

namespace {

// The leading 28 is the ulSize that the steps check. The width is that of one side, so a duplex
// image 6 wide goes with record(3).
tagCOLLECTARRAYINFO record(int32_t width) { return tagCOLLECTARRAYINFO{28, {{0, 0, 0}}, width, 1, 0}; }

// Copies the bytes into real 16-bit storage instead of casting the pointer, and reads them in the
// machine's byte order. The image size must be even, since half of it sets the length of the
// vector.
std::vector<uint16_t> words(CImg& img) {
    auto& i = info(img);
    std::vector<uint16_t> out(i.tImageSize / 2);
    std::memcpy(out.data(), i.pImage, i.tImageSize);
    return out;
}

// Raw image with the given geometry and bytes (order 1).
CImg raw(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
         const std::vector<uint8_t>& bytes) {
    CImg img;
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns an image.
    EXPECT_TRUE(img.createImg(width, height, sync, bps, spp, Kdi::LINE_ORDER, 300, 300));
    fill(img, bytes);
    return img;
}

TEST(CollectArray, UnpacksPacked12BitSamples) {
    // Groups: (0x23, 0x41, 0x56) -> 0x123, 0x564; odd tail (0xFF, 0xA7) -> 0x7FF.
    std::vector<uint16_t> out(3, 0xEEEE);
    // In each group the middle byte is shared: its low half tops the first sample, its high half
    // is the bottom of the second. So 0x41 gives 0x1 to 0x123 and 0x4 to 0x564. In the odd tail
    // only the 7 of 0xA7 is used and the A is dropped.
    const uint8_t src[] = {0x23, 0x41, 0x56, 0xFF, 0xA7};
    CCollectArray::Extend12To16BitCore(out.data(), src, 3);
    EXPECT_EQ(out, (std::vector<uint16_t>{0x123, 0x564, 0x7FF}));

    std::vector<uint16_t> eight(8);
    // Eight samples take exactly twelve bytes, four whole groups, so no tail is involved here.
    const uint8_t group[] = {1, 0x12, 0x34, 2, 0x56, 0x78, 3, 0x9A, 0xBC, 4, 0xDE, 0xF0};
    CCollectArray::Extend12To16BitCore(eight.data(), group, 8);
    EXPECT_EQ(eight, (std::vector<uint16_t>{0x201, 0x341, 0x602, 0x785, 0xA03, 0xBC9, 0xE04,
                                            0xF0D}));
}

TEST(CollectArray, Simplex12BitRowIsUnpackedAndMirrored) {
    const uint8_t b0 = 0x10, b1 = 0x3A, b2 = 0x7C, b3 = 0x99, b4 = 0x05;
    CImg img = raw(3, 1, 6, 12, 1, {b0, b1, b2, b3, b4, 0});
    CCollectArrayForSimplex step;
    auto rec = record(3);
    ASSERT_EQ(step.IPInterface(img, &rec), 0);
    EXPECT_EQ(img.getBps(), 16);
    // The sync stays 6 by coincidence of sizes: five packed bytes plus one of padding before,
    // three 16-bit words after.
    EXPECT_EQ(img.getSync(), 6);
    // Gives 0xA10, 0x7C3 and 0x599, which must come out last sample first.
    const uint16_t s0 = b0 + 256 * (b1 & 15), s1 = (b1 >> 4) + 16 * b2, s2 = b3 + 256 * (b4 & 15);
    EXPECT_EQ(words(img), (std::vector<uint16_t>{s2, s1, s0}));
}

TEST(CollectArray, Simplex8BitColourRowsAreMirroredEach) {
    CImg img = raw(3, 1, 4, 8, 3, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0});
    CCollectArrayForSimplex step;
    auto rec = record(3);
    ASSERT_EQ(step.IPInterface(img, &rec), 0);
    // In line order each colour has its own row, so the three rows are reversed separately. Only
    // the 3 pixel bytes turn round; the padding byte stays at the end.
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0}));
}

TEST(CollectArray, SimplexRefusals) {
    CCollectArrayForSimplex step;
    auto rec = record(3);
    CImg pixelOrder;
    ASSERT_TRUE(pixelOrder.createImg(3, 1, 8, 1, Kdi::PIXEL_ORDER));
    EXPECT_EQ(step.IPInterface(pixelOrder, &rec), RTN_PAR);
    CImg img = raw(3, 1, 4, 8, 1, {1, 2, 3, 0});
    auto bad = rec;
    bad.ulSize = 24;
    EXPECT_EQ(step.IPInterface(img, &bad), RTN_PAR);
    EXPECT_EQ(step.IPInterface(img, nullptr), RTN_PAR);
    // Differs from img only in its sync, 3 instead of 4; a refused image must keep its bytes.
    CImg odd = raw(3, 1, 3, 8, 1, {1, 2, 3});
    EXPECT_EQ(step.IPInterface(odd, &rec), RTN_PAR);
    EXPECT_EQ(bytesOf(odd), (std::vector<uint8_t>{1, 2, 3}));
    // Four pixels would fit the sync of 4, yet the record's width has to agree with the image's
    // width of 3.
    auto wide = record(4);
    EXPECT_EQ(step.IPInterface(img, &wide), RTN_PAR);

    // With the good record img passes the checks and gets as far as allocating. The failure
    // setting is static and outlives the step, so it must be reset or it could reach later tests.
    ImgAlloc::failAllocations(0, 1);
    EXPECT_EQ(step.IPInterface(img, &rec), RTN_MEMORY);
    ImgAlloc::resetFailures();
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{1, 2, 3, 0}));
}

TEST(CollectArray, Duplex8BitRowIsSplit) {
    // Even positions belong to the front and come out reversed, odd positions to the back and keep
    // their order.
    CImg img = raw(6, 1, 6, 8, 1, {10, 20, 11, 21, 12, 22});
    CCollectArrayForDuplex step;
    auto rec = record(3);
    ASSERT_EQ(step.IPInterface(img, &rec), 0);
    CImg back;
    step.getBackImage(back);
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{12, 11, 10}));
    EXPECT_EQ(bytesOf(back), (std::vector<uint8_t>{20, 21, 22}));
    EXPECT_EQ(img.getWidth(), 3);
    EXPECT_EQ(back.getWidth(), 3);
    // The first call hands the back image over, so a second one yields a null image.
    CImg again;
    step.getBackImage(again);
    EXPECT_TRUE(again.isNull());
}

// The split works on sixteen pairs at a time where it can; every row length, whole blocks
// and short tails alike, gives exactly the byte-by-byte split: front[h-1-k] = s[2k],
// back[k] = s[2k+1], and nothing outside the h bytes of either side is written.
TEST(CollectArray, SeparateMatchesTheBytewiseSplitAtEveryLength) {
    // The lengths crowd around multiples of 32 bytes, one block of sixteen pairs, where block and
    // tail code meet. For odd lengths the last byte has no partner and is ignored.
    for (int64_t n : {0, 1, 2, 3, 30, 31, 32, 33, 34, 62, 64, 66, 95, 96, 97, 1000, 5104 * 2, 5104 * 2 + 1}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> src(size_t(n) + 1);
        // The term with i >> 8 keeps the pattern from repeating every 256 bytes, which could hide
        // a block read from the wrong place.
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + (i >> 8) * 11 + 5);
        const int64_t h = n / 2;
        // Two extra bytes after each side keep their fill value, so a write past the end shows up
        // in the comparison.
        std::vector<uint8_t> wantFront(size_t(h) + 2, 0xA5), wantBack(size_t(h) + 2, 0x5A);
        for (int64_t k = 0; k < h; ++k) {
            wantFront[size_t(h - 1 - k)] = src[size_t(2 * k)];
            wantBack[size_t(k)] = src[size_t(2 * k + 1)];
        }
        std::vector<uint8_t> front(size_t(h) + 2, 0xA5), back(size_t(h) + 2, 0x5A);
        CCollectArray::Separate(front.data(), back.data(), src.data(), n);
        EXPECT_EQ(front, wantFront);
        EXPECT_EQ(back, wantBack);
    }
}

TEST(CollectArray, Duplex12BitRowIsUnpackedAndSplit) {
    // Interleaved samples f0 b0 f1 b1 = 0x101 0x202 0x303 0x404, packed in six bytes; the
    // row's sync is that of the interleaved width (4 samples -> 6 bytes).
    CImg img = raw(4, 2, 6, 12, 1,
                   {0x01, 0x21, 0x20, 0x03, 0x43, 0x40, 0x05, 0x65, 0x60, 0x07, 0x87, 0x80});
    CCollectArrayForDuplex step;
    auto rec = record(2);
    ASSERT_EQ(step.IPInterface(img, &rec), 0);
    CImg back;
    step.getBackImage(back);
    EXPECT_EQ(img.getBps(), 16);
    // Each side keeps two samples per row, now two bytes each, hence 4.
    EXPECT_EQ(img.getSync(), 4);
    EXPECT_EQ(words(img), (std::vector<uint16_t>{0x303, 0x101, 0x707, 0x505}));
    EXPECT_EQ(words(back), (std::vector<uint16_t>{0x202, 0x404, 0x606, 0x808}));
}

TEST(CollectArray, ExtendPassesUnpackedDataAndUnpacksPixelOrderColour) {
    CExtendBitData12To16 step;
    auto rec = record(1);
    CImg grey = raw(2, 1, 2, 8, 1, {5, 6});
    ASSERT_EQ(step.IPInterface(grey, &rec), 0);
    EXPECT_EQ(bytesOf(grey), (std::vector<uint8_t>{5, 6}));

    // One colour pixel in pixel order: three samples reversed, colour order included.
    CImg colour;
    // Unlike in the simplex step, pixel order is accepted here. Three samples need five packed
    // bytes, and the sync grows to 6 for three words.
    ASSERT_TRUE(colour.createImg(1, 1, 5, 12, 3, Kdi::PIXEL_ORDER));
    fill(colour, {0x01, 0x21, 0x20, 0x03, 0x00});
    ASSERT_EQ(step.IPInterface(colour, &rec), 0);
    EXPECT_EQ(colour.getSync(), 6);
    EXPECT_EQ(words(colour), (std::vector<uint16_t>{0x003, 0x202, 0x101}));
}

}  // namespace
