// The general and device capability tables as a freshly set-up pool holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "../CapabilityObjects/CapTestSupport.h"
#include "CCapArray.h"
#include "CCapEnum.h"
#include "CCapRange.h"
#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "CapabilityTables.h"
#include "Foundation/Bundle.h"

using namespace captest;

namespace {

// Pins what a newly set-up capability pool contains: table sizes and order, default values,
// containers, enumerations, ranges, tone curves, back-side twins and read-only refusals. The
// fixture runs SetupCapabilities with default inputs and then keeps the pool pointer, so a test
// body starts from untouched defaults. The later plain tests build their own CZQCapabilities
// because they vary the inputs, feeding in measurement units or the paper list before setup. Raw
// tables such as sZQDSCapDesc and sUIRelatedCaps are checked directly, while the pool tests check
// what setup made of them.
class FreshPool : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures the fixture, so a call returns the current value of state instead of
        // a copy taken here. It is installed before setup so that the object has its state source
        // from the start.
        caps.SetStateFunction([this] { return state; });
        // A fatal failure inside SetUp makes the test framework skip the test body, so the bodies
        // can use pool without checking that setup succeeded.
        ASSERT_TRUE(caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}));
        pool = caps.Pool();
    }

    CZQCapabilities caps;
    // Borrowed from caps and filled in after setup has succeeded. The fixture does not free it.
    CCapPool* pool = nullptr;
    int32_t state = 1;
};

// One row of expected defaults. The name serves failure traces alone and the lookup goes by capId.
// The current value is held as a float whatever the item type, which represents the small integers
// and flags used here exactly. For strings and arrays it is a placeholder that is not compared.
struct Expect {
    const char* name;
    uint16_t capId;
    uint16_t conType;
    uint16_t itemType;
    bool readOnly;
    float current;
};

}  // namespace

// These totals support the other tests: 26 and 89 give the pool size, and 78 is the number of
// distinct ids expected in the reset table. Adding or removing a row means changing the number
// here as well as the tests that list the ids.
TEST(CapabilityTables, RowCounts) {
    EXPECT_EQ(CAPDESC_COUNT, 26u);
    EXPECT_EQ(ZQDSCAPDESC_COUNT, 89u);
    EXPECT_EQ(sUIRelatedCapsCount, 78u);
    EXPECT_EQ(CZQCapabilities::CAPHANDLERS_COUNT, 5u);
    EXPECT_EQ(CZQCapabilities::ZQDSCAPHANDLERS_COUNT, 29u);
}

// Order matters as well as content, since the supported-capabilities list checked further down
// follows the order of this table.
TEST(CapabilityTables, DeviceTableOrder) {
    const uint16_t order[] = {
        0x1013, 0x1012, 0x1002, 0x1003, 0x1007, 0x1010, 0x100D, 0x1112, 0x1111, 0x1131, 0x1130, 0x1118, 0x1119,
        0x1116, 0x1117, 0x1122, 0x1109, 0x1151, 0x1123, 0x111A, 0x8029, 0x8057, 0x806B, 0x8406, 0x8407, 0x8007,
        0x806C, 0x806F, 0x806E, 0x8405, 0x80CC, 0x80CE, 0x80CD, 0x812C, 0x8076, 0x8400, 0x8000, 0x8401, 0x8001,
        0x8037, 0x800D, 0x8070, 0x80C9, 0x80CA, 0x1101, 0x8404, 0x9901, 0x1103, 0x8403, 0x9903, 0x8009, 0x8069,
        0x800E, 0x803B, 0x8077, 0x8078, 0x8008, 0x8032, 0x8808, 0x8832, 0x80CB, 0x8068, 0x803F, 0x8040, 0x8003,
        0x8004, 0x8018, 0x8034, 0x8410, 0x8411, 0x8412, 0x8413, 0x8414, 0x8415, 0x8416, 0x8417, 0x8C10, 0x8C11,
        0x8C12, 0x8C13, 0x8C14, 0x8C15, 0x8C16, 0x8C17, 0x8418, 0x8419, 0x841A, 0x8402, 0x80C8,
    };
    // Fatal on purpose: the loop runs to the table's count and indexes the local array with it, so
    // a longer table would read past the array's end.
    ASSERT_EQ(std::size(order), ZQDSCAPDESC_COUNT);
    for (uint32_t i = 0; i < ZQDSCAPDESC_COUNT; ++i) EXPECT_EQ(sZQDSCapDesc[i].capId, order[i]) << i;
}

