/*
 * Checks how a light curve block is parsed and how its entries correct a white line. Block lays
 * out the bytes, and apply passes them to LoadData and then AdjustData, which rewrites white in
 * place from the curve that fits the side, resolution, drop-out and emphasis of the scan.
 * Malformed blocks follow, where a length or count in the data would lead the parser beyond the
 * buffer. The last tests go through AdjustLightFixSide, where the curve comes before the gains and
 * a failed curve does not fail the call. Throughout, 0 means done and 2 means refused or no
 * fitting curve.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "KdTestEnv.h"
#include "Log/KdiLogger.h"

#include "CalibTestUtil.h"
#include "Calibration/AdjustLightEntry.h"
#include "Calibration/CLightCurveAdjustData.h"
#include "VirtualSensor.h"

using namespace Kdi::Ipvex::ZQNimbo;
using namespace calibtest;
using Kdi::Ipvex::SIDE_BACK;
using Kdi::Ipvex::tagSIDE;
using Kdi::Ipvex::SIDE_FRONT;

namespace {

// Writes little-endian words into a block by hand, so the parser is checked against bytes
// laid out independently of any builder.
struct Block {
  // Zero-filled to the full block size, so a field that a test does not write reads as 0.
  std::vector<uint8_t> b = std::vector<uint8_t>(kLightCurveBlockSize, 0);
  // Offset of the next record. The first one starts at 12, after the block header with the stamp
  // at 0 and the record count at 8.
  std::size_t at = 12;
  // Low byte first; bits above the lower 16 are dropped, so a wider value has to go through w32.
  void w16(std::size_t o, uint32_t v) { b[o] = v & 0xFF, b[o + 1] = (v >> 8) & 0xFF; }
  void w32(std::size_t o, uint32_t v) { w16(o, v & 0xFFFF), w16(o + 2, v >> 16); }
  // The count is written as given and not tied to the number of curve16 calls, so a test can
  // announce more records than it lays out.
  Block(uint32_t stamp, uint32_t count) { w32(0, stamp), w32(8, count); }
  // A one-plane 16-bit curve of 32-byte header.
  void curve16(uint16_t side, uint16_t planes, uint32_t divisor, uint16_t res, uint32_t flags,
               const std::vector<uint16_t>& e, uint16_t layout = 1, int dropout = -1,
               int emphasis = 0) {
    // The drop-out and emphasis bytes sit at 32 and 33 of the record, so a curve that carries them
    // needs the longer 36-byte header. With dropout at -1 they are absent and emphasis is ignored.
    const uint32_t header = dropout >= 0 ? 36 : 32;
    // Entries per plane: six entries over 3 planes give 2 per plane, a plane stride of 4 bytes and
    // a data size of 12. The stride is written the same way for interleaved entries.
    const uint32_t perPlane = static_cast<uint32_t>(e.size() / (planes == 3 ? 3 : 1));
    w16(at, header), w16(at + 2, side), w16(at + 4, planes), w16(at + 6, 16);
    w32(at + 8, divisor), w32(at + 12, perPlane), w32(at + 16, perPlane * 2);
    w32(at + 20, static_cast<uint32_t>(e.size() * 2));
    w16(at + 24, res), w16(at + 26, layout), w32(at + 28, flags);
    if (dropout >= 0) b[at + 32] = static_cast<uint8_t>(dropout), b[at + 33] = static_cast<uint8_t>(emphasis);
    for (std::size_t i = 0; i < e.size(); ++i) w16(at + header + 2 * i, e[i]);
    // Moves on by header and data, so a second call appends its record directly behind this one,
    // where the parser looks for it.
    at += header + e.size() * 2;
  }
};

// Loads the block and corrects white in place. A load failure comes back as 100 plus its code, so
// a plain 2 tells the caller that the block loaded and AdjustData found no curve. AdjustData takes
// black before white, the reverse of the order here.
int apply(const Block& blk, CImg& white, CImg& black, tagSIDE side, int drop = 0, int emph = 0) {
  CLightCurveAdjustData d;
  const int rc = d.LoadData(blk.b.data(), static_cast<unsigned long>(blk.b.size()));
  if (rc != 0) return 100 + rc;
  return d.AdjustData(info(black), info(white), side, drop, emph);
}

}  // namespace

// The corrected white is black + (white - black) * k / q, rounded to nearest and limited to 16
// bits. For 2000 over 300 with 2048/1024 that is 300 + 1700 * 2 = 3700. For 101 over 100 with 3/2
// the level 1.5 rounds to 2, giving 102. White at or below black gives black, which keeps the
// difference from wrapping below zero.
TEST(LightCurve, AdjPixelWorkedValues) {
  struct Case {
    const char* name;
    uint16_t w, b;
    uint32_t k, q;
    uint16_t want;
  } cases[] = {
      {"entry equals divisor keeps white", 2000, 300, 1024, 1024, 2000},
      {"twice the divisor doubles the level", 2000, 300, 2048, 1024, 3700},
      {"doubling is limited", 40000, 0, 2048, 1024, 0xFFFF},
      {"white below black gives black", 250, 300, 2048, 1024, 300},
      {"white equal to black gives black", 300, 300, 5000, 1024, 300},
      {"divisor 0 keeps white", 1234, 10, 99, 0, 1234},
      {"rounds half up", 101, 100, 3, 2, 102},
      // 60000 * 100000 overflows 32 bits; the product must be taken wide.
      {"wide product", 60000, 0, 100000, 100000, 60000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CLightCurveAdjustData::LightCurveAdjPixel(c.w, c.b, c.k, c.q), c.want) << c.name;
}

// A block filled with 0xFF, a null pointer and a size one byte short of the block all give 2.
TEST(LightCurve, BlockWithoutDataIsRefused) {
  std::vector<uint8_t> erased(kLightCurveBlockSize, 0xFF);
  CLightCurveAdjustData d;
  EXPECT_EQ(d.LoadData(erased.data(), kLightCurveBlockSize), 2);
  EXPECT_EQ(d.LoadData(nullptr, kLightCurveBlockSize), 2);
  EXPECT_EQ(d.LoadData(erased.data(), kLightCurveBlockSize - 1), 2);
}

// A count of 0 is a valid block: apply returns 2 and not 102, so loading succeeded and the search
// came up empty. White must then be left as it was.
TEST(LightCurve, EmptyBlockLoadsButFindsNoCurve) {
  Block blk(5, 0);
  CImg white, black;
  makeLine16(white, {{2000}});
  makeLine16(black, {{300}});
  EXPECT_EQ(apply(blk, white, black, SIDE_FRONT), 2);
  EXPECT_EQ(words(white), (std::vector<uint16_t>{2000}));
}

// Entries over the divisor are factors 1, 2 and 0.5 on the level of 1700 above black, hence 2000,
// 3700 and 300 + 850 = 1150. A curve shorter than the line is accepted.
TEST(LightCurve, GreyCurveScalesEachPixel) {
  Block blk(5, 1);
  blk.curve16(0, 1, 1024, 300, 1, {1024, 2048, 512});
  CImg white, black;
  makeLine16(white, {{2000, 2000, 2000, 2000}});
  makeLine16(black, {{300, 300, 300, 300}});
  ASSERT_EQ(apply(blk, white, black, SIDE_FRONT), 0);
  // The fourth pixel has no entry and stays.
  EXPECT_EQ(words(white), (std::vector<uint16_t>{2000, 3700, 1150, 2000}));
}

// Both layouts describe the same correction and must give the same line. Red becomes 100 + 1200 *
// 2 = 2500, green stays at 1300 and blue becomes 300 + 1000 / 2 = 800. The different black levels
// would show a plane paired with the wrong black row.
TEST(LightCurve, ColourCurvePlanarAndInterleaved) {
  for (uint16_t layout : {1, 0}) {
    Block blk(5, 1);
    // Red doubles, green stays, blue halves; interleaved: the entries of a pixel in a row.
    const std::vector<uint16_t> planar = {2048, 2048, 1024, 1024, 512, 512};
    const std::vector<uint16_t> inter = {2048, 1024, 512, 2048, 1024, 512};
    blk.curve16(0, 3, 1024, 300, 1, layout == 1 ? planar : inter, layout);
    CImg white, black;
    makeLine16(white, {{1300, 1300}, {1300, 1300}, {1300, 1300}});
    makeLine16(black, {{100, 100}, {200, 200}, {300, 300}});
    ASSERT_EQ(apply(blk, white, black, SIDE_FRONT), 0) << layout;
    EXPECT_EQ(words(white), (std::vector<uint16_t>{2500, 2500, 1300, 1300, 800, 800})) << layout;
  }
}

// A one-plane white line can be corrected from a three-plane curve when drop-out selects a colour.
// Drop-out 2 takes the second plane, so 100 + 1000 * 2 = 2100; the first plane would leave 1100
// and the third would give 600.
TEST(LightCurve, DropOutGreenUsesTheGreenPlane) {
  Block blk(5, 1);
  blk.curve16(0, 3, 1000, 300, 1, {1000, 1000, 2000, 2000, 500, 500});
  CImg white, black;
  makeLine16(white, {{1100, 1100}});
  makeLine16(black, {{100, 100}});
  ASSERT_EQ(apply(blk, white, black, SIDE_FRONT, 2, 0), 0);
  EXPECT_EQ(words(white), (std::vector<uint16_t>{2100, 2100}));
}

TEST(LightCurve, CurveChoice) {
  CImg white, black;
  // AdjustData changes white in place, so both lines are rebuilt before each apply; otherwise a
  // second correction would start from an already corrected value.
  auto fresh = [&] {
    makeLine16(white, {{1100}});
    makeLine16(black, {{100}});
  };
  {
    SCOPED_TRACE("a 600 dpi curve is not used at 300 dpi");
    Block blk(5, 1);
    blk.curve16(0, 1, 1000, 600, 1, {2000});
    fresh();
    // The result is 2 and not 102: the record itself is well formed and is passed over when the
    // curve is chosen.
    EXPECT_EQ(apply(blk, white, black, SIDE_FRONT), 2);
  }
  {
    SCOPED_TRACE("a curve without the usable flag is never used");
    Block blk(5, 1);
    blk.curve16(0, 1, 1000, 300, 0, {2000});
    fresh();
    EXPECT_EQ(apply(blk, white, black, SIDE_FRONT), 2);
  }
  {
    SCOPED_TRACE("the back curve is not used for the front");
    Block blk(5, 1);
    blk.curve16(1, 1, 1000, 300, 1, {2000});
    fresh();
    EXPECT_EQ(apply(blk, white, black, SIDE_FRONT), 2);
    // The same block then serves the back, which shows that the side alone kept it from the front:
    // 100 + 1000 * 2 = 2100.
    fresh();
    EXPECT_EQ(apply(blk, white, black, SIDE_BACK), 0);
    EXPECT_EQ(words(white), (std::vector<uint16_t>{2100}));
  }
  {
    SCOPED_TRACE("of two matching curves the earlier wins");
    Block blk(5, 2);
    blk.curve16(0, 1, 1000, 300, 1, {3000});
    blk.curve16(0, 1, 1000, 300, 1, {2000});
    fresh();
    ASSERT_EQ(apply(blk, white, black, SIDE_FRONT), 0);
    // The factor 3 of the first record gives 100 + 1000 * 3 = 3100; the second record would give
    // 2100.
    EXPECT_EQ(words(white), (std::vector<uint16_t>{3100}));
  }
  {
    SCOPED_TRACE("a drop-out curve is not used for a plain grey scan");
    Block blk(5, 1);
    // The trailing arguments are layout 1, drop-out 1 and emphasis 0, so this record has the
    // 36-byte header. The scan asks for drop-out 0.
    blk.curve16(0, 1, 1000, 300, 1, {2000}, 1, 1, 0);
    fresh();
    EXPECT_EQ(apply(blk, white, black, SIDE_FRONT), 2);
  }
  {
    SCOPED_TRACE("an emphasis scan needs an emphasis curve");
    Block blk(5, 2);
    blk.curve16(0, 1, 1000, 300, 1, {3000});
    blk.curve16(0, 1, 1000, 300, 1, {2000}, 1, 0, 1);
    fresh();
    ASSERT_EQ(apply(blk, white, black, SIDE_FRONT, 0, 1), 0);
    // The plain curve comes first and would give 3100, so 2100 proves that emphasis outranks the
    // order of the records.
    EXPECT_EQ(words(white), (std::vector<uint16_t>{2100}));
  }
}

// Entries of 8 and 32 bits must correct like 16-bit ones. With divisor 10, entry 20 gives 100 +
// 1000 * 2 = 2100 and entry 5 gives 100 + 1000 / 2 = 600.
TEST(LightCurve, EntryWidthsAreWidened) {
  // Hand-laid 8-bit and 32-bit curves.
  for (uint16_t bits : {8, 32}) {
    Block blk(5, 1);
    const std::size_t at = 12;
    blk.w16(at, 32), blk.w16(at + 2, 0), blk.w16(at + 4, 1), blk.w16(at + 6, bits);
    // Stride and data size are in bytes and follow the entry width: two entries take 2 bytes at 8
    // bits and 8 bytes at 32 bits.
    blk.w32(at + 8, 10), blk.w32(at + 12, 2), blk.w32(at + 16, 2 * bits / 8);
    blk.w32(at + 20, 2 * bits / 8), blk.w16(at + 24, 300), blk.w16(at + 26, 1), blk.w32(at + 28, 1);
    if (bits == 8) blk.b[at + 32] = 20, blk.b[at + 33] = 5;
    else blk.w32(at + 32, 20), blk.w32(at + 36, 5);
    CImg white, black;
    makeLine16(white, {{1100, 1100}});
    makeLine16(black, {{100, 100}});
    ASSERT_EQ(apply(blk, white, black, SIDE_FRONT), 0) << bits;
    EXPECT_EQ(words(white), (std::vector<uint16_t>{2100, 600})) << bits;
  }
}

// Each case starts from one valid record and spoils a length, width or count in it. Offsets are
// written as 12, where the record starts, plus the place of the field in its header. LoadData has
// to check each of these values against the block before it follows them.
TEST(LightCurve, BadBlocksAreRefusedWithoutReadingPastThem) {
  struct Case {
    const char* name;
    std::function<void(Block&)> spoil;
  } cases[] = {
      {"header size 0", [](Block& b) { b.w16(12, 0); }},
      {"header shorter than its fields", [](Block& b) { b.w16(12, 20); }},
      {"entry width 12", [](Block& b) { b.w16(12 + 6, 12); }},
      {"data size 0", [](Block& b) { b.w32(12 + 20, 0); }},
      {"data reaching past the block", [](Block& b) { b.w32(12 + 20, kLightCurveBlockSize); }},
      {"entries beyond the data", [](Block& b) { b.w32(12 + 12, 1000); }},
      {"plane stride beyond the data", [](Block& b) { b.w16(12 + 4, 3), b.w32(12 + 16, 100000); }},
      {"count larger than the block can hold", [](Block& b) { b.w32(8, 0x40000000); }},
      {"second record past the end", [](Block& b) { b.w32(8, 2), b.w16(b.at, 0xFFFF); }},
  };
  for (const Case& c : cases) {
    Block blk(5, 1);
    blk.curve16(0, 1, 1000, 300, 1, {2000, 2000});
    // Spoiling comes after curve16, so b.at already points behind the first record: 12 + 32 + 4 =
    // 48. The last case puts its oversized header there.
    c.spoil(blk);
    CLightCurveAdjustData d;
    EXPECT_EQ(d.LoadData(blk.b.data(), kLightCurveBlockSize), 2) << c.name;
  }
}

TEST(LightCurve, SecondRecordAtTheVeryEndIsBounded) {
  Block blk(5, 2);
  blk.curve16(0, 1, 1000, 300, 1, {2000});
  // A second record whose header would end past the block.
  blk.at = kLightCurveBlockSize - 16;
  CLightCurveAdjustData d;
  // The bytes are patched in a copy, and the count of 2 makes the parser go on to a second record.
  std::vector<uint8_t> b = blk.b;
  // Make the first record's data run right up to 16 bytes before the end.
  const uint32_t dataSize = kLightCurveBlockSize - 16 - (12 + 32);
  // The size goes in as three little-endian bytes; the fourth is still 0 from curve16, so this
  // holds for sizes below 2^24. The data starts at 12 + 32 = 44 and ends 16 bytes before the end,
  // too little for another 32-byte header.
  b[12 + 20] = dataSize & 0xFF, b[12 + 21] = (dataSize >> 8) & 0xFF, b[12 + 22] = dataSize >> 16;
  EXPECT_EQ(d.LoadData(b.data(), kLightCurveBlockSize), 2);
  // A refused load does not reset the object: the count from the block stands, so callers must go
  // by the return code and not by curveCount.
  EXPECT_EQ(d.curveCount(), 2u);  // the first curve stays loaded
  EXPECT_NE(d.curve(0)->entryCount(), 0u);
}

// 0 means the stamp matches and 1 that it differs. A buffer of 10 bytes gives 2, so a short read
// is not mistaken for a changed stamp.
TEST(LightCurve, CheckTimeStamp) {
  Block blk(0x12345678, 0);
  CLightCurveAdjustData d;
  EXPECT_EQ(d.CheckTimeStamp(blk.b.data(), kLightCurveBlockSize, 0x12345678), 0);
  EXPECT_EQ(d.CheckTimeStamp(blk.b.data(), kLightCurveBlockSize, 1), 1);
  EXPECT_EQ(d.CheckTimeStamp(blk.b.data(), 10, 1), 2);
}

// The spec asks for 8-bit entries, but the loaded curve reports 32: its header describes the
// entries as held in memory. Three planes of one 4-byte entry make a stride of 4 and a data size
// of 12. GetPtr takes a plane index and returns null past the last plane.
TEST(LightCurve, SensorBlockBuilderRoundTrips) {
  VirtualScanner::LightCurveSpec spec;
  spec.planes = 3;
  spec.bitsPerEntry = 8;
  spec.divisor = 100;
  spec.entries = {200, 100, 50};  // one pixel per plane
  const auto bytesOut = VirtualScanner::BuildLightCurveBlock(7, {spec});
  ASSERT_EQ(bytesOut.size(), kLightCurveBlockSize);
  CLightCurveAdjustData d;
  ASSERT_EQ(d.LoadData(bytesOut.data(), kLightCurveBlockSize), 0);
  ASSERT_EQ(d.curveCount(), 1u);
  const CLightCurve* c = d.curve(0);
  EXPECT_EQ(c->header().usBitsPerEntry, 32);
  EXPECT_EQ(c->header().ulPlaneStride, 4u);
  EXPECT_EQ(c->header().ulDataSize, 12u);
  EXPECT_EQ(*c->GetPtr(0), 200u);
  EXPECT_EQ(*c->GetPtr(1), 100u);
  EXPECT_EQ(*c->GetPtr(2), 50u);
  EXPECT_EQ(c->GetPtr(3), nullptr);
}

// An unusable block must leave the same lines as no block at all. The curve's result is reported
// apart from the return value: 2 for the erased block, 0 when a null block means there is nothing
// to apply.
TEST(LightCurve, FixWithErasedBlockLeavesWhiteUncorrected) {
  tagADJUSTINFO ai{};
  ai.ulSize = kAdjustInfoSize;
  ai.lXResolution = 300;
  CAdjustLight engine;
  CShading a, b;
  std::vector<uint8_t> erased(kLightCurveBlockSize, 0xFF);
  CImg w1, k1, w2, k2;
  makeLine16(w1, {{2720, 2500}});
  makeLine16(k1, {{320, 300}});
  makeLine16(w2, {{2720, 2500}});
  makeLine16(k2, {{320, 300}});
  int curveRc = -1;
  ASSERT_EQ(AdjustLightFixSide(engine, a, w1, k1, &ai, SIDE_FRONT, erased.data(),
                               kLightCurveBlockSize, &curveRc), 0);
  EXPECT_EQ(curveRc, 2);
  ASSERT_EQ(AdjustLightFixSide(engine, b, w2, k2, &ai, SIDE_FRONT, nullptr, 0, &curveRc), 0);
  // curveRc still holds 2 from the first call, so 0 here shows that it is written even without a
  // block.
  EXPECT_EQ(curveRc, 0);
  EXPECT_EQ(words(w1), words(w2));
  EXPECT_EQ(words(k1), words(k2));
}

// The order matters because the gain is derived from the corrected level. Uncorrected, the level
// of 2400 would give a gain of 7365; halved first, it gives the larger gain expected below.
TEST(LightCurve, FixAppliesTheCurveBeforeTheGains) {
  tagADJUSTINFO ai{};
  ai.lXResolution = 300;
  ai.FrontLightSorce = kLightSourceGreen;  // drop-out green: the green plane
  Block blk(5, 1);
  blk.curve16(0, 3, 1000, 300, 1, {1000, 1000, 500, 500, 1000, 1000});
  CAdjustLight engine;
  CShading s;
  CImg white, black;
  makeLine16(white, {{2720, 2720}});
  makeLine16(black, {{320, 320}});
  int curveRc = -1;
  ASSERT_EQ(AdjustLightFixSide(engine, s, white, black, &ai, SIDE_FRONT, blk.b.data(),
                               kLightCurveBlockSize, &curveRc), 0);
  EXPECT_EQ(curveRc, 0);
  // White above black halves to 1200: gain 4316 * 4096 / 1200 = 14731.
  EXPECT_EQ(words(white), (std::vector<uint16_t>{14731, 14731}));
}

// With an erased block the call still succeeds, so the log is where the failure can be seen. It
// must hold the dumped record as well as the message.
TEST(LightCurve, FailureIsLoggedAndTheRecordDumped) {
  const std::string path = kdtest::privateHome() + "/calibration.log";
  { std::ofstream(path).put('\n'); }
  ::chmod(path.c_str(), 0600);
  // An existing logger is released first, so that the one created next writes to this test's file.
  Kdi::KdiLogger::releaseLogger();
  Kdi::KdiLogger::createLogger(path.c_str());
  ASSERT_TRUE(Kdi::KdiLogger::isLogOn());

  tagADJUSTINFO ai{};
  ai.lXResolution = 300;
  ai.ScanMode = 2;
  CAdjustLight engine;
  AdjustLightFirstRun(engine, &ai);
  CShading s;
  CImg white, black;
  makeLine16(white, {{2720}});
  makeLine16(black, {{320}});
  std::vector<uint8_t> erased(kLightCurveBlockSize, 0xFF);
  // The curve result pointer is left out here; the return value alone says nothing about the
  // failed curve.
  EXPECT_EQ(AdjustLightFixSide(engine, s, white, black, &ai, SIDE_FRONT, erased.data(),
                               kLightCurveBlockSize), 0);
  // Released before the file is read back, so the check does not run while the logger still holds
  // the file.
  Kdi::KdiLogger::releaseLogger();

  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<ADJUSTINFO>"), std::string::npos);
  EXPECT_NE(text.find("FrontAdjustInfo.Offset1"), std::string::npos);
  EXPECT_NE(text.find("</ADJUSTINFO>"), std::string::npos);
  EXPECT_NE(text.find("AdjustLightCurve data is not loaded."), std::string::npos);
}

// Here 33 bytes remain, enough for the 32 bytes of fixed fields but not for the 40 the record
// claims. A check of the fixed size alone would let this header through.
TEST(LightCurve, LongHeaderAtTheEndOfTheBlockIsRefused) {
  // Two records: the first one's data runs up to 33 bytes before the end, where the second
  // claims a 40-byte header.
  Block blk(5, 2);
  std::vector<uint8_t> b = blk.b;
  const std::size_t at = kLightCurveBlockSize - 33;
  const uint32_t dataSize = static_cast<uint32_t>(at - (12 + 32));
  b[12] = 32;                                    // header
  b[12 + 4] = 1, b[12 + 6] = 8;                  // one plane, 8-bit entries
  b[12 + 12] = 1;                                // one entry
  b[12 + 20] = dataSize & 0xFF, b[12 + 21] = (dataSize >> 8) & 0xFF, b[12 + 22] = dataSize >> 16;
  b[12 + 24] = 300 & 0xFF, b[12 + 25] = 300 >> 8, b[12 + 28] = 1;
  b[at] = 40;
  CLightCurveAdjustData d;
  EXPECT_EQ(d.LoadData(b.data(), kLightCurveBlockSize), 2);
  EXPECT_EQ(d.curveCount(), 2u);
  // The first record was read before the second was refused, and its fields remain readable.
  EXPECT_EQ(d.curve(0)->header().usResolution, 300);
}
