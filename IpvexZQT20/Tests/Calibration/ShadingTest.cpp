/*
 * Checks the shading step from calibration lines to corrected pages. makeShadingData turns the
 * white and black lines into gains and 8-bit black levels in place and derives the platen colour;
 * setInfo then hands these to the step, and IP applies them to a band. Bands come out as 8-bit
 * samples in pixel order. fixPlatenImage needs the platen colour but not setInfo. Refused input
 * gives 2.
 */
#include <gtest/gtest.h>

#include <random>

#include "CalibTestUtil.h"
#include "Calibration/CShading.h"
#include "Calibration/SSE2Feature.h"

using namespace Kdi::Ipvex::ZQNimbo;
using namespace calibtest;

namespace {

// Shading data of a grey side: white 2720 over black 320 in every column (gain 7365,
// black 20), platen from a white copy of 2000.
struct GreyShading {
  CShading step;
  tagSHADINGINFO rec;
  explicit GreyShading(int32_t w) {
    CImg white, black, before, blackBefore;
    makeLine16(white, {std::vector<uint16_t>(w, 2720)});
    makeLine16(black, {std::vector<uint16_t>(w, 320)});
    makeLine16(before, {std::vector<uint16_t>(w, 2000)});
    // Has to run before the record is filled: it overwrites white with gains and black with 8-bit
    // levels, and those are what setInfo expects.
    EXPECT_EQ(step.makeShadingData(white, black, before, blackBefore), 0);
    rec.White = white;
    rec.Black = black;
    CImg dummy;
    EXPECT_EQ(step.setInfo(dummy, &rec), 0);
  }
};

// Builds an 8-bit band without row padding. In line order a row holds one colour, so its stride is
// w bytes; in pixel order it is w * spp. The copy is limited to the smaller of data and image.
CImg band8(int32_t w, int32_t h, int32_t spp, uint32_t order, const std::vector<uint8_t>& data) {
  CImg b;
  const int32_t sync = order == Kdi::LINE_ORDER ? w : w * spp;
  b.createImg(w, h, sync, 8, spp, order, 300, 300);
  std::memcpy(info(b).pImage, data.data(), std::min<std::size_t>(data.size(), info(b).tImageSize));
  return b;
}

}  // namespace

// The gain is K * 4096 / w, truncated, or 0xFFFF where that no longer fits in 16 bits. For K =
// 4316 the edge is at w = 270: 4316 * 4096 / 270 = 65475 fits, while 269 would give 65719. The
// zero case also avoids a division by zero.
TEST(Shading, GainForTargets) {
  struct Case {
    const char* name;
    uint32_t w;
    int32_t k;
    uint16_t want;
  } cases[] = {
      {"zero white", 0, 4316, 0xFFFF},
      {"16w equal to K or below", 269, 4316, 0xFFFF},
      {"just above", 270, 4316, 65475},
      {"typical grey", 2400, 4316, 7365},
      {"typical red", 2400, 4306, 7348},
      {"typical blue", 2400, 4349, 7422},
  };
  for (const Case& c : cases) EXPECT_EQ(CShading::GainFor(c.w, c.k), c.want) << c.name;
}

TEST(Shading, MakeShadingDataGreyGivesGainsBlackAndPlaten) {
  CShading step;
  CImg white, black, before, unused;
  makeLine16(white, {{2720, 1000, 20, 300}});
  makeLine16(black, {{320, 200, 40, 300}});
  makeLine16(before, {{2000, 2000, 2000, 2000}});
  ASSERT_EQ(step.makeShadingData(white, black, before, unused), 0);
  // 2400 -> 7365; 800 -> 22097; black above white -> 0 -> 0xFFFF; equal -> 0 -> 0xFFFF.
  EXPECT_EQ(words(white), (std::vector<uint16_t>{7365, 22097, 0xFFFF, 0xFFFF}));
  // The 12-bit black is shifted down by 4 without rounding: 200 / 16 = 12.5 becomes 12 and 300 /
  // 16 = 18.75 becomes 18.
  EXPECT_EQ(words(black), (std::vector<uint16_t>{20, 12, 2, 18}));
  // Platen: o = 2000 >> 4 = 125, black mean 13, gain mean (7365+22097+65535+65535)/4 = 40133:
  // (125 - 13) * 40133 / 4096 = 1097 -> 255.
  EXPECT_FALSE(step.platenColor().isColor);
  // The platen value is limited to 255 like a page sample; dark or dead columns raise the mean
  // gain far enough here to reach that limit.
  EXPECT_EQ(step.platenColor().gray, 255);
}

