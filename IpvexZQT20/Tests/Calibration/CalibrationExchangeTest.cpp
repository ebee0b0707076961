// The whole calibration exchange against the sensor model, the way the driver runs it:
// AdjustLightFirst; SET ADJUST DATA, a strip with the record's scan codes and AdjustLightNext
// until the record says complete; a white (0xFE) and a black (0xFF) reference strip through
// AdjustLightLast; the light-curve block; AdjustLightFix per side. Then pages are shaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "CalibTestUtil.h"
#include "Calibration/AdjustLightEntry.h"
#include "VirtualSensor.h"

using namespace Kdi::Ipvex::ZQNimbo;
using namespace calibtest;
using VirtualScanner::ScanRequest;
using VirtualScanner::SensorConfig;
using VirtualScanner::VirtualSensor;

namespace {

struct ScanSettings {
  const char* name;
  bool duplex;
  int32_t res;
  bool colour;
  uint8_t dropout[2];
  uint8_t enhance[2];
};

// The driver's side of the exchange, over the sensor model.
class Driver {
 public:
  Driver(VirtualSensor& sensor, const ScanSettings& s) : m_sensor(sensor), m_s(s) {}

  // Called after each AdjustLightNext with the strip number (0 based).
  std::function<void(int)> afterStrip;

  int strips = 0;
  tagADJUSTINFO ai{};
  CAdjustLight engine;
  CShading shading[2];
  tagSHADINGINFO rec[2];
  CImg white[2], black[2];

  int windows() const { return m_s.duplex ? 2 : 1; }

  void sendAdjustData() {
    uint8_t wire[40] = {};
    const tagADJUSTDATA* blocks[2] = {&ai.FrontAdjustInfo, &ai.BackAdjustInfo};
    for (int side = 0; side < 2; ++side) {
      const tagADJUSTDATA& b = *blocks[side];
      uint8_t* w = wire + 20 * side;
      std::copy(b.Gain1, b.Gain1 + 3, w);
      std::copy(b.Offset1, b.Offset1 + 3, w + 4);
      const uint16_t leds[3] = {b.RedLED, b.GreenLED, b.BlueLED};
      for (int c = 0; c < 3; ++c) {
        w[8 + 2 * c] = static_cast<uint8_t>(leds[c] >> 8);
        w[9 + 2 * c] = static_cast<uint8_t>(leds[c]);
      }
    }
    ASSERT_TRUE(m_sensor.setAdjustData(wire, sizeof wire));
  }

  // One calibration scan into a raw 12-bit image as the driver sizes it.
  void scan(CImg& raw, uint8_t codeFront, uint8_t codeBack, bool colour) {
    for (int side = 0; side < 2; ++side)
      m_sensor.setLampSelection(side, colour ? 0 : m_s.dropout[side], colour ? 0 : m_s.enhance[side]);
    ScanRequest req;
    req.windows = windows();
    req.xResolution = m_s.res;
    req.lines = 8;
    req.colour = colour;
    req.scanCode = {codeFront, codeBack};
    const auto bytesIn = m_sensor.calibrationStrip(req);
    const int32_t width = windows() * m_sensor.pixelsPerSide(m_s.res);
    const int32_t h = (12 * width / 8 + 1) / 2;
    const int32_t spp = colour ? 3 : 1;
    ASSERT_TRUE(raw.createImg(width, 8, 2 * h, 12, spp, Kdi::LINE_ORDER, m_s.res, m_s.res));
    ASSERT_EQ(info(raw).tImageSize, static_cast<uint32_t>(16 * h * spp));
    ASSERT_EQ(bytesIn.size(), info(raw).tImageSize);
    std::memcpy(info(raw).pImage, bytesIn.data(), bytesIn.size());
  }

  int32_t lightSource(int side) const {
    if (m_s.colour) return kLightSourceWhite;
    if (m_s.enhance[side]) return kLightSourceGreenBlue;
    return m_s.dropout[side] >= 1 && m_s.dropout[side] <= 3 ? m_s.dropout[side] : 0;
  }

