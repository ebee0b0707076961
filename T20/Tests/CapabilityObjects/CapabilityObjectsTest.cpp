// Capability objects, their containers and conversions, the pool, and the exported value
// functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CCapArray.h"
#include "CCapEnum.h"
#include "CCapOneValue.h"
#include "CCapPool.h"
#include "CCapRange.h"
#include "CapTestSupport.h"
#include "CapValueFunctions.h"

using namespace captest;

namespace {

// The ids lie above 0x8000, where TWAIN's custom capabilities begin, so they cannot clash with a
// standard capability.
constexpr uint16_t kInt16Cap = 0x9000;
constexpr uint16_t kFloatCap = 0x9001;
constexpr uint16_t kRangeCap = 0x9002;
constexpr uint16_t kEnumCap = 0x9003;
constexpr uint16_t kStrEnumCap = 0x9004;
constexpr uint16_t kUInt32Cap = 0x9005;
constexpr uint16_t kNameCap = 0x9006;
constexpr uint16_t kReadOnlyCap = 0x9007;
constexpr uint16_t kArrayCap = 0x9008;
constexpr uint16_t kFrameCap = 0x9009;

// The first two numbers are the starting and default values, equal here, followed by the maximum,
// the minimum and the step.
const float kBrightness[5] = {0.0f, 0.0f, 1000.0f, -1000.0f, 1000.0f / 127.0f};
// The pool starts this list at index 2, which is 200. Tests depend on the positions, for example
// 400 at index 4.
const float kResolutions[] = {100, 150, 200, 300, 400, 600};
// A length byte comes first, then the characters, and the rest of the 34 bytes is zero. The length
// is written by hand and has to match the text, 15 for the second one.
const char kHalftones[2][34] = {{4, 'N', 'o', 'n', 'e'},
                                {15, 'E', 'r', 'r', 'o', 'r', ' ', 'D', 'i', 'f', 'f', 'u', 's', 'i', 'o', 'n'}};

// A pool with one capability of each kind the data source uses.
class PoolFixture : public ::testing::Test {
protected:
    // The values are locals that are gone when this returns, while the tests read them later, so
    // the capabilities have to hold copies. The pool takes over the objects through their
    // unique_ptr.
    void SetUp() override {
        const int16_t minusOne = -1;
        const float one = 1.0f;
        const uint32_t zero = 0;
        const char noName[66] = {};
        const uint16_t roValue = 1;
        const uint16_t ids[] = {1, 0x1005, 0x100E};
        const TW_FRAME frame{{1, 0}, {2, 0}, {3, 0x8000}, {4, 0}};
        pool.AppendCapability(kInt16Cap, std::make_unique<CCapOneValue>(TWTY_INT16, false, &minusOne, &minusOne));
        pool.AppendCapability(kFloatCap, std::make_unique<CCapOneValue>(KDTY_FLOAT, false, &one, &one));
        pool.AppendCapability(kRangeCap, std::make_unique<CCapRange>(KDTY_FLOAT, false, kBrightness));
        // Six items, followed by the two indices, both 2. An enumeration is given positions where
        // a one-value capability is given values.
        pool.AppendCapability(kEnumCap, std::make_unique<CCapEnum>(KDTY_FLOAT, false, kResolutions, 6, 2, 2));
        pool.AppendCapability(kStrEnumCap, std::make_unique<CCapEnum>(TWTY_STR32, false, kHalftones, 2, 0, 0));
        pool.AppendCapability(kUInt32Cap, std::make_unique<CCapOneValue>(TWTY_UINT32, false, &zero, &zero));
        pool.AppendCapability(kNameCap, std::make_unique<CCapOneValue>(TWTY_STR64, false, noName, noName));
        pool.AppendCapability(kReadOnlyCap, std::make_unique<CCapOneValue>(TWTY_UINT16, true, &roValue, &roValue));
        pool.AppendCapability(kArrayCap, std::make_unique<CCapArray>(TWTY_UINT16, true, ids, 3));
        pool.AppendCapability(kFrameCap, std::make_unique<CCapOneValue>(TWTY_FRAME, false, &frame, &frame));
    }