TEST_F(FreshPool, HoldsBothTablesWithDeviceRowsReplacingGeneralOnes) {
    // Six ids appear in both tables (physical sizes and the four resolutions).
    EXPECT_EQ(pool->Count(), 26u + 89u - 6u);
    // The total alone could hide one missing id balanced by an unexpected one. Looking up both
    // tables row by row rules that out: with 115 rows and six shared ids, the 109 entries must be
    // exactly the union.
    for (uint32_t i = 0; i < CAPDESC_COUNT; ++i) EXPECT_NE(pool->GetCapability(sGeneralCapDesc[i].capId), nullptr);
    for (uint32_t i = 0; i < ZQDSCAPDESC_COUNT; ++i) EXPECT_NE(pool->GetCapability(sZQDSCapDesc[i].capId), nullptr);
}

// Checks container, item type, access and current value together, because a host needs the first
// two to decode the last. The rows are a selection of the pool, not a full listing of it.
TEST_F(FreshPool, DefaultsContainersAndTypes) {
    const Expect rows[] = {
        {"CAP_XFERCOUNT", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, false, -1},
        {"CAP_SUPPORTEDCAPS", CAP_SUPPORTEDCAPS, TWON_ARRAY, TWTY_UINT16, true, 0},
        {"CAP_UICONTROLLABLE", CAP_UICONTROLLABLE, TWON_ONEVALUE, TWTY_BOOL, true, 1},
        {"ICAP_COMPRESSION", ICAP_COMPRESSION, TWON_ONEVALUE, TWTY_UINT16, true, 0},
        {"ICAP_PLANARCHUNKY", ICAP_PLANARCHUNKY, TWON_ENUMERATION, TWTY_UINT16, true, 0},
        {"ICAP_PIXELFLAVOR", ICAP_PIXELFLAVOR, TWON_ONEVALUE, TWTY_UINT16, true, 0},
        {"ICAP_BITDEPTH", ICAP_BITDEPTH, TWON_ENUMERATION, TWTY_UINT16, false, 1},
        {"ICAP_BITORDER", ICAP_BITORDER, TWON_ONEVALUE, TWTY_UINT16, true, 1},
        {"ICAP_PIXELTYPE", ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16, false, 0},
        {"ICAP_UNITS", ICAP_UNITS, TWON_ENUMERATION, TWTY_UINT16, false, 0},
        {"ICAP_XFERMECH", ICAP_XFERMECH, TWON_ENUMERATION, TWTY_UINT16, false, 2},
        {"CAP_DEVICEONLINE", CAP_DEVICEONLINE, TWON_ONEVALUE, TWTY_BOOL, true, 1},
        {"CAP_INDICATORS", CAP_INDICATORS, TWON_ONEVALUE, TWTY_BOOL, false, 1},
        {"CAP_ENABLEDSUIONLY", CAP_ENABLEDSUIONLY, TWON_ONEVALUE, TWTY_BOOL, true, 1},
        {"ICAP_IMAGEFILEFORMAT", ICAP_IMAGEFILEFORMAT, TWON_ENUMERATION, TWTY_UINT16, true, TWFF_TIFF},
        {"CCAP_KDIM_SCANAREA_X", CCAP_KDIM_SCANAREA_X, TWON_ONEVALUE, TWTY_INT32, false, 0},
        {"CAP_DUPLEXENABLED", CAP_DUPLEXENABLED, TWON_ONEVALUE, TWTY_BOOL, false, 0},
        {"CAP_DUPLEX", CAP_DUPLEX, TWON_ONEVALUE, TWTY_UINT16, true, 1},
        {"CAP_FEEDERENABLED", CAP_FEEDERENABLED, TWON_ONEVALUE, TWTY_BOOL, false, 1},
        {"CAP_FEEDERLOADED", CAP_FEEDERLOADED, TWON_ONEVALUE, TWTY_BOOL, true, 1},
        {"CAP_AUTOFEED", CAP_AUTOFEED, TWON_ONEVALUE, TWTY_BOOL, false, 1},
        {"CAP_AUTOSCAN", CAP_AUTOSCAN, TWON_ONEVALUE, TWTY_BOOL, false, 1},
        {"CAP_PAPERDETECTABLE", CAP_PAPERDETECTABLE, TWON_ONEVALUE, TWTY_BOOL, true, 1},
        {"ICAP_PHYSICALHEIGHT", ICAP_PHYSICALHEIGHT, TWON_ONEVALUE, KDTY_FLOAT, true, 16800},
        {"ICAP_PHYSICALWIDTH", ICAP_PHYSICALWIDTH, TWON_ONEVALUE, KDTY_FLOAT, true, 10208},
        {"ICAP_MINIMUMWIDTH", ICAP_MINIMUMWIDTH, TWON_ONEVALUE, KDTY_FLOAT, true, 256},
        {"ICAP_MINIMUMHEIGHT", ICAP_MINIMUMHEIGHT, TWON_ONEVALUE, KDTY_FLOAT, true, 256},
        {"ICAP_XRESOLUTION", ICAP_XRESOLUTION, TWON_ENUMERATION, KDTY_FLOAT, false, 200},
        {"ICAP_YRESOLUTION", ICAP_YRESOLUTION, TWON_ENUMERATION, KDTY_FLOAT, false, 200},
        {"ICAP_XNATIVERESOLUTION", ICAP_XNATIVERESOLUTION, TWON_ENUMERATION, KDTY_FLOAT, true, 300},
        {"ICAP_YNATIVERESOLUTION", ICAP_YNATIVERESOLUTION, TWON_ENUMERATION, KDTY_FLOAT, true, 300},
        {"ICAP_SUPPORTEDSIZES", ICAP_SUPPORTEDSIZES, TWON_ENUMERATION, TWTY_UINT16, false, TWSS_A4},
        {"ICAP_HALFTONES", ICAP_HALFTONES, TWON_ENUMERATION, TWTY_STR32, false, 0},
        {"ICAP_AUTOMATICDESKEW", ICAP_AUTOMATICDESKEW, TWON_ONEVALUE, TWTY_BOOL, false, 0},
        {"ICAP_THRESHOLD", ICAP_THRESHOLD, TWON_RANGE, KDTY_FLOAT, false, 128},
        {"ICAP_MAXFRAMES", ICAP_MAXFRAMES, TWON_ONEVALUE, TWTY_UINT16, true, 1},
        {"ICAP_BRIGHTNESS", ICAP_BRIGHTNESS, TWON_RANGE, KDTY_FLOAT, false, 0},
        {"ICAP_CONTRAST", ICAP_CONTRAST, TWON_RANGE, KDTY_FLOAT, false, 0},
        {"EDGEEMPHASIS", CCAP_KDI_EDGEEMPHASIS, TWON_ONEVALUE, TWTY_INT32, false, 3},
        {"TEXTENHANCE_BRIGHTNESS", CCAP_KDI_TEXTENHANCE_BRIGHTNESS, TWON_ONEVALUE, TWTY_INT32, false, 128},
        {"TEXTENHANCE_CONTRAST", CCAP_KDI_TEXTENHANCE_CONTRAST, TWON_ONEVALUE, TWTY_INT32, false, 128},
        {"DATAORIENTATION", CCAP_KDI_DATAORIENTATION, TWON_ONEVALUE, TWTY_INT32, false, 1},
        {"DETECTPAGETYPE_AMOUNT", CCAP_KDI_DETECTPAGETYPE_AMOUNT, TWON_ONEVALUE, TWTY_INT32, false, 2},
        {"DETECTPAGETYPE_THRESHOLD", CCAP_KDI_DETECTPAGETYPE_THRESHOLD, TWON_ONEVALUE, TWTY_INT32, false, 2},
        {"REDUCE_MOIRE", CCAP_KDI_REDUCE_MOIRE, TWON_ONEVALUE, TWTY_INT32, false, 1},
        {"BLANKSKIPSLICE3", CCAP_KDI_BLANKSKIPSLICE3, TWON_ONEVALUE, TWTY_INT32, false, 10},
        {"BLEEDTHROUGH_THRESHOLD", CCAP_KDI_BLEEDTHROUGH_THRESHOLD, TWON_ONEVALUE, TWTY_INT32, false, 4},
        {"AUTORESOLUTION", CCAP_KDI_AUTORESOLUTION, TWON_ONEVALUE, TWTY_BOOL, false, 0},
        {"REMOVESHADOW", CCAP_KDI_REMOVESHADOW, TWON_ONEVALUE, TWTY_BOOL, false, 1},
        {"ROTATEFEEDINGDIRECTION", CCAP_KDI_ROTATEFEEDINGDIRECTION, TWON_ONEVALUE, TWTY_BOOL, false, 0},
        {"DETECTPAGETYPE_MODE", CCAP_KDI_DETECTPAGETYPE_MODE, TWON_ONEVALUE, TWTY_INT32, false, 1},
        {"GRAY_AMOUNT", CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT, TWON_ONEVALUE, TWTY_INT32, false, 2},
        {"GRAY_THRESHOLD", CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD, TWON_ONEVALUE, TWTY_INT32, false, 2},
        {"EPUBFILTER", CCAP_KDI_EPUBFILTER, TWON_ONEVALUE, TWTY_INT32, false, 1},
        {"PAPERSIZE", CCAP_KDIM_PAPERSIZE, TWON_ONEVALUE, TWTY_INT32, false, 9},
        {"UNIT", CCAP_KDIM_UNIT, TWON_ONEVALUE, TWTY_INT32, false, 2},
        {"WINDOW", CCAP_KDI_WINDOW, TWON_ONEVALUE, TWTY_INT32, false, 0},
        {"GRAYGAMMA", CCAP_KDIM_GRAYGAMMA, TWON_ONEVALUE, KDTY_FLOAT, false, 1.0f},
        {"GAMMAMETHOD", CCAP_KDIM_GAMMAMETHOD, TWON_ONEVALUE, TWTY_UINT32, false, 0},
        {"FAVORITENAME", CCAP_KDIM_FAVORITENAME, TWON_ONEVALUE, TWTY_STR64, false, 0},
        {"CUSTOMPAGESIZENAME", CCAP_KDIM_CUSTOMPAGESIZENAME, TWON_ONEVALUE, TWTY_STR64, false, 0},
        {"CUSTOMGAMMANAME", CCAP_KDIM_CUSTOMGAMMANAME, TWON_ONEVALUE, TWTY_STR64, false, 0},
        {"GRAYCURVE", CCAP_KDIM_GRAYCURVE, TWON_ONEVALUE, TWTY_STR255, false, 0},
    };
    for (const Expect& row : rows) {
        // Adds the row's name to a failure inside the loop, where the line number alone would not
        // tell which capability was wrong.
        SCOPED_TRACE(row.name);
        CCapability* capability = pool->GetCapability(row.capId);
        // Stops the test at a missing capability, as the following lines dereference the pointer.
        ASSERT_NE(capability, nullptr);
        EXPECT_EQ(capability->GetContainerType(), row.conType);
        EXPECT_EQ(capability->GetItemType(), row.itemType);
        EXPECT_EQ(capability->IsReadOnly(), row.readOnly);
        // The float getter suits single values of at most four bytes. String items are longer and
        // an array has no single current value, so for those rows just the container, item type
        // and access are checked. CAP_SUPPORTEDCAPS, for instance, has two-byte items but is
        // skipped as an array.
        if (capability->GetItemSize() <= 4 && row.conType != TWON_ARRAY) {
            EXPECT_FLOAT_EQ(GetCapFloatValue(pool, row.capId), row.current);
        }
    }
}

