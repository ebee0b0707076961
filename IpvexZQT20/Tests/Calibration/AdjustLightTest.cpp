#include <gtest/gtest.h>

#include <cstring>

#include "CalibTestUtil.h"
#include "Calibration/CAdjustLight.h"

using namespace Kdi::Ipvex::ZQNimbo;
using namespace calibtest;

namespace {

tagADJUSTINFO record(int32_t res, int32_t mode, int32_t front, int32_t back, bool duplex) {
  tagADJUSTINFO ai;
  std::memset(&ai, 0, sizeof ai);
  ai.ulSize = kAdjustInfoSize;
  ai.bDuplex = duplex ? 1 : 0;
  ai.lXResolution = res;
  ai.ScanMode = mode;
  ai.FrontLightSorce = front;
  ai.BackLightSorce = back;
  return ai;
}

// A colour line whose every sample is v (per channel).
void colourLine(CImg& img, uint16_t r, uint16_t g, uint16_t b, int32_t w = 4) {
  makeLine16(img, {std::vector<uint16_t>(w, r), std::vector<uint16_t>(w, g),
                   std::vector<uint16_t>(w, b)});
}

// A linear response: a colour line reading dark + slope * LED level, limited to 4095.
void response(CImg& img, int32_t led, double slope, int32_t dark = 100) {
  const auto v = static_cast<uint16_t>(std::min(4095.0, dark + slope * led));
  colourLine(img, v, v, v);
}

// Runs the seven strips with lines of a linear sensor; returns the state codes.
std::vector<int> runLinear(CAdjustLight& e, tagADJUSTINFO& ai, double slope = 1.3) {
  std::vector<int> codes;
  e.AdjustLightFirst(&ai, 0);
  for (int strip = 0; strip < 7; ++strip) {
    CImg f, b;
    const bool dark = ai.ScanInfo[0] == kAdjustScanCodeDark;
    response(f, dark ? 0 : ai.FrontAdjustInfo.RedLED, slope);
    response(b, dark ? 0 : ai.BackAdjustInfo.RedLED, slope);
    codes.push_back(e.AdjustLightNext(f, b, &ai));
  }
  return codes;
}

}  // namespace

TEST(AdjustLight, RecordLayout) {
  EXPECT_EQ(sizeof(tagADJUSTINFO), 68u);
  EXPECT_EQ(sizeof(tagADJUSTDATA), 20u);
  tagADJUSTINFO ai = record(600, 2, 0, 0, true);
  ai.FrontAdjustInfo.RedLED = 0x1234;
  ai.ScanInfo[2] = 1;
  const auto* raw = reinterpret_cast<const uint8_t*>(&ai);
  EXPECT_EQ(raw[0], 68);
  EXPECT_EQ(raw[4], 1);
  EXPECT_EQ(raw[8], 600 & 0xFF);
  EXPECT_EQ(raw[9], 600 >> 8);
  EXPECT_EQ(raw[24 + 8], 0x34);
  EXPECT_EQ(raw[24 + 9], 0x12);
  EXPECT_EQ(raw[66], 1);
}

TEST(AdjustLight, FirstResetsTheRegisters) {
  CAdjustLight e;
  tagADJUSTINFO ai = record(300, 2, 0, 0, true);
  std::memset(&ai.FrontAdjustInfo, 0x77, 40);
  ai.ScanInfo[2] = 1;
  EXPECT_EQ(e.AdjustLightFirst(&ai, 0), &ai);
  for (const tagADJUSTDATA* b : {&ai.FrontAdjustInfo, &ai.BackAdjustInfo}) {
    EXPECT_EQ(b->Offset1[0], 128);
    EXPECT_EQ(b->Offset1[2], 128);
    EXPECT_EQ(b->Gain1[1], 0);
    EXPECT_EQ(b->RedLED, 0);
    EXPECT_EQ(b->Reserved5, 0);
  }
  EXPECT_EQ(ai.ScanInfo[0], 0xFF);
  EXPECT_EQ(ai.ScanInfo[1], 0xFF);
  EXPECT_EQ(ai.ScanInfo[2], 0);
  EXPECT_EQ(e.state(), 0);
  EXPECT_EQ(e.targetIndex(), 0);
  e.AdjustLightFirst(&ai, 2);
  EXPECT_EQ(e.targetIndex(), 1);
}

