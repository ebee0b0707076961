// Pages asked at another resolution than the scanner's, through the library's entry points:
// the converted size, the same pixels as the converter gives on the assembled page, the same
// page whether fed whole or in bands, and the corner record brought to the new resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// The values outgrow a byte: the last grey pixel, x 44 and y 30, gives 308 + 390 = 698, which the
// page holds as its low byte, 186. Each channel adds 60, so a mix-up of channels shows in a byte
// comparison.
const Sample kPattern = [](int x, int y, int c) { return x * 7 + y * 13 + c * 60; };
// Falls across the line where kPattern rises, so a front and back that were exchanged would not
// compare equal. It goes below zero from x 41 on the first line, 200 - 205 = -5.
const Sample kBackPattern = [](int x, int y, int c) { return 200 - x * 5 + y * 3 + c * 40; };

// Across and down are asked separately because the expected size is worked out per axis in integer
// division. The case of 400 across and 150 down turns 45 by 31 pixels into 60 by 15.
struct Case {
    const char* name;
    int32_t spp;
    int32_t rawRes;
    int32_t outX, outY;
};

// FolioJoinsTheConvertedSides picks entries 0 and 3 by index, so a new case goes at the end or
// those indices must follow. The 600 to 300 case truncates on both axes: 45 by 31 becomes 22 by
// 15.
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
    // Restores the library's default, not the value found at construction, so two of these must
    // not be nested. An ASSERT that leaves the test early still runs this.
    ~OffsetFor() { setOffset(CSpecialFilter::kDefaultSensorOffset); }
};

constexpr int32_t kW = 45;
constexpr int32_t kH = 31;

// The record describes the raw page first and askResolution then changes only what is asked of the
// output, which keeps the raw side equal to the band that the test feeds.
tagFILTERSIMPLEXINFO askedSimplex(const Case& c) {
    auto rec = simplexRecord(kW, kH, c.rawRes, c.spp);
    askResolution(rec.OutImageInfo, rec.RawImageInfo, c.outX, c.outY);
    return rec;
}

// The height is a parameter because a duplex test may feed more raw lines than the sheet has: the
// back sensor's delay is added to the lines, not to this record.
tagFILTERDUPLEXINFO askedDuplex(const Case& c, int32_t h) {
    auto rec = duplexRecord(kW, h, c.rawRes, c.spp);
    askResolution(rec.OutImageInfo, rec.RawImageInfo, c.outX, c.outY);
    return rec;
}

// Bands of 10, 10 and the rest.
int simplexInBands(CImg& out, tagFILTERSIMPLEXINFO& rec, const Case& c) {
    // The band's start line is passed along with its length, so the pattern goes on from band to
    // band and the three pieces make up the same page as one whole feed.
    CImg a = rawSimplexBand(kPattern, kW, 0, 10, c.spp, c.rawRes);
    if (int rc = FilterSimplexFirst(out, a, &rec)) return rc;
    // Output may appear only with the last band. A page given out earlier is reported as -1, which
    // fails the caller's comparison with RTN_OK.
    if (!out.isNull()) return -1;
    CImg b = rawSimplexBand(kPattern, kW, 10, 10, c.spp, c.rawRes);
    if (int rc = FilterSimplexMiddle(out, b, &rec)) return rc;
    if (!out.isNull()) return -1;
    CImg d = rawSimplexBand(kPattern, kW, 20, kH - 20, c.spp, c.rawRes);
    return FilterSimplexLast(out, d, &rec);
}

