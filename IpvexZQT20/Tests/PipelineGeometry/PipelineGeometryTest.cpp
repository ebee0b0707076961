// The sheet-finding steps inside the model pipeline, driven through the library's entry
// points as the data source drives them: a bright sheet turned by a few degrees on the
// darker backing comes out upright and cut to the sheet, at the output resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "EntryPoints.h"
#include "GeometryFixtures.h"
#include "TestImages.h"

using namespace geotest;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

constexpr int32_t kRawRes = 200;
constexpr int32_t kOutRes = 100;
constexpr int32_t kWidth = 400;  // one side, raw pixels
constexpr int32_t kHeight = 640;

const Sheet kSheet{200, 300, 300, 500, 3};
// Lines the scanner reads after the sheet has left (the sheet ends near line 562); the
// detector checks the length it finds against them.
constexpr int32_t kBottomMargin = 78;

tagDETECT4POINTSINFO pointsRecord() {
    tagDETECT4POINTSINFO p;
    std::memset(&p, 0, sizeof p);
    p.ulSize = 100;
    p.lBottomMargin = kBottomMargin;
    return p;
}

// Raw 200 dpi in, 100 dpi out; the output descriptor asks for the whole scan width and length.
tagFILTERSIMPLEXINFO simplexRecord(tagDETECT4POINTSINFO* points, bool deskew, bool autoSize) {
    tagFILTERSIMPLEXINFO rec = pipetest::simplexRecord(kWidth, kHeight, kRawRes);
    rec.OutImageInfo = pipetest::descriptor(kWidth / 2, kHeight / 2, kOutRes);
    rec.NormalFilterInfo.bSkewCorrection = deskew ? 1 : 0;
    rec.NormalFilterInfo.bAutoSize = autoSize ? 1 : 0;
    rec.SpecialFilterInfo.pDetect4PointsInfo = points;
    return rec;
}

