// Resolution detection: the step's record and results, and the page the pipeline converts
// to the resolution found.
#include <gtest/gtest.h>

#include "AnalysisPages.h"
#include "EntryPoints.h"
#include "Pipeline/Analysis/CDetectRes.h"
#include "Pipeline/CSpecialFilter.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace analysistest;
using namespace pipetest;
using ipvextest::info;

namespace {

// Broad soft shapes with no fine detail: the content needs far less than the scan's
// resolution.
Sample softPage() {
    // Each 120 pixel tile holds one round spot of radius 40, since d reaches 40 at a squared
    // distance of 1600. The grey rises from 60 in the centre to 60 + 39 * 4 = 216 at the rim, then
    // steps to 232, so there is hardly an edge to resolve.
    return [](int x, int y, int) {
        const int dx = x % 120 - 60, dy = y % 120 - 60;
        const int d = (dx * dx + dy * dy) / 40;
        return d < 40 ? 60 + d * 4 : 232;
    };
}

// Judges the whole page, with all four margins at 0. On failure found keeps its old value, which
// the callers use to tell whether anything was written.
int detect(CImg& page, int32_t& found) {
    CDetectRes step;
    tagDETECTRESSTEP rec{DETECTRESSTEP_SIZE, &found, 0, 0, 0, 0};
    return step.IPInterface(page, &rec);
}

TEST(DetectResStep, RecordAndResults) {
    CDetectRes step;
    CImg empty;
    EXPECT_EQ(step.setInfo(empty, nullptr), RTN_PAR);
    tagDETECTRESSTEP rec{24, nullptr, 0, 0, 0, 0};
    EXPECT_EQ(step.setInfo(empty, &rec), RTN_PAR);
    rec.ulSize = DETECTRESSTEP_SIZE;
    // The result pointer is still null here, and the record is accepted all the same.
    rec.lLeftMargin = 7;
    EXPECT_EQ(step.setInfo(empty, &rec), RTN_OK);
    EXPECT_EQ(step.record().lLeftMargin, 7);
    EXPECT_EQ(step.IPFirst(empty), RTN_NOT_SUPPORTED);
    EXPECT_EQ(step.IPLast(empty), RTN_NOT_SUPPORTED);

    int32_t found = -1;
    // Resolution detection needs one resolution for both directions, so 300 x 600 is refused with
    // a code different from that of an empty page.
    CImg unequal = makePage(textPage(), 300, 300, 1, 300, 600);
    EXPECT_EQ(detect(unequal, found), RTN_NOT_SUPPORTED);
    EXPECT_EQ(found, -1) << "nothing written";
    EXPECT_EQ(detect(empty, found), RTN_PAR) << "the detector refuses a page without pixels";
    EXPECT_EQ(found, -1);

    CImg text = makePage(textPage(), 600, 600, 1, 300, 300);
    const auto before = ipvextest::bytesOf(text);
    ASSERT_EQ(detect(text, found), RTN_OK);
    EXPECT_EQ(ipvextest::bytesOf(text), before) << "the page is only looked at";
    EXPECT_EQ(info(text).lXResolution, 300);
    // The answer for this text has to lie between half the scan's resolution and the full one.
    EXPECT_GE(found, 150);
    EXPECT_LE(found, 300);
    // Without a place for the result the detection still succeeds.
    CDetectRes quiet;
    tagDETECTRESSTEP none{DETECTRESSTEP_SIZE, nullptr, 0, 0, 0, 0};
    EXPECT_EQ(quiet.IPInterface(text, &none), RTN_OK);
}

TEST(DetectResStep, MarginsReachTheDetector) {
    // Fine print along the left and top borders only; the rest has no fine detail.
    const Sample soft = softPage(), text = textPage();
    // The fine print forms an L, 150 pixels wide, along the left and top. The lambda refers to
    // soft and text, so both must live as long as f is used.
    const Sample f = [&](int x, int y, int c) { return x < 150 || y < 150 ? text(x, y, c) : soft(x, y, c); };
    CImg page = makePage(f, 720, 720, 1, 300, 300);
    int32_t whole = 0;
    ASSERT_EQ(detect(page, whole), RTN_OK);
    CImg alone = makePage(soft, 720, 720, 1, 300, 300);
    int32_t softOnly = 0;
    ASSERT_EQ(detect(alone, softOnly), RTN_OK);
    // The checks below rest on this difference. If both pages gave the same resolution, leaving
    // out the margins could not be told from ignoring them.
    ASSERT_GT(whole, softOnly) << "the fine print needs more resolution";

    CDetectRes step;
    int32_t inner = 0;
    // The first and third margins are left and top. At 160 pixels they cover the 150 pixel strip
    // with 10 to spare, so only soft shapes remain.
    tagDETECTRESSTEP rec{DETECTRESSTEP_SIZE, &inner, 160, 0, 160, 0};
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(inner, softOnly) << "top and left margins leave the fine print out";
    int32_t wrongSides = 0;
    // The same step takes a second record, whose margins must fully replace the first ones. Rows
    // and columns from 560 on are cut, which leaves most of the fine print in.
    tagDETECTRESSTEP other{DETECTRESSTEP_SIZE, &wrongSides, 0, 160, 0, 160};
    ASSERT_EQ(step.IPInterface(page, &other), RTN_OK);
    EXPECT_EQ(wrongSides, whole) << "bottom and right margins keep it in";
}

TEST(DetectResPipeline, PageIsConvertedToTheResolutionFound) {
    const Sample f = softPage();
    CImg alone = makePage(f, 600, 480, 1, 300, 300);
    int32_t found = 0;
    ASSERT_EQ(detect(alone, found), RTN_OK);
    ASSERT_GT(found, 0);
    // If the resolution found were 300, the page would need no conversion and the comparisons
    // below would hold without testing it.
    ASSERT_LT(found, 300) << "a page without fine detail";

    // The corners found at the scanner's resolution, then the page with detection on.
    tagDETECT4POINTSINFO plainPoints{};
    plainPoints.ulSize = 100;
    auto rec = simplexRecord(600, 480, 300, 1);
    rec.SpecialFilterInfo.pDetect4PointsInfo = &plainPoints;
    CImg raw = rawSimplexBand(f, 600, 0, 480, 1, 300);
    CImg plain;
    ASSERT_EQ(FilterSimplex(plain, raw, &rec), RTN_OK);
    EXPECT_EQ(info(plain).lXResolution, 300) << "switched off, the page keeps the scanner's resolution";
    EXPECT_EQ(info(plain).lWidth, 600);

    tagDETECT4POINTSINFO points{};
    points.ulSize = 100;
    // The second run gets a corner record of its own, because the corners of the first run are the
    // reference for the scaled ones.
    rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
    rec.NormalFilterInfo.bDetectResolution = 1;
    CImg raw2 = rawSimplexBand(f, 600, 0, 480, 1, 300);
    CImg out;
    ASSERT_EQ(FilterSimplex(out, raw2, &rec), RTN_OK);
    EXPECT_EQ(info(out).lXResolution, found);
    EXPECT_EQ(info(out).lYResolution, found);
    // The product comes before the division, since found / 300 alone would be 0 in whole numbers.
    // With 150 found, 600 pixels would become 600 * 150 / 300 = 300.
    EXPECT_EQ(info(out).lWidth, info(plain).lWidth * found / 300);
    EXPECT_EQ(info(out).lHeight, info(plain).lHeight * found / 300);
    // The corner record follows the page.
    EXPECT_EQ(points.rectDoc.left, plainPoints.rectDoc.left * found / 300);
    EXPECT_EQ(points.rectDoc.right, plainPoints.rectDoc.right * found / 300);
    EXPECT_EQ(points.rectDoc.top, plainPoints.rectDoc.top * found / 300);
    EXPECT_EQ(points.rectDoc.bottom, plainPoints.rectDoc.bottom * found / 300);
    EXPECT_EQ(points.RightBottom.x, plainPoints.RightBottom.x * found / 300);
    EXPECT_EQ(points.RightBottom.y, plainPoints.RightBottom.y * found / 300);

    // The same page converted alone to that resolution.
    ASSERT_EQ(convertAlone(plain, found, found), RTN_OK);
    // convertAlone changes plain itself, so this comparison has to come after the checks that read
    // its size at 300 dpi.
    EXPECT_EQ(ipvextest::bytesOf(out), ipvextest::bytesOf(plain));
}

TEST(DetectResPipeline, BandsAndDuplexSidesGiveTheWholePageResult) {
    const Sample f = softPage(), text = textPage();
    auto rec = simplexRecord(600, 480, 300, 1);
    rec.NormalFilterInfo.bDetectResolution = 1;
    CImg whole;
    CImg raw = rawSimplexBand(f, 600, 0, 480, 1, 300);
    ASSERT_EQ(FilterSimplex(whole, raw, &rec), RTN_OK);
    // Makes sure a conversion took place, so the band run below is compared with a converted page.
    ASSERT_LT(info(whole).lXResolution, 300);

    CImg out;
    CImg a = rawSimplexBand(f, 600, 0, 200, 1, 300);
    ASSERT_EQ(FilterSimplexFirst(out, a, &rec), RTN_OK);
    EXPECT_TRUE(out.isNull());
    // This band starts at row 200 and holds 280 rows, which completes the same 480 rows as the
    // single call. Detection needs the joined page, so the first call returned nothing.
    CImg b = rawSimplexBand(f, 600, 200, 280, 1, 300);
    ASSERT_EQ(FilterSimplexLast(out, b, &rec), RTN_OK);
    EXPECT_EQ(info(out).lXResolution, info(whole).lXResolution);
    EXPECT_EQ(ipvextest::bytesOf(out), ipvextest::bytesOf(whole));

    // Each side of a duplex page gets its own answer.
    auto drec = duplexRecord(600, 480, 300, 1);
    drec.FrontNormalFilterInfo.bDetectResolution = 1;
    drec.BackNormalFilterInfo.bDetectResolution = 1;
    // The duplex band needs getOffset(300) rows more than the page height of 480. The front gets
    // the soft shapes and the back gets text, so the two sides call for different resolutions.
    CImg draw = rawDuplexBand(f, text, 600, 0, 480 + getOffset(300), 300);
    CImg front, back;
    ASSERT_EQ(FilterDuplex(front, back, draw, &drec), RTN_OK);
    ASSERT_FALSE(back.isNull());
    // The height of the back is scaled from the resolution found to 300 dpi, to rebuild the side
    // as it was before conversion. A side of 240 rows at 150 dpi would give 480.
    CImg backAlone = makePage(text, 600, info(back).lHeight * 300 / info(back).lYResolution, 1, 300, 300);
    int32_t backFound = 0;
    ASSERT_EQ(detect(backAlone, backFound), RTN_OK);
    EXPECT_EQ(info(front).lXResolution, info(whole).lXResolution);
    EXPECT_EQ(info(back).lXResolution, backFound);
    // Without this check, one answer used for both sides could go unnoticed.
    EXPECT_NE(info(front).lXResolution, info(back).lXResolution);
}

TEST(DetectResPipeline, UnequalResolutionsEndThePage) {
    auto rec = simplexRecord(200, 200, 300, 1);
    rec.RawImageInfo.lYResolution = 600;
    rec.OutImageInfo.lYResolution = 600;
    rec.NormalFilterInfo.bDetectResolution = 1;
    CImg raw = rawSimplexBand(textPage(), 200, 0, 200, 1, 300);
    // The band is built with 300 in both directions, so its y resolution is raised afterwards to
    // agree with the record.
    info(raw).lYResolution = 600;
    CImg out;
    // The code is the one the step itself returns for unequal resolutions. The pipeline hands it
    // on and delivers no page, instead of continuing with the page unconverted.
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_NOT_SUPPORTED);
    EXPECT_TRUE(out.isNull());
}

}  // namespace