TEST_F(FreshPool, EnumerationsListTheirValues) {
    // Reads an enumeration in its stored order and widens the items to float, so one helper serves
    // both float and 16-bit lists. The cast is unchecked: the id must name an enumeration. Its
    // items must also fit the four-byte buffer, which is why the string enumeration ICAP_HALFTONES
    // is handled separately below.
    auto values = [&](uint16_t capId) {
        auto* enumeration = static_cast<CCapEnum*>(pool->GetCapability(capId));
        std::vector<float> list;
        for (uint32_t i = 0; i < enumeration->GetValueCount(); ++i) {
            uint8_t item[4] = {};
            enumeration->GetValueAtIndex(i, item);
            // The item type decides how the raw bytes are read. Taking a 16-bit item as a float,
            // or the reverse, would give a meaningless number. Copying with memcpy avoids
            // alignment and aliasing trouble.
            if (enumeration->GetItemType() == KDTY_FLOAT) {
                float f;
                std::memcpy(&f, item, 4);
                list.push_back(f);
            } else {
                uint16_t u;
                std::memcpy(&u, item, 2);
                list.push_back(u);
            }
        }
        return list;
    };
    EXPECT_EQ(values(ICAP_XRESOLUTION), (std::vector<float>{100, 150, 200, 300, 400, 600}));
    // The default is kept as a position, not as a value. Index 2 of 100, 150, 200, 300, 400, 600
    // is 200, which agrees with the current resolution in the defaults test. Inserting a lower
    // resolution would shift it.
    EXPECT_EQ(static_cast<CCapEnum*>(pool->GetCapability(ICAP_XRESOLUTION))->GetDefaultIndex(), 2u);
    EXPECT_EQ(values(ICAP_XNATIVERESOLUTION), (std::vector<float>{300, 600}));
    EXPECT_EQ(values(ICAP_PIXELTYPE), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(values(ICAP_UNITS), (std::vector<float>{0, 1, 5}));
    // The order is part of the expectation: 2 comes first and is also the current value in the
    // defaults test, so the list is not sorted by number.
    EXPECT_EQ(values(ICAP_XFERMECH), (std::vector<float>{2, 0, 3}));
    EXPECT_EQ(values(ICAP_BITDEPTH), (std::vector<float>{1, 8}));
    EXPECT_EQ(values(ICAP_IMAGEFILEFORMAT), (std::vector<float>{0, 2, 4}));
    EXPECT_EQ(values(ICAP_SUPPORTEDSIZES), (std::vector<float>{1, 2, 3, 4, 5, 13, 39}));

    // A TWAIN 32-character string occupies 34 bytes. The comparison covers the whole field, so the
    // bytes after the text must match too, not just the visible name.
    char halftone[34] = {};
    GetCapStrValue(pool, ICAP_HALFTONES, halftone);
    EXPECT_EQ(std::vector<uint8_t>(halftone, halftone + 34), PString("None", 34));
    // Here the return value is the whole check: 1 is expected when this name is set, and the value
    // is not read back.
    EXPECT_EQ(SetCapStrValue(pool, ICAP_HALFTONES, reinterpret_cast<const char*>(PString("Error Diffusion", 34).data())), 1);
}

// Limits are read through ReadValue with a selector and the step through its own getter, so both
// routes are covered. The back-side brightness and contrast are listed beside their fronts because
// they are separate capabilities with ranges of their own.
TEST_F(FreshPool, RangesKeepTheirLimitsAndSteps) {
    struct Range {
        uint16_t capId;
        float maximum, minimum, step;
    };
    // The fractional steps divide the span evenly. Brightness runs over 2000 units in 254 steps,
    // 2000 / 254 = 7.874016, and contrast over the same span in 6 steps, 2000 / 6 = 333.33334.
    // Threshold takes whole steps from 0 to 255.
    const Range ranges[] = {
        {ICAP_THRESHOLD, 255, 0, 1},
        {ICAP_BRIGHTNESS, 1000, -1000, 7.874016f},
        {kdBackSideCap(ICAP_BRIGHTNESS), 1000, -1000, 7.874016f},
        {ICAP_CONTRAST, 1000, -1000, 333.33334f},
        {kdBackSideCap(ICAP_CONTRAST), 1000, -1000, 333.33334f},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.capId);
        CCapability* capability = pool->GetCapability(range.capId);
        // Fatal, so that the maximum and minimum are not requested from a container of another
        // kind.
        ASSERT_EQ(capability->GetContainerType(), TWON_RANGE);
        float value = 0;
        capability->ReadValue(&value, kCapMaximum);
        EXPECT_FLOAT_EQ(value, range.maximum);
        capability->ReadValue(&value, kCapMinimum);
        EXPECT_FLOAT_EQ(value, range.minimum);
        EXPECT_FLOAT_EQ(GetCapStepSize(pool, range.capId), range.step);
    }
}

