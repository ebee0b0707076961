// Colour conversion, colour saturation and shadow removal as steps: what they do to a page,
// what they refuse and what they leave alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "Color/ColorSaturation.h"
#include "Color/RemoveShadow.h"
#include "ColorSupport.h"
#include "Pipeline/Color/CColorSaturate.h"
#include "Pipeline/Color/CRmvShadow.h"
#include "Pipeline/Color/CSRGBConversion.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace coltest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// The zeroed record leaves the matrix at 0, which is enough for the built-in types; a caller using
// SRGB_TYPE_MATRIX has to fill it in.
tagSRGBCONVERSIONINFO srgbRecord(int32_t type) {
    tagSRGBCONVERSIONINFO r;
    std::memset(&r, 0, sizeof r);
    r.ulSize = SRGBCONVERSIONINFO_SIZE;
    r.Type = type;
    return r;
}

CImg onePixel(uint8_t r, uint8_t g, uint8_t b) {
    return pipetest::makePage([=](int, int, int c) { return c == 0 ? r : (c == 1 ? g : b); }, 1, 1, 3, 300, 300);
}

// Returns ints so that the result compares directly with the tables of expected values, in the
// order red, green, blue.
std::array<int, 3> samples(CImg& img, int x = 0, int y = 0) {
    return {pipetest::pixel(img, x, y, 0), pipetest::pixel(img, x, y, 1), pipetest::pixel(img, x, y, 2)};
}

}  // namespace

TEST(SRGBConversion, FeederMatrixOnSinglePixels) {
    struct Case {
        std::array<uint8_t, 3> in;
        std::array<int, 3> out;
    };
    // The primaries drive the sums past both ends of the byte range, and the three neutral pixels
    // check that greys stay grey.
    const Case cases[] = {
        {{255, 0, 0}, {255, 14, 63}},      // first sum above 254
        {{0, 0, 255}, {0, 0, 255}},        // negative sums give 0
        {{200, 100, 50}, {207, 114, 69}},  // rounding to the nearest
        {{128, 128, 128}, {128, 128, 128}},
        {{255, 255, 255}, {255, 255, 255}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CSRGBConversion step;
        CImg px = onePixel(c.in[0], c.in[1], c.in[2]);
        auto rec = srgbRecord(SRGB_TYPE_FEEDER);
        ASSERT_EQ(step.IPInterface(px, &rec), RTN_OK);
        EXPECT_EQ(samples(px), c.out) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]);
    }
}

TEST(SRGBConversion, SuppliedMatrixAndEveryBandForm) {
    // Rows give (B, R, G): the samples turn round.
    auto rec = srgbRecord(SRGB_TYPE_MATRIX);
    // The matrix is stored row by row and 1024 stands for a factor of 1. Row 0 picks the third
    // sample, row 1 the first and row 2 the second, so (10, 20, 30) becomes (30, 10, 20) without
    // any scaling.
    const int32_t m[9] = {0, 0, 1024, 1024, 0, 0, 0, 1024, 0};
    std::memcpy(rec.Matrix, m, sizeof m);
    CSRGBConversion step;
    for (int form = 0; form < 4; ++form) {
        // The step converts in place, so each form needs a fresh pixel; otherwise the samples
        // would be turned round again on every pass.
        CImg px = onePixel(10, 20, 30);
        int rc = form == 0 ? step.IPInterface(px, &rec)
                 : form == 1 ? step.IPFirstInterface(px, &rec)
                 : form == 2 ? step.IPMiddleInterface(px, &rec)
                             : step.IPLastInterface(px, &rec);
        ASSERT_EQ(rc, RTN_OK);
        EXPECT_EQ(samples(px), (std::array<int, 3>{30, 10, 20})) << "form " << form;
    }
}

TEST(SRGBConversion, BuiltInMatricesFromTheirFunctions) {
    // The functions fill plain arrays, so sizeof covers all nine weights in the comparisons below.
    SRGBMatrix feeder, flatbed, photo;
    getSRGBMatrixFeeder(feeder, 0);
    getSRGBMatrixFlatbed(flatbed, 3);
    getSRGBMatrixFeederPhoto(photo, 0);
    EXPECT_EQ(std::memcmp(feeder, flatbed, sizeof feeder), 0);
    // The rows add up to 1022, 1022 and 1023, slightly under 1024. That still keeps white: 255 *
    // 1022 / 1024 is 254.5, just over the half, and rounds to 255. Hence the lower bound of 1022
    // in the loop below.
    const int32_t expectedPhoto[3][3] = {{1042, 96, -116}, {19, 1165, -162}, {-2, -71, 1096}};
    EXPECT_EQ(std::memcmp(photo, expectedPhoto, sizeof photo), 0);
    // Row sums keep white white.
    for (const auto* mat : {&feeder, &photo})
        for (int r = 0; r < 3; ++r) EXPECT_GE((*mat)[r][0] + (*mat)[r][1] + (*mat)[r][2], 1022);
}

