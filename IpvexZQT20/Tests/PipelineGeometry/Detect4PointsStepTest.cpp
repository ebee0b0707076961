// The corner steps on their own: which detector commands a page sends, how the records are
// checked, and where the answers land.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "GeometryFixtures.h"
#include "Pipeline/Geometry/CDetect4Points.h"
#include "TestImages.h"

using namespace geotest;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using ipvextest::info;

namespace {

// The sheet as the collection step hands it on: 8-bit line order, left to right.
CImg collectedBand(const Sheet& s, const Look& look, int32_t w, int32_t first, int32_t lines, int32_t res,
                   bool mirror = false) {
    // The row number counts within the band while first + y counts within the page, so bands cut
    // with successive first values join into one sheet. With mirror set, column x samples column w
    // - 1 - x; at width 400, column 0 shows page column 399.
    CImg img;
    // The third argument makes the row pitch equal to the width, and the fill loop relies on that
    // when it indexes with y * w + x. If creation fails, the image goes back unfilled.
    if (!img.createImg(w, lines, w, 8, 1, Kdi::LINE_ORDER, res, res) || img.isNull()) return img;
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < w; ++x)
            info(img).pImage[static_cast<int64_t>(y) * w + x] =
                static_cast<uint8_t>(sampleAt(s, look, mirror ? w - 1 - x : x, first + y));
    return img;
}

// The whole record is zeroed first, so a corner that still reads 0 after a call shows that no
// answer was written. The size decides which form the steps see: 100 is the full form, 96 the one
// without trims, and 80 is refused.
tagDETECT4POINTSINFO pointsRecord(int32_t size = 100) {
    tagDETECT4POINTSINFO p;
    std::memset(&p, 0, sizeof p);
    p.ulSize = size;
    return p;
}

// The record keeps the pointer p, so the points record must outlive every call that uses it. A
// test can change that points record after this call and the step sees the change.
tagDETECT4POINTSPARAM simplexParam(tagDETECT4POINTSINFO* p, int32_t w, int32_t h) {
    tagDETECT4POINTSPARAM r;
    std::memset(&r, 0, sizeof r);
    r.ulSize = DETECT4POINTSPARAM_SIZE;
    r.pInfo = p;
    // The loop runs by reference, so it replaces the zeros left by memset with -1 in each sensor
    // position.
    for (int32_t& v : r.lSensorPos) v = -1;
    r.lWidth = w;
    r.lHeight = h;
    return r;
}

// The front image is an argument of the step call, but the back image travels inside this record
// as a pointer. Both points records and the back image must therefore stay alive while the step
// uses the record.
tagDETECT4POINTSDUPLEXPARAM duplexParam(tagDETECT4POINTSINFO* f, tagDETECT4POINTSINFO* b, CImg* back, int32_t w,
                                        int32_t h) {
    tagDETECT4POINTSDUPLEXPARAM r;
    std::memset(&r, 0, sizeof r);
    r.ulSize = DETECT4POINTSDUPLEXPARAM_SIZE;
    r.pFront = f;
    r.pBack = b;
    for (int32_t& v : r.lSensorPos) v = -1;
    r.lWidth = w;
    r.lHeight = h;
    r.pBackImage = back;
    return r;
}

// Wraps either step class and notes each detector command on its way through the virtual
// Detect4Points. The command is stored before it is forwarded, so one that fails is listed too,
// and the real detector still does the work.
template <class Step>
struct Recording : Step {
    std::vector<int32_t> commands;
    int Detect4Points(CImg& band, int32_t command) override {
        commands.push_back(command);
        return Step::Detect4Points(band, command);
    }
};

using Cmds = std::vector<int32_t>;

