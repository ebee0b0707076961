// Colour-gap correction as a step: the whole page as the engine corrects it, the same page
// in bands (the engine's strip path promises the same lines), the lines held back between
// bands, and the pages it refuses.
#include <gtest/gtest.h>

#include "Color/ColorGapCorrect.h"
#include "ColorSupport.h"
#include "Pipeline/Color/CColorGapCorrect.h"

using namespace Kdi::Ipvex;
using namespace coltest;
using ipvextest::bytesOf;
using ipvextest::info;

namespace {

// The size comes first because setInfo checks it; a record with another size is refused with
// RTN_PAR, as the last test shows.
tagCOLORGAPCORRECTINFO gapRecord(int32_t lightOrder = 0) { return {COLORGAPCORRECTINFO_SIZE, lightOrder}; }

// The engine on its own over a whole page, in place, with the given thresholds.
std::vector<uint8_t> engineWhole(CImg& page, const tagGAPPARAM* param, int32_t lightOrder = 0) {
    // The engine overwrites its input, so it works on a copy. The tests pass the same page to the
    // step afterwards and rely on it being uncorrected.
    CImg copy = page;
    COLORGAPINFO rec{};
    rec.dwSize = COLORGAPINFO_SIZE;
    // Marks the page as complete in one call, so the engine has nothing to hold for later; the
    // null handle checked below confirms that it kept no state.
    rec.bLast = 1;
    rec.pParam = const_cast<tagGAPPARAM*>(param);
    rec.lLightOrder = lightOrder;
    tagKDIIMAGEINFO p = layer(copy);
    EXPECT_EQ(ColorGapCorrect(&p, &p, &rec), 0);
    EXPECT_EQ(rec.hHandle, nullptr);
    return usedBytes(copy);
}

}  // namespace

TEST(ColorGapCorrectStep, WholePageAsTheEngineCorrectsItWithTheResolutionsThresholds) {
    // 200 and 300 have a threshold table of their own, while 250 has none: gapParam gives null and
    // the engine falls back on its own thresholds.
    for (int32_t res : {200, 300, 250}) {
        SCOPED_TRACE(res);
        CImg page = fringePage(24, 60, res);
        const auto before = usedBytes(page);
        const auto expected = engineWhole(page, CColorGapCorrect::gapParam(res));
        ASSERT_NE(expected, before) << "the fixture must carry fringes";
        CColorGapCorrect step;
        auto rec = gapRecord();
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        EXPECT_EQ(usedBytes(page), expected);
        EXPECT_EQ(page.getHeight(), 60);
        // A whole-page call must not leave an engine open, unlike a first band.
        EXPECT_FALSE(step.holdsEngine());
    }
}

// The lookup is exact: 250 lies between known resolutions and still gives null, not the nearest
// table. For 150 and 400 the pointers themselves are compared, so both must lead to the same
// entry.
TEST(ColorGapCorrectStep, ThresholdTableByResolution) {
    EXPECT_EQ(CColorGapCorrect::gapParam(150), CColorGapCorrect::gapParam(400));
    ASSERT_NE(CColorGapCorrect::gapParam(300), nullptr);
    EXPECT_EQ(CColorGapCorrect::gapParam(300)->dwSize, GAPPARAM_SIZE);
    EXPECT_EQ(CColorGapCorrect::gapParam(300)->T[0], 84);
    EXPECT_EQ(CColorGapCorrect::gapParam(600)->T[6], 108);
    EXPECT_EQ(CColorGapCorrect::gapParam(200)->T[12], 96);
    EXPECT_EQ(CColorGapCorrect::gapParam(250), nullptr);
    EXPECT_EQ(CColorGapCorrect::gapParam(0), nullptr);
}

TEST(ColorGapCorrectStep, LightOrderReachesTheEngine) {
    CImg page = fringePage(24, 60, 300);
    CColorGapCorrect step;
    auto rec = gapRecord(1);
    // Has to be worked out before the step runs, since IPInterface corrects the page in place.
    const auto expected = engineWhole(page, CColorGapCorrect::gapParam(300), 1);
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    EXPECT_EQ(usedBytes(page), expected);
}

