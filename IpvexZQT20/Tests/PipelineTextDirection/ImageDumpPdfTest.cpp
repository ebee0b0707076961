// The library's PDF image dump through the registered framework.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Log/CImgFile.h"
#include "PdfReader.h"
#include "TestImages.h"
#include "TextOrientationTable.h"

using namespace Kdi::Ipvex;

namespace {

// Uses TMPDIR when it is set and /tmp otherwise. The name may hold a subfolder, which is not
// created here; the refusal test relies on that for its "missing/grey.pdf".
std::string tmpPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

TEST(ImageDumpPdf, ColourPageInEitherSampleOrderIsStoredAsRgb) {
    for (uint32_t order : {Kdi::PIXEL_ORDER, Kdi::LINE_ORDER}) {
        CImgFile img;
        ASSERT_TRUE(img.createImg(5, 4, 8, 3, order));
        // The conversion gives the image's own descriptor, so the resolutions set below are the
        // ones savePdf sees.
        Kdi::tagIMAGEINFO* i = img;
        i->lXResolution = 72;
        // The two resolutions differ so that each axis of the page size is checked by itself: 5
        // pixels at 72 dpi are 5 points wide, 4 lines at 36 dpi are 8 points high.
        i->lYResolution = 36;
        // Red 200, green 100, blue 50 everywhere.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint8_t v = c == 0 ? 200 : c == 1 ? 100 : 50;
                    // In line order an image line takes three rows of lSync bytes, one per colour:
                    // y=1, c=2, x=3 lands in row 5, byte 3. In pixel order the same sample is in
                    // row 1, byte 11.
                    if (order == Kdi::LINE_ORDER) i->pImage[(y * 3 + c) * i->lSync + x] = v;
                    else i->pImage[y * i->lSync + x * 3 + c] = v;
                }
        const std::string path = tmpPath("dump.pdf");
        ASSERT_TRUE(img.savePdf(path.c_str(), false, 75, false, 0, 0));
        const pgktest::PdfFile f = pgktest::readPdf(path);
        ASSERT_TRUE(f.valid) << f.error;
        ASSERT_EQ(f.pages.size(), 1u);
        EXPECT_NEAR(f.pages[0].width, 5.0, 0.01);
        EXPECT_NEAR(f.pages[0].height, 8.0, 0.01);
        const std::vector<uint8_t> rgb = pgktest::inflateAll(f.pages[0].image.data);
        // 5 x 4 pixels of 3 bytes make 60, so the stored rows carry no lSync padding.
        ASSERT_EQ(rgb.size(), 60u);
        EXPECT_EQ(rgb[0], 200);
        EXPECT_EQ(rgb[1], 100);
        EXPECT_EQ(rgb[2], 50);
    }
}

TEST(ImageDumpPdf, BilevelAndCompressedGrey) {
    CImgFile bw;
    ASSERT_TRUE(bw.createImg(64, 16, 1, 1, Kdi::PIXEL_ORDER));
    static_cast<Kdi::tagIMAGEINFO*>(bw)->lXResolution = 300;
    static_cast<Kdi::tagIMAGEINFO*>(bw)->lYResolution = 300;
    const std::string a = tmpPath("bw.pdf");
    // With the second argument true the stored filter follows the pixel depth: fax coding for this
    // 1-bit page, JPEG for the 8-bit grey one below.
    ASSERT_TRUE(bw.savePdf(a.c_str(), true, 50, false, 0, 0));
    EXPECT_EQ(pgktest::readPdf(a).pages.at(0).image.filter, "CCITTFaxDecode");

    CImgFile grey;
    ipvextest::makeGrey(grey, 30, 20, 1, 150);
    const std::string b = tmpPath("grey.pdf");
    ASSERT_TRUE(grey.savePdf(b.c_str(), true, 50, false, 0, 0));
    EXPECT_EQ(pgktest::readPdf(b).pages.at(0).image.filter, "DCTDecode");
}

TEST(ImageDumpPdf, RefusedImagesAndPaths) {
    CImgFile grey;
    ipvextest::makeGrey(grey, 30, 20, 1, 150);
    EXPECT_FALSE(grey.savePdf(tmpPath("grey.tif").c_str(), false, 75, false, 0, 0)) << "not a .pdf path";
    EXPECT_FALSE(grey.savePdf(tmpPath("missing/grey.pdf").c_str(), false, 75, false, 0, 0));
    CImgFile wide;
    ASSERT_TRUE(wide.createImg(10201, 2, 1, 1, Kdi::PIXEL_ORDER));
    EXPECT_FALSE(wide.savePdf(tmpPath("wide.pdf").c_str(), false, 75, false, 0, 0));
    CImgFile empty;
    EXPECT_FALSE(empty.savePdf(tmpPath("empty.pdf").c_str(), false, 75, false, 0, 0));
    CImgFile four;
    ASSERT_TRUE(four.createImg(8, 2, 4, 1, Kdi::PIXEL_ORDER));
    EXPECT_FALSE(four.savePdf(tmpPath("four.pdf").c_str(), false, 75, false, 0, 0));
    // Without the framework there is no PDF.
    const tagPGKFUNCTIONS saved = *pgkFunctions();
    // The table was copied by value first, because unregistering takes away what pgkFunctions()
    // points to. The check below is an EXPECT, so a failure still reaches the line that puts the
    // table back.
    IpvexSetPgkFunctions(nullptr);
    EXPECT_FALSE(grey.savePdf(tmpPath("none.pdf").c_str(), false, 75, false, 0, 0));
    IpvexSetPgkFunctions(&saved);
}

}  // namespace