// The first 22 ids are a fixed group. The remaining 16 follow the device table's order, leaving
// out ids already listed and ids from 0x8000 up. After 0x100D, for example, the device table has
// 0x1112 and 0x1111, which are already in the first group, so the list goes straight on to 0x1131.
TEST_F(FreshPool, SupportedCapsListsTheBasicsThenTheDeviceIds) {
    auto* array = static_cast<CCapArray*>(pool->GetCapability(CAP_SUPPORTEDCAPS));
    const uint16_t expected[] = {0x0001, 0x1005, 0x100E, 0x0100, 0x1120, 0x1112, 0x1111, 0x111F, 0x112B, 0x111C,
                                 0x0101, 0x0102, 0x0103, 0x1118, 0x1119, 0x100F, 0x100B, 0x1116, 0x1117, 0x1114,
                                 0x1014, 0x110C, 0x1013, 0x1012, 0x1002, 0x1003, 0x1007, 0x1010, 0x100D, 0x1131,
                                 0x1130, 0x1122, 0x1109, 0x1151, 0x1123, 0x111A, 0x1101, 0x1103};
    // Fatal because the loop indexes the expected array by the pool's count. A longer list would
    // run off its end.
    ASSERT_EQ(array->GetValueCount(), std::size(expected));
    for (uint32_t i = 0; i < array->GetValueCount(); ++i) {
        uint16_t id = 0;
        array->GetValueAtIndex(i, &id);
        EXPECT_EQ(id, expected[i]) << i;
    }
}

