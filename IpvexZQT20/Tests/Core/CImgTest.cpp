/*
 * Covers an image class that holds a pixel buffer and its descriptor: validation, creation,
 * copying, moving, appending and compressed images. An object without a buffer is expected to have
 * a descriptor of zeros too, which allWordsZero() checks. Failures provoked through ImgAlloc show
 * that the methods report them differently: createImg answers true and copies say nothing, both
 * leaving an empty object, while createJpg and appendImg return false.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Core/CImg.h"
#include "Core/ImgAlloc.h"
#include "TestImages.h"

using namespace ipvextest;
using Kdi::Ipvex::CImg;
namespace ImgAlloc = Kdi::Ipvex::ImgAlloc;

namespace {

class CImgTest : public ::testing::Test {
protected:
    void TearDown() override { ImgAlloc::resetFailures(); }
};

Kdi::tagIMAGEINFO descriptor(int32_t w, int32_t h, int32_t sync, int32_t bps, int32_t spp,
                             uint32_t order) {
    Kdi::tagIMAGEINFO i{};
    i.ulSize = Kdi::IMAGEINFO_SIZE;
    i.lWidth = w;
    i.lHeight = h;
    i.lSync = sync;
    i.lBps = bps;
    i.lSpp = spp;
    i.ulRGBOrder = order;
    // The size is derived from the other fields, so a table row is judged by the field it varies
    // and not by a stale size.
    i.tImageSize = static_cast<uint32_t>(CImg::calcSize(sync, h, spp, order));
    return i;
}

bool allWordsZero(CImg& img) {
    Kdi::tagIMAGEINFO zero{};
    return std::memcmp(&info(img), &zero, sizeof zero) == 0;
}

struct CheckCase {
    const char* name;
    Kdi::tagIMAGEINFO info;
    bool accepted;
};

TEST_F(CImgTest, CheckInfoTable) {
    auto sizeOff = descriptor(10, 2, 2, 1, 1, 0);
    sizeOff.tImageSize += 1;
    auto jpeg = descriptor(10, 2, 10, 8, 1, 3);
    // Order 3 has no size computed from its geometry; checkInfo wants 0 there, so 20 must fail.
    jpeg.tImageSize = 20;
    // Several rows sit at the sync limit. 101 samples of 12 bits are 1212 bits, so 152 bytes; in
    // line order that is per colour row, so one and three samples need the same. Width 10 at 1 bit
    // needs 2 bytes, and 5 pixels of 24 bits need 15.
    const CheckCase cases[] = {
        {"raw 12-bit grey, line order, minimal sync", descriptor(101, 4, 152, 12, 1, 1), true},
        {"raw 12-bit colour, line order", descriptor(101, 4, 152, 12, 3, 1), true},
        {"raw 12-bit colour, sync one short", descriptor(101, 4, 151, 12, 3, 1), false},
        {"12-bit with two samples", descriptor(101, 4, 304, 12, 2, 1), false},
        {"8-bit with two samples", descriptor(10, 4, 20, 8, 2, 0), true},
        {"width 0", descriptor(0, 4, 10, 8, 1, 0), false},
        {"height 0", descriptor(10, 0, 10, 8, 1, 0), false},
        {"negative sync", descriptor(10, 2, -1, 8, 1, 0), false},
        {"1-bit width 10 sync 2", descriptor(10, 2, 2, 1, 1, 0), true},
        {"1-bit width 10 sync 1", descriptor(10, 2, 1, 1, 1, 0), false},
        {"24-bit width 5 sync 15", descriptor(5, 2, 15, 8, 3, 0), true},
        {"24-bit width 5 sync 14", descriptor(5, 2, 14, 8, 3, 0), false},
        {"size word off by one", sizeOff, false},
        {"other order needs size 0", jpeg, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CImg::checkInfo(c.info), c.accepted) << c.name;
}

TEST_F(CImgTest, MinSyncAndSize) {
    EXPECT_EQ(CImg::calcMinSync(10, 1, 1, 0), 2);
    EXPECT_EQ(CImg::calcMinSync(5, 8, 3, 0), 15);
    // Line order counts one colour row, 5 bytes, where pixel order counts 5 * 3. calcSize
    // multiplies the samples back in, so both reach 60.
    EXPECT_EQ(CImg::calcMinSync(5, 8, 3, 1), 5);
    EXPECT_EQ(CImg::calcMinSync(5, 8, 3, 3), -1);
    EXPECT_EQ(CImg::calcSize(15, 4, 3, 0), 60);
    EXPECT_EQ(CImg::calcSize(5, 4, 3, 1), 60);
    EXPECT_EQ(CImg::calcSize(5, 4, 3, 2), 0);
}

TEST_F(CImgTest, CreateFillsDescriptorAndZeroBuffer) {
    CImg img;
    EXPECT_TRUE(allWordsZero(img));
    ASSERT_TRUE(img.createImg(7, 3, 8, 3, Kdi::PIXEL_ORDER, 300, 200));
    ASSERT_FALSE(img.isNull());
    auto& i = info(img);
    EXPECT_EQ(i.ulSize, Kdi::IMAGEINFO_SIZE);
    // This overload takes no sync and works out the minimum: 7 * 3 = 21 bytes a row, 63 for three
    // rows.
    EXPECT_EQ(i.lSync, 21);
    EXPECT_EQ(i.tImageSize, 63u);
    EXPECT_EQ(i.lXResolution, 300);
    EXPECT_EQ(i.lYResolution, 200);
    for (uint32_t k = 0; k < i.tImageSize; ++k) ASSERT_EQ(i.pImage[k], 0);
}

TEST_F(CImgTest, BadDescriptorKeepsPreviousImage) {
    CImg img;
    makeGrey(img, 4, 2, 9);
    auto before = bytesOf(img);
    EXPECT_FALSE(img.createImg(0, 5, 8, 1, Kdi::PIXEL_ORDER));
    EXPECT_FALSE(img.createImg(5, 0, 8, 1, Kdi::PIXEL_ORDER));
    EXPECT_EQ(img.getWidth(), 4);
    EXPECT_EQ(bytesOf(img), before);
}

TEST_F(CImgTest, CompressedDescriptorOfSizeZeroGivesTrueAndEmpty) {
    CImg img;
    makeGrey(img, 4, 2);
    Kdi::tagIMAGEINFO jpeg = descriptor(10, 3, 10, 8, 3, Kdi::JPEG_ORDER);
    jpeg.tImageSize = 0;
    // True means that the descriptor was accepted, not that there is a buffer. The old image is
    // gone all the same.
    EXPECT_TRUE(img.createImg(jpeg));
    EXPECT_TRUE(img.isNull());
    EXPECT_TRUE(allWordsZero(img));
}

TEST_F(CImgTest, FailedAllocationStillAnswersTrueWithEmptyObject) {
    CImg img;
    makeGrey(img, 4, 2);
    ImgAlloc::failAllocations(0, 1);
    // Running out of memory also answers true, so callers must test isNull() before using the
    // pixels.
    EXPECT_TRUE(img.createImg(100, 100, 8, 1, Kdi::PIXEL_ORDER));
    EXPECT_TRUE(img.isNull());
    EXPECT_TRUE(allWordsZero(img));
}

TEST_F(CImgTest, CopiesAreDeepAndFailuresLeaveEmptyTargets) {
    CImg a;
    makeGrey(a, 5, 3, 1);
    CImg b(a);
    ASSERT_FALSE(b.isNull());
    EXPECT_NE(info(a).pImage, info(b).pImage);
    EXPECT_EQ(bytesOf(a), bytesOf(b));
    info(b).pImage[0] ^= 0xFF;
    EXPECT_NE(bytesOf(a), bytesOf(b));

    CImg c;
    makeGrey(c, 2, 2, 4);
    c = a;
    EXPECT_EQ(bytesOf(c), bytesOf(a));
    CImg& alias = c;
    // Self-assignment must not free the buffer it still has to copy from.
    c = alias;
    EXPECT_EQ(bytesOf(c), bytesOf(a));

    ImgAlloc::failAllocations(0, 2);
    CImg d(a);
    EXPECT_TRUE(allWordsZero(d));
    // A failed assignment does not bring back the earlier content of c.
    c = a;
    EXPECT_TRUE(allWordsZero(c));
}

TEST_F(CImgTest, AttachMovesWithoutCopying) {
    CImg a, b;
    makeGrey(a, 6, 2, 3);
    unsigned char* buffer = info(a).pImage;
    makeGrey(b, 3, 3);
    b.attachImg(a);
    EXPECT_EQ(info(b).pImage, buffer);
    EXPECT_EQ(b.getWidth(), 6);
    EXPECT_TRUE(allWordsZero(a));

    CImg empty;
    // Attaching an empty image still drops what b held.
    b.attachImg(empty);
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(allWordsZero(b));
}

TEST_F(CImgTest, DeleteImgLeavesUsableEmptyObject) {
    CImg a;
    makeGrey(a, 3, 3);
    a.deleteImg();
    EXPECT_TRUE(allWordsZero(a));
    makeGrey(a, 2, 2);
    EXPECT_FALSE(a.isNull());
}

TEST_F(CImgTest, CreateJpgMakesCompressedImage) {
    CImg a;
    ASSERT_TRUE(a.createJpg(640, 8, 3, 300, 300, 1234));
    auto& i = info(a);
    // Compressed data has no fixed rows, so height and sync are -1 and the size is the one passed
    // in.
    EXPECT_EQ(i.lHeight, -1);
    EXPECT_EQ(i.lSync, -1);
    EXPECT_EQ(i.tImageSize, 1234u);
    EXPECT_EQ(i.ulRGBOrder, Kdi::JPEG_ORDER);
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a.convertToJpg(80), 0);

    ImgAlloc::failAllocations(0, 1);
    // Unlike createImg, this reports a failed allocation as false.
    EXPECT_FALSE(a.createJpg(640, 8, 3, 300, 300, 1234));
    EXPECT_TRUE(allWordsZero(a));
}

TEST_F(CImgTest, CreateFromModelCopiesGeometryNotPixels) {
    CImg model, img;
    makeGrey(model, 5, 4, 77, 600);
    ASSERT_TRUE(img.createImg(model));
    EXPECT_EQ(img.getWidth(), 5);
    EXPECT_EQ(info(img).lYResolution, 600);
    EXPECT_NE(info(img).pImage, info(model).pImage);
    EXPECT_EQ(bytesOf(img), std::vector<uint8_t>(20, 0));
}

TEST_F(CImgTest, AppendWiderBandBelowNarrowerPage) {
    CImg page, band;
    makeGrey(page, 80, 3, 0);
    makeGrey(band, 100, 2, 5);
    auto top = bytesOf(page);
    auto bottom = bytesOf(band);
    ASSERT_TRUE(page.appendImg(band));
    auto& i = info(page);
    EXPECT_EQ(i.lWidth, 100);
    EXPECT_EQ(i.lHeight, 5);
    EXPECT_EQ(i.lSync, 100);
    EXPECT_EQ(i.tImageSize, 500u);
    // The page is laid out anew for the wider rows: row y moves from y * 80 to y * 100 and its
    // right end is filled with 0. The band then starts at 3 * 100 = 300.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 80; ++x) ASSERT_EQ(i.pImage[y * 100 + x], top[y * 80 + x]);
        for (int x = 80; x < 100; ++x) ASSERT_EQ(i.pImage[y * 100 + x], 0) << y << "," << x;
    }
    EXPECT_EQ(std::vector<uint8_t>(i.pImage + 300, i.pImage + 500), bottom);
    EXPECT_FALSE(band.isNull());  // the band is copied, not moved
}

TEST_F(CImgTest, AppendLineOrderColourCopiesAllRows) {
    CImg page, band;
    // One line in line order is three colour rows, so the page holds 1 2, 3 4 and 5 6. Each is
    // padded to 3 bytes before the band follows; copying only lHeight rows would lose two colours.
    ASSERT_TRUE(page.createImg(2, 1, 8, 3, Kdi::LINE_ORDER));
    ASSERT_TRUE(band.createImg(3, 1, 8, 3, Kdi::LINE_ORDER));
    fill(page, {1, 2, 3, 4, 5, 6});
    fill(band, {7, 8, 9, 10, 11, 12, 13, 14, 15});
    ASSERT_TRUE(page.appendImg(band));
    EXPECT_EQ(bytesOf(page),
              (std::vector<uint8_t>{1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST_F(CImgTest, AppendRefusals) {
    CImg page, band;
    makeGrey(page, 4, 2, 1);
    auto before = bytesOf(page);

    makeGrey(band, 4, 2, 2);
    // Size and resolution match, so the lYpos of 3 alone causes the refusal.
    info(band).lYpos = 3;
    EXPECT_FALSE(page.appendImg(band));
    EXPECT_EQ(bytesOf(page), before);
    EXPECT_EQ(info(band).lYpos, 3);

    CImg otherRes;
    makeGrey(otherRes, 4, 2, 2, 600);
    EXPECT_FALSE(page.appendImg(otherRes));
    EXPECT_EQ(bytesOf(page), before);

    CImg empty;
    EXPECT_TRUE(page.appendImg(empty));
    EXPECT_EQ(bytesOf(page), before);

    CImg target;
    // An empty target takes the page as a copy with its own buffer.
    EXPECT_TRUE(target.appendImg(page));
    EXPECT_EQ(bytesOf(target), before);
    EXPECT_NE(info(target).pImage, info(page).pImage);
}

TEST_F(CImgTest, AppendWithoutMemoryEmptiesTarget) {
    CImg page, band;
    makeGrey(page, 4, 2, 1);
    makeGrey(band, 4, 2, 2);
    ImgAlloc::failAllocations(0, 1);
    // Unlike a refusal, running out of memory costs the page its earlier rows; only the band
    // survives.
    EXPECT_FALSE(page.appendImg(band));
    EXPECT_TRUE(page.isNull());
    EXPECT_FALSE(band.isNull());
}

}  // namespace