TEST(ColorGapCorrectStep, BandsGiveTheEnginesStripOutputWithItsHeldLines) {
    struct Case {
        const char* name;
        std::vector<int32_t> bands;
        std::vector<int32_t> heights;
    };
    // The engine holds back 13 lines, so the first band returns 20 - 13 = 7 and the last 20 + 13 =
    // 33. An empty last band still releases the 13. A first band of 10 returns nothing, the next
    // gives 10 + 25 - 13 = 22 and the last 25 + 13 = 38. Each row of heights adds up to 60.
    const Case cases[] = {
        {"three bands", {20, 20, 20}, {7, 20, 33}},
        {"empty last band", {30, 30, 0}, {17, 30, 13}},
        {"first band shorter than the delay", {10, 25, 25}, {0, 22, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImg page = fringePage(24, 60, 300);
        // An uncorrected copy, needed both for the engine's reference run and for the check that
        // the bands changed the page at all.
        CImg stripRef = page;
        CIPController<CColorGapCorrect> ctl;
        ASSERT_NE(ctl.create(), nullptr);
        ctl.setMode(IPMODE_STREAM_FLUSH);
        auto rec = gapRecord();
        BandRun run = runBands(ctl, page, c.bands, &rec);
        ASSERT_EQ(run.rc, RTN_OK);
        EXPECT_EQ(run.heights, c.heights);
        EXPECT_EQ(run.lines, 60);
        // Bands get no thresholds: the engine's own for the resolution.
        EXPECT_EQ(run.bytes, engineWhole(stripRef, nullptr));
        EXPECT_NE(run.bytes, usedBytes(stripRef));
        EXPECT_FALSE(ctl.get()->holdsEngine());
    }
}

TEST(ColorGapCorrectStep, LastBandGetsRoomForTheHeldLines) {
    CImg page = fringePage(24, 120, 300);
    CColorGapCorrect step;
    auto rec = gapRecord();
    CImg first = bandOf(page, 0, 20);
    ASSERT_EQ(step.IPFirstInterface(first, &rec), RTN_OK);
    EXPECT_EQ(first.getHeight(), 7);
    EXPECT_EQ(step.heldLines(), COLORGAP_DELAY_LINES);
    EXPECT_TRUE(step.holdsEngine());
    CImg last = bandOf(page, 20, 100);
    ASSERT_EQ(step.IPLastInterface(last, &rec), RTN_OK);
    // 100 lines in and 113 out: the 13 held lines come on top, so the step must give the last band
    // a taller image than it was handed.
    EXPECT_EQ(last.getHeight(), 113);
    EXPECT_FALSE(step.holdsEngine());
}

// No reset call is made between the two pages; IPFirstInterface itself has to discard the open
// engine. Lines left from the old page would alter the height or the bytes of the new one.
TEST(ColorGapCorrectStep, AnUnfinishedPageIsDroppedByTheNextFirstBand) {
    CImg page = fringePage(24, 60, 300);
    CColorGapCorrect step;
    auto rec = gapRecord();
    CImg a = bandOf(page, 0, 20);
    ASSERT_EQ(step.IPFirstInterface(a, &rec), RTN_OK);
    ASSERT_TRUE(step.holdsEngine());
    // A new page starts without the old one's lines.
    CIPController<CColorGapCorrect> fresh;
    CImg ref = page;
    BandRun expected;
    {
        ASSERT_NE(fresh.create(), nullptr);
        fresh.setMode(IPMODE_STREAM_FLUSH);
        // The reference comes from a controller that has seen no other page, with the same cuts of
        // 20 and 40 lines.
        expected = runBands(fresh, ref, {20, 40}, &rec);
    }
    CImg b = bandOf(page, 0, 20);
    ASSERT_EQ(step.IPFirstInterface(b, &rec), RTN_OK);
    CImg c = bandOf(page, 20, 40);
    ASSERT_EQ(step.IPLastInterface(c, &rec), RTN_OK);
    auto bytes = usedBytes(b);
    auto more = usedBytes(c);
    // The two outputs hold 7 and 53 lines; joined in band order they make up the 60 lines that
    // runBands collected.
    bytes.insert(bytes.end(), more.begin(), more.end());
    EXPECT_EQ(bytes, expected.bytes);
}

TEST(ColorGapCorrectStep, PagesItRefuses) {
    CColorGapCorrect step;
    auto rec = gapRecord();
    CImg grey = pipetest::makePage([](int x, int, int) { return x; }, 8, 20, 1, 300, 300);
    CImg lineOrder;
    ASSERT_TRUE(lineOrder.createImg(8, 20, 8, 3, Kdi::LINE_ORDER, 300, 300));
    // One sample per pixel and line-ordered colour are both refused, as a whole page and as a
    // first band, before a byte is changed.
    for (CImg* img : {&grey, &lineOrder}) {
        const auto before = bytesOf(*img);
        EXPECT_EQ(step.IPInterface(*img, &rec), RTN_NOT_SUPPORTED);
        EXPECT_EQ(step.IPFirstInterface(*img, &rec), RTN_NOT_SUPPORTED);
        EXPECT_EQ(bytesOf(*img), before);
    }
    CImg empty;
    EXPECT_EQ(step.IPInterface(empty, &rec), RTN_OK);
    // No first band was accepted before this call, so a middle band is refused even though an
    // empty page passes as a whole.
    EXPECT_EQ(step.IPMiddle(empty), RTN_NOT_SUPPORTED);

    // From here the record is at fault and not the page: a wrong size and a missing record give
    // RTN_PAR instead of RTN_NOT_SUPPORTED.
    rec.ulSize = 12;
    EXPECT_EQ(step.setInfo(grey, &rec), RTN_PAR);
    EXPECT_EQ(step.setInfo(grey, nullptr), RTN_PAR);
}