// Compares three ways to the same page: the pipeline fed whole, the converter alone on an
// assembled page, and the pipeline fed in bands. Agreement of all three means that neither the
// cut-out nor the band borders disturb the conversion.
TEST(PipelineResolution, SimplexPageComesOutConverted) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto rec = askedSimplex(c);
        CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, c.spp, c.rawRes);
        ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);

        // Sizes are asserted before the bytes, so a wrong size ends the test with a clear message
        // instead of a long byte difference.
        ASSERT_EQ(out.getWidth(), kW * c.outX / c.rawRes);
        ASSERT_EQ(out.getHeight(), kH * c.outY / c.rawRes);
        EXPECT_EQ(out.getSpp(), c.spp);
        EXPECT_EQ(info(out).lXResolution, c.outX);
        EXPECT_EQ(info(out).lYResolution, c.outY);

        CImg expected = makePage(kPattern, kW, kH, c.spp, c.rawRes, c.rawRes);
        // convertAlone works in place: `expected` goes in at the scanner's resolution and comes
        // out at the one asked for.
        ASSERT_EQ(convertAlone(expected, c.outX, c.outY), RTN_OK);
        EXPECT_EQ(bytesOf(out), bytesOf(expected));

        CImg banded;
        // The record from the whole page is used again on purpose: the first run must leave
        // nothing in it that changes the second.
        ASSERT_EQ(simplexInBands(banded, rec, c), RTN_OK);
        EXPECT_EQ(bytesOf(banded), bytesOf(out));
        EXPECT_EQ(banded.getHeight(), out.getHeight());
    }
}

TEST(PipelineResolution, SamePageAtTheScannersResolutionPassesUnchanged) {
    // Output and raw resolution are equal here, so the page should come through with its size and
    // pixels untouched.
    const Case c{"grey 300", 1, 300, 300, 300};
    auto rec = askedSimplex(c);
    CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, 1, 300);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_EQ(out.getWidth(), kW);
    ASSERT_EQ(out.getHeight(), kH);
    // The cut-out lays the page into lines of the output width: the scanner's padding byte
    // does not reach the caller.
    EXPECT_EQ(out.getSync(), kW);
    // The mask matches the byte the page stores, as kPattern climbs to 698 on this page.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(pixel(out, x, y), kPattern(x, y, 0) & 0xFF) << x << "," << y;
}

TEST(PipelineResolution, OnlyTheLowByteOfTheMoireFlagCounts) {
    const Case c{"grey 300 to 200", 1, 300, 200, 200};
    auto rec = askedSimplex(c);
    rec.NormalFilterInfo.bReduceMoire = 0x100;  // low byte clear: the plain converter runs
    CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, 1, 300);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    // 45 * 200 / 300 is 30 and 31 * 200 / 300 truncates to 20, so the size alone proves that a
    // conversion took place.
    EXPECT_EQ(out.getWidth(), 30);
    EXPECT_EQ(out.getHeight(), 20);
}

TEST(PipelineResolution, AnOutputWithoutResolutionIsRefused) {
    const Case c{"grey 300 to 0", 1, 300, 0, 0};
    auto rec = askedSimplex(c);
    CImg out, raw = rawSimplexBand(kPattern, kW, 0, kH, 1, 300);
    // The refusal must come as a parameter error and leave the output image null, so a caller
    // cannot take a half-built page for a result.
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
    // Needs more than 7 raw lines: with fewer, the first band would also be the last and
    // FilterDuplexLast would not be called. For 55 lines there are seven bands of 7 and a last one
    // of 6.
    for (int32_t first = 0; first < rawLines; first += 7) {
        const int32_t n = std::min(7, rawLines - first);
        CImg raw = rawDuplexBand(kPattern, kBackPattern, kW, first, n, c.rawRes, c.spp);
        int rc;
        // The first band is tested before the last, and a band is the last when it reaches
        // rawLines exactly. With 70 lines the band from 63 ends at 70 and closes the page.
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
        // The back needs its late lines too, so the raw feed is longer than the sheet: 40 + 15 =
        // 55 lines at 300 dpi and 40 + 30 = 70 at 600.
        const int32_t rawLines = lines + getOffset(c.rawRes);

        // The sides as the pipeline cuts them at the scanner's resolution, then converted
        // alone: what the pipeline must give when the conversion is asked of it.
        const Case same{c.name, c.spp, c.rawRes, c.rawRes, c.rawRes};
        auto plainRec = askedDuplex(same, lines);
        CImg plainFront, plainBack;
        ASSERT_EQ(duplexPage(plainFront, plainBack, plainRec, same, rawLines, false), RTN_OK);
        // Guards the comparison further down: two empty backs would also compare equal.
        ASSERT_FALSE(plainBack.isNull());
        // The heights are read now because the next two calls convert both images in place. They
        // are taken from the images rather than assumed, so the test does not fix how many lines
        // each side gets.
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
        // Same record, now in bands of 7. With a delay of 15 lines the back begins inside the
        // third band, so a side that starts in the middle of a band is covered.
        ASSERT_EQ(duplexPage(bandFront, bandBack, rec, c, rawLines, true), RTN_OK);
        EXPECT_EQ(bytesOf(bandFront), bytesOf(front));
        EXPECT_EQ(bytesOf(bandBack), bytesOf(back));
    }
}