double dist(const tagPOINT32& a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Fraction of the page's pixels at the paper level (the page is the sheet alone).
double paperShare(CImg& page) {
    int64_t paper = 0, all = 0;
    for (int y = 0; y < page.getHeight(); ++y)
        for (int x = 0; x < page.getWidth(); ++x, ++all) paper += std::abs(px(page, x, y) - 230) <= 12;
    return all ? static_cast<double>(paper) / all : 0;
}

void expectUprightSheet(CImg& page, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(info(page).lXResolution, kOutRes);
    EXPECT_NEAR(page.getWidth(), kSheet.w / 2, 4);
    EXPECT_NEAR(page.getHeight(), kSheet.h / 2, 4);
    EXPECT_GT(paperShare(page), 0.97);
}

TEST(PipelineGeometry, SimplexWholePageIsDeskewedAndCutToTheSheet) {
    auto points = pointsRecord();
    auto rec = simplexRecord(&points, true, true);
    CImg out, raw = rawScan(kSheet, Look{}, kWidth, 0, kHeight, kRawRes);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    expectUprightSheet(out, "whole page");
    // The corners come back at the output resolution.
    auto half = [](Pt p) { return Pt{p.x / 2, p.y / 2}; };
    EXPECT_LT(dist(points.LeftTop, half(kSheet.corner(0))), 4);
    EXPECT_LT(dist(points.RightTop, half(kSheet.corner(1))), 4);
    EXPECT_LT(dist(points.RightBottom, half(kSheet.corner(2))), 4);
    EXPECT_LT(dist(points.LeftBottom, half(kSheet.corner(3))), 4);
    EXPECT_NEAR(std::atan2(points.vectorSlant.y, points.vectorSlant.x) * 180 / M_PI, 3.0, 0.5);
}

TEST(PipelineGeometry, SimplexBandsGiveTheSamePageAtTheLastBand) {
    auto points = pointsRecord();
    auto rec = simplexRecord(&points, true, true);
    CImg whole;
    {
        auto wholePoints = pointsRecord();
        auto wholeRec = simplexRecord(&wholePoints, true, true);
        CImg raw = rawScan(kSheet, Look{}, kWidth, 0, kHeight, kRawRes);
        ASSERT_EQ(FilterSimplex(whole, raw, &wholeRec), RTN_OK);
    }
    CImg out;
    for (int first = 0; first < kHeight; first += 160) {
        CImg band = rawScan(kSheet, Look{}, kWidth, first, 160, kRawRes);
        const int rc = first == 0                  ? FilterSimplexFirst(out, band, &rec)
                       : first + 160 < kHeight ? FilterSimplexMiddle(out, band, &rec)
                                               : FilterSimplexLast(out, band, &rec);
        ASSERT_EQ(rc, RTN_OK) << first;
        if (first + 160 < kHeight) {
            EXPECT_TRUE(out.isNull()) << first;
        }
    }
    expectUprightSheet(out, "bands");
    EXPECT_NEAR(out.getWidth(), whole.getWidth(), 1);
    EXPECT_NEAR(out.getHeight(), whole.getHeight(), 1);
    EXPECT_LT(dist(points.LeftTop, Pt{kSheet.corner(0).x / 2, kSheet.corner(0).y / 2}), 4);
}

TEST(PipelineGeometry, AutomaticSizeAloneCutsToTheBoundingBox) {
    auto points = pointsRecord();
    auto rec = simplexRecord(&points, false, true);
    CImg out, raw = rawScan(kSheet, Look{}, kWidth, 0, kHeight, kRawRes);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    EXPECT_NEAR(out.getWidth(), (kSheet.right() - kSheet.left()) / 2, 4);
    EXPECT_NEAR(out.getHeight(), (kSheet.bottom() - kSheet.top()) / 2, 4);
    // Not turned: the corners of the box show the backing, its middle the paper.
    EXPECT_NEAR(px(out, 1, 1), 180, 12);
    EXPECT_NEAR(px(out, out.getWidth() - 2, out.getHeight() - 2), 180, 12);
    EXPECT_NEAR(px(out, out.getWidth() / 2, out.getHeight() / 2), 230, 12);
}

TEST(PipelineGeometry, NeitherSwitchCutsOutTheWantedArea) {
    // The wanted area: 60 x 80 output pixels from (10, 20), at the output resolution.
    tagFILTERSIMPLEXINFO rec = simplexRecord(nullptr, false, false);
    rec.OutImageInfo.lXpos = 10;
    rec.OutImageInfo.lYpos = 20;
    rec.OutImageInfo.lWidth = 60;
    rec.OutImageInfo.lHeight = 80;
    const auto f = [](int x, int y, int) { return (x / 2 + 3 * (y / 2)) & 0xFF; };
    CImg out, raw = pipetest::rawSimplexBand(f, kWidth, 0, kHeight, 1, kRawRes);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_EQ(out.getWidth(), 60);
    ASSERT_EQ(out.getHeight(), 80);
    // The same page converted alone, then the window taken by hand.
    CImg ref = pipetest::makePage(f, kWidth, kHeight, 1, kRawRes, kRawRes);
    ASSERT_EQ(pipetest::convertAlone(ref, kOutRes, kOutRes), RTN_OK);
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 60; x += 5) ASSERT_EQ(px(out, x, y), px(ref, x + 10, y + 20)) << x << "," << y;

    // With the 4-point record there but neither switch on, the same window comes out.
    auto points = pointsRecord();
    rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
    CImg out2, raw2 = pipetest::rawSimplexBand(f, kWidth, 0, kHeight, 1, kRawRes);
    ASSERT_EQ(FilterSimplex(out2, raw2, &rec), RTN_OK);
    EXPECT_EQ(bytesOf(out2), bytesOf(out));
}