  int calibrate() {
    std::memset(&ai, 0, sizeof ai);
    ai.ulSize = kAdjustInfoSize;
    ai.bDuplex = m_s.duplex;
    ai.lXResolution = m_s.res;
    ai.ScanMode = m_s.colour ? kAdjustScanModeColor : kAdjustScanModeGray;
    ai.FrontLightSorce = lightSource(0);
    ai.BackLightSorce = lightSource(1);
    engine.AdjustLightFirst(&ai, 0);
    int i = -1;
    while (ai.ScanInfo[2] == 0) {
      if (strips >= 20) return -1;  // a run that never ends is a failure, not a hang
      sendAdjustData();
      CImg raw;
      scan(raw, ai.ScanInfo[0], ai.ScanInfo[1], (i >= 0 && i <= 3) || m_s.colour);
      if (const int rc = AdjustLightNextStrip(engine, raw, &ai); rc != 0) return rc;
      if (afterStrip) afterStrip(strips);
      ++strips;
      ++i;
    }
    sendAdjustData();
    for (int step : {2, 1}) {
      CImg raw, front, back;
      const uint8_t code = step == 2 ? kAdjustScanCodeWhite : kAdjustScanCodeDark;
      scan(raw, code, code, m_s.colour);
      if (const int rc = AdjustLightLastLines(front, back, raw, &ai); rc != 0) return rc;
      CImg* keep = step == 2 ? white : black;
      keep[0].attachImg(front);
      keep[1].attachImg(back);
    }
    const std::vector<uint8_t>& curve = m_sensor.lightCurveBlock();
    for (int side = 0; side < windows(); ++side) {
      rec[side].White = white[side];
      rec[side].Black = black[side];
      if (const int rc = AdjustLightFixSide(engine, shading[side], rec[side].White, rec[side].Black,
                                            &ai, side == 0 ? Kdi::Ipvex::SIDE_FRONT
                                                           : Kdi::Ipvex::SIDE_BACK,
                                            curve.data(), static_cast<unsigned long>(curve.size()));
          rc != 0)
        return rc;
    }
    return 0;
  }

  // A page of `lines` lines at constant reflectance, un-mirrored into one side's 8-bit
  // line-order band. `shade` runs the side's shading step on it.
  CImg page(int side, double reflectance, bool shade, int32_t lines = 4) {
    for (int s = 0; s < 2; ++s)
      m_sensor.setLampSelection(s, m_s.colour ? 0 : m_s.dropout[s], m_s.colour ? 0 : m_s.enhance[s]);
    ScanRequest req;
    req.windows = windows();
    req.xResolution = m_s.res;
    req.colour = m_s.colour;
    const auto raw = m_sensor.pageLines(
        req, [&](int, int32_t, int32_t, int) { return reflectance; }, 0, lines);
    const int32_t n = m_sensor.pixelsPerSide(m_s.res);
    const int32_t spp = m_s.colour ? 3 : 1;
    CImg band;
    band.createImg(n, lines, n, 8, spp, Kdi::LINE_ORDER, m_s.res, m_s.res);
    const int32_t rowLen = windows() * n;
    for (int32_t r = 0; r < lines * spp; ++r) {
      const uint8_t* src = raw.data() + static_cast<std::size_t>(r) * rowLen;
      uint8_t* dst = info(band).pImage + static_cast<std::size_t>(r) * n;
      for (int32_t x = 0; x < n; ++x)
        dst[x] = windows() == 1 ? src[n - 1 - x] : (side == 0 ? src[2 * (n - 1 - x)] : src[2 * x + 1]);
    }
    if (shade) {
      EXPECT_EQ(shading[side].setInfo(band, &rec[side]), 0);
      EXPECT_EQ(shading[side].IP(band), 0);
    }
    return band;
  }

  // The averaged line of a strip taken with the registers as they stand.
  CImg line(int side, uint8_t code, bool colour) {
    CImg raw, front, back;
    sendAdjustData();
    scan(raw, code, code, colour);
    EXPECT_EQ(AdjustLightLastLines(front, back, raw, &ai), 0);
    return side == 0 ? front : back;
  }

 private:
  VirtualSensor& m_sensor;
  ScanSettings m_s;
};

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