TEST(PipelineResolution, FolioJoinsTheConvertedSides) {
    // Without a delay both sides begin on the same raw line, and the joined page can be compared
    // with them line by line.
    OffsetFor offset(0);
    // One grey case that shrinks and one colour case that enlarges: the joined page is 60 pixels
    // wide in the first and 180 in the second.
    for (const Case& c : {kCases[0], kCases[3]}) {
        SCOPED_TRACE(c.name);
        auto rec = askedDuplex(c, kH);
        CImg front, back;
        ASSERT_EQ(duplexPage(front, back, rec, c, kH, false), RTN_OK);

        // Only this flag differs from the run above, so its two separate sides serve as the
        // reference for the halves.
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
                    // The back goes to the right half in the same left-to-right order as the
                    // separate back page.
                    ASSERT_EQ(pixel(joined, w + x, y, s), pixel(back, x, y, s)) << x << "," << y;
                }
    }
}

TEST(PipelineResolution, SideShorterThanTheSensorOffsetStaysEmpty) {
    // 73 lines of offset at 300 dpi and a sheet of 10 lines: the back has no lines.
    const Case c{"grey 300 to 200", 1, 300, 200, 200};
    auto rec = askedDuplex(c, 10);
    CImg front, back;
    // No OffsetFor here: the test relies on the default offset, which the other tests have to put
    // back.
    ASSERT_EQ(duplexPage(front, back, rec, c, 10, false), RTN_OK);
    EXPECT_EQ(front.getWidth(), 30);
    EXPECT_TRUE(back.isNull());
}

// A sheet the corner detection finds, on a page wider and longer than the sheet.
constexpr int32_t kPageW = 400;
constexpr int32_t kPageH = 520;
const LevelSheet kSheet{60, 50, 280, 380};

tagDETECT4POINTSINFO cornerRecord() {
    // Everything is zeroed because expectScaled also compares the size and margins of two separate
    // records, and fields the detector does not fill must be equal in both.
    tagDETECT4POINTSINFO p;
    std::memset(&p, 0, sizeof p);
    p.ulSize = 100;
    // Counts the lines from the sheet's lower edge to the page's end.
    p.lBottomMargin = kPageH - (kSheet.top + kSheet.height);
    return p;
}

// The detector's answer at the scanner's resolution, as a page asked at that resolution
// returns it.
void expectFound(const tagDETECT4POINTSINFO& p) {
    // The detector only estimates the edges, hence the tolerance of 3 pixels. This check has to
    // come before expectScaled: a record left at zero would pass there, since zero scales to zero.
    const int32_t right = kSheet.left + kSheet.width, bottom = kSheet.top + kSheet.height;
    EXPECT_NEAR(p.LeftTop.x, kSheet.left, 3);
    EXPECT_NEAR(p.LeftTop.y, kSheet.top, 3);
    EXPECT_NEAR(p.RightTop.x, right, 3);
    EXPECT_NEAR(p.LeftBottom.y, bottom, 3);
    EXPECT_NEAR(p.RightBottom.x, right, 3);
    EXPECT_NEAR(p.RightBottom.y, bottom, 3);
}

