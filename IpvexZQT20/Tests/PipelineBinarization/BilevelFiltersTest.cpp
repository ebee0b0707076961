// The two bi-level filters: dot erasure of both colours and the notch-and-bump pattern
// filter of the clean-up step, the level form of the publication filter, their refusals,
// and both steps inside the chain after binarisation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BinarizationSupport.h"
#include "Enhance/BinFilter/BinFilter.h"
#include "EntryPoints.h"
#include "Pipeline/Binarization/CBinIPFilter.h"
#include "Pipeline/Binarization/CEPubFilter.h"
#include "Pipeline/CSpecialFilter.h"
#include "PipelineFixtures.h"
#include "TestImages.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace bintest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// Runs CBinIPFilter and CEPubFilter on small 1-bit pictures and compares the bytes with a picture
// drawn as the wanted result, or with BinFilter called directly. page() draws the picture as text
// rows, bilevel() packs them into an image, and the filters change that image in place. The same
// steps are then run inside NormalFilterSimplex, where a grey page is binarised first, and through
// CSpecialFilter. A whole page is needed at each step, since the band calls are refused.
constexpr int32_t kW = 24;
constexpr int32_t kH = 16;

// A 1-bit page from a picture of '#' (dark) and '.' (light) rows.
CImg bilevel(const std::vector<const char*>& rows) {
    // The first row sets the width, so the list must not be empty and no row may be shorter than
    // the first.
    const int32_t w = static_cast<int32_t>(std::strlen(rows[0]));
    const int32_t h = static_cast<int32_t>(rows.size());
    CImg img;
    img.createImg(w, h, (w + 7) / 8, 1, 1, Kdi::PIXEL_ORDER, 300, 300);
    auto& d = info(img);
    // Bits are only OR-ed in, so light pixels rely on the new image starting out as zeros. Pixel x
    // = 12 lands in byte 1 with mask 0x80 >> 4 = 0x08.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][x] == '#') d.pImage[y * d.lSync + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    return img;
}

// A white page with a 6 × 6 dark block at (12, 4), plus a lone dark pixel at (3, 3) and a
// lone light pixel inside the block when asked.
std::vector<const char*> page(bool darkDot, bool lightHole) {
    // The returned pointers refer to this static store, and the next call overwrites it. Use or
    // copy the rows before calling page() or pageImage() again.
    static std::vector<std::string> store;
    store.assign(kH, std::string(kW, '.'));
    for (int y = 4; y < 10; ++y)
        for (int x = 12; x < 18; ++x) store[y][x] = '#';
    if (darkDot) store[3][3] = '#';
    // The store is indexed row first, so this hole is the pixel x = 14, y = 6 that the tests later
    // probe with dark(img, 14, 6).
    if (lightHole) store[6][14] = '.';
    std::vector<const char*> rows;
    for (auto& s : store) rows.push_back(s.c_str());
    return rows;
}

CImg pageImage(bool darkDot, bool lightHole) { return bilevel(page(darkDot, lightHole)); }

// Mirrors the packing in bilevel(): x = 3 is written with mask 0x10 and read back by a shift of 4.
bool dark(CImg& img, int x, int y) {
    auto& d = info(img);
    return (d.pImage[y * d.lSync + x / 8] >> (7 - x % 8)) & 1;
}

// The dotted page through the pattern filter's level form, called directly.
std::vector<uint8_t> levelFiltered(uint32_t level) {
    CImg img = pageImage(true, false);
    // One record serves as source and destination, so the filter works in place and the result is
    // read from `img`.
    tagKDIIMAGEINFO r = KdiImageInfoFrom(info(img));
    tagBINFILTERINFO rec{BINFILTERINFO_SIZE, level | BINFILTER_LEVEL, 0, nullptr, nullptr};
    EXPECT_EQ(BinFilter(&r, &r, &rec), 0);
    ReleaseBinFilterHandle(&rec);
    return bytesOf(img);
}

// Comparing all bytes also proves that the block keeps its corners and edges, not just that both
// specks are gone.
TEST(BinIPFilter, DotErasureRemovesSpecksOfBothColours) {
    CBinIPFilter step;
    tagBINIPFILTERINFO rec{8, CBinIPFilter::kEraseDots};
    CImg img = pageImage(true, true);
    ASSERT_EQ(step.IPInterface(img, &rec), RTN_OK);
    CImg clean = pageImage(false, false);
    EXPECT_EQ(bytesOf(img), bytesOf(clean));
}

TEST(BinIPFilter, PatternFilterFillsNotches) {
    CBinIPFilter step;
    tagBINIPFILTERINFO rec{8, CBinIPFilter::kPatternFilter};
    // A one-pixel notch cut into the block's top edge.
    auto rows = page(false, false);
    // Copying into own strings makes the rows editable and detaches them from page()'s store,
    // which pageImage() refills further down.
    std::vector<std::string> s(rows.begin(), rows.end());
    s[4][14] = '.';
    std::vector<const char*> notched;
    for (auto& r : s) notched.push_back(r.c_str());
    CImg img = bilevel(notched);
    ASSERT_EQ(step.IPInterface(img, &rec), RTN_OK);
    CImg clean = pageImage(false, false);
    EXPECT_EQ(bytesOf(img), bytesOf(clean));
}

TEST(BinIPFilter, NoFlagsLeaveThePage) {
    CBinIPFilter step;
    tagBINIPFILTERINFO rec{8, 0};
    CImg img = pageImage(true, true);
    const auto before = bytesOf(img);
    ASSERT_EQ(step.IPInterface(img, &rec), RTN_OK);
    EXPECT_EQ(bytesOf(img), before);
}