TEST(Shading, PlatenColourOfUniformColourLines) {
  CShading step;
  CImg white, black, before, unused;
  makeLine16(white, {{2720, 2720}, {2720, 2720}, {2720, 2720}});
  makeLine16(black, {{320, 320}, {320, 320}, {320, 320}});
  makeLine16(before, {{2000, 2000}, {1600, 1600}, {800, 800}});
  ASSERT_EQ(step.makeShadingData(white, black, before, unused), 0);
  // The planes have the same level of 2400 but different gains, because each colour has its own
  // target: 4306, 4317 and 4349 for red, green and blue.
  EXPECT_EQ(words(white), (std::vector<uint16_t>{7348, 7348, 7367, 7367, 7422, 7422}));
  const auto& p = step.platenColor();
  EXPECT_TRUE(p.isColor);
  EXPECT_EQ(p.red, (125 - 20) * 7348 / 4096);   // 188
  EXPECT_EQ(p.green, (100 - 20) * 7367 / 4096); // 143
  EXPECT_EQ(p.blue, (50 - 20) * 7422 / 4096);   // 54
}

// White has two columns and black three, so no gain could be worked out for the last one; the call
// gives 2.
TEST(Shading, MakeShadingDataRefusesMismatchedLines) {
  CShading step;
  CImg white, black, before, unused;
  makeLine16(white, {{2720, 2720}});
  makeLine16(black, {{320, 320, 320}});
  makeLine16(before, {{2000, 2000}});
  EXPECT_EQ(step.makeShadingData(white, black, before, unused), 2);
}

TEST(Shading, GreyBandIsCorrectedAndLimited) {
  GreyShading s(4);
  // Columns: at the white level (170), at black (20), half way (95), below black.
  CImg band = band8(4, 2, 1, Kdi::PIXEL_ORDER, {170, 20, 95, 3, 170, 20, 95, 3});
  ASSERT_EQ(s.step.IP(band), 0);
  EXPECT_EQ(info(band).lBps, 8);
  // At white, 150 * 7365 >> 12 = 269 is limited to 255; half way, 75 * 7365 >> 12 = 134. A sample
  // of 3 lies below black 20 and gives 0 instead of wrapping. The second row repeats the first,
  // since the same gains serve every row.
  EXPECT_EQ(bytes(band), (std::vector<uint8_t>{255, 0, 134, 0, 255, 0, 134, 0}));
}

// The three colour rows of a line are merged into pixels, so the stride grows from 2 to 6 bytes
// and code that runs after IP must read it again. The second pixel has red 20, green 170 and blue
// 95, which gives 0, 255 and 75 * 7422 >> 12 = 135.
TEST(Shading, LineOrderColourBandBecomesPixelOrder) {
  CShading step;
  tagSHADINGINFO rec;
  CImg white, black, before, unused;
  makeLine16(white, {{2720, 2720}, {2720, 2720}, {2720, 2720}});
  makeLine16(black, {{320, 320}, {320, 320}, {320, 320}});
  makeLine16(before, {{2720, 2720}, {2720, 2720}, {2720, 2720}});
  ASSERT_EQ(step.makeShadingData(white, black, before, unused), 0);
  rec.White = white;
  rec.Black = black;
  CImg dummy;
  ASSERT_EQ(step.setInfo(dummy, &rec), 0);
  // One line: red row 170 20, green row 95 170, blue row 20 95.
  CImg band = band8(2, 1, 3, Kdi::LINE_ORDER, {170, 20, 95, 170, 20, 95});
  ASSERT_EQ(step.IP(band), 0);
  EXPECT_EQ(info(band).ulRGBOrder, Kdi::PIXEL_ORDER);
  EXPECT_EQ(info(band).lSync, 6);
  // red 150*7348>>12 = 269 -> 255; green 75*7367>>12 = 134; blue 0.
  EXPECT_EQ(bytes(band), (std::vector<uint8_t>{255, 134, 0, 0, 255, 135}));
}