// `got` is `raw` with every position brought from 300 dpi to 200 across and 600 down, each
// truncated toward zero; the slant, size and margins are not positions and stay.
void expectScaled(const tagDETECT4POINTSINFO& got, const tagDETECT4POINTSINFO& raw) {
    // Multiplies before dividing: 61 * 200 / 300 gives 40, while dividing first would give 0.
    auto x = [](int32_t v) { return v * 200 / 300; };
    auto y = [](int32_t v) { return v * 600 / 300; };
    EXPECT_EQ(got.LeftTop.x, x(raw.LeftTop.x));
    EXPECT_EQ(got.LeftTop.y, y(raw.LeftTop.y));
    EXPECT_EQ(got.RightTop.x, x(raw.RightTop.x));
    EXPECT_EQ(got.RightTop.y, y(raw.RightTop.y));
    EXPECT_EQ(got.LeftBottom.x, x(raw.LeftBottom.x));
    EXPECT_EQ(got.LeftBottom.y, y(raw.LeftBottom.y));
    EXPECT_EQ(got.RightBottom.x, x(raw.RightBottom.x));
    EXPECT_EQ(got.RightBottom.y, y(raw.RightBottom.y));
    EXPECT_EQ(got.rectDoc.left, x(raw.rectDoc.left));
    EXPECT_EQ(got.rectDoc.top, y(raw.rectDoc.top));
    EXPECT_EQ(got.rectDoc.right, x(raw.rectDoc.right));
    EXPECT_EQ(got.rectDoc.bottom, y(raw.rectDoc.bottom));
    EXPECT_EQ(got.vectorSlant.x, raw.vectorSlant.x);
    EXPECT_EQ(got.vectorSlant.y, raw.vectorSlant.y);
    EXPECT_EQ(got.Size.cx, raw.Size.cx);
    EXPECT_EQ(got.Size.cy, raw.Size.cy);
    EXPECT_EQ(got.lTopMargin, raw.lTopMargin);
    EXPECT_EQ(got.lBottomMargin, raw.lBottomMargin);
}

// One simplex page of the sheet, whole or in bands of 64 lines, with a fresh corner record.
tagDETECT4POINTSINFO simplexCorners(int32_t outX, int32_t outY, bool banded) {
    auto rec = simplexRecord(kPageW, kPageH, 300);
    askResolution(rec.OutImageInfo, rec.RawImageInfo, outX, outY);
    tagDETECT4POINTSINFO points = cornerRecord();
    // The record keeps a pointer to the local `points`, which therefore has to live until the last
    // band is through; the caller gets a copy.
    rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
    CImg out;
    // Unbanded, the step is the whole page and the loop runs once. Banded, 520 lines make eight
    // bands of 64 and a last one of 8.
    for (int32_t first = 0; first < kPageH; first += banded ? 64 : kPageH) {
        const int32_t n = std::min(banded ? 64 : kPageH, kPageH - first);
        CImg raw = rawSimplexBand(sheetScan(kSheet), kPageW, first, n);
        int rc;
        if (!banded)
            rc = FilterSimplex(out, raw, &rec);
        else if (first == 0)
            rc = FilterSimplexFirst(out, raw, &rec);
        else if (first + n < kPageH)
            rc = FilterSimplexMiddle(out, raw, &rec);
        else
            rc = FilterSimplexLast(out, raw, &rec);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(rc, RTN_OK) << "band from line " << first;
    }
    EXPECT_EQ(out.getHeight(), kPageH * outY / 300);
    return points;
}