TEST(BilevelFilters, RefusalsAndBandForms) {
    CBinIPFilter clean;
    CEPubFilter epub;
    EXPECT_EQ(epub.level(), 0u);
    CImg img = pageImage(true, false);
    CImg grey = greyPage(8, 4, 300, [](int x, int) { return x * 30; });
    tagBINIPFILTERINFO cleanRec{8, 3};
    tagEPUBFILTERINFO epubRec{8, 2};
    // Both records are 8 bytes long. The clean-up step is given a size that is too large and the
    // publication step one that is too small, and neither may be accepted.
    auto badClean = cleanRec;
    badClean.ulSize = 12;
    auto badEpub = epubRec;
    badEpub.ulSize = 4;
    EXPECT_EQ(clean.setInfo(img, nullptr), RTN_PAR);
    EXPECT_EQ(clean.setInfo(img, &badClean), RTN_PAR);
    EXPECT_EQ(epub.setInfo(img, nullptr), RTN_PAR);
    EXPECT_EQ(epub.setInfo(img, &badEpub), RTN_PAR);
    // Only 1-bit pages.
    const auto greyBefore = bytesOf(grey);
    EXPECT_EQ(clean.IPInterface(grey, &cleanRec), RTN_PAR);
    EXPECT_EQ(epub.IPInterface(grey, &epubRec), RTN_PAR);
    EXPECT_EQ(bytesOf(grey), greyBefore);
    // Whole pages only.
    const auto before = bytesOf(img);
    // The casts give both entries the same pointer type, which the braced list needs in order to
    // deduce its element type.
    for (CIPBase* step : {static_cast<CIPBase*>(&clean), static_cast<CIPBase*>(&epub)}) {
        EXPECT_EQ(step->IPFirst(img), RTN_NOT_SUPPORTED);
        EXPECT_EQ(step->IPMiddle(img), RTN_NOT_SUPPORTED);
        EXPECT_EQ(step->IPLast(img), RTN_NOT_SUPPORTED);
    }
    EXPECT_EQ(bytesOf(img), before);
}

TEST(EPubFilter, LevelFormRemovesLoneDarkDots) {
    CEPubFilter step;
    // Level 1 of the black-speck form: lone pixels only.
    tagEPUBFILTERINFO rec{8, 0x2000 | 1};
    CImg img = pageImage(true, false);
    ASSERT_EQ(step.IPInterface(img, &rec), RTN_OK);
    // level() returns the record's word with the form bit still in it, 0x2000 | 1 = 0x2001,
    // whereas a step that has not been set up reports 0.
    EXPECT_EQ(step.level(), 0x2001u);
    EXPECT_FALSE(dark(img, 3, 3));
    EXPECT_TRUE(dark(img, 14, 6));
    EXPECT_EQ(bytesOf(img), levelFiltered(0x2001));
}

TEST(BilevelFilters, RunAfterBinarisationInTheChain) {
    // A grey page that binarises to the dotted picture: dark 20, light 240.
    auto grey = [](bool dot) {
        return greyPage(kW, kH, 300, [dot](int x, int y) {
            const bool block = x >= 12 && x < 18 && y >= 4 && y < 10;
            return block || (dot && x == 3 && y == 3) ? 20 : 240;
        });
    };
    // Method 0 at brightness 128 slices at 143, so samples of 20 turn dark and 240 stays light,
    // which reproduces the drawn picture exactly.
    auto g2b = g2bRecord(0, 128);
    tagBINIPFILTERINFO cleanRec{8, CBinIPFilter::kEraseDots};
    tagEPUBFILTERINFO epubRec{8, 0x2000 | 1};
    // Each pass starts from a new record, so only one of the two filter pointers is set and the
    // result can be credited to that step alone.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "clean-up" : "publication");
        auto rec = pipetest::simplexRecord(kW, kH);
        rec.OutImageInfo.lBps = 1;
        rec.NormalFilterInfo.pGrayToBinaryInfo = &g2b;
        if (which == 0)
            rec.NormalFilterInfo.pBinIPFilterInfo = &cleanRec;
        else
            rec.NormalFilterInfo.pEPubFilterInfo = &epubRec;
        CImg in = grey(true), out;
        ASSERT_EQ(NormalFilterSimplex(out, in, &rec, true), RTN_OK);
        EXPECT_FALSE(dark(out, 3, 3));
        EXPECT_TRUE(dark(out, 14, 6));
        if (which == 0) {
            // bitRows() trims each row to its 3 used bytes, so row padding in the chain's output
            // cannot affect this comparison.
            CImg want = pageImage(false, false);
            EXPECT_EQ(bitRows(out), bitRows(want));
        } else {
            EXPECT_EQ(bytesOf(out), levelFiltered(0x2001));
        }
    }
    // The single-step forms through the pipeline object.
    CSpecialFilter chain("/nonexistent/binarisation.log");
    // These calls receive a page that is already 1-bit, together with the step's own record, so no
    // binarisation is involved.
    CImg img = pageImage(true, true);
    ASSERT_EQ(chain.BinIPFilter(img, &cleanRec), RTN_OK);
    CImg clean = pageImage(false, false);
    EXPECT_EQ(bytesOf(img), bytesOf(clean));
    CImg dotted = pageImage(true, false);
    ASSERT_EQ(chain.EPubFilter(dotted, &epubRec), RTN_OK);
    EXPECT_EQ(bytesOf(dotted), levelFiltered(0x2001));
}

}  // namespace
