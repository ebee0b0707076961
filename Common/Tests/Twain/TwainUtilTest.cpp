/*
 * Pins down the observable results of the kd::twain helpers: fixed-point conversion, item sizes,
 * length-prefixed strings and product comparison. Numbers go from float to TW_FIX32 and on to a
 * 32-bit container word and back, with the memory bytes checked as well. String tests often fill
 * the buffer with a marker first, so that bytes written or left alone can be told apart. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "kd/TwainUtil.h"

namespace {

using kd::twain::fix32FromWord;
using kd::twain::fix32ToFloat;
using kd::twain::fix32ToWord;
using kd::twain::floatToFix32;

std::array<unsigned char, 4> bytesOf(TW_FIX32 fix) {
  std::array<unsigned char, 4> b{};
  // Copying the object's bytes shows the layout itself: 300 is 0x012C, so Whole gives 2C 01 and
  // Frac follows as 00 00.
  std::memcpy(b.data(), &fix, 4);
  return b;
}

TEST(TwainFix32, FromFloatByteForByte) {
  struct Row {
    const char* name;
    float value;
    TW_INT16 whole;
    TW_UINT16 frac;
    std::array<unsigned char, 4> bytes;
  };
  const Row rows[] = {
      {"300", 300.0f, 300, 0, {0x2C, 0x01, 0x00, 0x00}},
      {"0.5", 0.5f, 0, 0x8000, {0x00, 0x00, 0x00, 0x80}},
      // The rounding constant is added before truncation toward zero.
      {"-1.5", -1.5f, -2, 0x8001, {0xFE, 0xFF, 0x01, 0x80}},
      {"2.54 (cm per inch)", 2.54f, 2, 35389, {0x02, 0x00, 0x3D, 0x8A}},
      {"zero", 0.0f, 0, 0, {0, 0, 0, 0}},
      {"-1", -1.0f, -1, 1, {0xFF, 0xFF, 0x01, 0x00}},
  };
  for (const Row& row : rows) {
    const TW_FIX32 fix = floatToFix32(row.value);
    EXPECT_EQ(fix.Whole, row.whole) << row.name;
    EXPECT_EQ(fix.Frac, row.frac) << row.name;
    EXPECT_EQ(bytesOf(fix), row.bytes) << row.name;
  }
}

TEST(TwainFix32, ToFloat) {
  EXPECT_EQ(fix32ToFloat({200, 32768}), 200.5f);
  EXPECT_EQ(fix32ToFloat({300, 0}), 300.0f);
  EXPECT_EQ(fix32ToFloat({0, 0x8000}), 0.5f);
  // -1.5 comes back slightly above itself because of the rounding constant.
  EXPECT_FLOAT_EQ(fix32ToFloat(floatToFix32(-1.5f)), -1.4999847f);
  // The float comparison above allows a small tolerance, so this strict check proves that the
  // result moved upward: -2 + 32769/65536 is greater than -1.5.
  EXPECT_GT(fix32ToFloat(floatToFix32(-1.5f)), -1.5f);
}

TEST(TwainFix32, OutOfRangeValuesSaturate) {
  struct Row {
    const char* name;
    float value;
    TW_INT16 whole;
    TW_UINT16 frac;
  };
  // NaN becomes zero, while values beyond either end stop at the nearest limit. The last row is in
  // range: the nearest float to 32767.99 has the fraction 507/512, which is 64896/65536, or
  // 0xFD80.
  const Row rows[] = {
      {"NaN", std::nanf(""), 0, 0},
      {"40000", 40000.0f, 32767, 0xFFFF},
      {"-40000", -40000.0f, -32768, 0},
      {"3e38", 3.0e38f, 32767, 0xFFFF},
      {"-inf", -HUGE_VALF, -32768, 0},
      {"largest", 32767.99f, 32767, 0xFD80},
  };
  for (const Row& row : rows) {
    const TW_FIX32 fix = floatToFix32(row.value);
    EXPECT_EQ(fix.Whole, row.whole) << row.name;
    EXPECT_EQ(fix.Frac, row.frac) << row.name;
  }
}

TEST(TwainFix32, WordRoundTrip) {
  for (float v : {300.0f, 0.5f, -1.5f, 1200.25f, -32768.0f, 32767.99f}) {
    const TW_FIX32 fix = floatToFix32(v);
    const TW_FIX32 back = fix32FromWord(fix32ToWord(fix));
    EXPECT_EQ(back.Whole, fix.Whole) << v;
    EXPECT_EQ(back.Frac, fix.Frac) << v;
  }
  // Frac fills the high half and the two's complement of -2, 0xFFFE, the low half.
  EXPECT_EQ(fix32ToWord({-2, 0x8001}), 0x8001FFFEu);
}

TEST(TwainItemSize, EveryTypeAndTheRest) {
  // The position in this table is the TWTY_ value, so the order must follow those constants from 0
  // to 12.
  const std::uint32_t expected[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
  for (TW_UINT16 type = 0; type <= TWTY_STR255; ++type)
    EXPECT_EQ(kd::twain::itemSize(type), expected[type]) << type;
  EXPECT_EQ(kd::twain::itemSize(13), 0u);
  EXPECT_EQ(kd::twain::itemSize(KDTY_FLOAT), 0u);
  // The private type has a size only through this second function; the plain one answers 0 for it,
  // as for the unassigned type 13.
  EXPECT_EQ(kd::twain::itemSizeWithPrivate(KDTY_FLOAT), 4u);
  EXPECT_EQ(kd::twain::itemSizeWithPrivate(TWTY_STR64), 66u);
  EXPECT_TRUE(kd::twain::isStringType(TWTY_STR32));
  EXPECT_TRUE(kd::twain::isStringType(TWTY_STR255));
  EXPECT_FALSE(kd::twain::isStringType(TWTY_FRAME));
}

TEST(TwainPString, StoresLengthCharactersAndZero) {
  TW_STR32 s;
  std::memset(s, 0x55, sizeof s);
  EXPECT_EQ(kd::twain::setPString(s, "Pellora"), 7u);
  EXPECT_EQ(s[0], 7);
  EXPECT_EQ(std::memcmp(s + 1, "Pellora", 7), 0);
  // Everything after the text must be zeroed, not just one terminator, so no 0x55 may survive.
  for (std::size_t i = 8; i < sizeof s; ++i) EXPECT_EQ(s[i], 0) << i;
  EXPECT_EQ(kd::twain::pstring(s), "Pellora");
}

TEST(TwainPString, LongTextIsCutToLeaveTheTerminator) {
  TW_STR32 s;
  const std::string forty(40, 'x');
  EXPECT_EQ(kd::twain::setPString(s, forty), 32u);
  EXPECT_EQ(static_cast<unsigned char>(s[0]), 32);
  EXPECT_EQ(s[33], 0);

  TW_STR255 big;
  // Of 256 bytes, one holds the length and one the final zero, which leaves 254 characters.
  EXPECT_EQ(kd::twain::setPString(big, std::string(300, 'y')), 254u);
  EXPECT_EQ(kd::twain::pstringView(big).size(), 254u);
}

TEST(TwainPString, LengthByteBeyondTheBufferIsBounded) {
  TW_STR32 s;
  std::memset(s, 'z', sizeof s);
  s[0] = static_cast<char>(200);
  // The length byte claims 200, but only 34 - 1 = 33 bytes follow it.
  EXPECT_EQ(kd::twain::pstringView(s).size(), 33u);
  EXPECT_TRUE(kd::twain::pstringView(nullptr, 10).empty());
}

TEST(TwainPString, CopyTakesTheLengthByteAndThatManyBytes) {
  TW_STR32 source;
  kd::twain::setPString(source, "Kesto");
  TW_STR32 destination;
  std::memset(destination, 0x55, sizeof destination);
  kd::twain::pstrcopy(destination, sizeof destination, source);
  EXPECT_EQ(kd::twain::pstring(destination), "Kesto");
  // The copy fills bytes 0 to 5 and, unlike setPString, does not clear the rest.
  EXPECT_EQ(static_cast<unsigned char>(destination[6]), 0x55);  // nothing beyond the text

  char tiny[4];
  kd::twain::pstrcopy(tiny, sizeof tiny, source);
  // Four bytes hold the length and three characters, with no terminator, and the stored length is
  // reduced to match.
  EXPECT_EQ(tiny[0], 3);
  EXPECT_EQ(std::memcmp(tiny + 1, "Kes", 3), 0);
}

TEST(TwainIdentity, SameProductComparesTheThreeNames) {
  TW_IDENTITY a{}, b{};
  for (TW_IDENTITY* id : {&a, &b}) {
    kd::twain::setPString(id->Manufacturer, "Kesto Electronics");
    kd::twain::setPString(id->ProductFamily, "Kesto T-20 Driver");
    kd::twain::setPString(id->ProductName, "Kesto T-20 TWAIN");
  }
  // A differing Id must not affect the comparison.
  b.Id = 7;
  EXPECT_TRUE(kd::twain::sameProduct(a, b));
  kd::twain::setPString(b.ProductFamily, "");
  EXPECT_FALSE(kd::twain::sameProduct(a, b));
}

}  // namespace