TEST(PipelineGeometry, DeskewWithoutAutomaticSizeKeepsTheWantedSize) {
    auto points = pointsRecord();
    auto rec = simplexRecord(&points, true, false);
    rec.OutImageInfo.lWidth = 180;
    rec.OutImageInfo.lHeight = 280;
    CImg out, raw = rawScan(kSheet, Look{}, kWidth, 0, kHeight, kRawRes);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_EQ(out.getWidth(), 180);
    ASSERT_EQ(out.getHeight(), 280);
    // The upright sheet at the top left. Without a shading step there is no platen colour,
    // so right of and below the sheet the turned scan's backing shows.
    EXPECT_NEAR(px(out, 10, 10), 230, 12);
    EXPECT_NEAR(px(out, 140, 240), 230, 12);
    EXPECT_NEAR(px(out, 170, 100), 180, 12);
    EXPECT_NEAR(px(out, 50, 270), 180, 12);
}

TEST(PipelineGeometry, BlankPageComesOutWithoutFailing) {
    const Sheet none{-1000, -1000, 1, 1, 0};
    auto points = pointsRecord();
    points.lBottomMargin = 40;
    auto rec = simplexRecord(&points, true, true);
    CImg out, raw = rawScan(none, Look{}, kWidth, 0, kHeight, kRawRes);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_FALSE(out.isNull());
    EXPECT_GT(out.getWidth(), 0);
    EXPECT_LE(out.getWidth(), kWidth / 2);
    EXPECT_LE(out.getHeight(), kHeight / 2);
}

TEST(PipelineGeometry, MissingOrShortRecordsAreRefused) {
    CImg out, raw = rawScan(kSheet, Look{}, kWidth, 0, 40, kRawRes);
    const auto before = bytesOf(raw);
    // Deskew asked on the front settings without a 4-point record.
    auto rec = simplexRecord(nullptr, true, false);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    rec = simplexRecord(nullptr, false, true);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    // A record below 84 bytes: the corner step refuses it.
    auto points = pointsRecord();
    points.ulSize = 80;
    rec = simplexRecord(&points, true, true);
    EXPECT_EQ(FilterSimplex(out, raw, &rec), RTN_PAR);
    EXPECT_TRUE(out.isNull());
}

TEST(PipelineGeometry, ReversedFeedIsTurnedBeforeTheDeskew) {
    // The sheet went through upside down: its mark, near its left-top corner on the scan,
    // belongs at the bottom right of the finished page.
    Look look;
    look.mark = 120;
    auto points = pointsRecord();
    auto rec = simplexRecord(&points, true, true);
    tagFEEDINGDIRECTIONINFO feed{20, 180, 520, 0, kBottomMargin};
    rec.SpecialFilterInfo.pFeedingDirectionInfo = &feed;
    CImg out, raw = rawScan(kSheet, look, kWidth, 0, kHeight, kRawRes);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_FALSE(out.isNull());
    EXPECT_NEAR(out.getWidth(), kSheet.w / 2, 4);
    EXPECT_NEAR(out.getHeight(), kSheet.h / 2, 4);
    const int w = out.getWidth(), h = out.getHeight();
    EXPECT_NEAR(px(out, w - 20, h - 20), 120, 12);
    EXPECT_NEAR(px(out, 20, 20), 230, 12);
    EXPECT_NEAR(px(out, w - 20, 20), 230, 12);
    EXPECT_NEAR(px(out, 20, h - 20), 230, 12);
    // The record now describes the turned page (margins exchanged, corners at output resolution).
    EXPECT_EQ(points.lTopMargin, kBottomMargin);
    EXPECT_EQ(points.lBottomMargin, 0);
    EXPECT_LT(points.LeftTop.x, points.RightTop.x);
    EXPECT_LT(points.LeftTop.y, points.LeftBottom.y);
}

