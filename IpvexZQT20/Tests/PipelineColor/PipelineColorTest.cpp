// The colour and enhancement steps inside this model's pipeline, through the library's entry
// points: each switched-on step gives the page its algorithm gives the assembled page, fed
// whole or in bands; switched-off steps leave the page as the scanner delivered it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Color/ColorGapCorrect.h"
#include "Color/ColorSaturation.h"
#include "Color/RemoveShadow.h"
#include "ColorSupport.h"
#include "Enhance/Edge/EdgeFunc.h"
#include "EntryPoints.h"
#include "Pipeline/CSpecialFilter.h"
#include "Pipeline/Color/CColorGapCorrect.h"
#include "Pipeline/Color/CSRGBConversion.h"
#include "Pipeline/Enhance/CEmphasisEdge.h"
#include "Resolution/CResolutionConvertWithReduceMoire.h"
#include "Resolution/ResolutionConvertInfo.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace coltest;
using pipetest::Sample;
using ipvextest::info;

namespace {

// Samples take page coordinates, so raw bands and the assembled page can be drawn from one
// function. On 60 lines the dark red rows are 4, 24 and 44, each followed by a dark blue one.
const Sample kFringe = [](int, int y, int c) {
    if (y % 20 == 4) return c == 0 ? 80 : 40;
    if (y % 20 == 5) return c == 2 ? 72 : 40;
    return c == 0 ? 208 : 200;
};
// Blocks of 4 x 3 pixels give the edge kernels strong steps in both directions; values stay at or
// below 228.
const Sample kChecks = [](int x, int y, int c) {
    return (((x / 4) + (y / 3)) % 2 == 0 ? 40 : 210) + c * 7 + ((x * y) % 5);
};
const Sample kSaturation = [](int x, int y, int c) {
    if (x >= 2 && x < 5 && y >= 2 && y < 5) return 20;
    if (x >= 16 && x < 20 && y >= 16 && y < 20) return 250;
    if (x == 5 && y == 20) return 103 + c;
    return 100;
};
const Sample kBottomShadow = [](int, int y, int) { return y < 65 ? 200 : (y < 70 ? 100 : 230); };
// The modulus keeps values between 0 and 250 while neighbouring pixels differ strongly, which lets
// two converters or matrices show different results.
const Sample kRamp = [](int x, int y, int c) { return (x * 37 + y * 11 + c * 50) % 251; };

struct Page {
    Sample f;
    int32_t w, h, spp, res;
};

// One simplex page whole, or in at least three bands (of 13 lines on larger pages).
int runSimplex(CImg& out, tagFILTERSIMPLEXINFO& rec, const Page& p, bool banded) {
    if (!banded) {
        // The raw band holds the scanner's layout, not the assembled page; putting it into page
        // form is part of what the entry point is tested for.
        CImg raw = pipetest::rawSimplexBand(p.f, p.w, 0, p.h, p.spp, p.res);
        return FilterSimplex(out, raw, &rec);
    }
    // A page of 61 lines goes in as 13, 13, 13, 13 and 9; one of 30 lines as three times 10. The
    // page heights used here thus reach the first, middle and last entry points.
    const int32_t size = p.h > 39 ? 13 : (p.h + 2) / 3;
    for (int32_t first = 0; first < p.h; first += size) {
        // The last band takes what is left, which may be less than size.
        const int32_t n = std::min(size, p.h - first);
        CImg raw = pipetest::rawSimplexBand(p.f, p.w, first, n, p.spp, p.res);
        // The first band is recognised before the last, so a page that fitted in one band would
        // get just the first call.
        int rc = first == 0 ? FilterSimplexFirst(out, raw, &rec)
                 : first + n >= p.h ? FilterSimplexLast(out, raw, &rec)
                                    : FilterSimplexMiddle(out, raw, &rec);
        // A failed band ends the sequence; the remaining calls are not made.
        if (rc != 0) return rc;
    }
    return 0;
}

tagFILTERSIMPLEXINFO recordFor(const Page& p) { return pipetest::simplexRecord(p.w, p.h, p.res, p.spp); }

// The reference for the comparisons: a test applies the algorithm directly to this page and
// expects the pipeline to give the same from raw data.
CImg assembled(const Page& p) { return pipetest::makePage(p.f, p.w, p.h, p.spp, p.res, p.res); }

// Runs the page whole and banded with `rec` and expects both to equal `expected`.
void expectBoth(tagFILTERSIMPLEXINFO& rec, const Page& p, CImg& expected) {
    // Both runs use the same record, so the whole-page run must not leave anything in it that
    // changes the banded one.
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "banded" : "whole");
        CImg out;
        ASSERT_EQ(runSimplex(out, rec, p, banded), RTN_OK);
        // A null image has no geometry or bytes to compare, so the run stops here.
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.getWidth(), expected.getWidth());
        EXPECT_EQ(out.getHeight(), expected.getHeight());
        // usedBytes drops the padding, so the two images may differ in line length in memory
        // without failing.
        EXPECT_EQ(usedBytes(out), usedBytes(expected));
    }
}

}  // namespace

