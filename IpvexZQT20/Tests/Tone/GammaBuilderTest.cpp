/*
 * Pins the tone curves of GammaBuilderImp and the mapping from contrast byte to level in CGRC to
 * fixed numbers. The calc functions give one output for an input, a brightness and a level, and
 * the build functions fill a table that must agree with them. Curve ends, hand-worked points and a
 * check for falling values together guard against changes in formula, clamping or rounding. The
 * cases are independent of each other and share no state.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Tone/CGRC.h"
#include "Tone/GammaBuilderImp.h"

using Kdi::Ipvex::CGRC;
using Kdi::Ipvex::ZQNimbo::GammaBuilderImp;

namespace {

using Calc = int (*)(double, uint8_t, uint8_t);

TEST(ContrastLevel, SevenBandsOfTheContrastByte) {
    // The cases sit on both sides of each band limit, such as 36 for level 1 and 37 for level 2,
    // as the bands are 36 or 37 values wide. Contrast 0 is left out because the tone step takes it
    // as a request to keep the host's tables.
    const std::pair<int, int> cases[] = {{1, 1},   {36, 1},  {37, 2},  {72, 2},  {73, 3},  {109, 3},
                                         {110, 4}, {128, 4}, {145, 4}, {146, 5}, {182, 5}, {183, 6},
                                         {218, 6}, {219, 7}, {255, 7}};
    for (auto [c, level] : cases) EXPECT_EQ(CGRC::contrastLevel(static_cast<uint8_t>(c)), level) << c;
}

// Neutral brightness and contrast in grey: the toe reaches exactly 0 at input 0
// (48 + 1.411765 x (0 - 34), a hair below zero, cut to 0), the curve 302.5 at 255.
TEST(GammaCurves, NeutralGreyCurveEnds) {
    EXPECT_EQ(GammaBuilderImp::calcGrayGamma(0, 128, 4), 0);
    // At the corner the toe's second term is 1.411765 x (34 - 34) = 0, which leaves 48.
    EXPECT_EQ(GammaBuilderImp::calcGrayGamma(34, 128, 4), 48);
    EXPECT_EQ(GammaBuilderImp::calcGrayGamma(255, 128, 4), 255);
}

// The colour-or-grey detection compares against the level at which this curve reaches
// white for good.
TEST(GammaCurves, NeutralGreyCurveReachesWhiteAt197) {
    std::vector<unsigned char> t(256);
    GammaBuilderImp::buildGrayGamma(t.data(), 256, 128, 4);
    EXPECT_EQ(t[196], 254);
    // Checking the rest of the table makes sure the curve does not dip again after first reaching
    // white.
    for (int x = 197; x < 256; ++x) ASSERT_EQ(t[x], 255) << x;
}

// One curve family with its expected outputs at both ends of the input range. The arrays are
// indexed by level - 1, so the third entry belongs to level 3.
struct CurveCase {
    const char* family;
    Calc calc;
    int b, l;
    std::array<int, 7> endsAt0;  // input 0 at levels 1 to 7, brightness b
    std::array<int, 7> endsAt255;
};

// Both ends of every curve at every contrast level with neutral brightness.
TEST(GammaCurves, EndsOfEveryCurveAtEveryLevel) {
    // Not every curve spans the full range: grey photo at level 1 runs from 101 to 238, and
    // bi-level stops at 245 from level 5 on. These are expected results, so a clamp or stretch to
    // 0 and 255 would be a change in behaviour.
    const CurveCase cases[] = {
        {"colour photo", GammaBuilderImp::calcColorPhotoGamma, 128, 0, {65, 33, 1, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255, 255}},
        {"grey photo", GammaBuilderImp::calcGrayPhotoGamma, 128, 0, {101, 75, 49, 24, 0, 0, 0}, {238, 244, 252, 255, 255, 255, 255}},
        {"colour", GammaBuilderImp::calcColorGamma, 128, 0, {34, 23, 12, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255, 255}},
        {"grey", GammaBuilderImp::calcGrayGamma, 128, 0, {41, 28, 15, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255, 255}},
        {"error diffusion", GammaBuilderImp::calcErrorDiffusionGamma, 128, 0, {16, 0, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255, 255}},
        {"bi-level", GammaBuilderImp::calcBinGamma, 128, 0, {0, 0, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 245, 245, 245}},
    };
    for (const auto& c : cases)
        for (int l = 1; l <= 7; ++l) {
            // Names family and level in a failure message, since all 42 combinations share the two
            // checks below.
            SCOPED_TRACE(std::string(c.family) + " level " + std::to_string(l));
            EXPECT_EQ(c.calc(0, static_cast<uint8_t>(c.b), static_cast<uint8_t>(l)), c.endsAt0[l - 1]);
            EXPECT_EQ(c.calc(255, static_cast<uint8_t>(c.b), static_cast<uint8_t>(l)), c.endsAt255[l - 1]);
        }
}

// One point on a curve. The input is a double because the calc functions accept fractions, while
// the table builders pass whole numbers.
struct Worked {
    const char* name;
    Calc calc;
    double x;
    int b, l;
    int want;
};

// Values worked out by hand from the curve formulas, including ones that land exactly on
// an integer, where any change of rounding in the arithmetic would lose one step.
TEST(GammaCurves, WorkedValues) {
    // In the colour toe at level 3 the corner lies at input 20, so input 5 gives 36 + 1.2 x (5 -
    // 20) = 18. At level 5 input 18 gives 25 + 1.6 x -15 = 1. Factors such as 1.2 have no exact
    // binary form, so a reordered expression can land just below the integer and come out one
    // lower. Brightness 200 is 72 above the neutral 128, which lifts the grey photo start from 24
    // to 96.
    const Worked cases[] = {
        {"grey middle", GammaBuilderImp::calcGrayGamma, 128, 128, 4, 188},
        {"colour middle", GammaBuilderImp::calcColorGamma, 128, 128, 4, 183},
        {"colour photo log branch", GammaBuilderImp::calcColorPhotoGamma, 150, 128, 4, 196},
        {"colour photo power branch", GammaBuilderImp::calcColorPhotoGamma, 99, 128, 4, 174},
        {"colour photo at 100", GammaBuilderImp::calcColorPhotoGamma, 100, 128, 4, 175},
        {"grey photo level 6", GammaBuilderImp::calcGrayPhotoGamma, 100, 128, 6, 146},
        {"error diffusion middle", GammaBuilderImp::calcErrorDiffusionGamma, 128, 128, 4, 205},
        {"bi-level level 1", GammaBuilderImp::calcBinGamma, 200, 128, 1, 113},
        {"bi-level level 4 is the identity", GammaBuilderImp::calcBinGamma, 77, 200, 4, 77},
        {"colour brightness 255 level 2", GammaBuilderImp::calcColorGamma, 60, 255, 2, 226},
        {"colour brightness 60 level 6", GammaBuilderImp::calcColorGamma, 128, 60, 6, 65},
        // Exactly on an integer.
        {"colour toe 36 + 1.2 x -20", GammaBuilderImp::calcColorGamma, 0, 128, 3, 12},
        {"colour toe 36 + 1.2 x -15", GammaBuilderImp::calcColorGamma, 5, 128, 3, 18},
        {"colour toe 25 + 1.6 x -15", GammaBuilderImp::calcColorGamma, 18, 128, 5, 1},
        {"grey toe at brightness 1", GammaBuilderImp::calcGrayGamma, 162, 1, 4, 48},
        {"grey toe corner level 7", GammaBuilderImp::calcGrayGamma, 56, 128, 7, 33},
        {"grey photo at 0 is its D", GammaBuilderImp::calcGrayPhotoGamma, 0, 128, 4, 24},
        {"grey photo brightness 200 adds 72", GammaBuilderImp::calcGrayPhotoGamma, 0, 200, 4, 96},
        {"colour photo at 0 is its D", GammaBuilderImp::calcColorPhotoGamma, 0, 128, 1, 65},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.calc(c.x, static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.l)), c.want) << c.name;
}

TEST(GammaCurves, BuildFillsTheTableFromTheCurve) {
    // Pairs each builder with the curve it must use; a builder wired to another family would
    // differ from its calc function.
    struct {
        void (*build)(unsigned char*, int, uint8_t, uint8_t);
        Calc calc;
    } families[] = {
        {GammaBuilderImp::buildColorPhotoGamma, GammaBuilderImp::calcColorPhotoGamma},
        {GammaBuilderImp::buildGrayPhotoGamma, GammaBuilderImp::calcGrayPhotoGamma},
        {GammaBuilderImp::buildColorGamma, GammaBuilderImp::calcColorGamma},
        {GammaBuilderImp::buildGrayGamma, GammaBuilderImp::calcGrayGamma},
        {GammaBuilderImp::buildErrorDiffusionGamma, GammaBuilderImp::calcErrorDiffusionGamma},
        {GammaBuilderImp::buildBinGamma, GammaBuilderImp::calcBinGamma},
    };
    for (const auto& f : families) {
        // The table gets one byte more than the builder is told about, preset to 0xAB, so that a
        // write past entry 255 is caught by the check after the loop.
        std::vector<unsigned char> t(257, 0xAB);
        f.build(t.data(), 256, 150, 5);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], f.calc(i, 150, 5)) << i;
        EXPECT_EQ(t[256], 0xAB);
    }
}

// With neutral settings every curve rises (or stays) from dark to light.
TEST(GammaCurves, CurvesNeverFall) {
    const Calc calcs[] = {GammaBuilderImp::calcColorPhotoGamma, GammaBuilderImp::calcGrayPhotoGamma,
                          GammaBuilderImp::calcColorGamma,      GammaBuilderImp::calcGrayGamma,
                          GammaBuilderImp::calcErrorDiffusionGamma, GammaBuilderImp::calcBinGamma};
    // Neighbouring inputs are compared, which is enough to prove the order over the whole range.
    // Equal values are allowed because curves stay flat where they are cut off at 0 or 255. The
    // family number in the message is the position in calcs, from 0 for colour photo to 5 for
    // bi-level.
    for (std::size_t f = 0; f < std::size(calcs); ++f)
        for (int l = 1; l <= 7; ++l)
            for (int x = 1; x < 256; ++x)
                ASSERT_LE(calcs[f](x - 1, 128, static_cast<uint8_t>(l)), calcs[f](x, 128, static_cast<uint8_t>(l)))
                    << "family " << f << " level " << l << " x " << x;
}

TEST(GammaCurves, BiLevelInverse) {
    // The inverse returns a fraction, so it is compared with a tolerance. At level 4 the forward
    // curve gives back its input (77 stays 77 above), yet the inverse of 100 lies half a step
    // lower, at 99.5; rounding it to a whole number would lose that half step.
    EXPECT_NEAR(GammaBuilderImp::calcBinGammaInv(100, 128, 4), 99.5, 1e-9);
    EXPECT_NEAR(GammaBuilderImp::calcBinGammaInv(100, 128, 7), 20.191193771626295, 1e-9);
}

}  // namespace