TEST(AdjustLight, RegisterArithmeticWorkedValues) {
  // A dark minimum on the target keeps the offset.
  EXPECT_EQ(CAdjustLight::GetOffsetRegister_Feeder(128, 0, 96), 128);
  EXPECT_EQ(CAdjustLight::GetOffsetRegister_Feeder(117, 4, 96), 117);
  // 34 counts too high at gain 0: 34 * 1980 * 79 / 4096 / 150.48 = 8.6 steps, truncated.
  EXPECT_EQ(CAdjustLight::GetOffsetRegister_Feeder(128, 0, 130), 120);
  EXPECT_EQ(CAdjustLight::GetOffsetRegister_Feeder(128, 0, 60), 137);
  EXPECT_EQ(CAdjustLight::GetOffsetRegister_Feeder(10, 0, 4095), 0);
  EXPECT_EQ(CAdjustLight::GetOffsetRegister_Feeder(250, 0, 0), 255);
  // A maximum on the target keeps the gain.
  EXPECT_EQ(CAdjustLight::GetGainRegister(4, 2730, 2730), 4);
  EXPECT_EQ(CAdjustLight::GetGainRegister(0, 2593, 2730), 4);
  EXPECT_EQ(CAdjustLight::GetGainRegister(0, 8000, 2730), 0);
  // The straight line through (300, 200) and (2000, 1500) reaches 2593 at LED 1953.
  EXPECT_EQ(CAdjustLight::GetTargetX(200, 300, 1500, 2000, 2593), 1953);
  EXPECT_EQ(CAdjustLight::GetTargetX(200, 4095, 1500, 4095, 2593), 0);
  EXPECT_EQ(CAdjustLight::ReferenceLevel(300), 1500);
  EXPECT_EQ(CAdjustLight::ReferenceLevel(600), 3500);
  EXPECT_EQ(CAdjustLight::ReferenceLevel(400), 0);
}

TEST(AdjustLight, GetRateWorkedValue) {
  // Pixel: dark 100, low (LED 200) 360, reference (LED 1500) 2050: 1.3 counts per LED unit.
  // Target per LED: (2593 - 100) / 3 = 831; the rate times 1500 gives 639 = 831 / 1.3.
  const double rate = CAdjustLight::GetRate(200, 1500, 360, 2050, 100, 95, 2730);
  EXPECT_EQ(static_cast<int32_t>(1500 * rate), 639);
  EXPECT_EQ(CAdjustLight::GetRate(200, 1500, 100, 100, 100, 95, 2730), 0.0);
}

TEST(AdjustLight, LimitScalesAllChannels) {
  struct Case {
    const char* name;
    int32_t res;
    int32_t in[3];
    int32_t want[3];
  } cases[] = {
      {"red over its limit", 300, {3000, 3000, 3000}, {2500, 2500, 2500}},
      {"all within", 300, {2400, 2900, 1000}, {2400, 2900, 1000}},
      {"blue furthest over", 300, {2000, 3000, 4500}, {1333, 2000, 3000}},
      {"600 dpi limits", 600, {5000, 7200, 6000}, {4166, 6000, 5000}},
  };
  for (const Case& c : cases) {
    int32_t led[3] = {c.in[0], c.in[1], c.in[2]};
    ASSERT_EQ(CAdjustLight::CheckRegisterLimit(c.res, led), 0) << c.name;
    EXPECT_EQ(led[0], c.want[0]) << c.name;
    EXPECT_EQ(led[1], c.want[1]) << c.name;
    EXPECT_EQ(led[2], c.want[2]) << c.name;
  }
  int32_t led[3] = {1, 1, 1};
  EXPECT_EQ(CAdjustLight::CheckRegisterLimit(400, led), 4);
}

