/*
 * Checks the command-driven legacy slant-and-size functions, the image conversion they rest on and
 * the straight-line arithmetic used to fit page edges. A caller passes the same record again and
 * again: command 0 creates an engine behind hEngine, 1 feeds pixels, 3 closes the page, 5 reads
 * the result and 4 releases. The engine tests run that sequence on drawn pages and compare it with
 * CDetectSize or with hand-worked corners. The line tests use small integer lines whose crossings
 * can be checked by head.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Detection/Common/ImageConvert.h"
#include "Detection/Engines/CDetectSize.h"
#include "Detection/Legacy/LegacySlantAndSize.h"
#include "Detection/Legacy/Straight.h"
#include "SyntheticPage.h"

namespace {

// The unsigned literal does not fit a positive int32_t, so the cast keeps its bit pattern for
// comparing with the signed return codes.
constexpr int32_t kBadRecord = static_cast<int32_t>(0x80000008u);

// The record borrows the page's pixel buffer, so the page has to outlive it and must not resize
// its pixels meanwhile.
tagKDIIMAGEINFO infoOf(synth::Page& p) {
    tagKDIIMAGEINFO i{};
    i.dwSize = KDIIMAGEINFO_SIZE;
    i.lpImage = p.pixels.data();
    i.lWidth = p.width;
    i.lHeight = p.height;
    // For 24-bit line order the legacy record counts one colour plane per line, so a 400-pixel
    // page gives 400 here; otherwise the page's own line length is used.
    i.lSync = p.bpp == 24 && p.order == 1 ? p.width : p.sync();
    i.lBps = 8;
    i.lSpp = p.bpp / 8;
    i.dwRGBOrder = p.order == 1 ? KDI_LINE_ORDER : KDI_PIXEL_ORDER;
    i.lXResolution = p.dpi;
    i.lYResolution = p.dpi;
    i.tImageSize = static_cast<uint32_t>(p.pixels.size());
    return i;
}

TEST(ImageConvert, LineOrderColourBecomesPlanar) {
    std::vector<uint8_t> buf(3000 * 2);
    // lSync is 1000, the length of one colour plane. A line holds three such planes, so the
    // converted sync has to be 1000 * 3 = 3000.
    tagKDIIMAGEINFO i{KDIIMAGEINFO_SIZE, buf.data(), 0, 0, 1000, 2, 1000, 6000, 8, 3, KDI_LINE_ORDER, 300, 200};
    CImg::tagIMGSET s{};
    Convert_KDIIMAGEINFOtoIMGSET(&i, s);
    EXPECT_EQ(s.sync, 3000);
    EXPECT_EQ(s.pixelorder, 1);
    EXPECT_EQ(s.bpp, 24);
    EXPECT_EQ(s.xdpi, 300);
    EXPECT_EQ(s.ydpi, 200);
    i.dwRGBOrder = KDI_PIXEL_ORDER;
    // In pixel order lSync already spans the three bytes of a pixel, so 3000 must come through
    // without being tripled again.
    i.lSync = 3000;
    Convert_KDIIMAGEINFOtoIMGSET(&i, s);
    EXPECT_EQ(s.sync, 3000);
    EXPECT_EQ(s.pixelorder, 0);
    // A null source has to leave the target as it was; the sevens would show an overwrite.
    CImg::tagIMGSET kept{nullptr, 7, 7, 7, 7, 7, 8, 0};
    Convert_KDIIMAGEINFOtoIMGSET(nullptr, kept);
    EXPECT_EQ(kept.width, 7);
}

TEST(LegacySlantAndSize, RecordAndOrderErrors) {
    EXPECT_EQ(DetectSlantAndSize(nullptr, nullptr), kBadRecord);
    tagSLANTSIZEINFO r{};
    r.dwSize = SLANTSIZEINFO_SIZE;
    // Reading a result needs an engine from command 0, and hEngine is still null here.
    r.lCommand = 5;
    EXPECT_EQ(DetectSlantAndSize(nullptr, &r), kBadRecord);  // no engine yet
    r.lCommand = 6;
    EXPECT_EQ(DetectSlantAndSize(nullptr, &r), kBadRecord);
    r.lCommand = 4;
    EXPECT_EQ(DetectSlantAndSize(nullptr, &r), 0);  // releasing nothing is fine
    // A wrong dwSize is refused even for command 0, which needs no existing engine.
    r.dwSize = 108;
    r.lCommand = 0;
    EXPECT_EQ(DetectSlantAndSize(nullptr, &r), kBadRecord);
    tagSLANTSIZEINFO2 r2{};
    // The size of the first record form does not pass for the second, in either function that
    // takes the second form.
    r2.dwSize = SLANTSIZEINFO_SIZE;
    EXPECT_EQ(DetectSlantAndSize2(nullptr, &r2), kBadRecord);
    EXPECT_EQ(DetectSlantAndSize3(nullptr, &r2), kBadRecord);
}

TEST(LegacySlantAndSize, FailedCreateLeavesNoEngine) {
    std::vector<uint8_t> buf(100);
    // The horizontal resolution is 0, which makes the create step fail. The handle must then stay
    // null, so the caller has nothing to release.
    tagKDIIMAGEINFO i{KDIIMAGEINFO_SIZE, buf.data(), 0, 0, 10, 10, 10, 100, 8, 1, KDI_PIXEL_ORDER, 0, 200};
    tagSLANTSIZEINFO r{};
    r.dwSize = SLANTSIZEINFO_SIZE;
    EXPECT_EQ(DetectSlantAndSize(&i, &r), static_cast<int32_t>(0x80000003u));
    EXPECT_EQ(r.hEngine, nullptr);
}

TEST(LegacySlantAndSize, DrivesTheEngineAndOrdersTheCorners) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    tagKDIIMAGEINFO img = infoOf(page);

    // The same page through the engine directly, for comparison.
    CDetectSize e;
    auto set = page.set();
    CDetectSize::tagOPTION o{};
    o.ulSize = sizeof(o);
    for (auto& s : o.ptSensor) s = {-1, -1};
    // Minus one leaves the value to the engine, which derives it from the resolution. The legacy
    // record below must carry the same settings or the two results could not be compared exactly.
    o.lThreshold1 = o.lThreshold2 = o.lInset = o.lLineDistance = -1;
    o.ulFlags = CDetectSize::kExamineUniformStrips;
    ASSERT_EQ(e.Initialize(set, o), 0);
    // The whole page goes in as the first band and no last band follows, while the legacy sequence
    // below does send an empty one. Both must end in the same numbers.
    e.first(set);
    CDetectSize::tagDETECTSIZEINFO want{};
    e.result(want, o);
    // The corner order depends on whether the slant is steep, so the expectations below hold only
    // while x is greater than y.
    ASSERT_GT(want.vSlant.x, want.vSlant.y);  // not steep

    tagSLANTSIZEINFO2 r{};
    r.dwSize = SLANTSIZEINFO2_SIZE;
    r.ptSensor[0] = r.ptSensor[1] = {-1, -1};
    r.lThreshold1 = r.lThreshold2 = r.lInset = r.lLineDistance = -1;
    r.lExamineUniformStrips = 1;
    for (int cmd : {0, 1}) {
        r.lCommand = cmd;
        ASSERT_EQ(DetectSlantAndSize2(&img, &r), 0) << cmd;
    }
    ASSERT_NE(r.hEngine, nullptr);
    r.lCommand = 3;
    // An all-zero image record, without even a dwSize, is accepted as the end of the page.
    tagKDIIMAGEINFO empty{};
    EXPECT_EQ(DetectSlantAndSize2(&empty, &r), 0);
    r.lCommand = 5;
    ASSERT_EQ(DetectSlantAndSize2(&img, &r), 0);
    EXPECT_EQ(r.vSlant, want.vSlant);
    // The legacy record lists left-top, right-top, left-bottom, right-bottom. With a slant that is
    // not steep these are the engine's corners 3, 2, 0 and 1.
    EXPECT_EQ(r.ptCorner[0], want.ptCorner[3]);
    EXPECT_EQ(r.ptCorner[1], want.ptCorner[2]);
    EXPECT_EQ(r.ptCorner[2], want.ptCorner[0]);
    EXPECT_EQ(r.ptCorner[3], want.ptCorner[1]);
    EXPECT_EQ(r.lLeft, want.lLeft);
    EXPECT_EQ(r.lTop, want.lTop);
    EXPECT_EQ(r.lRight, want.lRight);
    EXPECT_EQ(r.lBottom, want.lBottom);
    EXPECT_NE(r.hEngine, nullptr);  // the handle stays until release
    // Reading the result does not free the engine; command 4 does, and it also clears the handle
    // so that the record can be used for a new create.
    r.lCommand = 4;
    EXPECT_EQ(DetectSlantAndSize2(&img, &r), 0);
    EXPECT_EQ(r.hEngine, nullptr);

    // A steep slant (turned the other way) keeps P0 first.
    const auto other = synth::turnedSheet(200, 310, 300, 520, -3);
    auto page2 = synth::makePage(400, 600, other);
    tagKDIIMAGEINFO img2 = infoOf(page2);
    for (int cmd : {0, 1, 5}) {
        r.lCommand = cmd;
        ASSERT_EQ(DetectSlantAndSize2(&img2, &r), 0);
    }
    // Here the slant is steep, so the same four positions come from the engine's corners 0, 3, 1
    // and 2.
    EXPECT_LT(r.vSlant.x, r.vSlant.y);
    CDetectSize e2;
    auto set2 = page2.set();
    e2.Initialize(set2, o);
    e2.first(set2);
    CDetectSize::tagDETECTSIZEINFO want2{};
    e2.result(want2, o);
    EXPECT_EQ(r.ptCorner[0], want2.ptCorner[0]);
    EXPECT_EQ(r.ptCorner[1], want2.ptCorner[3]);
    EXPECT_EQ(r.ptCorner[2], want2.ptCorner[1]);
    EXPECT_EQ(r.ptCorner[3], want2.ptCorner[2]);
    r.lCommand = 4;
    DetectSlantAndSize2(&img2, &r);
}

TEST(LegacySlantAndSize, FirstFormWithoutSlantUsesTheFlatOrder) {
    // A blank page (first lines vary so the strip is examined) gives slant (1, 0): the order
    // is P3, P2, P0, P1.
    synth::Page page = synth::makePage(64, 40, {});
    for (int x = 0; x < 64; ++x) page.pixels[static_cast<size_t>(x)] = static_cast<uint8_t>(x);
    tagKDIIMAGEINFO img = infoOf(page);
    tagSLANTSIZEINFO r{};
    r.dwSize = SLANTSIZEINFO_SIZE;
    r.ptSensor[0] = r.ptSensor[1] = {-1, -1};
    // The margins shape the fall-back rectangle on this 64-pixel page: left 2, top 3, right 64 - 4
    // = 60.
    r.lTopMargin = 3;
    r.lLeftMargin = 2;
    r.lRightMargin = 4;
    for (int cmd : {0, 1, 5}) {
        r.lCommand = cmd;
        ASSERT_EQ(DetectSlantAndSize(&img, &r), 0) << cmd;
    }
    EXPECT_EQ(r.vSlant, (tagEDGEPOINT{1, 0}));
    // Fall-back rectangle: left 2, top 3, right 60, bottom = comparisons made.
    EXPECT_EQ(r.ptCorner[0], (tagEDGEPOINT{2, 3}));   // P3
    EXPECT_EQ(r.ptCorner[1], (tagEDGEPOINT{60, 3}));  // P2
    // The bottom line depends on how many comparisons the engine made, so it is taken from the
    // record; the test fixes that both lower corners share it.
    EXPECT_EQ(r.ptCorner[2], (tagEDGEPOINT{2, r.lBottom}));
    EXPECT_EQ(r.ptCorner[3], (tagEDGEPOINT{60, r.lBottom}));
    r.lCommand = 4;
    DetectSlantAndSize(&img, &r);
}

TEST(Straight, LinesThroughTwoPoints) {
    tagSTRAIGHT l{};
    // A vertical line is stored through x alone, with y set to 0.
    EXPECT_EQ(CalcStraight(l, {5, 5}, {5, 9}), 0);
    EXPECT_EQ(l.x, 5);
    EXPECT_EQ(l.y, 0);
    // The record is reused on purpose: the 5 left in x by the vertical line must be cleared, since
    // a nonzero x marks a line as vertical.
    EXPECT_EQ(CalcStraight(l, {3, 7}, {9, 7}), 0);
    EXPECT_EQ(l.y, 7);
    EXPECT_EQ(l.x, 0);
    // Two equal points define no direction, which gives code 5.
    EXPECT_EQ(CalcStraight(l, {4, 4}, {4, 4}), 5);
    // Slope (5 - 1) / (2 - 0) = 2 and intercept 1, so x = 3 below gives 2 * 3 + 1 = 7.
    EXPECT_EQ(CalcStraight(l, {0, 1}, {2, 5}), 0);
    EXPECT_DOUBLE_EQ(l.slope, 2.0);
    EXPECT_DOUBLE_EQ(l.intercept, 1.0);
    EXPECT_EQ(SetXGetY(l, 3), 7);
}

TEST(Straight, IntersectionTable) {
    // The initialisers run slope, intercept, x, y. A nonzero x means vertical and a nonzero y
    // horizontal.
    const tagSTRAIGHT v5{0, 0, 5, 0}, v8{0, 0, 8, 0}, h7{0, 0, 0, 7}, h9{0, 0, 0, 9};
    // These are y = 2x + 1, its parallel y = 2x + 5, and y = -x + 10. The first and third meet
    // where 2x + 1 = -x + 10, at (3, 7).
    const tagSTRAIGHT g{2, 1, 0, 0}, g2{2, 5, 0, 0}, g3{-1, 10, 0, 0};
    struct Row { const char* name; tagSTRAIGHT a, b; int32_t rc; tagEDGEPOINT p; } rows[] = {
        {"vertical/horizontal", v5, h7, 0, {5, 7}},
        {"vertical/general", v5, g, 0, {5, 11}},
        {"vertical/vertical", v5, v8, 3, {}},
        {"horizontal/vertical", h7, v8, 0, {8, 7}},
        {"horizontal/general", h9, g, 0, {4, 9}},
        {"horizontal/horizontal", h7, h9, 3, {}},
        {"general/vertical", g, v8, 0, {8, 17}},
        {"general/horizontal", g, h7, 0, {3, 7}},
        {"parallel", g, g2, 4, {}},
        {"general/general", g, g3, 0, {3, 7}},
        // x = 0 is no vertical line: the record reads as the general line y = 0.
        {"vertical at x 0", tagSTRAIGHT{0, 0, 0, 0}, g3, 0, {10, 0}},
    };
    for (const auto& r : rows) {
        // No row expects (-99, -99), so a call that reports success without writing the point
        // fails. Where a code other than 0 is due, the point is not checked.
        tagEDGEPOINT p{-99, -99};
        EXPECT_EQ(CalcPointFrom2Straights(r.a, r.b, p), r.rc) << r.name;
        if (r.rc == 0) {
            EXPECT_EQ(p, r.p) << r.name;
        }
    }
    tagEDGEPOINT p{};
    CalcPointStraightandXParallel(g, h9, p);
    EXPECT_EQ(p, (tagEDGEPOINT{4, 9}));
    CalcPointStraightandYParallel(g, v5, p);
    EXPECT_EQ(p, (tagEDGEPOINT{5, 11}));
    CalcPointXParallelandYParallel(h7, v8, p);
    EXPECT_EQ(p, (tagEDGEPOINT{8, 7}));
}

TEST(Straight, FourEdgeFitOnAWholePage) {
    synth::Look dark{40, 230, 40, 0, 0};
    const auto sheet = synth::turnedSheet(200, 150, 300, 220, 3);
    auto page = synth::makePage(400, 300, sheet, 24, 0, 200, dark);
    tagKDIIMAGEINFO img = infoOf(page);
    tagSLANTSIZEINFO2 r{};
    r.dwSize = SLANTSIZEINFO2_SIZE;
    // One call with the whole page is enough here; no create, feed and read sequence is needed.
    ASSERT_EQ(DetectSlantAndSize3(&img, &r), 0);
    // Left-top, top-right, left-bottom, bottom-right.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r.ptCorner[i].x, sheet[order[i]].x, 3) << i;
        EXPECT_NEAR(r.ptCorner[i].y, sheet[order[i]].y, 3) << i;
    }

    auto black = synth::makePage(100, 100, {}, 8, 0, 200, dark);
    tagKDIIMAGEINFO b = infoOf(black);
    // A dark page without a sheet yields code 1 instead of corners.
    EXPECT_EQ(DetectSlantAndSize3(&b, &r), 1);

    // A line of 100 one-bit pixels takes 13 bytes, 1300 for the page. The edge fit refuses one bit
    // per pixel.
    std::vector<uint8_t> bits(13 * 100);
    tagKDIIMAGEINFO bilevel{KDIIMAGEINFO_SIZE, bits.data(), 0, 0, 100, 100, 13, 1300, 1, 1, KDI_PIXEL_ORDER, 200, 200};
    EXPECT_EQ(DetectSlantAndSize3(&bilevel, &r), static_cast<int32_t>(0x80000002u));
}

TEST(Straight, DrawAlongALine) {
    auto page = synth::makePage(10, 10, {}, 8, 0, 200, synth::Look{0, 0, 0, 0, 0});
    auto set = page.set();
    std::unique_ptr<CImg> img(CImg::Set(set));
    // Slope 1 and intercept 0 should set the diagonal to 255 and leave its neighbour (1, 0) black.
    DebugDrawStraight(*img, tagSTRAIGHT{1, 0, 0, 0});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(img->get(i, i), 255u) << i;
    EXPECT_EQ(img->get(1, 0), 0u);
    // A vertical record has no usable slope, so it is drawn along its x, down to the last line.
    DebugDrawStraight(*img, tagSTRAIGHT{0, 0, 3, 0});
    EXPECT_EQ(img->get(3, 9), 255u);
}

}  // namespace
