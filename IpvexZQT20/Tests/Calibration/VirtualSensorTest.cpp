/*
 * Checks a simulated two-sided line sensor against sample values worked out by hand. Registers
 * (gain, offset, LED) are loaded per side, directly or from a packed 40-byte block; then one pixel
 * is sampled, or a strip or page is produced as raw bytes. The expected numbers follow one path:
 * dark level plus LED value times colour response times reflectance, clipped at 2850, amplified,
 * then clipped at 4095. The order test makes column 0 dead, so its dark sample shows where pixel 0
 * lands.
 */
#include <gtest/gtest.h>

#include "VirtualSensor.h"

using namespace VirtualScanner;

namespace {

// With noise, spread and non-uniformity at zero, a sample follows from the registers alone and can
// be compared exactly.
SensorConfig quiet() {
  SensorConfig c;
  c.noiseCounts = 0.0;
  c.darkSpread = 0.0;
  c.nonUniformity = 0.0;
  c.edgeFalloff = 1.0;
  c.maxWidth1200 = 32;  // 8 pixels at 300 dpi
  return c;
}

// Two 12-bit samples share three bytes: byte 0 with the low nibble of byte 1, then the high nibble
// with byte 2. Bytes 0x34 0x12 0xAB give 0x234 and 0xAB1. With an odd n the last sample stays 0.
std::vector<uint16_t> unpack(const std::vector<uint8_t>& b, std::size_t offset, int32_t n) {
  std::vector<uint16_t> s(n);
  for (int32_t i = 0; i + 1 < n; i += 2) {
    const uint8_t* p = b.data() + offset + 3 * (i / 2);
    s[i] = static_cast<uint16_t>(p[0] | ((p[1] & 0xF) << 8));
    s[i + 1] = static_cast<uint16_t>((p[1] >> 4) | (p[2] << 4));
  }
  return s;
}

}  // namespace

TEST(VirtualSensor, PackedRowBytesAsTheDriverSizesThem) {
  EXPECT_EQ(VirtualSensor::packedRowBytes(4), 6);
  // Odd counts can round either way: three samples fill 4.5 bytes and get 4, five fill 7.5 and get
  // 8.
  EXPECT_EQ(VirtualSensor::packedRowBytes(3), 4);
  EXPECT_EQ(VirtualSensor::packedRowBytes(5), 8);
  EXPECT_EQ(VirtualSensor::packedRowBytes(2552), 3828);
}

TEST(VirtualSensor, AdjustDataPayload) {
  VirtualSensor s;
  uint8_t wire[40] = {};
  // Each side has 20 bytes: gains at 0 to 2, offsets at 4 to 6, and LED values from byte 8 as
  // big-endian pairs.
  const uint8_t front[20] = {4, 4, 4, 0, 117, 118, 119, 0, 0x07, 0x80, 0x07, 0x81, 0x07, 0x82};
  std::copy(front, front + 20, wire);
  wire[20 + 4] = 128;
  wire[20 + 13] = 0x05;
  ASSERT_TRUE(s.setAdjustData(wire, sizeof wire));
  const SensorRegisters f = s.registers(0);
  EXPECT_EQ(f.gain, (std::array<uint8_t, 3>{4, 4, 4}));
  EXPECT_EQ(f.offset, (std::array<uint8_t, 3>{117, 118, 119}));
  EXPECT_EQ(f.led, (std::array<uint16_t, 3>{0x0780, 0x0781, 0x0782}));
  EXPECT_EQ(s.registers(1).offset[0], 128);
  EXPECT_EQ(s.registers(1).led[2], 5);
  EXPECT_FALSE(s.setAdjustData(wire, 39));
  EXPECT_EQ(s.registers(0), f);
}

TEST(VirtualSensor, FrontEndModel) {
  VirtualSensor s(quiet());
  SensorRegisters r;
  r.offset = {100, 100, 100};
  s.setRegisters(0, r);
  EXPECT_EQ(s.sample12(0, 3, 0, 300, 0.9, true), 20);  // dark level only
  r.offset = {101, 101, 101};
  s.setRegisters(0, r);
  EXPECT_EQ(s.sample12(0, 3, 0, 300, 0.9, true), 24);  // 20 + 3.94
  r.offset = {100, 100, 100};
  // Gain 40 multiplies by 79 / 39 and gain 0 by 1. The dark level is amplified too, so an unlit
  // pixel reads 20 * 79 / 39 = 40.5, rounded to 41.
  r.gain = {40, 40, 40};
  r.led = {1000, 0, 0};
  s.setRegisters(0, r);
  // 79 / 39 * (20 + 1000 * 1.4 * 0.9)
  EXPECT_EQ(s.sample12(0, 3, 0, 300, 0.9, true), 2593);
  EXPECT_EQ(s.sample12(0, 3, 1, 300, 0.9, true), 41);   // green LED off
  EXPECT_EQ(s.sample12(0, 3, 0, 300, 0.9, false), 41);  // lamp off
  // The pixel saturates before the converter: 79 / 39 * 2850 = 5773 -> 4095 at gain 40,
  // 2850 at gain 0.
  r.led = {8191, 8191, 8191};
  s.setRegisters(0, r);
  EXPECT_EQ(s.sample12(0, 3, 0, 300, 0.9, true), 4095);
  r.gain = {0, 0, 0};
  s.setRegisters(0, r);
  EXPECT_EQ(s.sample12(0, 3, 0, 300, 0.9, true), 2850);
  // Above 300 dpi the pixels collect less light.
  r.gain = {0, 0, 0};
  r.led = {1000, 0, 0};
  s.setRegisters(0, r);
  EXPECT_EQ(s.sample12(0, 3, 0, 600, 1.0, true), static_cast<uint16_t>(20 + 1000 * 1.4 * 0.43 + 0.5));
}