    // Builds the container a host would receive, copies its bytes and frees it, so the tests can
    // compare layouts without owning a handle.
    std::vector<uint8_t> Container(uint16_t capId) {
        TW_HANDLE handle = pool.GetCapability(capId)->CreateNativeContainer();
        EXPECT_NE(handle, nullptr);
        std::vector<uint8_t> bytes = Bytes(handle);
        KdDisposeHandle(handle);
        return bytes;
    }

    uint16_t Accept(uint16_t capId, uint16_t conType, TW_HANDLE handle) {
        // The handle is freed right after the call, so the checks that follow in the tests also
        // prove that the capability did not keep a pointer into it.
        const uint16_t code = pool.GetCapability(capId)->AcceptsNativeContainer(conType, handle);
        KdDisposeHandle(handle);
        return code;
    }

    CCapPool pool;
};

}  // namespace

// ----- fixed-point and unit conversions ---------------------------------------------------

TEST(Fix32Conversion, RoundsHalfUpBeforeTruncatingTowardZero) {
    // A value with the whole and fraction parts expected for it. The conversion is value * 65536 +
    // 0.5, cut toward zero: 2.54 gives 166461, which is 2 * 65536 + 35389.
    struct Case {
        float value;
        int16_t whole;
        uint16_t frac;
    };
    // For -1.5 the sum is -98303.5, cut to -98303. Split into halves that is whole -2 and fraction
    // 0x8001, so the whole part is the floor and the fraction counts upwards from it.
    const Case cases[] = {
        {0.5f, 0, 0x8000}, {-1.5f, -2, 0x8001}, {1.0f, 1, 0}, {300.0f, 300, 0}, {2.54f, 2, 35389},
        // Negative whole numbers keep the rounding constant: -1 reads back as -0.99998.
        {-1.0f, -1, 1},
        {-1000.0f, -1000, 1},
    };
    for (const Case& c : cases) {
        const TW_FIX32 fix = FloatToFix32(c.value);
        EXPECT_EQ(fix.Whole, c.whole) << c.value;
        EXPECT_EQ(fix.Frac, c.frac) << c.value;
    }
    EXPECT_FLOAT_EQ(Fix32ToFloat(FloatToFix32(0.5f)), 0.5f);
    // The way back shows the same small error: -98303 / 65536 is -1.4999847 and not -1.5.
    EXPECT_NEAR(Fix32ToFloat(FloatToFix32(-1.5f)), -1.4999847f, 1e-7);
}

// KDTY_FLOAT is an internal type that a host would not know, so such a capability is sent as
// FIX32, item type 7.
TEST(Fix32Conversion, ContainerWordKeepsWholeInTheLowHalf) {
    const float value = 2.5f;
    CCapOneValue capability(KDTY_FLOAT, false, &value, &value);
    TW_HANDLE handle = capability.CreateNativeContainer();
    // 8 + item size bytes: ItemType FIX32, then the word with Whole 2 low and Frac 0x8000 high.
    const std::vector<uint8_t> expected = {0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(handle), expected);
    KdDisposeHandle(handle);
}

TEST(UnitConversion, InchesCentimetresAndPixels) {
    EXPECT_EQ(InchToPixel(FloatToFix32(8.5f), 300), 2550u);
    // The result is unsigned, so a negative length gives 0 instead of wrapping round to a huge
    // number of pixels.
    EXPECT_EQ(InchToPixel(FloatToFix32(-1.0f), 300), 0u);
    // 10 / 2.54 * 254 = 1000, chosen so that the result is exact.
    EXPECT_EQ(CmToPixel(FloatToFix32(10.0f), 254), 1000u);
    EXPECT_EQ(CmToPixel(FloatToFix32(-3.0f), 300), 0u);
    // 300 pixels at 300 dpi are one inch, so this must give the same word as 2.54 in the table
    // above.
    const TW_FIX32 cm = PixelToCm(300, 300);
    EXPECT_EQ(cm.Whole, 2);
    EXPECT_EQ(cm.Frac, 35389);
    const TW_FIX32 inches = PixelToInch(2552, 300);
    EXPECT_EQ(inches.Whole, 8);
    EXPECT_EQ(inches.Frac, 33205);
    // A resolution of 0 gives a zero length and no division.
    const TW_FIX32 none = PixelToInch(100, 0);
    EXPECT_EQ(none.Whole, 0);
    EXPECT_EQ(none.Frac, 0);
}