TEST_F(FreshPool, ToneCurvesStartAsTheIdentity) {
    // Relies on the curve ids being consecutive from gray to blue. A capability numbered between
    // them would be tested as a tone curve too.
    for (uint16_t front = CCAP_KDIM_GRAYCURVE; front <= CCAP_KDIM_BLUECURVE; ++front) {
        for (uint16_t capId : {front, kdBackSideCap(front)}) {
            uint8_t curve[256] = {};
            // The identity curve begins with a zero byte, so it cannot be treated as
            // zero-terminated text. The bounded calls carry an explicit length, and all 256 bytes
            // must come back.
            ASSERT_EQ(GetCapStrValueBounded(pool, capId, curve, sizeof curve), 256u);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(curve[i], i) << capId;
            // A flat curve of sevens differs from the identity everywhere but at index 7. Reading
            // 200 at index 200 afterwards therefore proves that the reset replaced the stored
            // bytes.
            SetCapStrValueBounded(pool, capId, std::vector<uint8_t>(256, 7).data(), 256);
            ResetCapValue(pool, capId);  // the identity is the default too
            GetCapStrValueBounded(pool, capId, curve, sizeof curve);
            EXPECT_EQ(curve[200], 200);
        }
    }
}

// A front capability and its twin must agree in container, item type and complete serialized
// content. A default changed on one side alone fails here.
TEST_F(FreshPool, BackSideTwinsMatchTheirFrontCapability) {
    const uint16_t fronts[] = {ICAP_BRIGHTNESS,       ICAP_CONTRAST,         CCAP_KDI_DROPOUT,    CCAP_KDI_COLORENHANCE,
                               CCAP_KDIM_GRAYCURVE,   CCAP_KDIM_REDCURVE,    CCAP_KDIM_GREENCURVE, CCAP_KDIM_BLUECURVE,
                               CCAP_KDIM_GRAYGAMMA,   CCAP_KDIM_REDGAMMA,    CCAP_KDIM_GREENGAMMA, CCAP_KDIM_BLUEGAMMA};
    for (uint16_t front : fronts) {
        SCOPED_TRACE(front);
        CCapability* a = pool->GetCapability(front);
        CCapability* b = pool->GetCapability(kdBackSideCap(front));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->GetContainerType(), b->GetContainerType());
        EXPECT_EQ(a->GetItemType(), b->GetItemType());
        // Comparing the native containers byte for byte covers limits, steps, lists and defaults
        // at once, without separate code for ranges, strings and single values. Each handle
        // belongs to this test, which disposes of both after comparing.
        TW_HANDLE ha = a->CreateNativeContainer();
        TW_HANDLE hb = b->CreateNativeContainer();
        EXPECT_EQ(Bytes(ha), Bytes(hb));
        KdDisposeHandle(ha);
        KdDisposeHandle(hb);
    }
    // Only those twelve have twins.
    std::set<uint16_t> twins;
    // Comparing against the complete mask, not merely testing for a nonzero result, keeps out an
    // id that has just some of the back-side bits.
    for (uint16_t capId : pool->Ids())
        if ((capId & KD_BACKSIDE_CAPBITS) == KD_BACKSIDE_CAPBITS) twins.insert(capId);
    // Fails when a new twin is added to the tables without its front being added to the list
    // above.
    EXPECT_EQ(twins.size(), std::size(fronts));
}

