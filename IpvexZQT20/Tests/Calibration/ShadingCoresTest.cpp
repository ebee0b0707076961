/*
 * Checks the inner shading loops, which subtract black from a sample, multiply by a gain and limit
 * the result to 8 bits. Worked values pin down the plain cores, and random lines then hold the
 * SIMD cores to the same output, so the plain ones act as the reference. A gain of 4096 means
 * factor 1 for 8-bit samples. The last test covers the switch that decides whether SSE2 is
 * reported as available.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Calibration/SSE2Feature.h"
#include "Calibration/ShadingCores.h"

using namespace Kdi::Ipvex::ZQNimbo;

namespace {

struct RandomLine {
  std::vector<uint8_t> r, g, b;
  std::vector<uint16_t> gr, gg, gb, black;
  explicit RandomLine(int32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
    // Gains over the whole 16-bit range, with extremes well represented.
    auto gain = [&] {
      // One gain in eight is forced to 0xFFFF and one to 0, values that a uniform draw would
      // rarely hit.
      const uint32_t k = rng() % 8;
      return static_cast<uint16_t>(k == 0 ? 0xFFFF : k == 1 ? 0 : rng() & 0xFFFF);
    };
    // Black mostly below the sample, sometimes above it, sometimes beyond 8 bits.
    auto blk = [&] {
      // One black in ten lies between 300 and 1299, above any 8-bit sample, so a SIMD core that
      // narrows black to 8 bits would differ from the plain one.
      const uint32_t k = rng() % 10;
      return static_cast<uint16_t>(k == 0 ? 300 + rng() % 1000 : rng() % 64);
    };
    for (int32_t i = 0; i < n; ++i) {
      r.push_back(byte()), g.push_back(byte()), b.push_back(byte());
      gr.push_back(gain()), gg.push_back(gain()), gb.push_back(gain()), black.push_back(blk());
    }
  }
};

}  // namespace

// The formula is (sample - black) * gain >> 12, with 0 for a sample at or below black and 255 as
// the limit. A gain of 6000 on 80 gives 480000 >> 12 = 117, and 235 * 4700 >> 12 = 269 is cut to
// 255.
TEST(ShadingCores, GrayPlainMatchesFormula) {
  struct Case {
    const char* name;
    uint8_t s;
    uint16_t black, gain;
    uint8_t want;
  } cases[] = {
      {"unit gain", 200, 10, 4096, 190},
      {"sample equals black", 37, 37, 60000, 0},
      {"sample below black", 5, 9, 60000, 0},
      {"white level limited", 255, 20, 4700, 255},
      {"fractional gain truncates", 100, 20, 6000, 117},
      {"largest gain", 1, 0, 0xFFFF, 15},
  };
  for (const Case& c : cases) {
    uint8_t out = 0xAA;
    ShadingGrayCore_NonSIMD(&out, &c.s, &c.gain, &c.black, 1);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(ShadingCores, SimdAndPlainAgreeOnRandomData) {
  // Lengths on both sides of 8 and 16 exercise the remainder after whole groups, and 0 must write
  // nothing.
  for (int32_t n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 1000, 2551}) {
    const RandomLine l(n, 1234 + n);
    // One byte more than the line needs, preset to 0x5A, reveals a write past the end.
    std::vector<uint8_t> a(n + 1, 0x5A), b(n + 1, 0x5A);
    ShadingGrayCore_NonSIMD(a.data(), l.r.data(), l.gr.data(), l.black.data(), n);
    ShadingGrayCore_SIMD(b.data(), l.r.data(), l.gr.data(), l.black.data(), n);
    EXPECT_EQ(a, b) << "grey n=" << n;
    EXPECT_EQ(a[n], 0x5A) << "grey wrote past n=" << n;

    std::vector<uint8_t> c(3 * n + 1, 0x5A), d(3 * n + 1, 0x5A);
    ShadingColorCore_OrderLine2Pixel_NonSIMD(c.data(), l.r.data(), l.g.data(), l.b.data(),
                                             l.gr.data(), l.gg.data(), l.gb.data(),
                                             l.black.data(), n);
    ShadingColorCore_OrderLine2Pixel_SIMD(d.data(), l.r.data(), l.g.data(), l.b.data(),
                                          l.gr.data(), l.gg.data(), l.gb.data(), l.black.data(),
                                          n);
    EXPECT_EQ(c, d) << "colour n=" << n;
    EXPECT_EQ(c[3 * n], 0x5A) << "colour wrote past n=" << n;
  }
}

// All three colours of a pixel subtract the same black value. Blue of the first pixel is (120 -
// 10) * 2048 >> 12 = 55, and red of the second is (50 - 40) * 8192 >> 12 = 20.
TEST(ShadingCores, ColorUsesOneBlackRowAndWritesPixelOrder) {
  const uint8_t r[2] = {100, 50}, g[2] = {110, 60}, b[2] = {120, 70};
  const uint16_t gr[2] = {4096, 8192}, gg[2] = {4096, 4096}, gb[2] = {2048, 4096};
  const uint16_t black[2] = {10, 40};
  uint8_t out[6] = {};
  ShadingColorCore_OrderLine2Pixel_NonSIMD(out, r, g, b, gr, gg, gb, black, 2);
  const uint8_t want[6] = {90, 100, 55, 20, 20, 30};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(want, want + 6));
}

// Samples of 12 bits need four more bits of shift than 8-bit ones to land in 8 bits. 4075 * 6000
// >> 16 = 373 is cut to 255, and a sample equal to black stays 0 even at the largest gain.
TEST(ShadingCores, SixteenBitSamplesShiftBySixteen) {
  const uint16_t s[3] = {2700, 4095, 20};
  const uint16_t gain[3] = {6000, 6000, 65535};
  const uint16_t black[3] = {20, 20, 20};
  uint8_t out[3] = {};
  ShadingCore16(out, 1, s, gain, black, 3);
  EXPECT_EQ(out[0], 245);  // 2680 * 6000 >> 16
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);
}

TEST(ShadingCores, FeatureQueryCanBeForcedOff) {
#if defined(__x86_64__)
  EXPECT_TRUE(Kdi::IsSSE2FeatureAvailable());
#endif
  Kdi::SetSSE2FeatureOverride(0);
  EXPECT_FALSE(Kdi::IsSSE2FeatureAvailable());
  // The override outlives this test, so -1 puts detection back for whatever runs later in the
  // process.
  Kdi::SetSSE2FeatureOverride(-1);
#if defined(__x86_64__)
  EXPECT_TRUE(Kdi::IsSSE2FeatureAvailable());
#endif
}
