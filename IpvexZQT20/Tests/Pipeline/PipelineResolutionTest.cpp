// Pages asked at another resolution than the scanner's, through the library's entry points:
// the converted size, the same pixels as the converter gives on the assembled page, the same
// page whether fed whole or in bands, and the corner record brought to the new resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EntryPoints.h"
#include "Pipeline/CSpecialFilter.h"
#include "PipelineFixtures.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace pipetest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

const Sample kPattern = [](int x, int y, int c) { return x * 7 + y * 13 + c * 60; };
const Sample kBackPattern = [](int x, int y, int c) { return 200 - x * 5 + y * 3 + c * 40; };

struct Case {
    const char* name;
    int32_t spp;
    int32_t rawRes;
    int32_t outX, outY;
};

const Case kCases[] = {
    {"grey 300 to 200", 1, 300, 200, 200},
    {"grey 300 to 600", 1, 300, 600, 600},
    {"colour 300 to 200", 3, 300, 200, 200},
    {"colour 300 to 600", 3, 300, 600, 600},
    {"grey 600 to 300", 1, 600, 300, 300},
    {"colour 300 to 200 across, 600 down", 3, 300, 200, 600},
    {"grey 300 to 400 across, 150 down", 1, 300, 400, 150},
};

// The process-wide sensor offset for one test, put back however the test ends.
class OffsetFor {
public:
    explicit OffsetFor(int32_t offset) { setOffset(offset); }
    ~OffsetFor() { setOffset(CSpecialFilter::kDefaultSensorOffset); }
};

constexpr int32_t kW = 45;
constexpr int32_t kH = 31;

tagFILTERSIMPLEXINFO askedSimplex(const Case& c) {
    auto rec = simplexRecord(kW, kH, c.rawRes, c.spp);
    rec.OutImageInfo.lXResolution = c.outX;
    rec.OutImageInfo.lYResolution = c.outY;
    return rec;
}

tagFILTERDUPLEXINFO askedDuplex(const Case& c, int32_t h) {
    auto rec = duplexRecord(kW, h, c.rawRes, c.spp);
    rec.OutImageInfo.lXResolution = c.outX;
    rec.OutImageInfo.lYResolution = c.outY;
    return rec;
}

// Bands of 10, 10 and the rest.
int simplexInBands(CImg& out, tagFILTERSIMPLEXINFO& rec, const Case& c) {
    CImg a = rawSimplexBand(kPattern, kW, 0, 10, c.spp, c.rawRes);
    if (int rc = FilterSimplexFirst(out, a, &rec)) return rc;
    if (!out.isNull()) return -1;
    CImg b = rawSimplexBand(kPattern, kW, 10, 10, c.spp, c.rawRes);
    if (int rc = FilterSimplexMiddle(out, b, &rec)) return rc;
    if (!out.isNull()) return -1;
    CImg d = rawSimplexBand(kPattern, kW, 20, kH - 20, c.spp, c.rawRes);
    return FilterSimplexLast(out, d, &rec);
}

TEST(PipelineResolution, SimplexPageComesOutConverted) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto rec = askedSimplex(c);
        CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, c.spp, c.rawRes);
        ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);

        ASSERT_EQ(out.getWidth(), kW * c.outX / c.rawRes);
        ASSERT_EQ(out.getHeight(), kH * c.outY / c.rawRes);
        EXPECT_EQ(out.getSpp(), c.spp);
        EXPECT_EQ(info(out).lXResolution, c.outX);
        EXPECT_EQ(info(out).lYResolution, c.outY);

        CImg expected = makePage(kPattern, kW, kH, c.spp, c.rawRes, c.rawRes);
        ASSERT_EQ(convertAlone(expected, c.outX, c.outY), RTN_OK);
        EXPECT_EQ(bytesOf(out), bytesOf(expected));

        CImg banded;
        ASSERT_EQ(simplexInBands(banded, rec, c), RTN_OK);
        EXPECT_EQ(bytesOf(banded), bytesOf(out));
        EXPECT_EQ(banded.getHeight(), out.getHeight());
    }
}

