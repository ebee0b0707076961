/*
 * Saves small images through CImgFile and compares the files with exact bytes, then loads both
 * good and deliberately broken files and checks the picture that results, or that none does. File
 * bytes pass through readBytes and writeBytes under tempPath, and le32 spells out the expected
 * header words. The last test leaves files aside and takes the raster buffer CKdiRaster through
 * size changes and a forced allocation failure.
 */
#include <gtest/gtest.h>

#include "Core/ImgAlloc.h"
#include "Log/CImgFile.h"
#include "Log/CKdiRaster.h"
#include "LogTestUtil.h"
#include "TestImages.h"

using namespace ipvextest;
using Kdi::Ipvex::CImg;
using Kdi::Ipvex::CImgFile;

namespace {

// Puts the low byte first whatever the host's own byte order, so 300 (0x12C) becomes 2C 01 00 00.
std::vector<uint8_t> le32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(w >> (8 * k)));
    return out;
}

// makeGrey fills a plain CImg, so the picture is made in a temporary one and passed on through
// attachImg.
void makeGreyFile(CImgFile& img, int32_t w, int32_t h, int seed) {
    CImg tmp;
    makeGrey(tmp, w, h, seed);
    img.attachImg(tmp);
}

TEST(CImgFile, ImageInformationFileGoldenBytes) {
    CImgFile img;
    ASSERT_TRUE(img.createImg(-2, 7, 5, 3, 16, 8, 3, Kdi::PIXEL_ORDER, 300, 600));
    std::string path = tempPath("info.bin");
    ASSERT_TRUE(CImgFile::saveImgInf(path.c_str(), img));
    // Thirteen words make the 52 bytes the first word states. The second is zero although the
    // image has pixels, and 48 is the sync of 16 times 3 lines.
    EXPECT_EQ(readBytes(path),
              le32({52, 0, 0xFFFFFFFEu, 7, 5, 3, 16, 48, 8, 3, 0, 300, 600}));

    Kdi::tagIMAGEINFO back{};
    ASSERT_TRUE(CImgFile::loadImgInf(path.c_str(), &back));
    EXPECT_EQ(back.ulSize, Kdi::IMAGEINFO_SIZE);
    EXPECT_EQ(back.pImage, nullptr);
    EXPECT_EQ(back.lXpos, -2);
    EXPECT_EQ(back.lSync, 16);
    EXPECT_EQ(back.lYResolution, 600);

    // An all-zero record, its ulSize included, is refused for saving.
    Kdi::tagIMAGEINFO empty{};
    EXPECT_FALSE(CImgFile::saveImgInf(tempPath("none.bin").c_str(), &empty));
    // Twelve bytes are stored where the first word promises 52.
    writeBytes(path, le32({52, 0, 1}));
    EXPECT_FALSE(CImgFile::loadImgInf(path.c_str(), &back));
}

TEST(CImgFile, KdiDumpRoundTripsAndCompares) {
    CImgFile img;
    makeGreyFile(img, 6, 4, 3);
    std::string path = tempPath("page.kdi");
    ASSERT_TRUE(img.saveKdi(path.c_str()));
    auto bytes = readBytes(path);
    // The header is followed by 6 x 4 grey pixels of one byte each, with no padding because the
    // sync is 6.
    ASSERT_EQ(bytes.size(), 52u + 24u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 52),
              le32({52, 0, 0, 0, 6, 4, 6, 24, 8, 1, 0, 300, 300}));

    CImgFile loaded;
    // The target already holds a 2 x 2 picture, so the load has to replace it, not just fill an
    // empty object.
    makeGreyFile(loaded, 2, 2, 0);
    ASSERT_TRUE(loaded.loadKdi(path.c_str()));
    EXPECT_EQ(bytesOf(loaded), bytesOf(img));
    EXPECT_EQ(info(loaded).lHeight, 4);
    EXPECT_TRUE(img.compKdi(path.c_str()));

    // Fewer rows with equal content still compare equal; a changed byte does not.
    CImgFile shorter;
    makeGreyFile(shorter, 6, 2, 3);
    ASSERT_TRUE(shorter.saveKdi(path.c_str()));
    EXPECT_TRUE(img.compKdi(path.c_str()));
    // Byte 1 lies in row 0, which is among the two rows the file still covers.
    info(img).pImage[1] ^= 1;
    EXPECT_FALSE(img.compKdi(path.c_str()));
}

TEST(CImgFile, KdiLoadRefusesTruncatedOrInconsistentDumps) {
    std::string path = tempPath("bad.kdi");
    auto header = le32({52, 0, 0, 0, 6, 4, 6, 24, 8, 1, 0, 300, 300});
    writeBytes(path, header);  // no pixels
    CImgFile img;
    // Starting from a filled image shows that a failed load also drops the picture held before.
    makeGreyFile(img, 2, 2, 1);
    EXPECT_FALSE(img.loadKdi(path.c_str()));
    EXPECT_TRUE(img.isNull());

    // Claims 100 lines but stores 24 bytes.
    auto lying = le32({52, 0, 0, 0, 6, 100, 6, 24, 8, 1, 0, 300, 300});
    // The size word, 24, agrees with the bytes stored; only 100 lines times a sync of 6, which is
    // 600, contradicts them.
    lying.resize(52 + 24, 0);
    writeBytes(path, lying);
    EXPECT_FALSE(img.loadKdi(path.c_str()));
    EXPECT_TRUE(img.isNull());
}