TEST(ToneTables, GammaAndLinear) {
    uint8_t table[256];
    // Gamma 1 must leave all tones as they are.
    MakeGammaTable(1.0f, table);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);
    MakeGammaTable(2.2f, table);
    EXPECT_EQ(table[0], 0);
    // 255 * (128 / 255) ^ (1 / 2.2) is about 186.4, so the table brightens the middle tones while
    // both ends stay fixed.
    EXPECT_EQ(table[128], 186);
    EXPECT_EQ(table[255], 255);
    // A table that fell anywhere would swap the order of two tones.
    for (int i = 1; i < 256; ++i) ASSERT_GE(table[i], table[i - 1]);
    MakeLinearTable(table);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);
}

// ----- containers byte for byte ----------------------------------------------------------

TEST_F(PoolFixture, OneValueContainersCarryItemsAsWordsOrBytes) {
    // INT16 -1 is sign-extended into the 32-bit item; the handle is 8 + 2 bytes.
    const std::vector<uint8_t> int16 = {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(Container(kInt16Cap), int16);
    // 8 bytes plus a 4-byte item, compared with 8 + 2 for the 16-bit capability.
    EXPECT_EQ(Container(kUInt32Cap).size(), 12u);

    // A frame is copied byte for byte after its item type, with room for the item twice.
    const std::vector<uint8_t> frame = Container(kFrameCap);
    ASSERT_EQ(frame.size(), 8u + 16 + 16);
    EXPECT_EQ(GetU16(frame, 0), TWTY_FRAME);
    EXPECT_EQ(GetU32(frame, 4), Fix32Word(1, 0));
    // The frame starts at byte 4 with left and top, so the right edge of 3.5 is at 12 and the
    // bottom at 16.
    EXPECT_EQ(GetU32(frame, 12), Fix32Word(3, 0x8000));
    EXPECT_EQ(GetU32(frame, 16), Fix32Word(4, 0));
}

TEST_F(PoolFixture, StringItemsKeepTheirLengthByte) {
    // Selects the second entry, so that the current index 1 and the default index 0 differ and a
    // mix-up of the two header fields would show.
    SetCapStrValueBounded(&pool, kStrEnumCap, kHalftones[1], 34);
    const std::vector<uint8_t> enumeration = Container(kStrEnumCap);
    // 16 header bytes, two items of 34 and 3 more bytes make 87. The items therefore lie at 16 to
    // 49 and 50 to 83.
    ASSERT_EQ(enumeration.size(), 2u * 34 + 19);
    EXPECT_EQ(GetU16(enumeration, 0), TWTY_STR32);
    EXPECT_EQ(GetU32(enumeration, 4), 2u);
    EXPECT_EQ(GetU32(enumeration, 8), 1u);   // current
    EXPECT_EQ(GetU32(enumeration, 12), 0u);  // default
    EXPECT_EQ(std::vector<uint8_t>(enumeration.begin() + 16, enumeration.begin() + 50),
              std::vector<uint8_t>(kHalftones[0], kHalftones[0] + 34));
    EXPECT_EQ(std::vector<uint8_t>(enumeration.begin() + 50, enumeration.begin() + 84),
              std::vector<uint8_t>(kHalftones[1], kHalftones[1] + 34));
}

TEST_F(PoolFixture, RangeEnumerationAndArrayLayouts) {
    const std::vector<uint8_t> range = Container(kRangeCap);
    ASSERT_EQ(range.size(), 24u);
    EXPECT_EQ(GetU16(range, 0), TWTY_FIX32);
    // Minimum before maximum, the reverse of the order in kBrightness. The fraction of 1 is the
    // rounding of negative whole numbers.
    EXPECT_EQ(GetU32(range, 4), Fix32Word(-1000, 1));
    EXPECT_EQ(GetU32(range, 8), Fix32Word(1000, 0));
    const TW_FIX32 step = FloatToFix32(1000.0f / 127.0f);
    EXPECT_EQ(GetU32(range, 12), Fix32Word(step.Whole, step.Frac));
    // Default and then current value, both 0 in a fresh pool.
    EXPECT_EQ(GetU32(range, 16), 0u);
    EXPECT_EQ(GetU32(range, 20), 0u);

    const std::vector<uint8_t> enumeration = Container(kEnumCap);
    ASSERT_EQ(enumeration.size(), 6u * 4 + 19);
    EXPECT_EQ(GetU16(enumeration, 0), TWTY_FIX32);
    EXPECT_EQ(GetU32(enumeration, 4), 6u);
    // Current index and then default index, both pointing at 200.
    EXPECT_EQ(GetU32(enumeration, 8), 2u);
    EXPECT_EQ(GetU32(enumeration, 12), 2u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetU32(enumeration, 16 + 4 * i), Fix32Word(static_cast<int16_t>(kResolutions[i]), 0));

    const std::vector<uint8_t> array = Container(kArrayCap);
    // Item type 4 is UINT16. The count is at byte 4 and the items follow at 8, low byte first, so
    // 0x1005 appears as 05 10. Three zero bytes end the container.
    const std::vector<uint8_t> expected = {0x04, 0, 0, 0, 3, 0, 0, 0, 0x01, 0x00, 0x05, 0x10, 0x0E, 0x10, 0, 0, 0};
    EXPECT_EQ(array, expected);
}

// ----- value conversions -----------------------------------------------------------------

TEST_F(PoolFixture, IntegerItemsWidenAndFloatsSaturate) {
    // The item keeps the low 16 bits, 0xFFFF, which is -1. Reading widens with the sign, so the
    // unsigned form is 4294967295 and not 65535.
    EXPECT_EQ(SetCapUIntValue(&pool, kInt16Cap, 65535), 1);
    EXPECT_EQ(GetCapSIntValue(&pool, kInt16Cap), -1);
    EXPECT_EQ(GetCapUIntValue(&pool, kInt16Cap), 4294967295u);
    EXPECT_EQ(SetCapSIntValue(&pool, kInt16Cap, 70000), 1);  // low 16 bits
    // 70000 - 65536 = 4464. Integers wrap without being refused, in contrast to the floats below.
    EXPECT_EQ(GetCapSIntValue(&pool, kInt16Cap), 70000 - 65536);

    // Floats stop at the limits of the item type: -3.7 becomes 0 and 5e9 becomes the largest
    // 32-bit number. In between the fraction is cut off, so 12.9 gives 12.
    EXPECT_EQ(SetCapFloatValue(&pool, kUInt32Cap, -3.7f), 1);
    EXPECT_EQ(GetCapUIntValue(&pool, kUInt32Cap), 0u);
    EXPECT_EQ(SetCapFloatValue(&pool, kUInt32Cap, 5e9f), 1);
    EXPECT_EQ(GetCapUIntValue(&pool, kUInt32Cap), 0xFFFFFFFFu);
    EXPECT_EQ(SetCapFloatValue(&pool, kUInt32Cap, 12.9f), 1);
    EXPECT_EQ(GetCapUIntValue(&pool, kUInt32Cap), 12u);

    EXPECT_EQ(SetCapFloatValue(&pool, kFloatCap, -5.75f), 1);
    // The same rules apply when a float is read as an integer: -5.75 is cut to -5, and the
    // unsigned reading stops at 0. The stored float itself keeps its fraction.
    EXPECT_EQ(GetCapSIntValue(&pool, kFloatCap), -5);
    EXPECT_EQ(GetCapUIntValue(&pool, kFloatCap), 0u);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kFloatCap), -5.75f);
    EXPECT_EQ(SetCapUIntValue(&pool, kFloatCap, 400), 1);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kFloatCap), 400.0f);
}