// Straight-line distance between a found integer corner and the exact corner of the drawn sheet,
// so one tolerance covers an error in both directions.
double dist(const tagPOINT32& a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Centred in a 400 x 600 page and turned by 3 degrees. The corners come to about (63, 42), (363,
// 58), (337, 558) and (37, 542), so the whole sheet lies on the page with backing on all sides.
const Sheet kSheet{200, 300, 300, 500, 3};

TEST(Detect4Points, WholePageSendsFirstResultRelease) {
    CImg page = collectedBand(kSheet, Look{}, 400, 0, 600, 200);
    auto points = pointsRecord();
    auto rec = simplexParam(&points, 400, 600);
    Recording<CDetect4Points> step;
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    // A page handed over in one call goes from DETECT_FIRST straight to DETECT_RESULT, with no
    // DETECT_LAST in between. The release at the end is why the detector must read as closed on
    // the next line.
    EXPECT_EQ(step.commands, (Cmds{DETECT_OPEN, DETECT_FIRST, DETECT_RESULT, DETECT_RELEASE}));
    EXPECT_FALSE(step.detectorOpen());
    EXPECT_LT(dist(points.LeftTop, kSheet.corner(0)), 6);
    EXPECT_LT(dist(points.RightTop, kSheet.corner(1)), 6);
    EXPECT_LT(dist(points.RightBottom, kSheet.corner(2)), 6);
    EXPECT_LT(dist(points.LeftBottom, kSheet.corner(3)), 6);
    // The slant is a direction vector along the top edge, so atan2 gives its angle whatever its
    // length. The angle is positive because y grows downwards and the right end of the sheet lies
    // lower.
    EXPECT_NEAR(std::atan2(points.vectorSlant.y, points.vectorSlant.x) * 180 / M_PI, 3.0, 0.5);
    EXPECT_NEAR(points.rectDoc.left, kSheet.left(), 6);
    EXPECT_NEAR(points.rectDoc.top, kSheet.top(), 6);
    EXPECT_NEAR(points.rectDoc.right, kSheet.right(), 6);
    EXPECT_NEAR(points.rectDoc.bottom, kSheet.bottom(), 6);
    // The band itself is not touched.
    EXPECT_EQ(page.getWidth(), 400);
    EXPECT_EQ(info(page).pImage[0], 180);
}

TEST(Detect4Points, BandsSendOpenFirstMiddleLastResultRelease) {
    auto points = pointsRecord();
    auto rec = simplexParam(&points, 400, 600);
    Recording<CDetect4Points> step;
    // Four bands of 150 lines start at 0, 150, 300 and 450. The first goes to IPFirstInterface,
    // the next two to IPMiddleInterface and the one at 450 to IPLastInterface, which also fetches
    // the result and releases the detector.
    for (int first = 0; first < 600; first += 150) {
        CImg band = collectedBand(kSheet, Look{}, 400, first, 150, 200);
        const int rc = first == 0     ? step.IPFirstInterface(band, &rec)
                       : first < 450 ? step.IPMiddleInterface(band, &rec)
                                     : step.IPLastInterface(band, &rec);
        ASSERT_EQ(rc, RTN_OK) << first;
    }
    EXPECT_EQ(step.commands, (Cmds{DETECT_OPEN, DETECT_FIRST, DETECT_MIDDLE, DETECT_MIDDLE, DETECT_LAST, DETECT_RESULT,
                                   DETECT_RELEASE}));
    EXPECT_LT(dist(points.LeftTop, kSheet.corner(0)), 6);
    EXPECT_LT(dist(points.RightBottom, kSheet.corner(2)), 6);
}

TEST(Detect4Points, ASecondPageReleasesTheFirstPagesDetector) {
    auto points = pointsRecord();
    auto rec = simplexParam(&points, 400, 600);
    Recording<CDetect4Points> step;
    CImg band = collectedBand(kSheet, Look{}, 400, 0, 150, 200);
    ASSERT_EQ(step.IPFirstInterface(band, &rec), RTN_OK);
    EXPECT_TRUE(step.detectorOpen());
    // The first page is left unfinished on purpose, with its detector open. Clearing the list here
    // leaves just the second page's commands for the comparison, and these must begin with the
    // release of the old detector.
    step.commands.clear();
    CImg again = collectedBand(kSheet, Look{}, 400, 0, 150, 200);
    ASSERT_EQ(step.IPFirstInterface(again, &rec), RTN_OK);
    EXPECT_EQ(step.commands, (Cmds{DETECT_RELEASE, DETECT_OPEN, DETECT_FIRST}));
}

TEST(Detect4Points, LastBandTakesTheSizeAndMarginsOfTheRecordAtThatTime) {
    auto points = pointsRecord();
    auto rec = simplexParam(&points, 400, 600);
    CDetect4Points step;
    CImg band = collectedBand(kSheet, Look{}, 400, 0, 300, 200);
    ASSERT_EQ(step.IPFirstInterface(band, &rec), RTN_OK);
    // The caller hands a different record object at the end, with the length now known.
    auto late = pointsRecord();
    late.Size = {0, 520};
    late.lTopMargin = 7;
    late.lBottomMargin = 9;
    // A second parameter record points at the late points record. The step thus sees two different
    // points records during one page, and the checks below tell which of them receives what.
    auto lastRec = simplexParam(&late, 400, 600);
    CImg rest = collectedBand(kSheet, Look{}, 400, 300, 300, 200);
    ASSERT_EQ(step.IPLastInterface(rest, &lastRec), RTN_OK);
    // The answer goes to the record taken at setInfo, with the late size copied into it.
    EXPECT_EQ(points.Size.cy, 520);
    EXPECT_EQ(points.lTopMargin, 7);
    EXPECT_EQ(points.lBottomMargin, 9);
    EXPECT_LT(dist(points.LeftTop, kSheet.corner(0)), 6);
    // The late record supplies values but gets no corners, so its zeroed LeftTop stays as it was.
    EXPECT_EQ(late.LeftTop.x, 0);
}

TEST(Detect4Points, RecordChecks) {
    CImg page = collectedBand(kSheet, Look{}, 400, 0, 600, 200);
    CDetect4Points step;
    // Each refusal is provoked on the same step and page, and the accepted call at the end shows
    // that the earlier refusals do not block later use of the step.
    EXPECT_EQ(step.IPInterface(page, nullptr), RTN_PAR);
    auto points = pointsRecord(80);
    auto rec = simplexParam(&points, 400, 600);
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    rec.pInfo = nullptr;
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    rec.pInfo = &points;
    rec.ulSize = 40;
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    // 96 bytes: no trims, but the simplex step takes it.
    points = pointsRecord(96);
    points.lTopTrim = 50;  // beyond the short record: never read
    rec = simplexParam(&points, 400, 600);
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_LT(dist(points.LeftTop, kSheet.corner(0)), 6);
}

TEST(Detect4Points, TrimsMoveTheCornersInward) {
    CImg page = collectedBand(kSheet, Look{}, 400, 0, 600, 200);
    auto points = pointsRecord();
    points.lTopTrim = points.lBottomTrim = points.lLeftTrim = points.lRightTrim = 20;
    auto rec = simplexParam(&points, 400, 600);
    CDetect4Points step;
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    // The sheet is turned, so its sides are measured along the found edges and not as differences
    // of x or y. A trim of 20 at both ends takes 40 off each side: 300 becomes 260 and 500 becomes
    // 460.
    const double w = std::hypot(points.RightTop.x - points.LeftTop.x, points.RightTop.y - points.LeftTop.y);
    const double h = std::hypot(points.LeftBottom.x - points.LeftTop.x, points.LeftBottom.y - points.LeftTop.y);
    EXPECT_NEAR(w, 300 - 40, 6);
    EXPECT_NEAR(h, 500 - 40, 6);
}

TEST(Detect4Points, BlankPageFallsBackWithoutFailing) {
    // No sheet at all: the detector answers the scanned area less the margins.
    const Sheet none{-1000, -1000, 1, 1, 0};
    // The 1 x 1 sheet at (-1000, -1000) reaches no pixel of the page, and neither does its shadow,
    // so every sample is the backing level 180.
    CImg page = collectedBand(none, Look{}, 300, 0, 400, 200);
    auto points = pointsRecord();
    points.lBottomMargin = 20;
    auto rec = simplexParam(&points, 300, 400);
    CDetect4Points step;
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    // No exact rectangle is expected here. It must lie within the 300 x 400 page and have a
    // positive width and height, so that later steps get an area they can cut.
    EXPECT_GE(points.rectDoc.left, 0);
    EXPECT_LE(points.rectDoc.right, 300);
    EXPECT_GE(points.rectDoc.top, 0);
    EXPECT_LE(points.rectDoc.bottom, 400);
    EXPECT_GT(points.rectDoc.right - points.rectDoc.left, 0);
    EXPECT_GT(points.rectDoc.bottom - points.rectDoc.top, 0);
}

TEST(Detect4Points, DetectorFailuresAreCode2) {
    // A 16-bit band cannot be searched.
    CImg page;
    ASSERT_TRUE(page.createImg(64, 32, 16, 1, Kdi::LINE_ORDER, 200, 200));
    auto points = pointsRecord();
    auto rec = simplexParam(&points, 64, 32);
    CDetect4Points step;
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    // The refused call must leave the corner at the 0 that pointsRecord put there.
    EXPECT_EQ(points.LeftTop.x, 0);
    // An empty page has nothing to measure: the record stays.
    CImg empty;
    EXPECT_EQ(step.IPInterface(empty, &rec), RTN_OK);
    EXPECT_FALSE(step.detectorOpen());
}

// ---- both sides ----

struct DuplexScan {
    CImg front, back;
};

// The front sensor sees the shadow after the bottom edge, the back sensor (mirrored) the one
// before the top edge.
DuplexScan duplexBands(const Sheet& s, int32_t w, int32_t first, int32_t lines, int32_t res) {
    // Each side keeps one of the two default shadow lines of 4 pixels. Setting the other width to
    // 0 removes it, because sampleAt asks for a distance above 0 and at most the width.
    Look f, b;
    f.topShadow = 0;
    b.bottomShadow = 0;
    return DuplexScan{collectedBand(s, f, w, first, lines, res), collectedBand(s, b, w, first, lines, res, true)};
}

TEST(Detect4PointsDuplex, WholePageAndBands) {
    // The corners come to about (59, 45), (359, 55), (341, 575) and (41, 565). Mirroring swaps
    // left and right, so corner 1 becomes the back's left-top at about (400 - 359, 55) = (41, 55),
    // and corner 3 becomes its right-bottom.
    const Sheet s{200, 310, 300, 520, 2};
    {
        DuplexScan scan = duplexBands(s, 400, 0, 600, 200);
        auto front = pointsRecord(), back = pointsRecord();
        auto rec = duplexParam(&front, &back, &scan.back, 400, 600);
        Recording<CDetect4PointsDuplex> step;
        ASSERT_EQ(step.IPInterface(scan.front, &rec), RTN_OK);
        // With both sides at hand in one call, the duplex step sends DETECT_PAGE where the simplex
        // step sends DETECT_FIRST.
        EXPECT_EQ(step.commands, (Cmds{DETECT_OPEN, DETECT_PAGE, DETECT_RESULT, DETECT_RELEASE}));
        EXPECT_LT(dist(front.LeftTop, s.corner(0)), 8);
        EXPECT_LT(dist(front.RightBottom, s.corner(2)), 8);
        // The back answer lies in the mirrored back image.
        EXPECT_LT(dist(back.LeftTop, Pt{400 - s.corner(1).x, s.corner(1).y}), 8);
        EXPECT_LT(dist(back.RightBottom, Pt{400 - s.corner(3).x, s.corner(3).y}), 8);
        // Each rectangle takes the smaller coordinate of each pair of corners.
        for (const tagDETECT4POINTSINFO* p : {&front, &back}) {
            EXPECT_EQ(p->rectDoc.left, std::min(p->LeftTop.x, p->LeftBottom.x));
            EXPECT_EQ(p->rectDoc.top, std::min(p->LeftTop.y, p->RightTop.y));
            // The minimum holds for the right and bottom sides too, so this is not the bounding
            // box. On the front the right corners lie near 359 and 341, and the rectangle ends
            // near 341.
            EXPECT_EQ(p->rectDoc.right, std::min(p->RightTop.x, p->RightBottom.x));
            EXPECT_EQ(p->rectDoc.bottom, std::min(p->LeftBottom.y, p->RightBottom.y));
        }
    }
    {
        auto front = pointsRecord(), back = pointsRecord();
        Recording<CDetect4PointsDuplex> step;
        for (int first = 0; first < 600; first += 200) {
            // Both images live for one band only, so the parameter record is rebuilt each time
            // with the new back image. The points records stay outside the loop because the
            // answers arrive in them with the last band.
            DuplexScan scan = duplexBands(s, 400, first, 200, 200);
            auto rec = duplexParam(&front, &back, &scan.back, 400, 600);
            const int rc = first == 0     ? step.IPFirstInterface(scan.front, &rec)
                           : first < 400 ? step.IPMiddleInterface(scan.front, &rec)
                                         : step.IPLastInterface(scan.front, &rec);
            ASSERT_EQ(rc, RTN_OK) << first;
        }
        EXPECT_EQ(step.commands,
                  (Cmds{DETECT_OPEN, DETECT_FIRST, DETECT_MIDDLE, DETECT_LAST, DETECT_RESULT, DETECT_RELEASE}));
        EXPECT_LT(dist(front.LeftTop, s.corner(0)), 8);
        EXPECT_LT(dist(back.RightBottom, Pt{400 - s.corner(3).x, s.corner(3).y}), 8);
    }
}

TEST(Detect4PointsDuplex, RecordChecks) {
    DuplexScan scan = duplexBands(kSheet, 400, 0, 600, 200);
    // The back record starts in the 96-byte form that the simplex step accepts. Each later check
    // repairs the previous defect before it brings in the next, so every refusal has a single
    // cause.
    auto front = pointsRecord(), back = pointsRecord(96);
    auto rec = duplexParam(&front, &back, &scan.back, 400, 600);
    CDetect4PointsDuplex step;
    // The duplex step needs both records in the full form.
    EXPECT_EQ(step.IPInterface(scan.front, &rec), RTN_PAR);
    back.ulSize = 100;
    rec.pBack = nullptr;
    EXPECT_EQ(step.IPInterface(scan.front, &rec), RTN_PAR);
    rec.pBack = &back;
    rec.ulSize = 48;
    EXPECT_EQ(step.IPInterface(scan.front, &rec), RTN_PAR);
    EXPECT_EQ(step.IPInterface(scan.front, nullptr), RTN_PAR);
    rec.ulSize = DETECT4POINTSDUPLEXPARAM_SIZE;
    EXPECT_EQ(step.IPInterface(scan.front, &rec), RTN_OK);
}

}  // namespace