// Without gains an 8-bit band is refused and left untouched. A 16-bit band is still accepted and
// merely reduced to 8 bits by a shift of 4, so 4095 becomes 255 and 100 becomes 6.
TEST(Shading, WithoutShadingData) {
  CShading step;
  CImg band = band8(2, 1, 1, Kdi::PIXEL_ORDER, {10, 20});
  EXPECT_EQ(step.IP(band), 2);
  EXPECT_EQ(bytes(band), (std::vector<uint8_t>{10, 20}));

  CImg b16;
  b16.createImg(3, 1, 6, 16, 1, Kdi::PIXEL_ORDER, 300, 300);
  const uint16_t s[3] = {4095, 100, 0};
  std::memcpy(info(b16).pImage, s, 6);
  ASSERT_EQ(step.IP(b16), 0);
  EXPECT_EQ(info(b16).lBps, 8);
  EXPECT_EQ(bytes(b16), (std::vector<uint8_t>{255, 6, 0}));
}

TEST(Shading, SetInfoRefusesBadRecords) {
  CShading step;
  CImg dummy;
  EXPECT_EQ(step.setInfo(dummy, nullptr), 2);
  tagSHADINGINFO rec;
  rec.ulSize = 116;
  // 116 is a wrong size only where the record is laid out larger or smaller than that, so the
  // check is skipped on a platform where the two agree.
  if (kShadingInfoSize != 116) {
    EXPECT_EQ(step.setInfo(dummy, &rec), 2);
  }
  rec.ulSize = kShadingInfoSize;
  EXPECT_EQ(step.setInfo(dummy, &rec), 0);
  EXPECT_EQ(std::string(step.getName()), "Shading");
}

TEST(Shading, SimdAndPlainGiveTheSameBand) {
  std::mt19937 rng(7);
  // 37 is four groups of 8 and a remainder of 5, so both the vector part and the tail take part in
  // the comparison.
  const int32_t w = 37, h = 5;
  std::vector<std::vector<uint16_t>> wr(3), br(3), before(3);
  for (int c = 0; c < 3; ++c)
    for (int32_t j = 0; j < w; ++j) {
      br[c].push_back(static_cast<uint16_t>(200 + rng() % 200));
      // White is at least 100 above black, so no level is zero. Levels up to 269 still give the
      // gain limit 0xFFFF, which brings extreme gains into the comparison.
      wr[c].push_back(static_cast<uint16_t>(br[c].back() + 100 + rng() % 3000));
      before[c].push_back(wr[c].back());
    }
  CShading step;
  CImg white, black, bef, unused;
  makeLine16(white, wr);
  makeLine16(black, br);
  makeLine16(bef, before);
  ASSERT_EQ(step.makeShadingData(white, black, bef, unused), 0);
  tagSHADINGINFO rec;
  rec.White = white;
  rec.Black = black;
  CImg dummy;
  ASSERT_EQ(step.setInfo(dummy, &rec), 0);
  std::vector<uint8_t> data(3 * w * h);
  for (auto& v : data) v = static_cast<uint8_t>(rng());

  CImg a = band8(w, h, 3, Kdi::LINE_ORDER, data), b = band8(w, h, 3, Kdi::LINE_ORDER, data);
  Kdi::SetSSE2FeatureOverride(0);
  ASSERT_EQ(step.IP(a), 0);
  // Back to detection before the second band; otherwise both bands would go through the plain
  // cores and the comparison would prove nothing.
  Kdi::SetSSE2FeatureOverride(-1);
  ASSERT_EQ(step.IP(b), 0);
  EXPECT_EQ(bytes(a), bytes(b));
}

// Paints everything outside the given rectangle with the platen colour and leaves the inside
// alone. Without a rectangle the whole page is painted.
TEST(Shading, FixPlatenImage) {
  GreyShading s(4);  // platen grey: (125 - 20) * 7365 / 4096 = 188
  ASSERT_EQ(s.step.platenColor().gray, 188);
  auto page = [] { return band8(4, 3, 1, Kdi::PIXEL_ORDER, std::vector<uint8_t>(12, 7)); };

  CImg whole = page();
  ASSERT_EQ(s.step.fixPlatenImage(whole), 0);
  EXPECT_EQ(bytes(whole), std::vector<uint8_t>(12, 188));

  struct R { int32_t left, top, right, bottom; };
  CImg larger = page();
  // A rectangle reaching beyond the page is cut to it, so nothing lies outside and the page stays
  // as it was.
  ASSERT_EQ(s.step.fixPlatenImage(larger, R{-5, -5, 100, 100}), 0);
  EXPECT_EQ(bytes(larger), std::vector<uint8_t>(12, 7));

  CImg middle = page();
  // Right and bottom are exclusive: columns 1 and 2 of row 1 keep their 7, and the other ten
  // samples become 188.
  ASSERT_EQ(s.step.fixPlatenImage(middle, R{1, 1, 3, 2}), 0);
  EXPECT_EQ(bytes(middle), (std::vector<uint8_t>{188, 188, 188, 188, 188, 7, 7, 188, 188, 188,
                                                 188, 188}));

  CImg colour = band8(2, 1, 3, Kdi::PIXEL_ORDER, std::vector<uint8_t>(6, 7));
  // The platen colour is grey here, so there are no red, green and blue values to paint a colour
  // page with.
  EXPECT_EQ(s.step.fixPlatenImage(colour), 2);
  CImg empty;
  EXPECT_EQ(s.step.fixPlatenImage(empty), 2);
}