TEST_F(PoolFixture, RangeRefusesValuesOutsideItsLimits) {
    // A value beyond the maximum is refused and not moved to the limit. Code that wants the limit
    // has to apply it before writing.
    EXPECT_EQ(SetCapFloatValue(&pool, kRangeCap, 1000.5f), 0);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kRangeCap), 0.0f);
    EXPECT_EQ(SetCapFloatValue(&pool, kRangeCap, -1000.0f), 1);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kRangeCap), -1000.0f);
    EXPECT_EQ(SetCapFloatValue(&pool, kRangeCap, 3.3f), 1);  // the step is not enforced
    // 1000 / 127, the fifth number of kBrightness.
    EXPECT_NEAR(GetCapStepSize(&pool, kRangeCap), 7.874016f, 1e-5);
    ResetCapValue(&pool, kRangeCap);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kRangeCap), 0.0f);
}

TEST_F(PoolFixture, EnumerationTakesOnlyListedValues) {
    EXPECT_EQ(SetCapUIntValue(&pool, kEnumCap, 400), 1);
    // The cast holds because the fixture registered this id as a CCapEnum. The base class is not
    // asked for an index.
    EXPECT_EQ(static_cast<CCapEnum*>(pool.GetCapability(kEnumCap))->GetCurrentIndex(), 4u);
    // A value missing from the list returns 0 and leaves the selection at 400.
    EXPECT_EQ(SetCapUIntValue(&pool, kEnumCap, 250), 0);
    EXPECT_EQ(GetCapUIntValue(&pool, kEnumCap), 400u);
    ResetCapValue(&pool, kEnumCap);
    // Back to the default index 2, not to the value selected before the last change.
    EXPECT_EQ(GetCapUIntValue(&pool, kEnumCap), 200u);
}