TEST(VirtualSensor, GreyRowsFollowTheLampChoice) {
  VirtualSensor s(quiet());
  SensorRegisters r;
  r.offset = {100, 100, 100};
  r.led = {100, 200, 300};
  s.setRegisters(0, r);
  // Colour -1 sums the LEDs in use: 100 * 1.4, 200 * 1.5 and 300 * 1.3.
  const auto grey = [&] { return s.sample12(0, 0, -1, 300, 1.0, true); };
  EXPECT_EQ(grey(), static_cast<uint16_t>(20 + 140 + 300 + 390));
  s.setLampSelection(0, 1, 0);  // drop-out red: red only
  EXPECT_EQ(grey(), 20 + 140);
  s.setLampSelection(0, 0, 2);  // enhance green: red and blue
  EXPECT_EQ(grey(), 20 + 140 + 390);
}

TEST(VirtualSensor, StripsArriveInRawOrder) {
  SensorConfig c = quiet();
  c.deadColumns = {0};
  VirtualSensor s(c);
  SensorRegisters r;
  r.offset = {100, 100, 100};
  r.led = {1000, 1000, 1000};
  s.setRegisters(0, r);
  s.setRegisters(1, r);
  const int32_t n = s.pixelsPerSide(300);
  ASSERT_EQ(n, 8);
  const uint16_t lit = 20 + 1260, backLit = 20 + 1215, dark = 20;

  ScanRequest simplex;
  simplex.lines = 2;
  auto strip = s.calibrationStrip(simplex);
  const int32_t rowBytes = VirtualSensor::packedRowBytes(n);
  ASSERT_EQ(strip.size(), static_cast<std::size_t>(2 * 3 * rowBytes));
  auto row = unpack(strip, 0, n);
  EXPECT_EQ(row.back(), dark);  // pixel 0 is read last
  EXPECT_EQ(row.front(), lit);

  ScanRequest duplex = simplex;
  // Duplex rows interleave the sides, front in even samples and back in odd ones. The front runs
  // from the last pixel down, the back from pixel 0 up, so with n = 8 front pixel 0 is sample 14
  // and back pixel 0 is sample 1.
  duplex.windows = 2;
  strip = s.calibrationStrip(duplex);
  row = unpack(strip, 0, 2 * n);
  EXPECT_EQ(row[2 * (n - 1)], dark);  // front pixel 0: last front sample
  EXPECT_EQ(row[1], dark);            // back pixel 0: first back sample
  EXPECT_EQ(row[0], lit);
  EXPECT_EQ(row[3], backLit);

  duplex.scanCode = {kScanCodeDark, kScanCodeWhite};
  strip = s.calibrationStrip(duplex);
  row = unpack(strip, 0, 2 * n);
  EXPECT_EQ(row[0], dark);  // front scanned with the LEDs off
  EXPECT_EQ(row[3], backLit);
}

TEST(VirtualSensor, PageSamplesAreTheUpperEightBits) {
  VirtualSensor s(quiet());
  SensorRegisters r;
  r.offset = {100, 100, 100};
  r.led = {2000, 2000, 2000};
  s.setRegisters(0, r);
  ScanRequest req;
  req.colour = false;
  const auto page = s.pageLines(req, [](int, int32_t x, int32_t, int) { return x < 4 ? 0.5 : 0.0; },
                                0, 1);
  ASSERT_EQ(page.size(), 8u);
  // Grey under all three LEDs: 20 + 0.5 * 2000 * (1.4 + 1.5 + 1.3) = 4220 -> saturates at
  // 2850 -> 178.
  EXPECT_EQ(page[7], 2850 >> 4);  // pixel 0, mirrored
  EXPECT_EQ(page[0], 20 >> 4);
}

TEST(VirtualSensor, SameSeedSameData) {
  VirtualSensor a, b;
  SensorRegisters r;
  r.offset = {110, 110, 110};
  r.led = {1500, 1500, 1500};
  a.setRegisters(0, r);
  b.setRegisters(0, r);
  EXPECT_EQ(a.calibrationStrip({}), b.calibrationStrip({}));
  EXPECT_EQ(a.lightCurveBlock(), std::vector<uint8_t>(kLightCurveBlockSize, 0xFF));
  EXPECT_FALSE(a.setLightCurveBlock(std::vector<uint8_t>(10)));
}