TEST(PipelineGeometry, CardIsCentredAcrossTheWantedArea) {
    // A level card near the top of the scan; the card feed turns it round first. The output
    // keeps the wanted size, the card centred across it and as far down as the margin read
    // before it (after the turn: the lines that followed it on the scan).
    const Sheet card{150, 120, 160, 100, 0};
    constexpr int32_t kAfter = 460;  // lines read after the card (it ends near line 174)
    tagDETECT4POINTSINFO points = pointsRecord();
    points.lBottomMargin = kAfter;
    tagFILTERSIMPLEXINFO rec = pipetest::simplexRecord(kWidth, kHeight, kRawRes);
    tagFEEDINGDIRECTIONINFO feed{20, 180, kHeight, 0, 0};
    rec.SpecialFilterInfo.bCardScan = 1;
    rec.SpecialFilterInfo.pDetect4PointsInfo = &points;
    rec.SpecialFilterInfo.pFeedingDirectionInfo = &feed;
    CImg out, raw = rawScan(card, Look{}, kWidth, 0, kHeight, kRawRes);
    ASSERT_EQ(FilterSimplex(out, raw, &rec), RTN_OK);
    ASSERT_EQ(out.getWidth(), kWidth);
    ASSERT_EQ(out.getHeight(), kHeight);
    const int left = (kWidth - 160) / 2, top = kAfter;
    EXPECT_NEAR(px(out, left + 8, top + 8), 230, 12);
    EXPECT_NEAR(px(out, left + 152, top + 92), 230, 12);
    EXPECT_NEAR(px(out, kWidth / 2, top + 50), 230, 12);
    // No shading step: what the card does not cover stays zero.
    EXPECT_EQ(px(out, left - 8, top + 50), 0);
    EXPECT_EQ(px(out, left + 168, top + 50), 0);
    EXPECT_EQ(px(out, kWidth / 2, top - 8), 0);
    EXPECT_EQ(px(out, kWidth / 2, top + 108), 0);
}

// ---- duplex ----

struct DuplexRecords {
    tagDETECT4POINTSINFO front = pointsRecord(), back = pointsRecord();
    tagFILTERDUPLEXINFO rec;
    DuplexRecords(bool deskew, bool autoSize) {
        rec = pipetest::duplexRecord(kWidth, kHeight, kRawRes);
        rec.OutImageInfo = pipetest::descriptor(kWidth / 2, kHeight / 2, kOutRes);
        for (auto* n : {&rec.FrontNormalFilterInfo, &rec.BackNormalFilterInfo}) {
            n->bSkewCorrection = deskew ? 1 : 0;
            n->bAutoSize = autoSize ? 1 : 0;
        }
        rec.FrontSpecialFilterInfo.pDetect4PointsInfo = &front;
        rec.BackSpecialFilterInfo.pDetect4PointsInfo = &back;
    }
};

// Interleaved raw lines of both sides: the front sensor sees the shadow after the bottom
// edge, the back sensor the sheet mirrored with the shadow before its top edge, and later by
// the distance between the sensors.
CImg rawDuplex(const Sheet& s, int32_t first, int32_t lines) {
    Look f, b;
    f.topShadow = 0;
    b.bottomShadow = 0;
    const int32_t delay = getOffset(kRawRes);
    return pipetest::rawDuplexBand([&](int x, int y, int) { return sampleAt(s, f, x, y); },
                                   [&](int x, int y, int) { return sampleAt(s, b, kWidth - 1 - x, y - delay); },
                                   kWidth, first, lines, kRawRes);
}