TEST_F(PoolFixture, StringEnumerationComparesLengthAndCharacters) {
    // Bytes after the characters do not matter.
    std::vector<uint8_t> withTail = PString("Error Diffusion", 34);
    // The 15 characters fill bytes 1 to 15, so byte 20 lies behind the text.
    withTail[20] = 'x';
    EXPECT_EQ(SetCapStrValueBounded(&pool, kStrEnumCap, withTail.data(), withTail.size()), 1);
    EXPECT_EQ(static_cast<CCapEnum*>(pool.GetCapability(kStrEnumCap))->GetCurrentIndex(), 1u);
    // A shorter length byte does not match a longer listed string.
    EXPECT_EQ(SetCapStrValueBounded(&pool, kStrEnumCap, PString("Error", 34).data(), 34), 0);
    // Moves back to the first entry, which shows that the refused "Error" above did not block
    // later writes.
    EXPECT_EQ(SetCapStrValueBounded(&pool, kStrEnumCap, PString("None", 34).data(), 34), 1);
    EXPECT_EQ(static_cast<CCapEnum*>(pool.GetCapability(kStrEnumCap))->GetCurrentIndex(), 0u);
}

TEST_F(PoolFixture, StringValuesCopyTheWholeItem) {
    const std::vector<uint8_t> name = NameItem(u"Office");
    // This form has no size argument, so the caller must supply a full item, 66 bytes for this
    // type, however short the text is.
    EXPECT_EQ(SetCapStrValue(&pool, kNameCap, reinterpret_cast<const char*>(name.data())), 1);
    // Filled with a visible letter so that the comparison proves all 66 bytes were written,
    // including the zeros behind the name.
    std::vector<char> buffer(66, 'z');
    EXPECT_EQ(GetCapStrValue(&pool, kNameCap, buffer.data()), buffer.data());
    EXPECT_EQ(std::memcmp(buffer.data(), name.data(), 66), 0);

    // The bounded form refuses a buffer smaller than the item and leaves it alone.
    std::vector<uint8_t> small(65, 0xAA);
    // The result is the number of bytes copied. One byte too few gives 0, and a partial name is
    // never written.
    EXPECT_EQ(GetCapStrValueBounded(&pool, kNameCap, small.data(), small.size()), 0u);
    EXPECT_EQ(small[0], 0xAA);
    // Non-string capabilities copy nothing.
    EXPECT_EQ(SetCapStrValue(&pool, kInt16Cap, reinterpret_cast<const char*>(name.data())), 0);
    buffer.assign(66, 'z');
    GetCapStrValue(&pool, kInt16Cap, buffer.data());
    EXPECT_EQ(buffer[0], 'z');
}

TEST_F(PoolFixture, MissingCapabilitiesReadZeroAndRefuseWrites) {
    EXPECT_EQ(GetCapUIntValue(&pool, 0x7777), 0u);
    EXPECT_EQ(GetCapSIntValue(&pool, 0x7777), 0);
    EXPECT_EQ(GetCapFloatValue(&pool, 0x7777), 0.0f);
    EXPECT_EQ(SetCapUIntValue(&pool, 0x7777, 1), 0);
    // A null pool is treated like a missing id: the write is refused and nothing is dereferenced.
    EXPECT_EQ(SetCapFloatValue(nullptr, kFloatCap, 1.0f), 0);
    // A reset has no result to check, so the point is that the call returns and, as the next line
    // shows, creates no capability.
    ResetCapValue(&pool, 0x7777);
    EXPECT_EQ(pool.GetCapability(0x7777), nullptr);
    // Arrays have no single value: reads give 0.
    EXPECT_EQ(GetCapUIntValue(&pool, kArrayCap), 0u);
}