TEST_F(FreshPool, ReadOnlyCapabilitiesRefuseMsgSet) {
    // Covers an enumeration, a 16-bit single value and two float sizes. The request is a 16-bit
    // zero each time, so the same refusal is expected whether or not the item type fits the
    // capability.
    const uint16_t readOnly[] = {ICAP_IMAGEFILEFORMAT, CAP_DUPLEX, ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT};
    for (uint16_t capId : readOnly) {
        TW_CAPABILITY request{capId, TWON_ONEVALUE, OneValue(TWTY_UINT16, 0)};
        EXPECT_EQ(caps.SetCapability(&request), TWCC_CAPBADOPERATION) << capId;
        // The request's container stays the caller's after a refused set, so it has to be released
        // here.
        KdDisposeHandle(request.hContainer);
    }
}

TEST(CapabilityTablesUnits, CentimetresMakeA4TheDefaultPaper) {
    CZQCapabilities caps;
    CZQCapabilities::SSetupInputs inputs;
    inputs.measurementUnits = QStringLiteral("Centimeters");
    ASSERT_TRUE(caps.SetupCapabilities(inputs));
    EXPECT_EQ(GetCapSIntValue(caps.Pool(), CCAP_KDIM_PAPERSIZE), kPaperA4);
    // Moves the value away from A4 before resetting. Without this step a reset that did nothing
    // would pass, as A4 is already current after setup.
    SetCapSIntValue(caps.Pool(), CCAP_KDIM_PAPERSIZE, kPaperUSLegal);
    ResetCapValue(caps.Pool(), CCAP_KDIM_PAPERSIZE);
    EXPECT_EQ(GetCapSIntValue(caps.Pool(), CCAP_KDIM_PAPERSIZE), kPaperA4);

    // A separate object, so nothing set on the first one can carry over. The inputs differ in the
    // units alone, which makes the units the cause of the different paper.
    CZQCapabilities inches;
    inputs.measurementUnits = QStringLiteral("Inches");
    ASSERT_TRUE(inches.SetupCapabilities(inputs));
    EXPECT_EQ(GetCapSIntValue(inches.Pool(), CCAP_KDIM_PAPERSIZE), kPaperUSLetter);
}