TEST(AdjustLight, SimplexRunOnALinearSensor) {
  CAdjustLight e;
  tagADJUSTINFO ai = record(300, 2, 0, 3, false);
  std::vector<uint8_t> codes;
  e.AdjustLightFirst(&ai, 0);
  std::vector<int> results;
  for (int strip = 0; strip < 7; ++strip) {
    codes.push_back(ai.ScanInfo[0]);
    CImg f, b;
    const bool dark = ai.ScanInfo[0] == kAdjustScanCodeDark;
    response(f, dark ? 0 : ai.FrontAdjustInfo.RedLED, 1.3);
    results.push_back(e.AdjustLightNext(f, b, &ai));
    EXPECT_EQ(ai.ScanInfo[2], strip == 6 ? 1 : 0) << strip;
  }
  EXPECT_EQ(results, std::vector<int>(7, 0));
  EXPECT_EQ(codes, (std::vector<uint8_t>{0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFF}));
  // The LED level decided for the target: dark 100, saturation 4095, 95 % -> capped at 2593;
  // (2593 - 100) / 1.3 = 1917.
  EXPECT_NEAR(ai.FrontAdjustInfo.RedLED, 1917, 2);
  EXPECT_EQ(ai.FrontAdjustInfo.RedLED, ai.FrontAdjustInfo.GreenLED);
  // Gain from 2593 toward 2730: 79 - trunc(2593 / 2730 * 79) = 4.
  EXPECT_EQ(ai.FrontAdjustInfo.Gain1[0], 4);
  EXPECT_EQ(ai.FrontAdjustInfo.Gain1[2], 4);
  // The back block keeps what the start and the shared LED assignments left, and still
  // loses the LEDs its light-source code (blue only) does not use.
  EXPECT_EQ(ai.BackAdjustInfo.Offset1[0], 128);
  EXPECT_EQ(ai.BackAdjustInfo.Gain1[0], 0);
  EXPECT_EQ(ai.BackAdjustInfo.RedLED, 0);
  EXPECT_EQ(ai.BackAdjustInfo.GreenLED, 0);
  EXPECT_EQ(ai.BackAdjustInfo.BlueLED, 1500);

  // The eighth call changes nothing.
  const tagADJUSTINFO before = ai;
  CImg f, b;
  colourLine(f, 1, 1, 1);
  EXPECT_EQ(e.AdjustLightNext(f, b, &ai), 4);
  EXPECT_EQ(std::memcmp(&before, &ai, sizeof ai), 0);
}

TEST(AdjustLight, LightSourceCodesSwitchLEDsOff) {
  struct Case {
    int32_t code;
    bool r, g, b;
  } cases[] = {{0, 1, 1, 1}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1},
               {4, 0, 1, 1}, {5, 1, 0, 1}, {6, 1, 1, 0}, {9, 1, 1, 1}};
  for (const Case& c : cases) {
    CAdjustLight e;
    tagADJUSTINFO ai = record(300, c.code == 0 ? 2 : 1, c.code, c.code, true);
    const auto results = runLinear(e, ai);
    ASSERT_EQ(results, std::vector<int>(7, 0)) << c.code;
    for (const tagADJUSTDATA* blk : {&ai.FrontAdjustInfo, &ai.BackAdjustInfo}) {
      EXPECT_EQ(blk->RedLED != 0, c.r) << c.code;
      EXPECT_EQ(blk->GreenLED != 0, c.g) << c.code;
      EXPECT_EQ(blk->BlueLED != 0, c.b) << c.code;
    }
  }
}

TEST(AdjustLight, GreyTargetRatesFollowTheLitColours) {
  // One colour lit: 95 %; two: 47 %; other codes: 31 %. Dark 100, saturation 4095:
  // 95 % caps at 2593; 47 %: 100 + 1877 = 1977; 31 %: 100 + 1238 = 1338.
  struct Case {
    int32_t code, target;
  } cases[] = {{1, 2593}, {5, 1977}, {8, 1338}};
  for (const Case& c : cases) {
    CAdjustLight e;
    tagADJUSTINFO ai = record(300, 1, c.code, 0, false);
    runLinear(e, ai);
    EXPECT_EQ(e.response(CAdjustLight::kDecision).max(0, 0), c.target) << c.code;
  }
}

TEST(AdjustLight, FourHundredDpiFailsAtTheDecision) {
  CAdjustLight e;
  tagADJUSTINFO ai = record(400, 2, 0, 0, false);
  const auto results = runLinear(e, ai);
  EXPECT_EQ(results[3], 0);
  EXPECT_EQ(ai.FrontAdjustInfo.RedLED, 0);  // the reference strip was taken with no light
  // The reference level at 400 dpi is 0, the reference strip is dark like the dark strip,
  // and the LED decision fails.
  EXPECT_EQ(results[4], 4);
  EXPECT_EQ(e.state(), 7);  // every call still advanced
}

TEST(AdjustLight, ColourStatesNeedThreeSamples) {
  CAdjustLight e;
  tagADJUSTINFO ai = record(300, 1, 0, 0, true);
  e.AdjustLightFirst(&ai, 0);
  CImg f, b;
  makeLine16(f, {{100, 100}});
  makeLine16(b, {{100, 100}});
  EXPECT_EQ(e.AdjustLightNext(f, b, &ai), 0);  // the offset strip may be grey
  CImg gf, gb;
  makeLine16(gf, {{100, 100}});
  colourLine(gb, 100, 100, 100);
  EXPECT_EQ(e.AdjustLightNext(gf, gb, &ai), 2);
  EXPECT_EQ(e.AdjustLightNext(f, b, nullptr), 2);
}