TEST(PipelineResolution, SamePageAtTheScannersResolutionPassesUnchanged) {
    const Case c{"grey 300", 1, 300, 300, 300};
    auto rec = askedSimplex(c);
    CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, 1, 300);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_EQ(out.getWidth(), kW);
    ASSERT_EQ(out.getHeight(), kH);
    EXPECT_EQ(out.getSync(), kW + 1);  // the scanner's padded lines are kept as they came
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(pixel(out, x, y), kPattern(x, y, 0) & 0xFF) << x << "," << y;
}

TEST(PipelineResolution, OnlyTheLowByteOfTheMoireFlagCounts) {
    const Case c{"grey 300 to 200", 1, 300, 200, 200};
    auto rec = askedSimplex(c);
    rec.NormalFilterInfo.bReduceMoire = 0x100;  // low byte clear: the plain converter runs
    CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, 1, 300);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    EXPECT_EQ(out.getWidth(), 30);
    EXPECT_EQ(out.getHeight(), 20);
}

TEST(PipelineResolution, AnOutputWithoutResolutionIsRefused) {
    const Case c{"grey 300 to 0", 1, 300, 0, 0};
    auto rec = askedSimplex(c);
    CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, 1, 300);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    EXPECT_TRUE(out.isNull());
}

// Runs one duplex page whole, or in bands of 7 lines, with the sensor offset in force.
int duplexPage(CImg& front, CImg& back, tagFILTERDUPLEXINFO& rec, const Case& c, int32_t rawLines,
               bool banded) {
    if (!banded) {
        CImg raw = rawDuplexBand(kPattern, kBackPattern, kW, 0, rawLines, c.rawRes, c.spp);
        return FilterDuplex(front, back, raw, &rec);
    }
    for (int32_t first = 0; first < rawLines; first += 7) {
        const int32_t n = std::min(7, rawLines - first);
        CImg raw = rawDuplexBand(kPattern, kBackPattern, kW, first, n, c.rawRes, c.spp);
        int rc;
        if (first == 0)
            rc = FilterDuplexFirst(front, back, raw, &rec);
        else if (first + n < rawLines)
            rc = FilterDuplexMiddle(front, back, raw, &rec);
        else
            rc = FilterDuplexLast(front, back, raw, &rec);
        if (rc != RTN_OK) return rc;
    }
    return RTN_OK;
}

TEST(PipelineResolution, DuplexConvertsBothSides) {
    // 1270/25400 inch: the back starts 15 lines late at 300 dpi, 30 at 600.
    OffsetFor offset(1270);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t lines = 40;
        const int32_t rawLines = lines + getOffset(c.rawRes);

        // The sides as the pipeline cuts them at the scanner's resolution, then converted
        // alone: what the pipeline must give when the conversion is asked of it.
        const Case same{c.name, c.spp, c.rawRes, c.rawRes, c.rawRes};
        auto plainRec = askedDuplex(same, lines);
        CImg plainFront, plainBack;
        ASSERT_EQ(duplexPage(plainFront, plainBack, plainRec, same, rawLines, false), RTN_OK);
        ASSERT_FALSE(plainBack.isNull());
        const int32_t frontH = plainFront.getHeight(), backH = plainBack.getHeight();
        ASSERT_EQ(convertAlone(plainFront, c.outX, c.outY), RTN_OK);
        ASSERT_EQ(convertAlone(plainBack, c.outX, c.outY), RTN_OK);

        auto rec = askedDuplex(c, lines);
        CImg front, back;
        ASSERT_EQ(duplexPage(front, back, rec, c, rawLines, false), RTN_OK);
        ASSERT_EQ(front.getWidth(), kW * c.outX / c.rawRes);
        ASSERT_EQ(back.getWidth(), kW * c.outX / c.rawRes);
        EXPECT_EQ(front.getHeight(), frontH * c.outY / c.rawRes);
        EXPECT_EQ(back.getHeight(), backH * c.outY / c.rawRes);
        EXPECT_EQ(info(back).lYResolution, c.outY);
        EXPECT_EQ(bytesOf(front), bytesOf(plainFront));
        EXPECT_EQ(bytesOf(back), bytesOf(plainBack));

        CImg bandFront, bandBack;
        ASSERT_EQ(duplexPage(bandFront, bandBack, rec, c, rawLines, true), RTN_OK);
        EXPECT_EQ(bytesOf(bandFront), bytesOf(front));
        EXPECT_EQ(bytesOf(bandBack), bytesOf(back));
    }
}