TEST(PipelineResolution, CornerRecordFollowsThePageOncePerPage) {
    const tagDETECT4POINTSINFO found = simplexCorners(300, 300, false);
    expectFound(found);
    // A second rescale would show here: y would come out four times the found value instead of
    // twice.
    expectScaled(simplexCorners(200, 600, false), found);

    // Bands: the answer comes at the page's end and is rescaled once.
    const tagDETECT4POINTSINFO bandsFound = simplexCorners(300, 300, true);
    expectFound(bandsFound);
    // Compared with the banded answer, not the whole-page one, since the two detections need only
    // agree within the tolerance.
    expectScaled(simplexCorners(200, 600, true), bandsFound);
}

TEST(PipelineResolution, DuplexCornerRecordsFollowTheirSides) {
    OffsetFor offset(0);
    // The back sensor sees the sheet mirrored across the feed.
    const Sample front = sheetScan(kSheet);
    // Pixel 0 of the back line takes pixel 399 of the front. The same expectFound serves both
    // sides later, so the back's corners must come out unmirrored.
    const Sample back = [front](int x, int y, int c) { return front(kPageW - 1 - x, y, c); };
    // Returns void so that ASSERT_EQ can be used inside; a failure there leaves only the lambda
    // and the test goes on with its later checks.
    auto corners = [&](int32_t outX, int32_t outY, tagDETECT4POINTSINFO& f, tagDETECT4POINTSINFO& b) {
        auto rec = duplexRecord(kPageW, kPageH, 300);
        askResolution(rec.OutImageInfo, rec.RawImageInfo, outX, outY);
        // Both records are filled anew on each call, so the second run cannot pass on corners left
        // by the first.
        f = cornerRecord();
        b = cornerRecord();
        rec.FrontSpecialFilterInfo.pDetect4PointsInfo = &f;
        rec.BackSpecialFilterInfo.pDetect4PointsInfo = &b;
        CImg frontOut, backOut;
        for (int32_t first = 0; first < kPageH; first += 64) {
            const int32_t n = std::min(64, kPageH - first);
            CImg raw = rawDuplexBand(front, back, kPageW, first, n, 300);
            int rc;
            if (first == 0)
                rc = FilterDuplexFirst(frontOut, backOut, raw, &rec);
            else if (first + n < kPageH)
                rc = FilterDuplexMiddle(frontOut, backOut, raw, &rec);
            else
                rc = FilterDuplexLast(frontOut, backOut, raw, &rec);
            ASSERT_EQ(rc, RTN_OK) << "band from line " << first;
        }
        EXPECT_EQ(frontOut.getHeight(), kPageH * outY / 300);
        EXPECT_EQ(backOut.getHeight(), kPageH * outY / 300);
    };
    tagDETECT4POINTSINFO frontFound, backFound, frontPoints, backPoints;
    corners(300, 300, frontFound, backFound);
    expectFound(frontFound);
    expectFound(backFound);
    corners(200, 600, frontPoints, backPoints);
    expectScaled(frontPoints, frontFound);
    expectScaled(backPoints, backFound);
}

// The using declaration makes applyDetectedResolution public, so the test can give it a resolution
// directly instead of having one detected.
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
    // Traced for 300 to 200: -3 becomes -2, 451 becomes 300 (from 300.67) and 310 becomes 206
    // (from 206.67).
    points.rectDoc = {-3, 0, 451, 310};
    rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
    CImg scratch;
    // Must precede applyDetectedResolution: the pipeline learns from this record where the corners
    // to be rescaled are.
    ASSERT_EQ(pipe.setInfo(scratch, &rec), RTN_OK);

    CImg page = makePage(kPattern, kW, kH, 1, 300, 300);
    // Copied before the call, which converts `page` in place.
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
    // A resolution of 0 stands for nothing detected and counts as success, not as an error.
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
    // The record asks for 200 dpi, yet the page keeps its 45 by 31 pixels.
    ASSERT_EQ(NormalFilterSimplex(out, in, &rec, true), RTN_OK);
    EXPECT_EQ(out.getWidth(), kW);
    EXPECT_EQ(out.getHeight(), kH);
}

}  // namespace