TEST(PipelineColor, SwitchedOffStepsLeaveThePageAsScanned) {
    // The fringe page would show a colour-gap correction and the checks an edge step, so a step
    // that ran by mistake would be noticed.
    const Page pages[] = {{kFringe, 24, 60, 3, 300}, {kChecks, 40, 30, 1, 300}};
    for (const Page& p : pages) {
        auto rec = recordFor(p);
        // Records present but switched off: the moire flag's low byte clear, no colour-gap flag,
        // no shadow, conversion, saturation, edge or inversion.
        rec.NormalFilterInfo.bReduceMoire = 0x100;
        CImg expected = assembled(p);
        expectBoth(rec, p, expected);
    }
}

TEST(PipelineColor, ColourGapCorrectionBelow400Dpi) {
    const Page p{kFringe, 24, 60, 3, 300};
    auto rec = recordFor(p);
    rec.SpecialFilterInfo.bColorGapCorrect = 1;
    CImg expected = assembled(p);
    const auto scanned = usedBytes(expected);
    COLORGAPINFO gap{};
    gap.dwSize = COLORGAPINFO_SIZE;
    // The engine gets the complete page in one call, so this call is also the last one.
    gap.bLast = 1;
    // The table comes from the step's own lookup for 300 dpi, so reference and pipeline use equal
    // parameters. The cast is needed because the field is not const.
    gap.pParam = const_cast<tagGAPPARAM*>(CColorGapCorrect::gapParam(300));
    tagKDIIMAGEINFO e = layer(expected);
    ASSERT_EQ(ColorGapCorrect(&e, &e, &gap), 0);
    // Shows that the correction really alters the fringes; otherwise a skipped step would pass.
    ASSERT_NE(usedBytes(expected), scanned);
    expectBoth(rec, p, expected);
}

TEST(PipelineColor, ColourGapCorrectionSkipsGreyAnd400Dpi) {
    // One page has a reason to be skipped by resolution, the other by having a single sample. Both
    // set the flag, and both are expected to equal the scanned page.
    const Page pages[] = {{kFringe, 24, 60, 3, 400}, {kChecks, 24, 60, 1, 300}};
    for (const Page& p : pages) {
        auto rec = recordFor(p);
        rec.SpecialFilterInfo.bColorGapCorrect = 1;
        CImg expected = assembled(p);
        expectBoth(rec, p, expected);
    }
}