TEST(PipelineResolution, FolioJoinsTheConvertedSides) {
    OffsetFor offset(0);
    for (const Case& c : {kCases[0], kCases[3]}) {
        SCOPED_TRACE(c.name);
        auto rec = askedDuplex(c, kH);
        CImg front, back;
        ASSERT_EQ(duplexPage(front, back, rec, c, kH, false), RTN_OK);

        rec.bFolio = 1;
        CImg joined, none;
        ASSERT_EQ(duplexPage(joined, none, rec, c, kH, false), RTN_OK);
        EXPECT_TRUE(none.isNull());
        const int32_t w = front.getWidth();
        ASSERT_EQ(joined.getWidth(), 2 * w);
        ASSERT_EQ(joined.getHeight(), front.getHeight());
        for (int32_t y = 0; y < joined.getHeight(); ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t s = 0; s < c.spp; ++s) {
                    ASSERT_EQ(pixel(joined, x, y, s), pixel(front, x, y, s)) << x << "," << y;
                    ASSERT_EQ(pixel(joined, w + x, y, s), pixel(back, x, y, s)) << x << "," << y;
                }
    }
}

TEST(PipelineResolution, SideShorterThanTheSensorOffsetStaysEmpty) {
    // 73 lines of offset at 300 dpi and a sheet of 10 lines: the back has no lines.
    const Case c{"grey 300 to 200", 1, 300, 200, 200};
    auto rec = askedDuplex(c, 10);
    CImg front, back;
    ASSERT_EQ(duplexPage(front, back, rec, c, 10, false), RTN_OK);
    EXPECT_EQ(front.getWidth(), 30);
    EXPECT_TRUE(back.isNull());
}

tagDETECT4POINTSINFO cornerRecord() {
    tagDETECT4POINTSINFO p{};
    p.ulSize = 100;
    p.LeftTop = {301, 150};
    p.RightTop = {-299, 151};
    p.LeftBottom = {3, -7};
    p.RightBottom = {600, 2};
    p.rectDoc = {-1, 149, 899, 300};
    p.vectorSlant = {30, 40};
    p.Size = {900, 300};
    p.lTopMargin = 300;
    p.lLeftTrim = 33;
    return p;
}

// x * 200 / 300 and y * 600 / 300, each truncated toward zero.
void expectScaled(const tagDETECT4POINTSINFO& p) {
    EXPECT_EQ(p.LeftTop.x, 200);
    EXPECT_EQ(p.LeftTop.y, 300);
    EXPECT_EQ(p.RightTop.x, -199);
    EXPECT_EQ(p.RightTop.y, 302);
    EXPECT_EQ(p.LeftBottom.x, 2);
    EXPECT_EQ(p.LeftBottom.y, -14);
    EXPECT_EQ(p.RightBottom.x, 400);
    EXPECT_EQ(p.rectDoc.left, 0);
    EXPECT_EQ(p.rectDoc.top, 298);
    EXPECT_EQ(p.rectDoc.right, 599);
    EXPECT_EQ(p.rectDoc.bottom, 600);
    // Slant, size, margins and trims are not positions on the page.
    EXPECT_EQ(p.vectorSlant.x, 30);
    EXPECT_EQ(p.Size.cx, 900);
    EXPECT_EQ(p.lTopMargin, 300);
    EXPECT_EQ(p.lLeftTrim, 33);
}