TEST(PipelineGeometry, DuplexWholePageBothSidesDeskewed) {
    ASSERT_GT(getOffset(kRawRes), 0);
    DuplexRecords r(true, true);
    CImg front, back, raw = rawDuplex(kSheet, 0, kHeight);
    ASSERT_EQ(FilterDuplex(front, back, raw, &r.rec), RTN_OK);
    expectUprightSheet(front, "front");
    expectUprightSheet(back, "back");
    auto half = [](Pt p) { return Pt{p.x / 2, p.y / 2}; };
    EXPECT_LT(dist(r.front.LeftTop, half(kSheet.corner(0))), 5);
    EXPECT_LT(dist(r.front.RightBottom, half(kSheet.corner(2))), 5);
    // The back's corners are those of its own (mirrored) image.
    EXPECT_LT(dist(r.back.LeftTop, half(Pt{kWidth - kSheet.corner(1).x, kSheet.corner(1).y})), 5);
    EXPECT_LT(dist(r.back.RightBottom, half(Pt{kWidth - kSheet.corner(3).x, kSheet.corner(3).y})), 5);
}

TEST(PipelineGeometry, DuplexBands) {
    DuplexRecords r(true, true);
    CImg front, back;
    for (int first = 0; first < kHeight; first += 160) {
        CImg band = rawDuplex(kSheet, first, 160);
        const int rc = first == 0                  ? FilterDuplexFirst(front, back, band, &r.rec)
                       : first + 160 < kHeight ? FilterDuplexMiddle(front, back, band, &r.rec)
                                               : FilterDuplexLast(front, back, band, &r.rec);
        ASSERT_EQ(rc, RTN_OK) << first;
    }
    expectUprightSheet(front, "front");
    expectUprightSheet(back, "back");
}

TEST(PipelineGeometry, DuplexBlankPageComesOutWithoutFailing) {
    const Sheet none{-1000, -1000, 1, 1, 0};
    DuplexRecords r(true, true);
    CImg front, back;
    for (int first = 0; first < kHeight; first += 320) {
        CImg band = rawDuplex(none, first, 320);
        const int rc = first == 0 ? FilterDuplexFirst(front, back, band, &r.rec)
                                  : FilterDuplexLast(front, back, band, &r.rec);
        ASSERT_EQ(rc, RTN_OK) << first;
    }
    for (CImg* side : {&front, &back}) {
        ASSERT_FALSE(side->isNull());
        EXPECT_GT(side->getWidth(), 0);
        EXPECT_LE(side->getWidth(), kWidth / 2);
        EXPECT_LE(side->getHeight(), kHeight / 2);
    }
}

TEST(PipelineGeometry, DuplexAutomaticSizeAndMissingBackRecord) {
    DuplexRecords r(false, true);
    CImg front, back, raw = rawDuplex(kSheet, 0, kHeight);
    ASSERT_EQ(FilterDuplex(front, back, raw, &r.rec), RTN_OK);
    // A side's rectangle lies inside its corners: the nearer of each pair bounds it.
    const Pt lt = kSheet.corner(0), rt = kSheet.corner(1), rb = kSheet.corner(2), lb = kSheet.corner(3);
    const double innerW = std::min(rt.x, rb.x) - std::min(lt.x, lb.x);
    const double innerH = std::min(lb.y, rb.y) - std::min(lt.y, rt.y);
    EXPECT_NEAR(front.getWidth(), innerW / 2, 5);
    EXPECT_NEAR(front.getHeight(), innerH / 2, 5);
    EXPECT_NEAR(back.getWidth(), innerW / 2, 5);
    EXPECT_NEAR(back.getHeight(), innerH / 2, 5);
    EXPECT_EQ(r.front.rectDoc.right - r.front.rectDoc.left, front.getWidth());

    // Deskew on the back without the back's 4-point record: the combination is refused.
    DuplexRecords m(true, false);
    m.rec.FrontNormalFilterInfo.bSkewCorrection = 0;
    m.rec.BackSpecialFilterInfo.pDetect4PointsInfo = nullptr;
    CImg f2, b2, raw2 = rawDuplex(kSheet, 0, kHeight);
    EXPECT_EQ(FilterDuplex(f2, b2, raw2, &m.rec), RTN_COMBINATION);
    EXPECT_TRUE(f2.isNull());
    EXPECT_TRUE(b2.isNull());
}

}  // namespace
