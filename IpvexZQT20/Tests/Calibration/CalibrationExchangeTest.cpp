// The whole calibration exchange against the sensor model (see CalibrationDriver.h), then
// pages shaded with the result.
#include <gtest/gtest.h>

#include "CalibrationDriver.h"

using namespace calibtest;

namespace {

std::pair<int, int> range(const std::vector<uint8_t>& v, std::size_t from = 0,
                          std::size_t step = 1) {
  int lo = 256, hi = -1;
  for (std::size_t i = from; i < v.size(); i += step) lo = std::min<int>(lo, v[i]), hi = std::max<int>(hi, v[i]);
  return {lo, hi};
}

constexpr int kFlatSpread = 4;

const ScanSettings kSettings[] = {
    {"simplex colour 300", false, 300, true, {0, 0}, {0, 0}},
    {"duplex colour 300", true, 300, true, {0, 0}, {0, 0}},
    {"duplex colour 600", true, 600, true, {0, 0}, {0, 0}},
    {"simplex grey 300", false, 300, false, {0, 0}, {0, 0}},
    {"duplex grey drop-out red/blue 300", true, 300, false, {1, 3}, {0, 0}},
    {"simplex grey enhance 600", false, 600, false, {0, 0}, {1, 0}},
};

}  // namespace

TEST(CalibrationExchange, ConvergesAndFlattensPages) {
  for (const ScanSettings& s : kSettings) {
    SCOPED_TRACE(s.name);
    VirtualSensor sensor;
    Driver d(sensor, s);
    int32_t darkAfterFirst[2] = {-1, -1};
    d.afterStrip = [&](int strip) {
      if (strip != 0) return;
      for (int side = 0; side < d.windows(); ++side) {
        const CImg l = d.line(side, kAdjustScanCodeDark, true);
        const auto w = words(l);
        darkAfterFirst[side] = *std::min_element(w.begin(), w.end());
      }
    };
    ASSERT_EQ(d.calibrate(), 0);
    EXPECT_EQ(d.strips, 7);

    for (int side = 0; side < d.windows(); ++side) {
      SCOPED_TRACE(side);
      // The first strip puts the darkest pixel near the dark target.
      EXPECT_NEAR(darkAfterFirst[side], CAdjustLight::kOffsetTarget, 8);
      // The brightest white column ends near the gain target, unclipped.
      const auto w = words(d.white[side]);
      const int brightest = *std::max_element(w.begin(), w.end());
      EXPECT_NEAR(brightest, LIGHT_ADJUST_GAIN_ADJ_TARGET_LIST[0], 70);
      EXPECT_LT(brightest, 4000);
      const auto k = words(d.black[side]);
      EXPECT_NEAR(*std::min_element(k.begin(), k.end()), CAdjustLight::kOffsetTarget, 10);

      // Shaded pages: white target 255 everywhere, black 0..2, half reflectance flat.
      const auto white = bytes(d.page(side, sensor.config().targetReflectance, true));
      EXPECT_EQ(range(white), std::make_pair(255, 255));
      const auto dark = bytes(d.page(side, 0.0, true));
      EXPECT_LE(range(dark).second, 2);
      // A page sample keeps 8 of the sensor's 12 bits, and a column's gain of up to 2 spreads
      // one 8-bit step over two output levels: the flat page may vary by that much.
      const auto half = bytes(d.page(side, sensor.config().targetReflectance / 2, true));
      const int spp = s.colour ? 3 : 1;
      for (int c = 0; c < spp; ++c) {
        const auto [lo, hi] = range(half, c, spp);
        EXPECT_LE(hi - lo, kFlatSpread) << "channel " << c;
        EXPECT_NEAR(lo, 134, 4) << "channel " << c;
      }
      // Without shading the same page falls off toward the ends of the sensor.
      const auto raw = bytes(d.page(side, sensor.config().targetReflectance / 2, false));
      const auto [rlo, rhi] = range(raw);
      EXPECT_GT(rhi - rlo, 3 * kFlatSpread);
    }
  }
}

TEST(CalibrationExchange, RegistersEndWithinLimitsAndLampsAsCoded) {
  VirtualSensor sensor;
  const ScanSettings s{"duplex grey drop-out", true, 300, false, {2, 0}, {0, 3}};
  Driver d(sensor, s);
  ASSERT_EQ(d.calibrate(), 0);
  // Front: drop-out green keeps only the green LED; back: colour enhance keeps green and blue.
  EXPECT_EQ(d.ai.FrontAdjustInfo.RedLED, 0);
  EXPECT_GT(d.ai.FrontAdjustInfo.GreenLED, 0);
  EXPECT_LE(d.ai.FrontAdjustInfo.GreenLED, 3000);
  EXPECT_EQ(d.ai.FrontAdjustInfo.BlueLED, 0);
  EXPECT_EQ(d.ai.BackAdjustInfo.RedLED, 0);
  EXPECT_GT(d.ai.BackAdjustInfo.GreenLED, 0);
  EXPECT_GT(d.ai.BackAdjustInfo.BlueLED, 0);
  for (const tagADJUSTDATA* b : {&d.ai.FrontAdjustInfo, &d.ai.BackAdjustInfo}) {
    EXPECT_EQ(b->Gain1[0], b->Gain1[1]);
    EXPECT_EQ(b->Offset1[0], b->Offset1[2]);
    EXPECT_LT(b->Gain1[0], 20);
  }
}