TEST(PipelineResolution, CornerRecordFollowsThePageOncePerPage) {
    const Case c{"grey 300 to 200 across, 600 down", 1, 300, 200, 600};
    auto rec = askedSimplex(c);
    tagDETECT4POINTSINFO points = cornerRecord();
    rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
    CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, 1, 300);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    expectScaled(points);

    // Bands: only the page's end rescales.
    points = cornerRecord();
    CImg banded;
    ASSERT_EQ(simplexInBands(banded, rec, c), RTN_OK);
    expectScaled(points);
}

TEST(PipelineResolution, DuplexCornerRecordsFollowTheirSides) {
    OffsetFor offset(0);
    const Case c{"grey 300 to 200 across, 600 down", 1, 300, 200, 600};
    auto rec = askedDuplex(c, kH);
    tagDETECT4POINTSINFO frontPoints = cornerRecord(), backPoints = cornerRecord();
    rec.FrontSpecialFilterInfo.pDetect4PointsInfo = &frontPoints;
    rec.BackSpecialFilterInfo.pDetect4PointsInfo = &backPoints;
    CImg front, back;
    ASSERT_EQ(duplexPage(front, back, rec, c, kH, true), RTN_OK);
    expectScaled(frontPoints);
    expectScaled(backPoints);
}

class TestPipeline : public CSpecialFilter {
public:
    TestPipeline() : CSpecialFilter(nullptr) {}
    using CSpecialFilter::applyDetectedResolution;
};

TEST(PipelineResolution, DetectedResolutionConvertsThePageAndItsCorners) {
    TestPipeline pipe;
    auto rec = simplexRecord(kW, kH, 300);
    tagDETECT4POINTSINFO points{};
    points.ulSize = 100;
    points.LeftTop = {300, 299};
    points.rectDoc = {-3, 0, 451, 310};
    rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
    CImg scratch;
    ASSERT_EQ(pipe.setInfo(scratch, &rec), RTN_OK);

    CImg page = makePage(kPattern, kW, kH, 1, 300, 300);
    CImg expected = page;
    ASSERT_EQ(pipe.applyDetectedResolution(page, SIDE_FRONT, 200), RTN_OK);
    ASSERT_EQ(convertAlone(expected, 200, 200), RTN_OK);
    EXPECT_EQ(page.getWidth(), 30);
    EXPECT_EQ(page.getHeight(), 20);
    EXPECT_EQ(info(page).lXResolution, 200);
    EXPECT_EQ(bytesOf(page), bytesOf(expected));
    EXPECT_EQ(points.LeftTop.x, 200);
    EXPECT_EQ(points.LeftTop.y, 199);
    EXPECT_EQ(points.rectDoc.left, -2);
    EXPECT_EQ(points.rectDoc.right, 300);
    EXPECT_EQ(points.rectDoc.bottom, 206);

    // Nothing found: nothing changes.
    auto before = bytesOf(page);
    EXPECT_EQ(pipe.applyDetectedResolution(page, SIDE_FRONT, 0), RTN_OK);
    EXPECT_EQ(bytesOf(page), before);
    EXPECT_EQ(points.LeftTop.x, 200);

    // A page the converter cannot take keeps its pixels and gives the converter's code.
    CImg lineOrder;
    ASSERT_TRUE(lineOrder.createImg(4, 4, 8, 3, Kdi::LINE_ORDER, 300, 300));
    EXPECT_EQ(pipe.applyDetectedResolution(lineOrder, SIDE_FRONT, 200), RTN_PAR);
    EXPECT_EQ(lineOrder.getWidth(), 4);
}

TEST(PipelineResolution, NormalChainAloneDoesNotConvert) {
    // The conversion belongs to the special chain, which a finished page does not pass.
    const Case c{"grey 300 to 200", 1, 300, 200, 200};
    auto rec = askedSimplex(c);
    CImg in = makePage(kPattern, kW, kH, 1, 300, 300), out;
    ASSERT_EQ(NormalFilterSimplex(out, in, &rec, true), RTN_OK);
    EXPECT_EQ(out.getWidth(), kW);
    EXPECT_EQ(out.getHeight(), kH);
}

}  // namespace