// Works on the raw reset table, with no pool. The flag splits its 78 rows into 51 that a simple
// reset touches and 27 that it leaves alone. Eight of those 27 are named below.
TEST(CapabilityTablesReset, SimpleResetSparesResolutionPixelTypePaperAndArea) {
    std::set<uint16_t> all;
    std::set<uint16_t> simple;
    for (uint32_t i = 0; i < sUIRelatedCapsCount; ++i) {
        all.insert(sUIRelatedCaps[i].capId);
        if (sUIRelatedCaps[i].simpleReset) simple.insert(sUIRelatedCaps[i].capId);
    }
    EXPECT_EQ(all.size(), sUIRelatedCapsCount);  // no id twice
    for (uint16_t kept : {ICAP_XRESOLUTION, ICAP_YRESOLUTION, ICAP_PIXELTYPE, CCAP_KDIM_PAPERSIZE, CCAP_KDIM_SCANAREA_X,
                          CCAP_KDIM_SCANAREA_Y, CCAP_KDIM_SCANAREA_WIDTH, CCAP_KDIM_SCANAREA_HEIGHT}) {
        // Both halves are needed: an id missing from the table altogether would also be absent
        // from the simple set, and the second check alone would pass.
        EXPECT_TRUE(all.count(kept)) << kept;
        EXPECT_FALSE(simple.count(kept)) << kept;
    }
    // Depends on the curve ids and the gamma ids forming one unbroken run. Each id is checked with
    // its back-side twin, so both sides of the sheet are reset together.
    for (uint16_t curve = CCAP_KDIM_GRAYCURVE; curve <= CCAP_KDIM_BLUEGAMMA; ++curve) {
        EXPECT_TRUE(simple.count(curve)) << curve;
        EXPECT_TRUE(simple.count(kdBackSideCap(curve))) << curve;
    }
    EXPECT_EQ(simple.size(), 51u);
}

