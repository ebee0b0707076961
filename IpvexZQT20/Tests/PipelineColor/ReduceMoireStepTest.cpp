// Resolution conversion with moire reduction as a step: the converter's output on a whole
// page, the same lines from bands with the final flush, the output geometry, and the pages
// and records it refuses.
#include <gtest/gtest.h>

#include "Analysis/Moire/ReduceMoire.h"
#include "ColorSupport.h"
#include "Resolution/CResolutionConvertWithReduceMoire.h"
#include "Resolution/ResolutionConvertInfo.h"

using namespace Kdi::Ipvex;
using namespace coltest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// The modulus keeps values between 0 and 250, and the steep pattern makes a line that is shifted
// or filtered differently show up in the bytes.
const pipetest::Sample kPattern = [](int x, int y, int c) { return (x * 37 + y * 11 + c * 50) % 251; };

// The converter on its own over a whole page.
std::vector<uint8_t> converterWhole(CImg& page, int32_t outX, int32_t outY, int32_t* lines) {
    auto& s = info(page);
    // The output size comes from the same helper that fills the step's record, so both are asked
    // for the same geometry.
    tagRESOLUTIONCONVERTINFO conv = makeResolutionConvertInfo(s, outX, outY);
    tagREDUCEMOIREFILTERINFO rec{};
    rec.dwSize = REDUCEMOIREFILTERINFO_SIZE;
    rec.lCommand = MOIRE_CMD_PAGE;
    rec.lDstXResolution = outX;
    rec.lDstYResolution = outY;
    rec.lDstWidth = conv.lOutWidth;
    rec.lDstHeight = conv.lOutHeight;
    rec.lSrcXResolution = s.lXResolution;
    rec.lSrcYResolution = s.lYResolution;
    rec.lSrcWidth = s.lWidth;
    rec.lSrcHeight = s.lHeight;
    CImg out;
    // Five lines more than the computed height leave the converter room; the height it reports
    // afterwards says how many count.
    EXPECT_TRUE(out.createImg(conv.lOutWidth, conv.lOutHeight + 5, 8, s.lSpp, Kdi::PIXEL_ORDER, outX, outY));
    tagKDIIMAGEINFO src = layer(page);
    tagKDIIMAGEINFO dst = layer(out);
    EXPECT_EQ(ReduceMoire(&dst, &src, &rec), 0);
    // The release goes through the record used for the conversion, since that is where the
    // converter's handle is kept. It needs no images.
    rec.lCommand = MOIRE_CMD_RELEASE;
    ReduceMoire(nullptr, nullptr, &rec);
    *lines = dst.lHeight;
    // dst is a separate record, so its height has to be copied back by hand. Without this,
    // usedBytes would include the spare lines.
    info(out).lHeight = dst.lHeight;
    return usedBytes(out);
}

// bands are source line counts that add up to h, such as 20 + 20 + 21 = 61. A list of two has a
// first and a last band but no middle one.
struct Case {
    const char* name;
    int32_t spp, res, out;
    int32_t w, h;
    std::vector<int32_t> bands;
};

const Case kCases[] = {
    {"grey 300 to 200", 1, 300, 200, 45, 61, {20, 20, 21}},
    {"colour 300 to 150", 3, 300, 150, 40, 50, {2, 30, 18}},
    {"grey 600 to 300", 1, 600, 300, 50, 64, {33, 31}},
    {"colour 600 to 200, empty last band", 3, 600, 200, 36, 45, {25, 20, 0}},
};

}  // namespace

TEST(ReduceMoireStep, WholePageAsTheConverterGivesItWithTheOutputSize) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CImg page = pipetest::makePage(kPattern, c.w, c.h, c.spp, c.res, c.res);
        int32_t lines = 0;
        const auto expected = converterWhole(page, c.out, c.out, &lines);
        // Fractions are dropped: 61 x 200 / 300 gives 40 lines.
        ASSERT_EQ(lines, c.h * c.out / c.res);

        CResolutionConvertWithReduceMoire step;
        // The record is made while page still has its source size; the step then replaces the page
        // with the converted one.
        auto rec = makeResolutionConvertInfo(info(page), c.out, c.out);
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        EXPECT_EQ(page.getWidth(), c.w * c.out / c.res);
        EXPECT_EQ(page.getHeight(), lines);
        EXPECT_EQ(info(page).lXResolution, c.out);
        EXPECT_EQ(info(page).lYResolution, c.out);
        EXPECT_EQ(page.getSpp(), c.spp);
        EXPECT_EQ(usedBytes(page), expected);
        EXPECT_EQ(step.info().hMoire, nullptr);  // released after the page
    }
}

