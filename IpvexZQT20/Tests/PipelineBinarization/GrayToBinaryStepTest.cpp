// The grey-to-binary step on its own and under a controller: slice levels from the
// threshold table, output shape, band streaming with the binariser kept between bands,
// and the binariser released at the end of every page.
#include <gtest/gtest.h>

#include <vector>

#include "BinarizationSupport.h"
#include "Core/CIPController.h"
#include "Pipeline/Binarization/BinarizeTableBuilder.h"
#include "Pipeline/Binarization/CGrayToBinary.h"
#include "TestImages.h"

using namespace Kdi::Ipvex;
using namespace bintest;
using ipvextest::info;

namespace {

// Binarises synthetic grey pages with CGrayToBinary, alone and under a streaming CIPController,
// and compares the packed rows with a plain threshold or a whole-page run. The step replaces the
// image it is given, so a test that still needs the grey samples builds the page twice. In
// streaming, the first band creates the binariser, later bands carry on with it and the last one
// releases it, which makes the order of the bands part of the contract.
constexpr int32_t kW = 37;  // not a multiple of 8: the last byte of a row is partial
constexpr int32_t kH = 23;

// A repeatable pattern, so two pages built from it are identical. It wraps at 256: x = 36, y = 1
// gives 252 + 11 = 263, stored as 7.
int ramp(int x, int y) { return (x * 7 + y * 11) % 256; }

TEST(GrayToBinaryStep, SliceLevelsComeFromTheThresholdTable) {
    struct Case {
        const char* name;
        uint32_t method, brightness, contrast;
        int32_t first, second;
    };
    // Brightness 0x180 keeps only its low byte 0x80 = 128 and so gives 143 like the first case.
    // Method 8 subtracts the table value from 255, so brightness 0 gives 255 - 230 = 25, and it
    // passes the contrast through as the second level.
    const Case cases[] = {
        {"normal, brightness 128", 0, 128, 77, 143, 143},
        {"normal, brightness 0", 1, 0, 0, 230, 230},
        {"normal, brightness 255", 5, 255, 0, 40, 40},
        {"only the low byte counts", 0, 0x180, 0, 143, 143},
        {"whole-page method inverts", 8, 0, 99, 25, 99},
        {"whole-page method, brightness 255", 8, 255, 3, 215, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = CGrayToBinary::sliceLevels(c.method, c.brightness, c.contrast);
        EXPECT_EQ(l.first, c.first);
        EXPECT_EQ(l.second, c.second);
    }
    // Spot values of the table on both readers.
    using ZQLumo::BinarizeTableBuilder;
    EXPECT_EQ(BinarizeTableBuilder::getThresholdTable(16), 219);
    EXPECT_EQ(BinarizeTableBuilder::getThresholdTable(191), 92);
    EXPECT_EQ(BinarizeTableBuilder::getThresholdTableQLR2(208), 78);
    // Both readers must agree on all 256 entries, and the slice may never rise with brightness.
    // The b > 0 guard keeps b - 1 from wrapping to entry 255.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(BinarizeTableBuilder::getThresholdTable(static_cast<uint8_t>(b)),
                  BinarizeTableBuilder::getThresholdTableQLR2(static_cast<uint8_t>(b)));
        if (b > 0) {
            EXPECT_LE(BinarizeTableBuilder::getThresholdTable(static_cast<uint8_t>(b)),
                      BinarizeTableBuilder::getThresholdTable(static_cast<uint8_t>(b - 1)));
        }
    }
}

TEST(GrayToBinaryStep, SetInfoRefusesBadRecordsAndNonGreyPages) {
    CGrayToBinary step;
    CImg grey = greyPage(8, 2, 300, ramp);
    CImg bilevel;
    bilevel.createImg(8, 2, 1, 1, Kdi::PIXEL_ORDER, 300, 300);
    auto rec = g2bRecord(0, 128);
    EXPECT_EQ(step.setInfo(grey, nullptr), RTN_PAR);
    auto shortRec = rec;
    shortRec.ulSize = 12;
    EXPECT_EQ(step.setInfo(grey, &shortRec), RTN_PAR);
    EXPECT_EQ(step.setInfo(bilevel, &rec), RTN_PAR);
    rec = g2bRecord(1, 40, 7);
    EXPECT_EQ(step.setInfo(grey, &rec), RTN_OK);
    EXPECT_EQ(step.info().Method, 1u);
    EXPECT_EQ(step.info().ulBrightness, 40u);
    EXPECT_EQ(step.info().ulContrast, 7u);
    // Middle and last bands work from the record stored earlier and may pass null, while a first
    // band has to bring its own.
    EXPECT_EQ(step.setInfoMiddle(grey, nullptr), RTN_OK);
    EXPECT_EQ(step.setInfoLast(grey, nullptr), RTN_OK);
    EXPECT_EQ(step.setInfoFirst(grey, nullptr), RTN_PAR);
}