// ----- a host's MSG_SET container --------------------------------------------------------

TEST_F(PoolFixture, AcceptsHostContainersByTheirKind) {
    EXPECT_EQ(Accept(kEnumCap, TWON_ONEVALUE, Fix32OneValue(600)), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kEnumCap), 600.0f);
    // 250 is well formed but not listed, and the earlier 600 is kept.
    EXPECT_EQ(Accept(kEnumCap, TWON_ONEVALUE, Fix32OneValue(250)), TWCC_BADVALUE);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kEnumCap), 600.0f);

    // The low 16 bits 0xFFFB are -5.
    EXPECT_EQ(Accept(kInt16Cap, TWON_ONEVALUE, OneValue(TWTY_INT16, 0xFFFFFFFB)), TWCC_SUCCESS);
    EXPECT_EQ(GetCapSIntValue(&pool, kInt16Cap), -5);
    EXPECT_EQ(Accept(kInt16Cap, TWON_ONEVALUE, OneValue(TWTY_UINT16, 3)), TWCC_BADVALUE);  // wrong item type
    // Type and container are both right here, so the different code comes from the read-only flag
    // alone.
    EXPECT_EQ(Accept(kReadOnlyCap, TWON_ONEVALUE, OneValue(TWTY_UINT16, 3)), TWCC_CAPBADOPERATION);
    EXPECT_EQ(pool.GetCapability(kInt16Cap)->AcceptsNativeContainer(TWON_ONEVALUE, nullptr), TWCC_BADVALUE);
    // The handle is a valid one-value container. It is refused because the container type named
    // beside it is not one this capability accepts.
    EXPECT_EQ(Accept(kInt16Cap, TWON_ARRAY, OneValue(TWTY_INT16, 1)), TWCC_BADVALUE);

    // Range: the current value at byte 20.
    std::vector<uint8_t> range(24, 0);
    PutU16(range, 0, TWTY_FIX32);
    // Minimum, maximum and step are left at zero. The current value of -500 is still accepted, so
    // it is checked against the capability's own limits and not against those in the container.
    PutU32(range, 20, Fix32Word(-500, 0));
    EXPECT_EQ(Accept(kRangeCap, TWON_RANGE, Handle(range)), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kRangeCap), -500.0f);
}

TEST_F(PoolFixture, EnumerationContainerTakesItsCurrentElement) {
    // Count and current index are passed separately from the items, so that headers can be built
    // that do not agree with the data behind them.
    auto enumeration = [](uint32_t count, uint32_t current, std::vector<int16_t> wholes) {
        std::vector<uint8_t> bytes(16 + 4 * wholes.size() + 3, 0);
        PutU16(bytes, 0, TWTY_FIX32);
        PutU32(bytes, 4, count);
        PutU32(bytes, 8, current);
        for (size_t i = 0; i < wholes.size(); ++i) PutU32(bytes, 16 + 4 * i, Fix32Word(wholes[i], 0));
        return Handle(bytes);
    };
    // Index 2 refers to the host's own list and means 150. In the capability's list 150 is at
    // index 1, so the value has to be looked up there and the index must not be copied.
    EXPECT_EQ(Accept(kEnumCap, TWON_ENUMERATION, enumeration(3, 2, {100, 200, 150})), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kEnumCap), 150.0f);
    // Not in the list: refused, current index kept.
    EXPECT_EQ(Accept(kEnumCap, TWON_ENUMERATION, enumeration(1, 0, {123})), TWCC_BADVALUE);
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, kEnumCap), 150.0f);
    // A current index past the items (or past the handle) is refused rather than read.
    EXPECT_EQ(Accept(kEnumCap, TWON_ENUMERATION, enumeration(2, 5, {100, 200})), TWCC_BADVALUE);
    // Count and index agree here, so comparing them is not enough: item 8 would start at 16 + 4 *
    // 8 = 48, but the handle has only 16 + 8 + 3 = 27 bytes.
    EXPECT_EQ(Accept(kEnumCap, TWON_ENUMERATION, enumeration(9, 8, {100, 200})), TWCC_BADVALUE);
    // A short one-value handle is refused.
    EXPECT_EQ(Accept(kEnumCap, TWON_ONEVALUE, Handle({0x07, 0x00, 0x00, 0x00, 0x64})), TWCC_BADVALUE);
}

