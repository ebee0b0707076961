/*
 * Checks the reduction of scanned pictures to a lower resolution: a count table decides which
 * input lines and pixels are used, a mask smooths across neighbours, and the calls under test do
 * both or just one of them. Work runs through a record whose command goes from create over page or
 * strip commands to release, and the record carries the engine handle from call to call. One
 * record object therefore has to serve a whole sequence. Small pictures with pixels worked out by
 * hand fix the arithmetic, and a larger one compares strips with a single call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AnalysisTestImage.h"
#include "Analysis/Moire/ReduceMoire.h"

using atest::Pic;

namespace {

// The table is prefilled with 99, a count that no expected table holds, so an entry left unwritten
// by MakeSpreadCountTable shows up as a wrong value or a wrong sum.
std::vector<uint16_t> spread(int32_t v, int32_t n) {
    std::vector<uint16_t> t(static_cast<size_t>(n), 99);
    MakeSpreadCountTable(t.data(), v, n);
    return t;
}

tagREDUCEMOIREFILTERINFO record(int32_t srcRes, int32_t dstRes, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    tagREDUCEMOIREFILTERINFO r{};
    r.dwSize = REDUCEMOIREFILTERINFO_SIZE;
    r.lSrcXResolution = r.lSrcYResolution = srcRes;
    r.lDstXResolution = r.lDstYResolution = dstRes;
    r.lSrcWidth = sw;
    r.lSrcHeight = sh;
    r.lDstWidth = dw;
    r.lDstHeight = dh;
    return r;
}

// Writes the command into the caller's record and passes null for a picture that is left out, as
// create and release do. The destination comes before the source.
int run(int (*f)(tagKDIIMAGEINFO*, tagKDIIMAGEINFO*, tagREDUCEMOIREFILTERINFO*), tagREDUCEMOIREFILTERINFO& r,
        int32_t cmd, Pic* dst = nullptr, Pic* src = nullptr) {
    r.lCommand = cmd;
    return f(dst ? &dst->info : nullptr, src ? &src->info : nullptr, &r);
}

}  // namespace

struct SpreadCase {
    const char* name;
    int32_t v, n;
    // One count per input position, n entries that add up to v. For 3 of 4 the counts 1, 1, 0, 1
    // use inputs 0, 1 and 3 and skip input 2; for 10 of 5 each count is 2, so inputs are used
    // twice.
    std::vector<uint16_t> expected;
};

TEST(SpreadCountTable, WorkedExamples) {
    const SpreadCase cases[] = {
        {"halve", 5, 10, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"three of four", 3, 4, {1, 1, 0, 1}},
        {"double", 10, 5, {2, 2, 2, 2, 2}},
        {"equal", 4, 4, {1, 1, 1, 1}},
        {"twelve to three", 3, 12, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(spread(c.v, c.n), c.expected) << c.name;
}

// A sum other than v would make the output too short or too long. The pairs include a single
// input, equal sizes, one step to either side of equal (299 and 301 against 300) and enlargement.
TEST(SpreadCountTable, EntriesAlwaysSumToOutputCount) {
    for (int32_t n : {1, 7, 300, 2551})
        for (int32_t v : {1, 3, 150, 299, 300, 301, 1000}) {
            auto t = spread(v, n);
            int64_t sum = 0;
            for (auto e : t) sum += e;
            EXPECT_EQ(sum, v) << v << " of " << n;
        }
}

TEST(MoireMasks, BuiltInPairsAndRefusals) {
    KdiMoireMask m;
    ASSERT_TRUE(getMaskH(600, 300, m));
    EXPECT_EQ(m.count, 3);
    EXPECT_EQ(m.gain, 128);
    ASSERT_TRUE(getMaskH(300, 100, m));
    EXPECT_EQ(m.count, 9);
    EXPECT_EQ(m.taps[0], -4);
    // Index -1 means that the pair has no built-in mask. Equal resolutions are refused too, so
    // filtering at 300 to 300 needs a mask from the caller.
    EXPECT_EQ(getIndex(400, 200), -1);
    EXPECT_EQ(getIndex(300, 300), -1);
}

TEST(MoireMasks, ValueTruncatesAndClamps) {
    KdiMoireMask m;
    ASSERT_TRUE(getMaskH(600, 300, m));
    const unsigned char flat[3] = {200, 200, 200};
    // The pointer names the pixel under the centre tap, so three taps need one readable pixel on
    // either side. 25600 is 200 × 128, so the taps add up to 128; with gain 128 that cancels the
    // divisor 16384 and a flat area keeps its level.
    EXPECT_EQ(MoireMaskValue(m, flat + 1, 1), 200);  // 128 × 25600 / 16384
    ASSERT_TRUE(getMaskH(300, 100, m));
    // Bright centre, dark outer taps: the sum exceeds 255 and is clamped.
    const unsigned char peak[9] = {0, 255, 255, 255, 255, 255, 255, 255, 0};
    EXPECT_EQ(MoireMaskValue(m, peak + 4, 1), 255);
    // Dark centre, bright outer taps: the negative taps push below 0.
    const unsigned char dip[9] = {255, 0, 0, 0, 0, 0, 0, 0, 255};
    EXPECT_EQ(MoireMaskValue(m, dip + 4, 1), 0);
}

TEST(ReduceMoire, RecordChecks) {
    auto r = record(600, 300, 8, 8, 4, 4);
    EXPECT_EQ(ReduceMoire(nullptr, nullptr, nullptr), MOIRE_ERR_PARAM);
    r.dwSize = REDUCEMOIREFILTERINFO_SIZE - 1;
    EXPECT_EQ(run(ReduceMoire, r, MOIRE_CMD_CREATE), MOIRE_ERR_SIZE);
    r.dwSize = REDUCEMOIREFILTERINFO_SIZE;
    EXPECT_EQ(run(ReduceMoire, r, 6), MOIRE_ERR_SIZE);
    auto bad = record(400, 200, 8, 8, 4, 4);
    // No built-in mask exists for 400 to 200 and the record brings none, so creation fails and the
    // handle stays null.
    EXPECT_EQ(run(ReduceMoire, bad, MOIRE_CMD_CREATE), MOIRE_ERR_PARAM);
    EXPECT_EQ(bad.hMoire, nullptr);
    // A strip without images after creation releases the engine.
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_CREATE), 0);
    ASSERT_NE(r.hMoire, nullptr);
    // A failed strip call ends the sequence: the handle is cleared, and more strips would need a
    // new create. The release below then meets a null handle and still returns 0.
    EXPECT_EQ(run(ReduceMoire, r, MOIRE_CMD_FIRST), MOIRE_ERR_SIZE);
    EXPECT_EQ(r.hMoire, nullptr);
    EXPECT_EQ(run(ReduceMoire, r, MOIRE_CMD_RELEASE), 0);
}

TEST(ReduceMoire, UniformPageKeepsItsLevelAndHalvesBothWays) {
    Pic src(20, 300, 8, 1, 200);
    // The target starts at 0, so a pixel that is not written fails the check. Level 200 must also
    // hold at the borders, where the mask reaches past the page.
    Pic dst(10, 150, 8, 1, 0);
    auto r = record(600, 300, 20, 300, 10, 150);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_CREATE), 0);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_PAGE, &dst, &src), 0);
    EXPECT_EQ(dst.info.lHeight, 150);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(dst.g(x, y), 200) << x << "," << y;
    EXPECT_EQ(run(ReduceMoire, r, MOIRE_CMD_RELEASE), 0);
    EXPECT_EQ(r.hMoire, nullptr);
}

TEST(ReduceMoire, PicksTheSelectedPixelsAndSmoothsThem) {
    // 600 to 300: pixels 1, 3, 5 … are kept; each is 0.25 left + 0.5 self + 0.25 right.
    Pic src(8, 1, 8, 1, 0);
    const unsigned char line[8] = {0, 100, 200, 40, 40, 0, 0, 80};
    for (int x = 0; x < 8; ++x) src.g(x, 0) = line[x];
    Pic dst(4, 1, 8, 1, 0);
    auto r = record(600, 300, 8, 1, 4, 1);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_CREATE), 0);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_PAGE, &dst, &src), 0);
    // Vertically the single line is repeated, so the vertical mask leaves it.
    EXPECT_EQ(dst.g(0, 0), 100);  // (0 + 200 + 400) / 4 × 128 × 64 / 16384
    // Output 1 is source pixel 3, smoothed with its neighbours 2 and 4 in the full line. Smoothing
    // after decimation would use the kept pixels 100, 40 and 0 instead and give 45.
    EXPECT_EQ(dst.g(1, 0), 80);   // (200 + 2 × 40 + 40) / 4
    EXPECT_EQ(dst.g(2, 0), 10);   // (40 + 0 + 0) / 4
    EXPECT_EQ(dst.g(3, 0), 60);   // (0 + 160 + 80) / 4: the last pixel padded with itself
    run(ReduceMoire, r, MOIRE_CMD_RELEASE);
}

TEST(ReduceMoire, StripsGiveTheSamePageAsOneCall) {
    // A halftone of one-pixel lines: the kind of pattern that turns into moiré when decimated.
    const int32_t w = 30, h = 60;
    Pic whole(w, h, 8, 3, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Green is the complement of red and blue is a ramp that ends at 29 × 8 = 232, so a
            // strip call that mixed up the channels would not match the reference.
            const unsigned char v = static_cast<unsigned char>(((x + y) % 3 == 0) ? 20 : 230);
            whole.rgb(x, y, v, static_cast<unsigned char>(255 - v), static_cast<unsigned char>(x * 8));
        }
    Pic ref(10, 20, 8, 3, 0);
    auto r = record(300, 100, w, h, 10, 20);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_CREATE), 0);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_PAGE, &ref, &whole), 0);
    ASSERT_EQ(ref.info.lHeight, 20);
    run(ReduceMoire, r, MOIRE_CMD_RELEASE);

    auto s = record(300, 100, w, h, 10, 20);
    ASSERT_EQ(run(ReduceMoire, s, MOIRE_CMD_CREATE), 0);
    std::vector<unsigned char> out;
    // The strips are 7, 1, 23 and 29 lines high. The first two are shorter than the nine-tap mask,
    // so lines have to be carried over from one call to the next.
    const int32_t bounds[] = {0, 7, 8, 31, 60};
    for (int i = 0; i < 4; ++i) {
        Pic strip(w, bounds[i + 1] - bounds[i], 8, 3, 0);
        for (int32_t y = 0; y < strip.info.lHeight; ++y)
            std::copy(whole.row(bounds[i] + y), whole.row(bounds[i] + y) + w * 3, strip.row(y));
        // There is room for 30 lines, more than the whole reduced page. The call sets lHeight to
        // the lines it produced, and the loop below collects just those.
        Pic part(10, 30, 8, 3, 0);
        const int32_t cmd = i == 0 ? MOIRE_CMD_FIRST : i == 3 ? MOIRE_CMD_LAST : MOIRE_CMD_NEXT;
        ASSERT_EQ(run(ReduceMoire, s, cmd, &part, &strip), 0);
        if (i == 0) {
            EXPECT_EQ(s.lHeldLines, 8);
        }
        for (int32_t y = 0; y < part.info.lHeight; ++y) out.insert(out.end(), part.row(y), part.row(y) + 30);
    }
    run(ReduceMoire, s, MOIRE_CMD_RELEASE);
    ASSERT_EQ(out.size(), 20u * 30u);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t b = 0; b < 30; ++b) ASSERT_EQ(out[static_cast<size_t>(y) * 30 + b], ref.row(y)[b]) << y << "," << b;
}

TEST(ReduceMoire, EqualWidthFiltersEveryPixelAndCallerMaskIsUsed) {
    const int16_t taps[3] = {0, 16384, 0};  // identity at gain 1
    // Equal resolutions select no built-in mask, so creation depends on the one supplied here. The
    // values 10x + y differ for every pixel of the 5 × 4 picture, so a shift in either direction
    // would be noticed.
    auto r = record(300, 300, 5, 4, 5, 4);
    r.bUserMask = 1;
    r.pMask = taps;
    r.lTaps = 3;
    r.lGain = 1;
    Pic src(5, 4, 8, 1, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) src.g(x, y) = static_cast<unsigned char>(10 * x + y);
    Pic dst(5, 4, 8, 1, 0);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_CREATE), 0);
    ASSERT_EQ(run(ReduceMoire, r, MOIRE_CMD_PAGE, &dst, &src), 0);
    ASSERT_EQ(dst.info.lHeight, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.g(x, y), src.g(x, y));
    run(ReduceMoire, r, MOIRE_CMD_RELEASE);
}

TEST(ResolutionConvert, DecimationAlone) {
    Pic src(6, 4, 8, 1, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) src.g(x, y) = static_cast<unsigned char>(10 * y + x);
    auto r = record(600, 300, 6, 4, 3, 2);
    Pic h(3, 4, 8, 1, 0);
    ASSERT_EQ(run(ResolutionConvertH, r, MOIRE_CMD_CREATE), 0);
    // LAST straight after create treats the picture as a single strip and also frees the engine,
    // so the record can be used for a new create without a release.
    ASSERT_EQ(run(ResolutionConvertH, r, MOIRE_CMD_LAST, &h, &src), 0);
    EXPECT_EQ(r.hConvertH, nullptr);
    // Columns 1, 3 and 5 are kept unsmoothed: row 2 holds 20 to 25, which leaves 21, 23 and 25.
    EXPECT_EQ(h.g(0, 2), 21);
    EXPECT_EQ(h.g(1, 2), 23);
    EXPECT_EQ(h.g(2, 2), 25);
    Pic v(3, 4, 8, 1, 0);
    ASSERT_EQ(run(ResolutionConvertV, r, MOIRE_CMD_CREATE), 0);
    ASSERT_EQ(run(ResolutionConvertV, r, MOIRE_CMD_LAST, &v, &h), 0);
    EXPECT_EQ(v.info.lHeight, 2);
    // Rows 1 and 3 are kept: 10 × 1 + 1 = 11 at the left, and 10 × 3 + 5 = 35 at the right of the
    // second line.
    EXPECT_EQ(v.g(0, 0), 11);
    EXPECT_EQ(v.g(2, 1), 35);
    // A destination width other than the kept count is refused and the engine released.
    Pic wrong(4, 4, 8, 1, 0);
    ASSERT_EQ(run(ResolutionConvertH, r, MOIRE_CMD_CREATE), 0);
    EXPECT_EQ(run(ResolutionConvertH, r, MOIRE_CMD_FIRST, &wrong, &src), MOIRE_ERR_SIZE);
    EXPECT_EQ(r.hConvertH, nullptr);
}

TEST(MaskFilter, HorizontalAndVerticalAlone) {
    Pic src(4, 5, 8, 1, 0);
    for (int32_t y = 0; y < 5; ++y) src.g(1, y) = 200;  // one bright column
    src.g(3, 2) = 160;
    // The resolutions merely choose the mask here. Source and target have the same size, and no
    // pixel is dropped.
    auto r = record(600, 300, 4, 5, 4, 5);
    Pic h(4, 5, 8, 1, 0);
    ASSERT_EQ(run(MaskFilterH, r, MOIRE_CMD_CREATE), 0);
    ASSERT_EQ(run(MaskFilterH, r, MOIRE_CMD_LAST, &h, &src), 0);
    EXPECT_EQ(h.g(0, 0), 50);
    EXPECT_EQ(h.g(1, 0), 100);
    EXPECT_EQ(h.g(2, 0), 50);
    EXPECT_EQ(h.g(3, 2), 120);  // right end padded: (0 + 320 + 160) / 4
    Pic v(4, 5, 8, 1, 0);
    ASSERT_EQ(run(MaskFilterV, r, MOIRE_CMD_CREATE), 0);
    ASSERT_EQ(run(MaskFilterV, r, MOIRE_CMD_LAST, &v, &src), 0);
    EXPECT_EQ(r.hMoire, nullptr);
    EXPECT_EQ(v.info.lHeight, 5);
    EXPECT_EQ(v.g(1, 0), 200);
    // Column 3 holds 160 in row 2 alone, so the rows above and below get a quarter, 40, and the
    // row itself half, 80.
    EXPECT_EQ(v.g(3, 1), 40);
    EXPECT_EQ(v.g(3, 2), 80);
    EXPECT_EQ(v.g(3, 3), 40);
}