TEST(CImgFile, BmpOfBilevelImageHasWhiteFirstPalette) {
    CImgFile img;
    ASSERT_TRUE(img.createImg(10, 2, 1, 1, Kdi::PIXEL_ORDER, 254, 254));
    fill(img, {0x80, 0x40, 0xFF, 0xC0});
    std::string path = tempPath("bi.bmp");
    ASSERT_TRUE(img.saveBmp(path.c_str()));
    auto b = readBytes(path);
    // 54 bytes of headers, two palette entries of 4 bytes, and two rows of 2 bytes padded to 4.
    ASSERT_EQ(b.size(), 54u + 8u + 8u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[28], 1);  // bits per pixel
    // 254 dpi divided by 0.0254 metres per inch is exactly 10000 pixels per metre.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 38, b.begin() + 42), le32({10000}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 46, b.begin() + 50), le32({2}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 62),
              (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 0}));
    // Bottom row first, padded to 4 bytes.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 62, b.end()),
              (std::vector<uint8_t>{0xFF, 0xC0, 0, 0, 0x80, 0x40, 0, 0}));
}

TEST(CImgFile, BmpRoundTripOfColourKeepsFileOrder) {
    CImgFile img;
    ASSERT_TRUE(img.createImg(2, 1, 8, 3, Kdi::LINE_ORDER, 300, 300));
    fill(img, {10, 11, 20, 21, 30, 31});  // red row, green row, blue row
    std::string path = tempPath("c.bmp");
    ASSERT_TRUE(img.saveBmp(path.c_str()));
    CImgFile loaded;
    ASSERT_TRUE(loaded.loadBmp(path.c_str()));
    EXPECT_EQ(info(loaded).lBps, 8);
    EXPECT_EQ(info(loaded).lSpp, 3);
    EXPECT_EQ(info(loaded).lSync, 8);
    EXPECT_EQ(info(loaded).lXResolution, 300);  // 11811 ppm / 39.37
    // Each pixel is stored blue, green, red, and the 6 bytes of the row are padded to 8. Loading
    // keeps that order and that sync instead of going back to separate colour rows.
    EXPECT_EQ(bytesOf(loaded), (std::vector<uint8_t>{30, 20, 10, 31, 21, 11, 0, 0}));
}

TEST(CImgFile, BmpRefusals) {
    CImgFile grey16;
    ASSERT_TRUE(grey16.createImg(4, 2, 16, 1, Kdi::PIXEL_ORDER));
    EXPECT_FALSE(grey16.saveBmp(tempPath("g16.bmp").c_str()));

    CImgFile grey;
    makeGreyFile(grey, 4, 2, 0);
    std::string path = tempPath("g.bmp");
    ASSERT_TRUE(grey.saveBmp(path.c_str()));
    auto good = readBytes(path);

    auto topDown = good;
    // A negative height marks a bitmap stored top row first.
    for (int k = 22; k < 26; ++k) topDown[k] = 0xFF;  // height -1
    writeBytes(path, topDown);
    CImgFile loaded;
    EXPECT_FALSE(loaded.loadBmp(path.c_str()));

    auto compressed = good;
    // Byte 30 is the low byte of the compression field, where 0 means plain pixels.
    compressed[30] = 1;
    writeBytes(path, compressed);
    EXPECT_FALSE(loaded.loadBmp(path.c_str()));

    auto truncated = good;
    truncated.resize(truncated.size() - 1);
    writeBytes(path, truncated);
    EXPECT_FALSE(loaded.loadBmp(path.c_str()));
    EXPECT_TRUE(loaded.isNull());

    // The unedited bytes load into the same object, so the edits caused the refusals and a failed
    // load leaves the object usable.
    writeBytes(path, good);
    ASSERT_TRUE(loaded.loadBmp(path.c_str()));
    EXPECT_EQ(info(loaded).lHeight, 2);
}

TEST(CImgFile, JpegDumpIsNotAvailable) {
    CImgFile grey;
    makeGreyFile(grey, 4, 2, 0);
    std::string path = tempPath("x.jpg");
    EXPECT_FALSE(grey.saveJpg(path.c_str(), 80));
    // readBytes gives an empty result for a missing file as well as for an empty one, so either
    // passes here.
    EXPECT_TRUE(readBytes(path).empty());
}

TEST(CKdiRaster, SizeChangesAndFailures) {
    CKdiRaster r;
    EXPECT_EQ(r.GetPtr(), nullptr);
    ASSERT_TRUE(r.SetSize(16));
    unsigned char* p = r.GetPtr();
    ASSERT_NE(p, nullptr);
    // Size 0 is turned down before the buffer is touched: pointer and size stay as they were.
    EXPECT_FALSE(r.SetSize(0));
    EXPECT_EQ(r.GetPtr(), p);
    EXPECT_EQ(r.GetSize(), 16u);
    // A failed allocation, unlike size 0, costs the old buffer too. The later SetSize(8) succeeds
    // because the forced failure is spent by then.
    Kdi::Ipvex::ImgAlloc::failAllocations(0, 1);
    EXPECT_FALSE(r.SetSize(32));
    EXPECT_EQ(r.GetPtr(), nullptr);
    EXPECT_EQ(r.GetSize(), 0u);
    ASSERT_TRUE(r.SetSize(8));
    r.Clear();
    EXPECT_EQ(r.GetSize(), 0u);
}

}  // namespace