// Unlike the colour-gap step, this one reports success for a page it cannot convert, so a chain
// carries on with the page as it was.
TEST(SRGBConversion, PagesItDoesNotConvertPassUnchanged) {
    auto rec = srgbRecord(SRGB_TYPE_FEEDER);
    CImg grey = pipetest::makePage([](int x, int, int) { return x * 9; }, 7, 3, 1, 300, 300);
    CImg lineOrder;
    ASSERT_TRUE(lineOrder.createImg(7, 3, 8, 3, Kdi::LINE_ORDER, 300, 300));
    std::memset(info(lineOrder).pImage, 200, info(lineOrder).tImageSize);
    // A page filled evenly with 200 is neutral, and the matrix leaves neutral pixels alone. One
    // differing byte gives the page a colour that a conversion would change.
    info(lineOrder).pImage[0] = 255;
    CImg wide;
    ASSERT_TRUE(wide.createImg(4, 2, 16, 3, Kdi::PIXEL_ORDER, 300, 300));
    info(wide).pImage[0] = 255;
    CImg empty;
    for (CImg* img : {&grey, &lineOrder, &wide, &empty}) {
        const auto before = bytesOf(*img);
        CSRGBConversion step;
        EXPECT_EQ(step.IPInterface(*img, &rec), RTN_OK);
        EXPECT_EQ(bytesOf(*img), before);
    }
}

TEST(SRGBConversion, RefusedRecordsAndTypes) {
    CSRGBConversion step;
    CImg px = onePixel(255, 0, 0);
    auto rec = srgbRecord(3);
    EXPECT_EQ(step.IPInterface(px, &rec), RTN_PAR);
    // The feeder matrix would turn this pixel into (255, 14, 63), so an unchanged red shows that
    // the unknown type was refused before any conversion.
    EXPECT_EQ(samples(px), (std::array<int, 3>{255, 0, 0}));
    rec = srgbRecord(SRGB_TYPE_FEEDER);
    // Only the size is wrong now, the type being valid again, so the refusal comes from the size
    // check in setInfo.
    rec.ulSize = 40;
    EXPECT_EQ(step.setInfo(px, &rec), RTN_PAR);
    EXPECT_EQ(step.setInfo(px, nullptr), RTN_PAR);
}

TEST(ColorSaturate, RepaintsTheBackgroundAsTheEngineDoes) {
    for (int32_t spp : {1, 3}) {
        SCOPED_TRACE(spp);
        CImg page = saturationPage(24, 24, spp);
        CImg expected = page;
        const auto before = bytesOf(page);

        // The step is called without a record, so these are the settings it has to supply by
        // itself. The corner points follow the page: 24 by 24 here, with the first corner left at
        // 0, 0.
        tagCOLOR_SATURATION_INFO rec{};
        rec.dwSize = COLOR_SATURATION_INFO_SIZE;
        rec.lCommand = COLOR_SATURATION_CMD_ALL;
        rec.lSpareLevel = -1;
        rec.lEdgeLevel = 16;
        rec.ptB = {24, 0};
        rec.ptC = {0, 24};
        rec.ptD = {24, 24};
        tagKDIIMAGEINFO e = layer(expected);
        ASSERT_EQ(ColorSaturation(&e, &rec), 0);

        CColorSaturate step;
        ASSERT_EQ(step.IPInterface(page, nullptr), RTN_OK);
        EXPECT_EQ(bytesOf(page), bytesOf(expected));
        // Guards against a fixture the engine leaves alone, where a step that did nothing would
        // pass as well.
        EXPECT_NE(bytesOf(page), before);
        EXPECT_EQ(pipetest::pixel(page, 5, 20), 100);  // the near-background pixel is repainted
        EXPECT_EQ(pipetest::pixel(page, 3, 3), 20);    // the dark block stays
    }
}

