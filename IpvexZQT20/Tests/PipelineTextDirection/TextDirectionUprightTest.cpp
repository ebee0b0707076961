// Pages of printed text turned by quarter turns go through the chain's text direction and
// turn steps with the framework the data source registers: they come out upright.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Pipeline/CNormalFilter.h"
#include "Pipeline/NormalFilterIntake.h"
#include "TextOrientationTable.h"
#include "TextPage.h"

using namespace Kdi::Ipvex;

namespace {

// The four hooks return 0 without touching the page, so any change seen in the test comes from the
// inherited steps it calls directly.
class Chain : public CNormalFilter {
public:
    Chain() : CNormalFilter(nullptr) {}
    const char* getName() const override { return "Chain"; }
    int IP(CImg&) override { return 0; }
    int IPFirst(CImg&) override { return 0; }
    int IPMiddle(CImg&) override { return 0; }
    int IPLast(CImg&) override { return 0; }
};

// One directory holding the file is enough; without it the page test is skipped rather than
// failed.
bool haveOrientationData() {
    for (const char* d : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                          "/usr/share/tessdata"})
        if (std::filesystem::exists(std::filesystem::path(d) / "osd.traineddata")) return true;
    return false;
}

// Expects one byte per pixel. Rows are copied one at a time because the QImage and the CImg may
// pad their rows differently; a single block copy would shear the picture.
CImg greyImage(const QImage& g, int dpi) {
    CImg img;
    img.createImg(g.width(), g.height(), 8, 1, Kdi::PIXEL_ORDER);
    Kdi::tagIMAGEINFO* i = img;
    i->lXResolution = dpi;
    i->lYResolution = dpi;
    for (int y = 0; y < g.height(); ++y) std::memcpy(i->pImage + static_cast<std::size_t>(y) * i->lSync, g.constScanLine(y), g.width());
    return img;
}

// The size is compared first, which keeps the row reads within both images. Only the pixel bytes
// count; row padding is ignored.
bool sameAs(CImg& img, const QImage& g) {
    const Kdi::tagIMAGEINFO* i = img;
    if (i->lWidth != g.width() || i->lHeight != g.height()) return false;
    for (int y = 0; y < g.height(); ++y)
        if (std::memcmp(i->pImage + static_cast<std::size_t>(y) * i->lSync, g.constScanLine(y), g.width()) != 0) return false;
    return true;
}

TEST(TextDirectionUpright, DataSourceRegisteredTheFramework) {
    ASSERT_NE(pgkFunctions(), nullptr) << "the data source's registration runs when it is loaded";
}

TEST(TextDirectionUpright, TurnedTextPagesComeOutUpright) {
    if (!haveOrientationData()) GTEST_SKIP() << "no orientation data installed";
    const QImage upright = pgktest::drawText(pgktest::sampleText(), 200);
    for (int turn : {0, 90, 180, 270}) {
        Chain chain;
        // The chain gets this record by pointer through the intake and writes the angle it finds
        // into it, so it must outlive the calls below.
        tagTEXTIMAGEDIRECTIONINFO text{sizeof(tagTEXTIMAGEDIRECTIONINFO), 2, 0, -1, -1.0};
        tagNORMALFILTERINTAKE1 in{};
        in.ulSize = NORMALFILTERINTAKE1_SIZE;
        in.NormalFilterInfo.ulSize = NORMALFILTERINFO_SIZE_FULL;
        in.NormalFilterInfo.pTextImageDirectionInfo = &text;
        in.OutImageInfo.lSpp = 1;
        in.OutImageInfo.lBps = 8;
        CImg page = greyImage(pgktest::turned(upright, turn), 200);
        ASSERT_FALSE(page.isNull());
        ASSERT_EQ(chain.setInfo(page, &in), 0);
        // Detection has to come before the turn: it only reports the angle, 90 for a page turned
        // by 90, and execRotate90x then undoes it.
        ASSERT_EQ(chain.execTextImageDirection(page, SIDE_FRONT, IMAGESTATE_WHOLE), 0) << turn;
        EXPECT_EQ(text.nDeg, turn);
        ASSERT_EQ(chain.execRotate90x(page, SIDE_FRONT, IMAGESTATE_WHOLE), 0) << turn;
        // A byte-exact comparison is possible because quarter turns move pixels without blending
        // them.
        EXPECT_TRUE(sameAs(page, upright)) << "turned by " << turn;
    }
}

}  // namespace
