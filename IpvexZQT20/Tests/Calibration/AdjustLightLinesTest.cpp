/*
 * Checks how CAdjustLightLines turns a raw strip of several lines into one averaged line per side.
 * The first test covers the 12-bit unpacking alone; the others build a strip with raw and pass it
 * to Reduce, then compare the samples and the record fields with values worked out by hand. They
 * show that a simplex strip comes back mirrored, that a duplex strip is split into alternate
 * samples with the front side mirrored, and that a refused strip is left as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CalibTestUtil.h"
#include "Calibration/CAdjustLightLines.h"

using namespace Kdi::Ipvex::ZQNimbo;
using namespace calibtest;

namespace {

tagADJUSTINFO rec(bool duplex) {
  tagADJUSTINFO ai;
  std::memset(&ai, 0, sizeof ai);
  ai.bDuplex = duplex;
  ai.lXResolution = 300;
  return ai;
}

// Builds a strip with a vertical resolution of 200, different from the horizontal 300, so a test
// can tell which one was carried over. The copy is limited to the smaller of the data and the
// picture's buffer.
CImg raw(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
         const std::vector<uint8_t>& data, uint32_t order = Kdi::LINE_ORDER) {
  CImg r;
  r.createImg(width, height, sync, bps, spp, order, 300, 200);
  std::memcpy(info(r).pImage, data.data(), std::min<std::size_t>(data.size(), info(r).tImageSize));
  return r;
}

}  // namespace

TEST(AdjustLightLines, UnpacksTwelveBitSamples) {
  // 3 samples from b0..b4: (b0 + 256 (b1 & 15)), ((b1 >> 4) + 16 b2), (b3 + 256 (b4 & 15)).
  const uint8_t src[6] = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xFF};
  // Three samples end in the middle of byte 4: its low half, 9, completes 0x987, while its high
  // half and the byte 0xFF belong to a fourth sample that is not asked for.
  uint16_t dst[3] = {};
  CAdjustLightLines::Extend12To16BitCore(dst, src, 3);
  EXPECT_EQ(dst[0], 0x321);
  EXPECT_EQ(dst[1], 0x654);
  EXPECT_EQ(dst[2], 0x987);
}

TEST(AdjustLightLines, SimplexStripIsUnmirroredAndAveraged) {
  // Grey, 4 samples per row (6 bytes), 2 lines. Row 1: 1, 2, 3, 4000; row 2: 3, 3, 3, 3001.
  auto pack = [](uint16_t a, uint16_t b) {
    // Two samples share three bytes, the middle one holding the top four bits of a and the low
    // four of b. The pair 3, 4000 (0xFA0) gives 03, 00, FA.
    return std::vector<uint8_t>{static_cast<uint8_t>(a & 0xFF),
                                static_cast<uint8_t>((a >> 8) | ((b & 0xF) << 4)),
                                static_cast<uint8_t>(b >> 4)};
  };
  std::vector<uint8_t> data;
  for (auto [a, b, c, d] : {std::array<uint16_t, 4>{1, 2, 3, 4000}, {3, 3, 3, 3001}}) {
    for (auto v : pack(a, b)) data.push_back(v);
    for (auto v : pack(c, d)) data.push_back(v);
  }
  CImg r = raw(4, 2, 6, 12, 1, data);
  CImg front, back;
  const tagADJUSTINFO ai = rec(false);
  ASSERT_EQ(CAdjustLightLines::Reduce(front, back, r, &ai), 0);
  // A successful call uses up the strip, and a simplex one leaves the back picture empty.
  EXPECT_TRUE(r.isNull());
  EXPECT_TRUE(back.isNull());
  EXPECT_EQ(info(front).lBps, 16);
  EXPECT_EQ(info(front).lHeight, 1);
  EXPECT_EQ(info(front).lWidth, 4);
  // The 12-bit samples come out as 16-bit words, so four of them take 8 bytes instead of the
  // packed 6.
  EXPECT_EQ(info(front).lSync, 8);
  EXPECT_EQ(info(front).lYResolution, 200);
  // Mirrored back to natural order; means truncate: (4000 + 3001) / 2 = 3500.
  EXPECT_EQ(words(front), (std::vector<uint16_t>{3500, 3, 2, 2}));
}

TEST(AdjustLightLines, DuplexStripSplitsSides) {
  // 8-bit duplex row 10, 20, 11, 21, 12, 22: front 12, 11, 10 and back 20, 21, 22.
  CImg r = raw(6, 1, 6, 8, 1, {10, 20, 11, 21, 12, 22});
  CImg front, back;
  const tagADJUSTINFO ai = rec(true);
  ASSERT_EQ(CAdjustLightLines::Reduce(front, back, r, &ai), 0);
  // Even positions 10, 11, 12 are the front and are reversed; odd positions are the back and keep
  // their order. With a single line the averaging changes nothing.
  EXPECT_EQ(bytes(front), (std::vector<uint8_t>{12, 11, 10}));
  EXPECT_EQ(bytes(back), (std::vector<uint8_t>{20, 21, 22}));
  EXPECT_EQ(info(front).lWidth, 3);
  EXPECT_EQ(info(back).lSync, 3);
}

TEST(AdjustLightLines, DuplexColourTwelveBit) {
  // Two interleaved pixels per side: samples F1 B0 F0 B1 ... per row; rows R, G, B.
  std::vector<uint8_t> data;
  auto pack4 = [&](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    for (auto [x, y] : {std::pair<uint16_t, uint16_t>{a, b}, {c, d}}) {
      data.push_back(static_cast<uint8_t>(x & 0xFF));
      data.push_back(static_cast<uint8_t>((x >> 8) | ((y & 0xF) << 4)));
      data.push_back(static_cast<uint8_t>(y >> 4));
    }
  };
  pack4(101, 200, 100, 201);  // red: front 100 101, back 200 201
  pack4(111, 210, 110, 211);
  pack4(121, 220, 120, 221);
  // The height is 1 although there are three rows of data: in line order one image line holds a
  // red, a green and a blue row, here 6 bytes each.
  CImg r = raw(4, 1, 6, 12, 3, data);
  CImg front, back;
  const tagADJUSTINFO ai = rec(true);
  ASSERT_EQ(CAdjustLightLines::Reduce(front, back, r, &ai), 0);
  EXPECT_EQ(info(front).lSpp, 3);
  EXPECT_EQ(info(front).ulRGBOrder, Kdi::LINE_ORDER);
  // The front is mirrored within each colour row, so 101, 100 becomes 100, 101 while red, green
  // and blue stay in sequence.
  EXPECT_EQ(words(front), (std::vector<uint16_t>{100, 101, 110, 111, 120, 121}));
  EXPECT_EQ(words(back), (std::vector<uint16_t>{200, 201, 210, 211, 220, 221}));
}

TEST(AdjustLightLines, RefusesStripsItCannotRead) {
  const tagADJUSTINFO ai = rec(false);
  struct Case {
    const char* name;
    CImg strip;
  };
  std::vector<Case> cases;
  cases.push_back({"pixel order", raw(2, 1, 6, 8, 3, std::vector<uint8_t>(6), Kdi::PIXEL_ORDER)});
  cases.push_back({"odd row length", raw(3, 1, 3, 8, 1, {1, 2, 3})});
  cases.push_back({"sixteen-bit raw", raw(2, 1, 4, 16, 1, {1, 2, 3, 4})});
  {
    CImg shortRow = raw(4, 1, 6, 12, 1, std::vector<uint8_t>(6));
    // The width is raised after the buffer was made for 4 samples, so the record no longer matches
    // its 6-byte rows.
    info(shortRow).lWidth = 8;  // 8 packed samples need 12 bytes
    cases.push_back({"row longer than its sync", std::move(shortRow)});
  }
  {
    CImg shortBuf = raw(2, 2, 2, 8, 1, std::vector<uint8_t>(4));
    // Three lines of 2 bytes need 6 bytes, but the buffer was made for 4.
    info(shortBuf).lHeight = 3;
    cases.push_back({"buffer shorter than its lines", std::move(shortBuf)});
  }
  for (Case& c : cases) {
    CImg front, back;
    const auto before = bytes(c.strip);
    EXPECT_EQ(CAdjustLightLines::Reduce(front, back, c.strip, &ai), 2) << c.name;
    EXPECT_TRUE(front.isNull()) << c.name;
    EXPECT_EQ(bytes(c.strip), before) << c.name;
  }
  // This strip has none of the faults above, so the code 2 comes from the null adjustment record.
  CImg front, back, ok = raw(2, 1, 2, 8, 1, {1, 2});
  EXPECT_EQ(CAdjustLightLines::Reduce(front, back, ok, nullptr), 2);
}