TEST(PipelineColor, MoireReductionConvertsTheResolution) {
    struct Case {
        const char* name;
        int32_t spp, res, out;
    };
    const Case cases[] = {{"grey 300 to 200", 1, 300, 200}, {"colour 600 to 300", 3, 600, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Page p{kRamp, 45, 61, c.spp, c.res};
        auto rec = recordFor(p);
        rec.OutImageInfo.lXResolution = c.out;
        rec.OutImageInfo.lYResolution = c.out;
        // Integer division drops the fraction: 45 x 200 / 300 = 30 and 61 x 200 / 300 = 40, while
        // 600 to 300 gives 22 x 30. The reference below must come out at the same size.
        rec.OutImageInfo.lWidth = 45 * c.out / c.res;
        rec.OutImageInfo.lHeight = 61 * c.out / c.res;
        rec.NormalFilterInfo.bReduceMoire = 1;

        CImg expected = assembled(p);
        CResolutionConvertWithReduceMoire alone;
        // The conversion record is made before the step runs, because the step replaces the page
        // and with it the source geometry.
        auto conv = makeResolutionConvertInfo(info(expected), c.out, c.out);
        ASSERT_EQ(alone.IPInterface(expected, &conv), RTN_OK);
        ASSERT_EQ(expected.getWidth(), 45 * c.out / c.res);
        ASSERT_EQ(expected.getHeight(), 61 * c.out / c.res);
        expectBoth(rec, p, expected);

        CImg out;
        ASSERT_EQ(runSimplex(out, rec, p, false), RTN_OK);
        EXPECT_EQ(info(out).lXResolution, c.out);
        EXPECT_EQ(info(out).lYResolution, c.out);

        // The plain converter gives other pixels: the flag really picks the converter.
        rec.NormalFilterInfo.bReduceMoire = 0;
        CImg plain;
        ASSERT_EQ(runSimplex(plain, rec, p, false), RTN_OK);
        EXPECT_EQ(plain.getHeight(), expected.getHeight());
        EXPECT_NE(usedBytes(plain), usedBytes(expected));
    }
}

// Both converters bring the side's corner record from the raw to the output resolution.
TEST(PipelineColor, MoireCornersFollowTheResolutionAsWithThePlainConverter) {
    const Page p{kRamp, 45, 61, 1, 300};
    tagDETECT4POINTSINFO found[2];
    // The flag value doubles as the index into found: 0 for the plain converter, 1 for the moire
    // one.
    for (uint32_t moire : {0u, 1u}) {
        auto rec = recordFor(p);
        rec.OutImageInfo.lXResolution = 200;
        rec.OutImageInfo.lYResolution = 200;
        rec.OutImageInfo.lWidth = 30;
        rec.OutImageInfo.lHeight = 40;
        rec.NormalFilterInfo.bReduceMoire = moire;
        tagDETECT4POINTSINFO& points = found[moire];
        // Both records start fully zeroed, padding included, so the memcmp below compares what the
        // two runs wrote and nothing left over.
        std::memset(&points, 0, sizeof points);
        points.ulSize = sizeof points;
        points.RightBottom = {44, 59};
        points.rectDoc = {3, 6, 44, 59};
        // The pipeline writes the scaled corners back through this pointer, so found holds the
        // results after the run.
        rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
        CImg out;
        ASSERT_EQ(runSimplex(out, rec, p, false), RTN_OK);
    }
    EXPECT_EQ(std::memcmp(&found[0], &found[1], sizeof found[0]), 0);
    // 44 x 200 / 300 is about 29.3 and 59 x 200 / 300 about 39.3. Unscaled corners would exceed
    // the 30 x 40 output and fail here.
    EXPECT_LE(found[1].RightBottom.x, 30);
    EXPECT_LE(found[1].rectDoc.bottom, 40);
}

TEST(PipelineColor, ShadowRemovalAtTheTrailingEdge) {
    const Page p{kBottomShadow, 80, 120, 1, 300};
    auto rec = recordFor(p);
    // Length 60 and top margin 5 add up to 65, the first shadow line of the page.
    tagREMOVESHADOWINFO shadow{sizeof(tagREMOVESHADOWINFO), 60, 5, 40};
    rec.SpecialFilterInfo.pRemoveShadowInfo = &shadow;
    CImg expected = assembled(p);
    const auto scanned = usedBytes(expected);
    tagREMOVE_SHADOW_INFO direct{};
    direct.dwSize = REMOVE_SHADOW_INFO_SIZE;
    direct.bTop = 0;
    direct.lEdgeLine = 65;  // length + top margin, from the bottom
    // The algorithm works through the layer record on the pixels of expected, so expected itself
    // becomes the reference.
    tagKDIIMAGEINFO e = layer(expected);
    ASSERT_EQ(RemoveShadow(&e, &direct), 0);
    ASSERT_NE(usedBytes(expected), scanned);
    expectBoth(rec, p, expected);

    // rec still points at this record, so the change reaches the next call: a shadow length of
    // zero must be refused.
    shadow.lLength = 0;
    CImg out;
    CImg raw = pipetest::rawSimplexBand(p.f, p.w, 0, p.h, p.spp, p.res);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
}

// The back side is read from the sheet's other face: its shadow record looks from the top.
TEST(PipelineColor, ShadowRemovalOnBothSidesOfADuplexPage) {
    const Sample topShadow = [](int, int y, int) { return y < 50 ? 230 : (y < 55 ? 100 : 200); };
    // The sensor offset is set apart from the record. At zero, both faces start on the same line
    // of the raw data, as the band below is built.
    setOffset(0);
    auto rec = pipetest::duplexRecord(80, 120, 300, 1);
    tagREMOVESHADOWINFO front{sizeof(tagREMOVESHADOWINFO), 60, 5, 40};
    // The top margin of 55 is the line just after the shadow. Length and top margin would add up
    // to 115, so using the front's sum for this side would give another result.
    tagREMOVESHADOWINFO back{sizeof(tagREMOVESHADOWINFO), 60, 55, 5};
    rec.FrontSpecialFilterInfo.pRemoveShadowInfo = &front;
    rec.BackSpecialFilterInfo.pRemoveShadowInfo = &back;

    CImg expectedFront = pipetest::makePage(kBottomShadow, 80, 120, 1, 300, 300);
    CImg expectedBack = pipetest::makePage(topShadow, 80, 120, 1, 300, 300);
    const auto scannedBack = usedBytes(expectedBack);
    tagREMOVE_SHADOW_INFO direct{};
    direct.dwSize = REMOVE_SHADOW_INFO_SIZE;
    direct.lEdgeLine = 65;
    tagKDIIMAGEINFO f = layer(expectedFront);
    ASSERT_EQ(RemoveShadow(&f, &direct), 0);
    // The record is reused for the back: the direction and the edge line are what differ between
    // the sides.
    direct.bTop = 1;
    direct.lEdgeLine = 55;  // the top margin alone
    tagKDIIMAGEINFO b = layer(expectedBack);
    ASSERT_EQ(RemoveShadow(&b, &direct), 0);
    ASSERT_NE(usedBytes(expectedBack), scannedBack);

    CImg raw = pipetest::rawDuplexBand(kBottomShadow, topShadow, 80, 0, 120, 300);
    CImg outFront, outBack;
    const int rc = FilterDuplex(outFront, outBack, raw, &rec);
    // The offset outlives this test, so it is put back before rc is checked; a failing ASSERT_EQ
    // returns at once and would leave zero for later tests.
    setOffset(CSpecialFilter::kDefaultSensorOffset);
    ASSERT_EQ(rc, RTN_OK);
    EXPECT_EQ(usedBytes(outFront), usedBytes(expectedFront));
    EXPECT_EQ(usedBytes(outBack), usedBytes(expectedBack));
}

TEST(PipelineColor, ColourConversionMatrixChoice) {
    const Page p{kRamp, 16, 9, 3, 300};
    const int32_t swap[9] = {0, 1024, 0, 0, 0, 1024, 1024, 0, 0};
    struct Case {
        const char* name;
        int32_t type;
        bool photo;
        // Fills the matrix that the pipeline is expected to choose for the case.
        std::function<void(SRGBMatrix&)> matrix;
    };
    const Case cases[] = {
        {"feeder by type", SRGB_TYPE_FEEDER, false, [](SRGBMatrix& m) { getSRGBMatrixFeeder(m, 0); }},
        {"photo mode", SRGB_TYPE_FEEDER, true, [](SRGBMatrix& m) { getSRGBMatrixFeederPhoto(m, 0); }},
        {"supplied matrix", SRGB_TYPE_MATRIX, true,
         [&](SRGBMatrix& m) { std::memcpy(m, swap, sizeof m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = recordFor(p);
        tagSRGBCONVERSIONINFO conv{};
        conv.ulSize = SRGBCONVERSIONINFO_SIZE;
        conv.Type = c.type;
        // The record carries the supplied matrix in all three cases, so the feeder cases also show
        // that it is ignored unless the type asks for it.
        std::memcpy(conv.Matrix, swap, sizeof swap);
        rec.SpecialFilterInfo.pSRGBConversionInfo = &conv;
        rec.NormalFilterInfo.bPhotoMode = c.photo ? 1 : 0;
        CImg expected = assembled(p);
        SRGBMatrix m;
        c.matrix(m);
        // The reference is converted in place, line by line, with the width in pixels; lSync steps
        // over the padding.
        for (int32_t y = 0; y < p.h; ++y)
            CSRGBConversion::SRGBConversionLine(info(expected).pImage + y * info(expected).lSync, p.w, m);
        expectBoth(rec, p, expected);
        EXPECT_EQ(conv.Type, c.type);  // the caller's record is not changed
    }
}

TEST(PipelineColor, ColourConversionOffWithDropOutAndBackPageErasure) {
    const Page p{kRamp, 16, 9, 3, 300};
    // The conversion record asks for the feeder matrix, as in the matrix test. With drop-out and
    // back-page erasure both present, the page is expected unconverted.
    auto rec = recordFor(p);
    tagSRGBCONVERSIONINFO conv{};
    conv.ulSize = SRGBCONVERSIONINFO_SIZE;
    conv.Type = SRGB_TYPE_FEEDER;
    rec.SpecialFilterInfo.pSRGBConversionInfo = &conv;
    // Both records are set up to change nothing themselves: no colour dropped, and a
    // threshold no pixel reaches.
    tagDROPOUTCOLORINFO dropOut{};
    dropOut.ulSize = DROPOUTCOLORINFO_SIZE;
    tagERASEBACKPAGEINFO erase{sizeof(tagERASEBACKPAGEINFO), 1, 0xFFFFFFFFu};
    rec.NormalFilterInfo.pDropOutColorInfo = &dropOut;
    rec.NormalFilterInfo.pEraseBackPageInfo = &erase;
    CImg expected = assembled(p);
    expectBoth(rec, p, expected);
}

TEST(PipelineColor, SaturationRepaintsTheBackground) {
    for (int32_t spp : {1, 3}) {
        SCOPED_TRACE(spp);
        const Page p{kSaturation, 24, 24, spp, 300};
        auto rec = recordFor(p);
        rec.NormalFilterInfo.bColorSaturation = 1;
        CImg expected = assembled(p);
        tagCOLOR_SATURATION_INFO sat{};
        sat.dwSize = COLOR_SATURATION_INFO_SIZE;
        sat.lCommand = COLOR_SATURATION_CMD_ALL;
        sat.lSpareLevel = -1;
        sat.lEdgeLevel = 16;
        // The corners are those of the 24 x 24 page, so the algorithm is given the full area.
        sat.ptB = {24, 0};
        sat.ptC = {0, 24};
        sat.ptD = {24, 24};
        tagKDIIMAGEINFO e = layer(expected);
        ASSERT_EQ(ColorSaturation(&e, &sat), 0);
        // The fixture holds 103 here, close to the background of 100. The check proves that the
        // reference was repainted before the pipeline is compared with it.
        EXPECT_EQ(pipetest::pixel(expected, 5, 20), 100);
        expectBoth(rec, p, expected);
    }
}

TEST(PipelineColor, EdgeEmphasisOnGreyAndColourPages) {
    for (int32_t spp : {1, 3}) {
        SCOPED_TRACE(spp);
        const Page p{kChecks, 40, 30, spp, 300};
        auto rec = recordFor(p);
        // The caller gives plain level 3 for grey and colour alike; the pipeline has to pick the
        // kernel family from the page.
        tagEMPHASISEDGEINFO edge{sizeof(tagEMPHASISEDGEINFO), 3};
        rec.NormalFilterInfo.pEmphasisEdgeInfo = &edge;
        CImg expected = assembled(p);
        const auto scanned = usedBytes(expected);
        tagEDGEINFO r{};
        r.dwSize = EDGEINFO_SIZE_HANDLE;
        // The direct call needs the family spelled out: for three samples the colour offset is
        // added and the kind is pixel order.
        r.lLevel = spp == 3 ? EDGELEVEL_COLOR_V2 + 3 : 3;
        r.hEdge = spp == 3 ? EDGEKIND_PIXEL_ORDER : EDGEKIND_GRAY;
        ASSERT_NE(CreateEdgeFuncHandle(&r), nullptr);
        tagKDIIMAGEINFO e = layer(expected);
        ASSERT_EQ(EdgeFuncEx(&e, &e, &r), 0);
        ReleaseEdgeFuncHandle(&r);
        ASSERT_NE(usedBytes(expected), scanned);
        expectBoth(rec, p, expected);
    }
}

TEST(PipelineColor, InversionOfGreyPagesAndRefusalOfColour) {
    const Page grey{kChecks, 40, 30, 1, 300};
    auto rec = recordFor(grey);
    rec.NormalFilterInfo.bInverse = 1;
    CImg expected = assembled(grey);
    for (int32_t y = 0; y < grey.h; ++y)
        for (int32_t x = 0; x < grey.w; ++x) {
            // The reference is computed by hand instead of with the step, so an error shared by
            // step and pipeline cannot hide.
            uint8_t& s = info(expected).pImage[y * info(expected).lSync + x];
            s = static_cast<uint8_t>(255 - s);
        }
    expectBoth(rec, grey, expected);

    const Page colour{kChecks, 40, 30, 3, 300};
    // The record is rebuilt for three samples, which also clears the inversion flag, so the flag
    // has to be set again.
    rec = recordFor(colour);
    rec.NormalFilterInfo.bInverse = 1;
    CImg out;
    CImg raw = pipetest::rawSimplexBand(colour.f, colour.w, 0, colour.h, 3, 300);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
}
