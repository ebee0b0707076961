#include <gtest/gtest.h>

#include "Raw/CCutOffset.h"
#include "TestImages.h"

using namespace ipvextest;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;

namespace {

// Feeds bands of `bandLines` lines (line k of the page holds byte k) and returns the page
// lines that came out, in order.
std::vector<int> runSide(int32_t offset, int32_t side, int32_t length, int pageLines,
                         int bandLines) {
    CCutOffset step;
    tagCUTOFFSETINFO rec{16, offset, side, length};
    std::vector<int> kept;
    for (int first = 0; first < pageLines; first += bandLines) {
        CImg band;
        makeGrey(band, 1, bandLines);
        for (int k = 0; k < bandLines; ++k) info(band).pImage[k] = static_cast<uint8_t>(first + k);
        int rc = first == 0 ? step.IPFirstInterface(band, &rec) : step.IPMiddleInterface(band, &rec);
        EXPECT_EQ(rc, 0);
        for (uint8_t v : bytesOf(band)) kept.push_back(v);
    }
    return kept;
}

std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int k = from; k < to; ++k) out.push_back(k);
    return out;
}

TEST(CutOffset, PositiveOffsetCutsBackTopAndFrontBottom) {
    // Back side: the first band (lines 0-3) goes, then line 4 of the second band.
    EXPECT_EQ(runSide(5, SIDE_BACK, 14, 16, 4), range(5, 16));
    // Front side keeps exactly lLength lines: the band crossing 14 is shortened, later
    // bands are emptied.
    EXPECT_EQ(runSide(5, SIDE_FRONT, 14, 20, 4), range(0, 14));
}

TEST(CutOffset, NegativeOffsetCutsFrontTop) {
    EXPECT_EQ(runSide(-3, SIDE_FRONT, 100, 8, 4), range(3, 8));
    EXPECT_EQ(runSide(-3, SIDE_BACK, 6, 8, 4), range(0, 6));
}

TEST(CutOffset, ZeroOffsetChangesNothing) {
    EXPECT_EQ(runSide(0, SIDE_FRONT, 2, 8, 4), range(0, 8));
    EXPECT_EQ(runSide(0, SIDE_BACK, 2, 8, 4), range(0, 8));
}

TEST(CutOffset, RecordChecks) {
    CCutOffset step;
    CImg band;
    makeGrey(band, 1, 4);
    tagCUTOFFSETINFO bad{12, 1, 0, 0};
    EXPECT_EQ(step.IPInterface(band, &bad), RTN_PAR);
    EXPECT_EQ(step.IPInterface(band, nullptr), RTN_PAR);
}

TEST(CutOffset, CutOutKeepsAllColourRowsOfALine) {
    CImg img;
    ASSERT_TRUE(img.createImg(2, 2, 2, 8, 3, Kdi::LINE_ORDER));
    fill(img, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6});
    ASSERT_EQ(CCutOffset::CutOutHorizontal(img, 1, 1), 0);
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{4, 4, 5, 5, 6, 6}));
    EXPECT_EQ(info(img).lHeight, 1);
}

}  // namespace