TEST(CapabilityTablesPapers, TheBundlesPaperTableCoversEveryMappedPaper) {
    // The paper loader takes no path, so the staged bundle is opened first.
    ASSERT_NE(kd::Bundle::withPath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds")), nullptr);
    const QVariantList papers = CZQCapabilities::LoadOriginalPapers();
    struct Row {
        int32_t id;
        int width, height;
    };
    // Sizes are in 1/1200 inch, rounded to the nearest unit. US Letter is 8.5 x 11 inches, giving
    // 10200 x 13200. A4 is 210 mm wide, and 210 / 25.4 x 1200 = 9921.26 becomes 9921.
    const Row rows[] = {{kPaperA4, 9921, 14031},     {kPaperA5, 6992, 9921},      {kPaperA6, 4961, 6992},
                        {kPaperJISB5, 8598, 12142},  {kPaperJISB6, 6047, 8598},   {kPaperUSLetter, 10200, 13200},
                        {kPaperUSLegal, 10200, 16800}};
    // With equal counts and every id below found, the bundle cannot hold an additional paper that
    // this table does not know.
    ASSERT_EQ(papers.size(), static_cast<qsizetype>(std::size(rows)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto found = std::find_if(papers.begin(), papers.end(),
                                  [&](const QVariant& paper) { return paper.toMap().value("ID").toInt() == row.id; });
        ASSERT_NE(found, papers.end());
        const QVariantMap paper = found->toMap();
        EXPECT_EQ(paper.value("Width").toInt(), row.width);
        EXPECT_EQ(paper.value("Height").toInt(), row.height);
        EXPECT_FALSE(paper.value("Name").toString().isEmpty());
        // Every built-in paper fits the scanner.
        EXPECT_LE(row.width, 10208);
        // The limits 10208 and 16800 are the physical width and height from the defaults test. US
        // Legal reaches the height exactly, so equality has to be allowed.
        EXPECT_LE(row.height, 16800);
    }

    // Follows the loaded list through to its use: setup receives it as an input, the test selects
    // a paper by id, and GetCurrentPaperSize must return that paper's dimensions. JIS B5 is chosen
    // explicitly so that the result does not depend on the default paper.
    CZQCapabilities caps;
    CZQCapabilities::SSetupInputs inputs;
    inputs.originalPapers = papers;
    ASSERT_TRUE(caps.SetupCapabilities(inputs));
    SetCapSIntValue(caps.Pool(), CCAP_KDIM_PAPERSIZE, kPaperJISB5);
    const tagKSize size = caps.GetCurrentPaperSize();
    EXPECT_FLOAT_EQ(size.width, 8598);
    EXPECT_FLOAT_EQ(size.height, 12142);
}