TEST(CalibrationExchange, FourHundredDpiFails) {
  VirtualSensor sensor;
  Driver d(sensor, {"simplex colour 400", false, 400, true, {0, 0}, {0, 0}});
  EXPECT_EQ(d.calibrate(), 4);
  EXPECT_EQ(d.strips, 4);  // the fifth strip's LED decision fails
}

TEST(CalibrationExchange, DeadColumnDoesNotSpoilGreyCalibration) {
  SensorConfig withDead;
  withDead.deadColumns = {40, 41, 1000};
  VirtualSensor healthy, spoiled(withDead);
  const ScanSettings s{"simplex grey 300", false, 300, false, {0, 0}, {0, 0}};
  Driver a(healthy, s), b(spoiled, s);
  ASSERT_EQ(a.calibrate(), 0);
  ASSERT_EQ(b.calibrate(), 0);
  EXPECT_NEAR(b.ai.FrontAdjustInfo.RedLED, a.ai.FrontAdjustInfo.RedLED,
              a.ai.FrontAdjustInfo.RedLED / 50);
  EXPECT_GT(b.ai.FrontAdjustInfo.GreenLED, 0);
  EXPECT_GT(b.ai.FrontAdjustInfo.BlueLED, 0);
  // Away from the dead columns the page is still flat.
  auto half = bytes(b.page(0, 0.45, true));
  const int32_t n = spoiled.pixelsPerSide(300);
  for (int32_t x : {40, 41, 1000})
    for (int32_t y = 0; y < 4; ++y) half[y * n + x] = half[0];
  const auto [lo, hi] = range(half);
  EXPECT_LE(hi - lo, kFlatSpread);
}

TEST(CalibrationExchange, LightCurveBlockFromTheScannerCorrectsTheWhiteLine) {
  // The unit's curve asks for 5 % more level above black in every column of the front's
  // colour planes at 300 dpi: a half-reflectance page then reads 5 % darker than without it.
  VirtualSensor plain, curved;
  const int32_t n = plain.pixelsPerSide(300);
  VirtualScanner::LightCurveSpec spec;
  spec.planes = 3;
  spec.divisor = 1000;
  spec.entries.assign(3 * n, 1050);
  ASSERT_TRUE(curved.setLightCurveBlock(VirtualScanner::BuildLightCurveBlock(1, {spec})));
  const ScanSettings s{"simplex colour 300", false, 300, true, {0, 0}, {0, 0}};
  Driver a(plain, s), b(curved, s);
  ASSERT_EQ(a.calibrate(), 0);
  ASSERT_EQ(b.calibrate(), 0);
  const auto pa = bytes(a.page(0, 0.45, true));
  const auto pb = bytes(b.page(0, 0.45, true));
  const auto [alo, ahi] = range(pa);
  const auto [blo, bhi] = range(pb);
  EXPECT_NEAR((blo + bhi) / 2.0, (alo + ahi) / 2.0 / 1.05, 2.0);
  EXPECT_LE(bhi - blo, kFlatSpread);
}

// The same exchange through the library's exported entry points, and pages through the page
// entry points with the shading records the driver keeps.
TEST(CalibrationExchange, ThroughTheEntryPoints) {
  const int32_t savedOffset = setOffset(0);
  for (const ScanSettings& s : {ScanSettings{"simplex colour 300", false, 300, true, {0, 0}, {0, 0}},
                                ScanSettings{"duplex grey 300", true, 300, false, {0, 0}, {0, 0}}}) {
    SCOPED_TRACE(s.name);
    VirtualSensor sensor;
    Driver d(sensor, s, true);
    ASSERT_EQ(d.calibrate(), 0);
    EXPECT_EQ(d.strips, 7);
    CImg front, back;
    ASSERT_EQ(d.pipelinePage(sensor.config().targetReflectance / 2, 4, front, back), 0);
    for (CImg* side : {&front, &back}) {
      if (!s.duplex && side == &back) continue;
      ASSERT_FALSE(side->isNull());
      EXPECT_EQ(info(*side).lBps, 8);
      EXPECT_EQ(info(*side).lSpp, s.colour ? 3 : 1);
      EXPECT_EQ(info(*side).ulRGBOrder, Kdi::PIXEL_ORDER);
      const auto [lo, hi] = range(bytes(*side));
      EXPECT_LE(hi - lo, kFlatSpread);
      EXPECT_NEAR(lo, 134, 4);
    }
    CImg white, none;
    ASSERT_EQ(d.pipelinePage(sensor.config().targetReflectance, 2, white, none), 0);
    const std::vector<uint8_t> whiteBytes = bytes(white);
    EXPECT_EQ(range(whiteBytes), std::make_pair(255, 255));
  }
  setOffset(savedOffset);
}
