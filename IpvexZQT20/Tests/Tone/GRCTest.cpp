/*
 * Tests the tone step CGRC: how the colour mode sets its flags, how setInfo chooses or computes
 * the lookup tables, and how IP maps a page's samples through them. Most cases start from host
 * tables that differ per channel, so the result shows which table was used. IPInterface is used
 * where settings and page go in together; setInfo and IP are called apart where the page must
 * change in between. The last case runs the step through CIPController in bands and compares the
 * result with a single pass.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/CIPController.h"
#include "TestImages.h"
#include "Tone/CGRC.h"
#include "Tone/GammaBuilderImp.h"
// After the tone step's header on purpose: the step declares the colour modes itself.
#include "Pipeline/CNormalFilter.h"

using namespace Kdi::Ipvex;
using ipvextest::bytesOf;
using ipvextest::info;
using Kdi::Ipvex::ZQNimbo::GammaBuilderImp;

namespace {

// The size must be right or setInfo refuses the record. The tables stay all zero, so they are of
// use only when the step computes its own curve or the caller fills them.
tagGRCINFO record(uint8_t brightness, uint8_t contrast) {
    tagGRCINFO r;
    std::memset(&r, 0, sizeof r);
    r.ulSize = sizeof r;
    r.ucBrightness = brightness;
    r.ucContrast = contrast;
    return r;
}

// Host tables that tell the channels apart: grey inverts, red adds 1, green adds 2, blue 3.
tagGRCINFO hostTables() {
    // Brightness and contrast 0 make the step keep these tables; a test that wants a computed
    // curve sets both to other values. The additions wrap at 256, so blue maps 255 to 2.
    tagGRCINFO r = record(0, 0);
    for (int i = 0; i < 256; ++i) {
        r.GrayTable[i] = static_cast<uint8_t>(255 - i);
        r.RedTable[i] = static_cast<uint8_t>(i + 1);
        r.GreenTable[i] = static_cast<uint8_t>(i + 2);
        r.BlueTable[i] = static_cast<uint8_t>(i + 3);
    }
    return r;
}

CImg greyPage(int32_t w, int32_t h) {
    CImg img;
    ipvextest::makeGrey(img, w, h, 5);
    return img;
}

CImg colourPage(int32_t w, int32_t h) {
    CImg img;
    // EXPECT is needed here because a fatal ASSERT returns without a value, which a function
    // returning CImg cannot do.
    EXPECT_TRUE(img.createImg(w, h, 8, 3, Kdi::PIXEL_ORDER, 300, 300));
    auto& d = info(img);
    // As 7 is odd, 256 successive bytes run through every value once before the pattern repeats.
    for (uint32_t i = 0; i < d.tImageSize; ++i) d.pImage[i] = static_cast<uint8_t>(i * 7);
    return img;
}

std::vector<uint8_t> table(const uint8_t* t) { return std::vector<uint8_t>(t, t + 256); }

// Takes the contrast level 1 to 7 as its last argument, not the contrast byte that a record
// carries.
std::vector<uint8_t> built(void (*build)(unsigned char*, int, uint8_t, uint8_t), uint8_t b, uint8_t l) {
    std::vector<uint8_t> t(256);
    build(t.data(), 256, b, l);
    return t;
}

TEST(GRCMode, FlagsFollowTheColourMode) {
    struct Case {
        ColorMode mode;
        bool photo, ed;
        bool wantPhoto, wantEd;
    } cases[] = {
        {COLORMODE_COLOR, true, true, true, false},  {COLORMODE_GRAY, true, true, true, false},
        {COLORMODE_GRAY, false, true, false, false}, {COLORMODE_BILEVEL, true, true, false, true},
        {COLORMODE_BILEVEL, true, false, false, false}, {static_cast<ColorMode>(5), true, true, false, false},
    };
    for (const auto& c : cases) {
        CGRC step;
        // The first call leaves the photo flag set, so a second call that failed to clear it would
        // show. Mode 5 is not a known mode: it is stored as given, but both flags must end up
        // false.
        step.setMode(COLORMODE_GRAY, true, true);
        step.setMode(c.mode, c.photo, c.ed);
        EXPECT_EQ(step.mode(), c.mode);
        EXPECT_EQ(step.photo(), c.wantPhoto) << c.mode;
        EXPECT_EQ(step.errorDiffusion(), c.wantEd) << c.mode;
    }
}

TEST(GRCSettings, RefusesMissingOrWronglySizedRecords) {
    CGRC step;
    CImg page = greyPage(4, 2);
    // A null record and one whose size field is wrong are refused with the same code.
    EXPECT_EQ(step.setInfo(page, nullptr), RTN_PAR);
    tagGRCINFO r = record(128, 128);
    r.ulSize = 1028;
    EXPECT_EQ(step.setInfo(page, &r), RTN_PAR);
    EXPECT_EQ(std::string(step.getName()), "GRC");
}

// The computed curve is written into the caller's record as well as kept.
TEST(GRCSettings, ComputedTablesPerMode) {
    CImg page = greyPage(4, 2);
    struct Case {
        const char* name;
        ColorMode mode;
        bool photo, ed;
        void (*build)(unsigned char*, int, uint8_t, uint8_t);
    } cases[] = {
        {"grey", COLORMODE_GRAY, false, false, GammaBuilderImp::buildGrayGamma},
        {"grey photo", COLORMODE_GRAY, true, false, GammaBuilderImp::buildGrayPhotoGamma},
        {"error diffusion", COLORMODE_BILEVEL, false, true, GammaBuilderImp::buildErrorDiffusionGamma},
        {"thresholding", COLORMODE_BILEVEL, false, false, GammaBuilderImp::buildBinGamma},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGRC step;
        step.setMode(c.mode, c.photo, c.ed);
        tagGRCINFO r = hostTables();
        // With both values non-zero the step replaces the host's table by a computed curve. The
        // inverted grey table put in beforehand makes sure that a curve which was not written
        // would be noticed.
        r.ucBrightness = 140;
        r.ucContrast = 200;  // level 6
        ASSERT_EQ(step.setInfo(page, &r), RTN_OK);
        EXPECT_EQ(table(r.GrayTable), built(c.build, 140, 6));
        EXPECT_EQ(table(step.info().GrayTable), table(r.GrayTable));
        EXPECT_EQ(table(r.RedTable), table(hostTables().RedTable)) << "colour tables untouched";
    }
}

TEST(GRCSettings, NeutralGreyCurve) {
    CGRC step;
    step.setMode(COLORMODE_GRAY, false, false);
    tagGRCINFO r = record(128, 128);
    CImg page = greyPage(4, 2);
    ASSERT_EQ(step.setInfo(page, &r), RTN_OK);
    EXPECT_EQ(r.GrayTable[0], 0);
    // Input 34 is the corner where the toe meets the main curve, so it pins the join as the other
    // two pin the ends.
    EXPECT_EQ(r.GrayTable[34], 48);
    EXPECT_EQ(r.GrayTable[255], 255);
}

TEST(GRCSettings, ColourCurveIsTheSameForAllThreeChannels) {
    for (bool photo : {false, true}) {
        CGRC step;
        step.setMode(COLORMODE_COLOR, photo, false);
        tagGRCINFO r = hostTables();
        r.ucBrightness = 128;
        r.ucContrast = 40;  // level 2
        CImg page = colourPage(2, 2);
        ASSERT_EQ(step.setInfo(page, &r), RTN_OK);
        // Contrast 40 lies in the band 37 to 72, hence level 2; photo selects the other colour
        // curve with the same arguments.
        const auto want = built(photo ? GammaBuilderImp::buildColorPhotoGamma : GammaBuilderImp::buildColorGamma, 128, 2);
        EXPECT_EQ(table(r.RedTable), want);
        EXPECT_EQ(table(r.GreenTable), want);
        EXPECT_EQ(table(r.BlueTable), want);
        EXPECT_EQ(table(r.GrayTable), table(hostTables().GrayTable));
    }
}

// Brightness 0 or contrast 0 keeps the host's tables, which may differ per channel.
TEST(GRCApply, HostTablesWhenBrightnessOrContrastIsZero) {
    // One value is zero in each pair, which shows that either one alone is enough to keep the
    // host's tables.
    for (auto [b, c] : {std::pair<int, int>{0, 128}, {128, 0}}) {
        CGRC step;
        step.setMode(COLORMODE_COLOR, false, false);
        tagGRCINFO r = hostTables();
        r.ucBrightness = static_cast<uint8_t>(b);
        r.ucContrast = static_cast<uint8_t>(c);
        CImg page = colourPage(5, 3);
        const auto before = bytesOf(page);
        ASSERT_EQ(step.IPInterface(page, &r), RTN_OK);
        const auto after = bytesOf(page);
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(after[i], static_cast<uint8_t>(before[i] + 1 + i % 3)) << i;
    }
}

TEST(GRCApply, GreyPageThroughTheGreyTable) {
    CGRC step;
    step.setMode(COLORMODE_GRAY, false, false);
    tagGRCINFO r = hostTables();
    CImg page = greyPage(7, 4);
    const auto before = bytesOf(page);
    ASSERT_EQ(step.IPInterface(page, &r), RTN_OK);
    const auto after = bytesOf(page);
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], 255 - before[i]);
}

// Narrowing the descriptor to the right half changes only that half.
TEST(GRCApply, NarrowedDescriptorChangesOnlyItsPart) {
    CGRC step;
    step.setMode(COLORMODE_GRAY, false, false);
    tagGRCINFO r = hostTables();
    CImg page = greyPage(10, 3);
    // The settings are taken while the descriptor still covers the full page; only the IP call
    // sees the narrowed part.
    ASSERT_EQ(step.setInfo(page, &r), RTN_OK);
    const auto before = bytesOf(page);
    auto& d = info(page);
    d.lXpos = 5;
    d.lWidth = 5;
    ASSERT_EQ(step.IP(page), RTN_OK);
    d.lXpos = 0;
    d.lWidth = 10;
    const auto after = bytesOf(page);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * d.lSync + x);
            ASSERT_EQ(after[i], x < 5 ? before[i] : 255 - before[i]) << x << "," << y;
        }
}

TEST(GRCApply, RefusalsLeaveThePageUnchanged) {
    CGRC step;
    tagGRCINFO r = hostTables();
    CImg none;
    // Loading the tables with an empty image succeeds, so the refusals that follow come from the
    // pages and not from missing settings.
    ASSERT_EQ(step.setInfo(none, &r), RTN_OK);

    CImg lineOrder;
    ASSERT_TRUE(lineOrder.createImg(4, 2, 8, 3, Kdi::LINE_ORDER, 300, 300));
    EXPECT_EQ(step.IP(lineOrder), RTN_NOT_SUPPORTED);
    // No host table maps 0 to 0, so a single converted sample would break this check.
    for (uint8_t v : bytesOf(lineOrder)) ASSERT_EQ(v, 0);

    CImg deep;
    ASSERT_TRUE(deep.createImg(4, 2, 16, 1, Kdi::PIXEL_ORDER, 300, 300));
    // An unsuitable bit depth counts as a bad parameter, whereas an unsuitable sample order or
    // count is reported as not supported.
    EXPECT_EQ(step.IP(deep), RTN_PAR);
    for (uint8_t v : bytesOf(deep)) ASSERT_EQ(v, 0);

    CImg twoSamples;
    ASSERT_TRUE(twoSamples.createImg(4, 2, 8, 2, Kdi::PIXEL_ORDER, 300, 300));
    EXPECT_EQ(step.IP(twoSamples), RTN_NOT_SUPPORTED);

    // A descriptor whose part reaches past its lines is refused before any sample changes.
    CImg page = greyPage(6, 2);
    const auto before = bytesOf(page);
    // Start 4 plus width 6 reaches column 10 on a line of 6 pixels.
    info(page).lXpos = 4;
    EXPECT_EQ(step.IP(page), RTN_PAR);
    info(page).lXpos = 0;
    EXPECT_EQ(bytesOf(page), before);

    // An image without a buffer is no error: there is nothing to convert.
    EXPECT_EQ(step.IP(none), RTN_OK);
}

// Streamed band by band through the chain's controller, the page comes out as if whole.
TEST(GRCApply, BandsEqualTheWholePage) {
    tagGRCINFO r = record(170, 90);
    CImg whole = colourPage(9, 12);
    // Taken before the whole page is converted, because the bands are cut from the unconverted
    // samples.
    CImg source = whole;
    {
        CGRC step;
        step.setMode(COLORMODE_COLOR, false, false);
        // A copy is used because setInfo writes the computed curve into the record it is given,
        // and the bands are to start from the original r.
        tagGRCINFO rr = r;
        ASSERT_EQ(step.IPInterface(whole, &rr), RTN_OK);
    }
    CIPController<CGRC> ctl;
    ASSERT_NE(ctl.create(), nullptr);
    ctl.setMode(IPMODE_STREAM);
    CImg joined;
    const int heights[] = {5, 4, 3};
    int y = 0;
    for (int k = 0; k < 3; ++k) {
        CImg band;
        ASSERT_TRUE(band.createImg(9, heights[k], 8, 3, Kdi::PIXEL_ORDER, 300, 300));
        std::memcpy(info(band).pImage, info(source).pImage + y * info(source).lSync,
                    static_cast<std::size_t>(heights[k]) * info(source).lSync);
        ctl.get()->setMode(COLORMODE_COLOR, false, false);
        // The controller is told which band opens and which one closes the page; the order of the
        // calls must match the order of the lines.
        const int32_t state = k == 0 ? IMAGESTATE_FIRST : k == 2 ? IMAGESTATE_LAST : IMAGESTATE_MIDDLE;
        ASSERT_EQ(execIP(ctl, band, &r, state), RTN_OK);
        ASSERT_TRUE(joined.appendImg(band));
        y += heights[k];
    }
    EXPECT_EQ(bytesOf(joined), bytesOf(whole));
}

}  // namespace