// The platen colour comes from makeShadingData alone; setInfo is not called. The line-order page
// has to be rearranged as well as painted, or the three values would land in separate rows.
TEST(Shading, FixPlatenTurnsLineOrderIntoPixelOrder) {
  CShading step;
  CImg white, black, before, unused;
  makeLine16(white, {{2720}, {2720}, {2720}});
  makeLine16(black, {{320}, {320}, {320}});
  makeLine16(before, {{2000}, {1600}, {800}});
  ASSERT_EQ(step.makeShadingData(white, black, before, unused), 0);
  CImg page = band8(2, 2, 3, Kdi::LINE_ORDER, std::vector<uint8_t>(12, 7));
  ASSERT_EQ(step.fixPlatenImage(page), 0);
  EXPECT_EQ(info(page).ulRGBOrder, Kdi::PIXEL_ORDER);
  EXPECT_EQ(bytes(page), (std::vector<uint8_t>{188, 143, 54, 188, 143, 54, 188, 143, 54, 188,
                                               143, 54}));
}

// The stored black of 20 is subtracted from the 12-bit sample as it is, not scaled back up to 320.
// The shift of 16 is 12 for the gain and 4 to get from 12 to 8 bits.
TEST(Shading, SixteenBitBandsShiftBySixteen) {
  GreyShading s(3);  // gain 7365, black 20
  CImg grey;
  grey.createImg(3, 1, 6, 16, 1, Kdi::PIXEL_ORDER, 300, 300);
  const uint16_t g[3] = {2720, 1000, 10};
  std::memcpy(info(grey).pImage, g, 6);
  ASSERT_EQ(s.step.IP(grey), 0);
  // (2700 * 7365) >> 16 = 303 -> 255; (980 * 7365) >> 16 = 110; below black 0.
  EXPECT_EQ(bytes(grey), (std::vector<uint8_t>{255, 110, 0}));

  CShading step;
  tagSHADINGINFO rec;
  CImg white, black, before, unused;
  makeLine16(white, {{2720, 2720}, {2720, 2720}, {2720, 2720}});
  // Different blacks, stored as 20, 40 and 60, show which row is used. With its own black, green
  // would be 980 * 8501 >> 16 = 127 and not 129.
  makeLine16(black, {{320, 320}, {640, 640}, {960, 960}});
  makeLine16(before, {{2720, 2720}, {2720, 2720}, {2720, 2720}});
  ASSERT_EQ(step.makeShadingData(white, black, before, unused), 0);
  rec.White = white;
  rec.Black = black;
  CImg dummy;
  ASSERT_EQ(step.setInfo(dummy, &rec), 0);
  CImg colour;
  // The stride is in bytes: two 16-bit samples of one colour make a row of 4.
  colour.createImg(2, 1, 4, 16, 3, Kdi::LINE_ORDER, 300, 300);
  const uint16_t c[6] = {1020, 1020, 1020, 1020, 1020, 1020};
  std::memcpy(info(colour).pImage, c, 12);
  ASSERT_EQ(step.IP(colour), 0);
  EXPECT_EQ(info(colour).ulRGBOrder, Kdi::PIXEL_ORDER);
  // Every channel subtracts the first black row (20): red gain 4306*4096/2400 = 7348,
  // green 4317*4096/2080 = 8501, blue 4349*4096/1760 = 10121.
  const uint8_t r = (1000 * 7348) >> 16, gr = (1000 * 8501) >> 16, b = (1000 * 10121) >> 16;
  EXPECT_EQ(bytes(colour), (std::vector<uint8_t>{r, gr, b, r, gr, b}));
}