TEST_F(PoolFixture, FrameAndStringOneValuesAreCopiedByteForByte) {
    // 8 bytes plus the 16-byte item twice, the size this library itself gives a frame container.
    std::vector<uint8_t> frame(8 + 16 + 16, 0);
    PutU16(frame, 0, TWTY_FRAME);
    PutU32(frame, 4, Fix32Word(5, 0));
    PutU32(frame, 16, Fix32Word(7, 0x4000));
    EXPECT_EQ(Accept(kFrameCap, TWON_ONEVALUE, Handle(frame)), TWCC_SUCCESS);
    const std::vector<uint8_t> stored = Container(kFrameCap);
    // Bytes 4 to 19 are the frame itself. What surrounds it is built anew for the answer and is
    // not compared.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 4, stored.begin() + 20),
              std::vector<uint8_t>(frame.begin() + 4, frame.begin() + 20));

    std::vector<uint8_t> halftone(8 + 34 + 34, 0);
    PutU16(halftone, 0, TWTY_STR32);
    const std::vector<uint8_t> text = PString("Error Diffusion", 34);
    // The string starts at byte 4 with its length byte, directly behind the item type field.
    std::memcpy(halftone.data() + 4, text.data(), 34);
    EXPECT_EQ(Accept(kStrEnumCap, TWON_ONEVALUE, Handle(halftone)), TWCC_SUCCESS);
    EXPECT_EQ(static_cast<CCapEnum*>(pool.GetCapability(kStrEnumCap))->GetCurrentIndex(), 1u);
}

// ----- the pool ---------------------------------------------------------------------------

TEST_F(PoolFixture, MergeReplacesSameIdsWithCopies) {
    CCapPool other;
    const int16_t five = 5;
    // One id the pool already has and one that is new, so the count may grow by 1 only, and the
    // first value must change from -1 to 5.
    other.AppendCapability(kInt16Cap, std::make_unique<CCapOneValue>(TWTY_INT16, false, &five, &five));
    other.AppendCapability(0x9100, std::make_unique<CCapOneValue>(TWTY_INT16, false, &five, &five));
    const size_t before = pool.Count();
    pool.Merge(other);
    EXPECT_EQ(pool.Count(), before + 1);
    EXPECT_EQ(GetCapSIntValue(&pool, kInt16Cap), 5);
    // Copies, not shared objects.
    SetCapSIntValue(&other, kInt16Cap, 9);
    EXPECT_EQ(GetCapSIntValue(&pool, kInt16Cap), 5);
}

TEST_F(PoolFixture, ComparisonSkipsTheNamedIds) {
    CCapPool copy;
    // Merging into an empty pool serves as a deep copy, since merged capabilities are copied.
    copy.Merge(pool);
    // Ids whose values do not count for the comparison, passed as a pointer and a number of
    // entries.
    const uint16_t skip[] = {kNameCap};
    EXPECT_TRUE(pool.IsEqualToCapValues(copy, skip, 1));

    const std::vector<uint8_t> name = NameItem(u"Home");
    SetCapStrValueBounded(&copy, kNameCap, name.data(), name.size());
    EXPECT_TRUE(pool.IsEqualToCapValues(copy, skip, 1));
    // The same two pools with nothing skipped, which proves that the name really differs.
    EXPECT_FALSE(pool.IsEqualToCapValues(copy, nullptr, 0));

    // A difference outside the skipped ids must still be found, although the name is skipped.
    SetCapUIntValue(&copy, kEnumCap, 600);
    EXPECT_FALSE(pool.IsEqualToCapValues(copy, skip, 1));

    CCapPool smaller;
    smaller.Merge(pool);
    const float one = 1.0f;
    // This pool now has one capability more than the fixture's, with all shared values equal. A
    // comparison that looked only at the fixture's own ids would miss that.
    smaller.AppendCapability(0x9200, std::make_unique<CCapOneValue>(KDTY_FLOAT, false, &one, &one));
    EXPECT_FALSE(pool.IsEqualToCapValues(smaller, skip, 1));
}