TEST(GrayToBinaryStep, FixedSliceGivesTheThresholdedPage) {
    for (uint32_t brightness : {0u, 128u, 200u, 255u}) {
        SCOPED_TRACE(brightness);
        CGrayToBinary step;
        CImg page = greyPage(kW, kH, 240, ramp);
        // A second grey copy is needed because IPInterface turns `page` into the 1-bit result,
        // leaving nothing to threshold for the expected rows.
        CImg grey = greyPage(kW, kH, 240, ramp);
        auto rec = g2bRecord(0, brightness);
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        const auto& d = info(page);
        EXPECT_EQ(d.lBps, 1);
        EXPECT_EQ(d.lSpp, 1);
        EXPECT_EQ(d.lWidth, kW);
        EXPECT_EQ(d.lHeight, kH);
        // 37 pixels need (37 + 7) / 8 = 5 bytes, the last of which holds only five pixels.
        EXPECT_EQ(d.lSync, (kW + 7) / 8);
        EXPECT_EQ(d.lXResolution, 240);
        EXPECT_EQ(d.lYResolution, 240);
        EXPECT_EQ(bitRows(page), thresholded(grey, CGrayToBinary::sliceLevels(0, brightness, 0).first));
        // A whole-page call leaves no binariser behind.
        EXPECT_EQ(step.binFuncInfo().hHandle, nullptr);
        EXPECT_EQ(step.binFuncInfo().dwSize, 0u);
    }
}

TEST(GrayToBinaryStep, ErrorDiffusionKeepsTheMeanGrey) {
    struct Case {
        int value;
        double minDark, maxDark;
    };
    // On a flat page the dark share should be near 1 - value / 255, about 0.50 for 128 and 0.75
    // for 64, and the bounds leave room around that. Pure black and pure white must come out
    // exact.
    for (const Case& c : {Case{0, 1.0, 1.0}, Case{255, 0.0, 0.0}, Case{128, 0.35, 0.65}, Case{64, 0.6, 0.9}}) {
        SCOPED_TRACE(c.value);
        CGrayToBinary step;
        CImg page = greyPage(64, 48, 300, [&](int, int) { return c.value; });
        auto rec = g2bRecord(1, 128);
        ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
        ASSERT_EQ(info(page).lBps, 1);
        const double dark = darkCount(page) / (64.0 * 48.0);
        EXPECT_GE(dark, c.minDark);
        EXPECT_LE(dark, c.maxDark);
    }
}

// The page binarised band by band through a streaming controller, the outputs joined.
std::vector<uint8_t> streamed(CIPController<CGrayToBinary>& c, CImg& page, tagGRAYTOBINARYINFO& rec,
                              const std::vector<int32_t>& cuts) {
    // Each cut is the line after a band's end, so {5, 6, 14, 23} gives bands of 5, 1, 8 and 9
    // lines. Pass at least two cuts, the last equal to the page height: a single band would be
    // sent as the first and the page would never be closed.
    std::vector<uint8_t> joined;
    int32_t first = 0;
    for (size_t k = 0; k < cuts.size(); ++k) {
        CImg b = band(page, first, cuts[k] - first);
        const int32_t state = k == 0 ? IMAGESTATE_FIRST : k + 1 == cuts.size() ? IMAGESTATE_LAST : IMAGESTATE_MIDDLE;
        EXPECT_EQ(execIP(c, b, &rec, state), RTN_OK);
        EXPECT_EQ(info(b).lBps, 1);
        EXPECT_EQ(info(b).lHeight, cuts[k] - first);
        // The binariser must survive between bands. After the last band it is expected to be gone,
        // which the caller checks.
        if (state != IMAGESTATE_LAST) {
            EXPECT_NE(c.get()->binFuncInfo().hHandle, nullptr);
        }
        auto rows = bitRows(b);
        joined.insert(joined.end(), rows.begin(), rows.end());
        first = cuts[k];
    }
    return joined;
}

TEST(GrayToBinaryStep, BandsGiveTheWholePage) {
    // Methods that work line by line; the median method looks at lines of its own band only.
    const std::vector<int32_t> cuts = {5, 6, 14, kH};
    // Each method is run once over the whole page and once in bands. Equal rows show that what a
    // method carries from line to line survives the cuts.
    for (uint32_t method : {0u, 1u}) {
        SCOPED_TRACE(method);
        auto rec = g2bRecord(method, 110);
        CImg whole = greyPage(kW, kH, 300, ramp);
        CGrayToBinary alone;
        ASSERT_EQ(alone.IPInterface(whole, &rec), RTN_OK);

        CIPController<CGrayToBinary> c;
        ASSERT_NE(c.create(), nullptr);
        c.setMode(IPMODE_STREAM);
        CImg page = greyPage(kW, kH, 300, ramp);
        EXPECT_EQ(streamed(c, page, rec, cuts), bitRows(whole));
        EXPECT_EQ(c.get()->binFuncInfo().hHandle, nullptr);
        EXPECT_EQ(c.get()->binFuncInfo().lLineCount, 0);
    }
}