TEST(ReduceMoireStep, BandsAndTheFlushGiveTheWholePage) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CImg page = pipetest::makePage(kPattern, c.w, c.h, c.spp, c.res, c.res);
        // The whole-page step converts a copy, so page keeps the source lines for the bands.
        CImg whole = page;
        CResolutionConvertWithReduceMoire wholeStep;
        // The record describes the full page, and the same one goes with each band. Built from a
        // band, it would ask for too small an output height.
        auto rec = makeResolutionConvertInfo(info(page), c.out, c.out);
        ASSERT_EQ(wholeStep.IPInterface(whole, &rec), RTN_OK);

        CIPController<CResolutionConvertWithReduceMoire> ctl;
        ASSERT_NE(ctl.create(), nullptr);
        ctl.setMode(IPMODE_STREAM_FLUSH);
        BandRun run = runBands(ctl, page, c.bands, &rec);
        ASSERT_EQ(run.rc, RTN_OK);
        // Single bands may return fewer lines than their share, or none, but the sum has to match.
        // With 25, 20, 0 the last band brings no input and serves just to flush.
        EXPECT_EQ(run.lines, whole.getHeight());
        EXPECT_EQ(run.bytes, usedBytes(whole));
        EXPECT_EQ(ctl.get()->info().hMoire, nullptr);
    }
}

TEST(ReduceMoireStep, ABandStillFillingTheFilterComesBackEmpty) {
    CImg page = pipetest::makePage(kPattern, 45, 61, 1, 300, 300);
    CResolutionConvertWithReduceMoire step;
    auto rec = makeResolutionConvertInfo(info(page), 200, 200);
    // Two lines are too few for the filter window, so no output line can be finished yet.
    CImg band = bandOf(page, 0, 2);
    ASSERT_EQ(step.IPFirstInterface(band, &rec), RTN_OK);
    // An empty result is reported as a null image with RTN_OK, which runBands counts as height 0.
    EXPECT_TRUE(band.isNull());
    EXPECT_EQ(step.info().lHeldLines, 4);  // a five-tap window
    // The converter must stay alive between bands, as it holds the lines the next band continues
    // from.
    EXPECT_NE(step.info().hMoire, nullptr);
}

TEST(ReduceMoireStep, PagesItDoesNotConvert) {
    CResolutionConvertWithReduceMoire step;
    CImg bilevel;
    ASSERT_TRUE(bilevel.createImg(64, 8, 1, 1, Kdi::PIXEL_ORDER, 300, 300));
    // A non-zero byte, so that the comparison after the refusal has some content to protect.
    info(bilevel).pImage[0] = 0xA5;
    auto rec = makeResolutionConvertInfo(info(bilevel), 200, 200);
    const auto before = bytesOf(bilevel);
    EXPECT_EQ(step.IPInterface(bilevel, &rec), RTN_NOT_SUPPORTED);
    EXPECT_EQ(bytesOf(bilevel), before);
    EXPECT_EQ(bilevel.getWidth(), 64);

    CImg lineOrder;
    ASSERT_TRUE(lineOrder.createImg(30, 8, 8, 3, Kdi::LINE_ORDER, 300, 300));
    rec = makeResolutionConvertInfo(info(lineOrder), 200, 200);
    EXPECT_EQ(step.IPInterface(lineOrder, &rec), RTN_NOT_SUPPORTED);

    // Already at the asked resolutions.
    CImg same = pipetest::makePage(kPattern, 30, 9, 1, 300, 300);
    rec = makeResolutionConvertInfo(info(same), 300, 300);
    const auto sameBefore = bytesOf(same);
    // Nothing to convert counts as success, not as a refusal, and the pixels must stay as they
    // were.
    EXPECT_EQ(step.IPInterface(same, &rec), RTN_OK);
    EXPECT_EQ(bytesOf(same), sameBefore);

    // A resolution pair without a built-in mask: the converter cannot be made.
    CImg odd = pipetest::makePage(kPattern, 40, 10, 1, 400, 400);
    rec = makeResolutionConvertInfo(info(odd), 200, 200);
    // This fails as a parameter error, unlike the unsupported page layouts above, and the page
    // keeps its size.
    EXPECT_EQ(step.IPInterface(odd, &rec), RTN_PAR);
    EXPECT_EQ(odd.getWidth(), 40);
}

TEST(ReduceMoireStep, RecordChecks) {
    CResolutionConvertWithReduceMoire step;
    CImg page = pipetest::makePage(kPattern, 45, 61, 1, 300, 300);
    auto rec = makeResolutionConvertInfo(info(page), 200, 200);
    rec.ulSize = 32;
    EXPECT_EQ(step.setInfo(page, &rec), RTN_PAR);
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);
    // The right size alone makes the same record acceptable, so the size was what caused the
    // refusal.
    rec.ulSize = RESOLUTIONCONVERTINFO_SIZE;
    ASSERT_EQ(step.setInfo(page, &rec), RTN_OK);
    EXPECT_EQ(step.info().dwSize, REDUCEMOIREFILTERINFO_SIZE);
    EXPECT_EQ(step.info().lDstXResolution, 200);
    // 45 x 200 / 300 = 30, and 61 x 200 / 300 = 40 with the fraction dropped.
    EXPECT_EQ(step.info().lDstWidth, 30);
    EXPECT_EQ(step.info().lDstHeight, 40);
    EXPECT_EQ(step.info().lSrcHeight, 61);
    EXPECT_EQ(step.info().bUserMask, 0);
    // setInfo already creates the converter, before a page is processed, so a caller that stops
    // here has to release it with deleteHandle.
    EXPECT_NE(step.info().hMoire, nullptr);
    step.deleteHandle();
    EXPECT_EQ(step.info().hMoire, nullptr);
}