TEST(AdjustLight, DuplexDarkMinimumSetsEachSidesOffset) {
  CAdjustLight e;
  tagADJUSTINFO ai = record(300, 2, 0, 0, true);
  e.AdjustLightFirst(&ai, 0);
  CImg f, b;
  makeLine16(f, {{200, 130, 140}, {150, 150, 150}, {135, 150, 150}});
  makeLine16(b, {{96, 300}, {300, 300}, {300, 300}});
  ASSERT_EQ(e.AdjustLightNext(f, b, &ai), 0);
  EXPECT_EQ(ai.FrontAdjustInfo.Offset1[1], 120);  // minimum 130
  EXPECT_EQ(ai.BackAdjustInfo.Offset1[1], 128);   // minimum 96
  EXPECT_EQ(ai.FrontAdjustInfo.RedLED, 0);
  EXPECT_EQ(ai.ScanInfo[0], 0xFE);
}

// Grey scans under white light decide per pixel. A column that does not answer light must
// not pull every LED to zero.
TEST(AdjustLight, PerPixelMethodSkipsDeadColumns) {
  auto run = [](bool deadColumn) {
    CAdjustLight e;
    tagADJUSTINFO ai = record(300, 1, 0, 0, false);
    e.AdjustLightFirst(&ai, 0);
    const double slope[3] = {1.3, 1.5, 1.2};
    int rc = 0;
    for (int strip = 0; strip < 7 && rc == 0; ++strip) {
      const bool dark = ai.ScanInfo[0] == kAdjustScanCodeDark;
      std::vector<std::vector<uint16_t>> rows(3, std::vector<uint16_t>(4));
      const uint16_t leds[3] = {ai.FrontAdjustInfo.RedLED, ai.FrontAdjustInfo.GreenLED,
                                ai.FrontAdjustInfo.BlueLED};
      for (int c = 0; c < 3; ++c)
        for (int x = 0; x < 4; ++x) {
          const double lit = dark || (deadColumn && x == 2) ? 0.0 : slope[c] * leds[c];
          rows[c][x] = static_cast<uint16_t>(std::min(4095.0, 100.0 + lit * (1.0 - 0.05 * x)));
        }
      CImg f, b;
      makeLine16(f, rows);
      rc = e.AdjustLightNext(f, b, &ai);
    }
    EXPECT_EQ(rc, 0);
    return std::array<int, 3>{ai.FrontAdjustInfo.RedLED, ai.FrontAdjustInfo.GreenLED,
                              ai.FrontAdjustInfo.BlueLED};
  };
  const auto healthy = run(false);
  const auto dead = run(true);
  // The brightest column reaches a third of the target per LED: (2593 - 100) / 3 / 1.3 = 639.
  EXPECT_NEAR(healthy[0], 639, 2);
  EXPECT_NEAR(healthy[1], 639 * 1.3 / 1.5, 3);
  EXPECT_NEAR(healthy[2], 639 * 1.3 / 1.2, 3);
  EXPECT_GT(dead[0], 0);
  EXPECT_NEAR(dead[0], healthy[0], 2);
  // Green and blue follow red by the mean ratio over the columns, the dead one counted in n.
  EXPECT_NEAR(dead[1], healthy[1] * 3 / 4, 3);
}

TEST(AdjustLight, NoResponsiveColumnFailsTheDecision) {
  CAdjustLight e;
  tagADJUSTINFO ai = record(300, 1, 0, 0, false);
  e.AdjustLightFirst(&ai, 0);
  std::vector<int> rc;
  for (int strip = 0; strip < 5; ++strip) {
    CImg f, b;
    colourLine(f, 100, 100, 100);  // a sensor that sees no light at all
    rc.push_back(e.AdjustLightNext(f, b, &ai));
  }
  EXPECT_EQ(rc, (std::vector<int>{0, 0, 0, 0, 4}));
}

TEST(AdjustLight, ColourChannelWithoutResponseFailsTheDecision) {
  CAdjustLight e;
  tagADJUSTINFO ai = record(300, 2, 0, 0, false);
  e.AdjustLightFirst(&ai, 0);
  std::vector<int> rc;
  for (int strip = 0; strip < 5; ++strip) {
    CImg f, b;
    const bool dark = ai.ScanInfo[0] == kAdjustScanCodeDark;
    const int led = dark ? 0 : ai.FrontAdjustInfo.RedLED;
    const auto lit = static_cast<uint16_t>(std::min(4095, 100 + led));
    colourLine(f, lit, lit, 100);  // the blue LED is dead
    rc.push_back(e.AdjustLightNext(f, b, &ai));
  }
  EXPECT_EQ(rc.back(), 4);
}