TEST(GrayToBinaryStep, AFirstBandStartsAfreshAfterAnUnfinishedPage) {
    auto rec = g2bRecord(1, 128);
    CIPController<CGrayToBinary> c;
    ASSERT_NE(c.create(), nullptr);
    c.setMode(IPMODE_STREAM);
    // An abandoned page: two bands of dark grey, no last band.
    CImg dark = greyPage(kW, kH, 300, [](int, int) { return 90; });
    // Both bands leave a live binariser with state from flat grey 90. If the next first band
    // reused it, the following page would differ from the one binarised alone.
    for (int32_t state : {IMAGESTATE_FIRST, IMAGESTATE_MIDDLE}) {
        CImg b = band(dark, 0, 6);
        ASSERT_EQ(execIP(c, b, &rec, state), RTN_OK);
    }
    CImg page = greyPage(kW, kH, 300, ramp);
    CImg whole = greyPage(kW, kH, 300, ramp);
    CGrayToBinary alone;
    ASSERT_EQ(alone.IPInterface(whole, &rec), RTN_OK);
    EXPECT_EQ(streamed(c, page, rec, {8, kH}), bitRows(whole));
}

TEST(GrayToBinaryStep, DestructorReleasesALiveBinariser) {
    // Leak checkers see the binariser if the destructor misses it.
    auto step = std::make_unique<CGrayToBinary>();
    auto rec = g2bRecord(1, 128);
    CImg page = greyPage(kW, kH, 300, ramp);
    ASSERT_EQ(step->IPFirstInterface(page, &rec), RTN_OK);
    // Without a live handle at this point, destroying the step would exercise nothing.
    ASSERT_NE(step->binFuncInfo().hHandle, nullptr);
    EXPECT_GT(step->binFuncInfo().lLineCount, 0);
    step.reset();
}

TEST(GrayToBinaryStep, DoublingMethodDoublesSizeAndResolution) {
    CGrayToBinary step;
    CImg page = greyPage(300, 400, 200, ramp);
    auto rec = g2bRecord(CGrayToBinary::kDoublingMethod, 128);
    ASSERT_EQ(step.IPInterface(page, &rec), RTN_OK);
    const auto& d = info(page);
    EXPECT_EQ(d.lWidth, 600);
    EXPECT_EQ(d.lHeight, 800);
    EXPECT_EQ(d.lXResolution, 400);
    EXPECT_EQ(d.lYResolution, 400);
    // 600 one-bit pixels pack into exactly 75 bytes.
    EXPECT_EQ(d.lSync, 75);
    EXPECT_EQ(d.lBps, 1);
    // A flat black page stays black when doubled.
    CImg black = greyPage(10, 6, 200, [](int, int) { return 0; });
    // The same step takes a second page of another size, so nothing may be left over from the
    // first. 10 × 6 black pixels become 20 × 12 = 240 dark ones.
    ASSERT_EQ(step.IPInterface(black, &rec), RTN_OK);
    EXPECT_EQ(darkCount(black), 20 * 12);
}

TEST(GrayToBinaryStep, AFailingBinariserStillReplacesThePage) {
    // The doubling binariser needs two lines; its failure shows only in the last-error word.
    CGrayToBinary step;
    CImg page = greyPage(16, 1, 200, ramp);
    auto rec = g2bRecord(12, 128);
    // The error comes back after the page has been replaced: it is already 1-bit, 32 pixels wide
    // and without a dark pixel. A caller cannot retry with the same image, because the grey
    // samples are gone.
    EXPECT_EQ(step.IPInterface(page, &rec), RTN_PAR);
    EXPECT_EQ(info(page).lBps, 1);
    EXPECT_EQ(info(page).lWidth, 32);
    EXPECT_EQ(darkCount(page), 0);
    // A method without a binariser.
    CImg other = greyPage(16, 4, 200, ramp);
    rec = g2bRecord(7, 128);
    EXPECT_EQ(step.IPInterface(other, &rec), RTN_PAR);
    EXPECT_EQ(info(other).lBps, 1);
}

// A null image counts as success and stays null, so an empty page does not stop a chain with an
// error.
TEST(GrayToBinaryStep, EmptyImagePassesThrough) {
    CGrayToBinary step;
    CImg empty;
    auto rec = g2bRecord(0, 128);
    EXPECT_EQ(step.IPInterface(empty, &rec), RTN_OK);
    EXPECT_TRUE(empty.isNull());
}

}  // namespace