TEST_F(PoolFixture, ArrayAppendsOnlyNewValues) {
    // The fixture made this array read-only, yet the writes below succeed. The flag stops
    // containers sent by a host, not calls made by the data source itself.
    auto* array = static_cast<CCapArray*>(pool.GetCapability(kArrayCap));
    const uint16_t again = 0x1005;
    const uint16_t fresh = 0x1013;
    // A value that is already present counts as success but adds nothing, so callers can add an id
    // without looking for it first.
    EXPECT_TRUE(array->SetValue(&again, kCapCurrent));
    EXPECT_EQ(array->GetValueCount(), 3u);
    EXPECT_TRUE(array->SetValue(&fresh, kCapCurrent));
    EXPECT_EQ(array->GetValueCount(), 4u);
    uint16_t value = 0;
    // New values go to the end, and index 4 is the first one past it.
    EXPECT_TRUE(array->GetValueAtIndex(3, &value));
    EXPECT_EQ(value, fresh);
    EXPECT_FALSE(array->GetValueAtIndex(4, &value));
}

TEST_F(PoolFixture, FlatteningWithoutOperationsGivesNothing) {
    // An arbitrary number that would be overwritten if the function reported a version.
    int32_t version = 77;
    EXPECT_TRUE(FlatteningCaps(&pool, &version).isEmpty());
    EXPECT_EQ(version, 77);
    const QByteArray data(2532, '\0');
    UnflatteningCaps(&pool, &data, 1);  // no operation installed: nothing happens
    // The value from SetUp is still there, so the zero-filled data was not applied.
    EXPECT_EQ(GetCapSIntValue(&pool, kInt16Cap), -1);
}

TEST(CapabilityPoolBuild, RowsOfOtherContainersAreSkipped) {
    const int32_t seven = 7;
    const float range[5] = {1, 1, 2, 0, 1};
    // The columns are id, container type, item type, initial data and the read-only flag.
    const SMakeCapDesc rows[] = {
        {0x9300, TWON_ONEVALUE, TWTY_INT32, &seven, 0},
        {0x9301, 7, TWTY_INT32, &seven, 0},
        {0x9302, TWON_RANGE, KDTY_FLOAT, range, 1},
        {0x9300, TWON_ONEVALUE, TWTY_INT32, nullptr, 0},  // a later row replaces an earlier one
    };
    CCapPool pool;
    // An unknown container type, 7 in the second row, is passed over and does not make the whole
    // call fail.
    ASSERT_TRUE(pool.MakeCapabilities(rows, 4));
    // Four rows leave two capabilities: one is skipped, and the two rows for 0x9300 share one
    // entry.
    EXPECT_EQ(pool.Count(), 2u);
    EXPECT_EQ(pool.GetCapability(0x9301), nullptr);
    // The last row has no data, so the item starts at zero. A 7 here would mean that the first row
    // had won.
    EXPECT_EQ(GetCapSIntValue(&pool, 0x9300), 0);
    EXPECT_TRUE(pool.GetCapability(0x9302)->IsReadOnly());
    EXPECT_FLOAT_EQ(GetCapFloatValue(&pool, 0x9302), 1.0f);
}

TEST(CapabilityItemSize, KnownTypesOnly) {
    EXPECT_EQ(CCapability::GetItemSize(TWTY_INT8), 1u);
    EXPECT_EQ(CCapability::GetItemSize(TWTY_BOOL), 2u);
    EXPECT_EQ(CCapability::GetItemSize(TWTY_FIX32), 4u);
    EXPECT_EQ(CCapability::GetItemSize(TWTY_FRAME), 16u);
    EXPECT_EQ(CCapability::GetItemSize(TWTY_STR32), 34u);
    EXPECT_EQ(CCapability::GetItemSize(TWTY_STR255), 256u);
    EXPECT_EQ(CCapability::GetItemSize(KDTY_FLOAT), 4u);
    // 13 is no known type and gives size 0, which callers have to check before they use the size
    // to work out offsets.
    EXPECT_EQ(CCapability::GetItemSize(13), 0u);
}