TEST(ColorSaturate, WrongPagesAndBandCalls) {
    CColorSaturate step;
    CImg wide;
    ASSERT_TRUE(wide.createImg(8, 8, 16, 1, Kdi::PIXEL_ORDER, 300, 300));
    info(wide).pImage[3] = 7;
    const auto before = bytesOf(wide);
    EXPECT_EQ(step.IPInterface(wide, nullptr), RTN_PAR);
    EXPECT_EQ(bytesOf(wide), before);

    CImg page = saturationPage(24, 24, 1);
    // The step takes whole pages and has no band form, so all three band calls must be refused.
    EXPECT_EQ(step.IPFirst(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPMiddle(page), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPLast(page), RTN_NOT_SUPPORTED);
    // 103 is the value before repainting; the whole-page test sees the same pixel become 100. It
    // shows that none of the refused band calls painted.
    EXPECT_EQ(pipetest::pixel(page, 5, 20), 103);

    CImg empty;
    EXPECT_EQ(step.IPInterface(empty, nullptr), RTN_OK);
}

TEST(RmvShadow, EdgeLineFromLengthAndMargin) {
    struct Case {
        const char* name;
        uint8_t top;
        int32_t length, margin, edge;
    };
    // For the bottom edge the line is length plus margin, 3300 + 120 = 3420. For the top edge it
    // is the margin alone, 120, and the length plays no part.
    const Case cases[] = {{"bottom edge", 0, 3300, 120, 3420}, {"top edge", 1, 3300, 120, 120}};
    for (const Case& c : cases) {
        CRmvShadow step;
        // An empty image is enough, since the edge line follows from the record alone.
        CImg img;
        tagRMVSHADOWINFO rec{RMVSHADOWINFO_SIZE, c.length, c.margin, c.top, {0, 0, 0}};
        ASSERT_EQ(step.setInfo(img, &rec), RTN_OK) << c.name;
        EXPECT_EQ(step.edgeLine(), c.edge) << c.name;
    }
}

TEST(RmvShadow, PaintsTheShadowAsTheEngineDoes) {
    CImg page = bottomShadowPage(80, 120, 65);
    CImg expected = page;
    const auto before = bytesOf(page);
    tagREMOVE_SHADOW_INFO direct{};
    direct.dwSize = REMOVE_SHADOW_INFO_SIZE;
    direct.bTop = 0;
    // The same line the step derives from its own record further down: length 60 plus margin 5,
    // with the bottom edge chosen.
    direct.lEdgeLine = 65;
    tagKDIIMAGEINFO e = layer(expected);
    ASSERT_EQ(RemoveShadow(&e, &direct), 0);
    ASSERT_NE(bytesOf(expected), before) << "the fixture must carry a shadow the engine finds";

    CRmvShadow step;
    tagRMVSHADOWINFO rec{RMVSHADOWINFO_SIZE, 60, 5, 0, {0, 0, 0}};
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(bytesOf(page), bytesOf(expected));
}

TEST(RmvShadow, RefusedRecordsAndNoShadow) {
    CRmvShadow step;
    CImg page = bottomShadowPage(80, 120, 65);
    // A length must be above 0. Each record below has one fault: the length is put right before
    // the size is broken, so a refusal can be traced to a single check.
    tagRMVSHADOWINFO rec{RMVSHADOWINFO_SIZE, 0, 5, 0, {0, 0, 0}};
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    rec.lLength = -3;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    rec.lLength = 60;
    rec.ulSize = 12;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);

    // An edge line within half a millimetre of the page's end: the engine does nothing and
    // the step still succeeds.
    rec.ulSize = RMVSHADOWINFO_SIZE;
    // 118 + 0 puts the edge two lines before the end of the 120-line page. The size had to be
    // restored first, or setInfo would refuse the record and the engine would not be reached.
    rec.lLength = 118;
    rec.lEdgeMargin = 0;
    const auto before = bytesOf(page);
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(bytesOf(page), before);
    EXPECT_EQ(step.IPFirst(page), RTN_NOT_SUPPORTED);
}

// A page read with one lamp lit carries the shadow of both edges: backing, the leading
// shadow, paper, the trailing shadow, backing. The step paints the side's own edge, and the
// opposite edge as well only when told that the page shows both.
TEST(RmvShadow, BothEdgesOnlyWhenThePageShowsBoth) {
    auto twoShadows = [] {
        return pipetest::makePage(
            [](int, int y, int) { return y < 30 ? 230 : y < 35 ? 100 : y < 85 ? 200 : y < 90 ? 100 : 230; }, 80, 120,
            1, 300, 300);
    };
    auto engine = [](CImg& page, bool top, int32_t edge) {
        tagREMOVE_SHADOW_INFO direct{};
        direct.dwSize = REMOVE_SHADOW_INFO_SIZE;
        direct.bTop = top ? 1 : 0;
        direct.lEdgeLine = edge;
        tagKDIIMAGEINFO e = layer(page);
        // ASSERT returns from this lambda only, so a failure here is recorded but the test goes
        // on.
        ASSERT_EQ(RemoveShadow(&e, &direct), 0);
    };
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "both edges" : "own edge");
        CImg expected = twoShadows();
        // The side's own edge is painted first and the opposite one on the result, in place; the
        // step has to give the same bytes as these two runs.
        engine(expected, false, 85);
        if (both) engine(expected, true, 35);
        CImg page = twoShadows();
        CRmvShadow step;
        // The choice belongs to the step and not to the record, so it has to be set before the
        // page is processed.
        step.setBothEdges(both);
        // Length 50 and margin 35 give the bottom edge 85, and the margin alone gives the opposite
        // edge 35, so one record describes both.
        tagRMVSHADOWINFO rec{RMVSHADOWINFO_SIZE, 50, 35, 0, {0, 0, 0}};
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        EXPECT_EQ(bytesOf(page), bytesOf(expected));
        EXPECT_NE(pipetest::pixel(page, 40, 87), 100) << "the trailing shadow is always painted";
        if (both)
            EXPECT_NE(pipetest::pixel(page, 40, 32), 100) << "the leading shadow is painted";
        else
            EXPECT_EQ(pipetest::pixel(page, 40, 32), 100) << "the leading shadow is left to the other lamp";
    }
}
