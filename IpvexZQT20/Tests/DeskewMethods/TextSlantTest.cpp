/*
 * Measures drawn text-like pages with DetectTextSlant and compares the angle, in radians, with the
 * slope they were drawn at. TextPage paints the lines and fills the image record, Record prepares
 * the request, and the detector writes its answer into that request's dAngle. Further tests cover
 * the slope table and the line-halving helper directly, as well as pages without a measurable
 * slant, the resolution limit, grey and colour input, and refused requests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Detection/TextSlant/DetectTextSlant.h"
#include "Image/IpLastError.h"

using namespace KdiDetect;

namespace {

// A page of text-like lines: bands of 6 black rows every 24 rows, broken into words, each
// band falling one row per d pixels to the right (d < 0: rising). Optional: only odd
// columns inked; transposed (vertical lines).
struct TextPage {
    int32_t w, h, bps, spp;
    std::vector<unsigned char> px;
    tagKDIIMAGEINFO info{};
    TextPage(int32_t width, int32_t height, int32_t d, int32_t dpi, int32_t bits = 1, int32_t samples = 1,
             bool oddColumnsOnly = false, bool transposed = false)
        : w(width), h(height), bps(bits), spp(samples) {
        const int32_t sync = bits == 1 ? (width + 7) / 8 : width * samples;
        // The two formats are opposite: with 1 bit a set bit is ink and 0 is paper, with 8 bits 0
        // is ink and 255 is paper.
        px.assign(static_cast<size_t>(sync) * height, bits == 1 ? 0 : 255);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const int32_t along = transposed ? y : x;
                const int32_t across = transposed ? x : y;
                if (along < 16 || along >= (transposed ? height : width) - 16) continue;
                if ((along / 20) % 4 == 3) continue;  // gap between words
                if (oddColumnsOnly && x % 2 == 0) continue;
                int32_t shift = d == 0 ? 0 : along / std::abs(d);
                if (d < 0) shift = -shift;
                // The difference can be negative near the top, and so can its remainder. Adding 24
                // brings it into 0..23: across 10 with shift 12 gives -2, then 22, which is
                // outside the 6 inked rows.
                const int32_t band = ((across - shift) % 24 + 24) % 24;
                if (band >= 6 || across < 8 || across >= (transposed ? width : height) - 8) continue;
                if (bits == 1)
                    px[static_cast<size_t>(y) * sync + x / 8] |= static_cast<unsigned char>(0x80u >> (x % 8));
                else
                    for (int32_t s = 0; s < samples; ++s) px[static_cast<size_t>(y) * sync + x * samples + s] = 0;
            }
        }
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = px.data();
        info.lWidth = width;
        info.lHeight = height;
        info.lSync = sync;
        info.tImageSize = static_cast<uint32_t>(px.size());
        info.lBps = bits;
        info.lSpp = samples;
        info.lXResolution = dpi;
        info.lYResolution = dpi;
    }
};

constexpr double kOneStep = 0.1 * M_PI / 180.0;

// The angle starts at 99, which no test expects as a measurement, so a result of 0 shows that the
// detector wrote it. Without a binariser the record suits only 1-bit pages.
tagDETECTTEXTSLANTINFO Record(int32_t limit = 0, tagBINFUNCINFO* bin = nullptr) {
    tagDETECTTEXTSLANTINFO r{};
    r.dwSize = DETECTTEXTSLANTINFO_SIZE;
    r.pBinInfo = bin;
    r.lResolutionLimit = limit;
    r.dAngle = 99.0;
    return r;
}

}  // namespace

TEST(TextSlant, TableSlopesAreTenthsOfDegrees) {
    // An entry is the run in pixels over which a line falls one row, so steeper slopes have
    // smaller entries. Entry 9 is 57, and atan(1/57) is about 1.005 degrees.
    for (int i = 1; i < kSlopeCount; ++i) EXPECT_LT(dx_table[i], dx_table[i - 1]);
    EXPECT_NEAR(std::atan(1.0 / dx_table[0]) * 180.0 / M_PI, 0.1, 0.005);
    EXPECT_NEAR(std::atan(1.0 / dx_table[9]) * 180.0 / M_PI, 1.0, 0.01);  // 57
    EXPECT_NEAR(std::atan(1.0 / dx_table[kSlopeCount - 1]) * 180.0 / M_PI, 3.0, 0.02);
}

TEST(TextSlant, FindsTheSlopeOfSlantedLines) {
    struct Case {
        int32_t d;
        double angle;
    } cases[] = {{57, 0.017541}, {-57, -0.017541}, {19, 0.052583}, {-192, -std::atan(1.0 / 192)}, {114, std::atan(1.0 / 114)}};
    for (const Case& c : cases) {
        TextPage p(480, 400, c.d, 100);
        auto r = Record();
        ASSERT_EQ(DetectTextSlant(&p.info, &r), 0);
        // The tight tolerance demands the arctangent of the exact table slope, not a value between
        // two steps. A negative d, a rising line, must give a negative angle.
        EXPECT_NEAR(r.dAngle, std::atan(1.0 / c.d), 1e-12) << c.d;
        EXPECT_NEAR(r.dAngle, c.angle, 1e-5) << c.d;
    }
}

TEST(TextSlant, StraightLinesGiveZero) {
    TextPage p(480, 400, 0, 100);
    auto r = Record();
    ASSERT_EQ(DetectTextSlant(&p.info, &r), 0);
    EXPECT_EQ(r.dAngle, 0.0);
}

TEST(TextSlant, VerticalTextIsMeasuredAfterAQuarterTurn) {
    // Width and height are swapped along with the text direction, so the lines are still 480
    // pixels long. The check below leaves the sign open.
    TextPage p(400, 480, 57, 100, 1, 1, false, true);
    auto r = Record();
    ASSERT_EQ(DetectTextSlant(&p.info, &r), 0);
    // Within one table step (0.1 degree) of the drawn slope.
    EXPECT_NEAR(std::fabs(r.dAngle), std::atan(1.0 / 57), kOneStep);
}

TEST(TextSlant, BlankAndNarrowPagesGiveZero) {
    TextPage blank(480, 400, 0, 100);
    std::fill(blank.px.begin(), blank.px.end(), 0);
    auto r = Record();
    EXPECT_EQ(DetectTextSlant(&blank.info, &r), 0);
    EXPECT_EQ(r.dAngle, 0.0);
    TextPage narrow(7, 400, 57, 100);
    // Each line is a single byte, and 0xFE inks its seven real pixels while leaving the padding
    // bit clear. Even a fully black page this narrow must give 0.
    std::fill(narrow.px.begin(), narrow.px.end(), 0xFE);
    r = Record();
    EXPECT_EQ(DetectTextSlant(&narrow.info, &r), 0);
    EXPECT_EQ(r.dAngle, 0.0);
}

TEST(TextSlant, HalfResolutionAboveTheLimit) {
    // Only odd columns carry ink: the halved page (first pixel of each pair) is blank.
    TextPage p(960, 800, 57, 300, 1, 1, true);
    auto r = Record(150);
    ASSERT_EQ(DetectTextSlant(&p.info, &r), 0);
    EXPECT_EQ(r.dAngle, 0.0);
    // Half of 300 dpi is 150, which meets a limit of 150 but not one of 151, so that page stays at
    // full size. A limit of 0 turns halving off. In both cases the odd columns remain visible and
    // the slope is found.
    for (int32_t limit : {0, 151}) {
        r = Record(limit);
        ASSERT_EQ(DetectTextSlant(&p.info, &r), 0);
        EXPECT_NEAR(r.dAngle, std::atan(1.0 / 57), kOneStep) << limit;
    }
    // The halved picture keeps the slope: ink on even columns.
    TextPage even(960, 800, 57, 300);
    r = Record(150);
    ASSERT_EQ(DetectTextSlant(&even.info, &r), 0);
    EXPECT_NEAR(r.dAngle, std::atan(1.0 / 57), kOneStep);
}

TEST(TextSlant, HalveLineKeepsFirstOfEachPair) {
    const unsigned char src[] = {0xAA, 0x55, 0xC0, 0x00};
    unsigned char dst[2] = {0, 0};
    // Bit pairs are taken from the left: 0xAA is 10 10 10 10 and gives 1111, 0x55 is 01 01 01 01
    // and gives 0000, together 0xF0. The pairs of 0xC0 start with 11, which sets the top bit of
    // the second byte.
    HalveLine(dst, src, 9);  // 8 whole + odd: one more byte from the next source byte's pixels
    EXPECT_EQ(dst[0], 0xF0);
    EXPECT_EQ(dst[1], 0x80);
}

TEST(TextSlant, GreyAndColourPagesNeedABinariser) {
    TextPage grey(480, 400, -57, 100, 8, 1);
    auto r = Record();
    EXPECT_EQ(DetectTextSlant(&grey.info, &r), 87);
    tagBINFUNCINFO bin{BINFUNCINFO_SIZE, BINMETHOD_FIXED, 128, 128, 0, nullptr};
    r = Record(0, &bin);
    ASSERT_EQ(DetectTextSlant(&grey.info, &r), 0);
    EXPECT_NEAR(r.dAngle, -std::atan(1.0 / 57), 1e-12);
    // The caller's binariser record must come back without a handle left in it.
    EXPECT_EQ(bin.hHandle, nullptr);

    TextPage colour(480, 400, 19, 100, 8, 3);
    tagBINFUNCINFO bin2{BINFUNCINFO_SIZE, BINMETHOD_FIXED, 128, 128, 0, nullptr};
    r = Record(0, &bin2);
    ASSERT_EQ(DetectTextSlant(&colour.info, &r), 0);
    EXPECT_NEAR(r.dAngle, std::atan(1.0 / 19), 1e-12);
}

TEST(TextSlant, RefusesShortRecords) {
    TextPage p(480, 400, 57, 100);
    EXPECT_EQ(DetectTextSlant(&p.info, nullptr), 87);
    auto r = Record();
    r.dwSize = 24;
    EXPECT_EQ(DetectTextSlant(&p.info, &r), 87);
    // A refused request is left untouched, so the starting value is still there.
    EXPECT_EQ(r.dAngle, 99.0);
}
