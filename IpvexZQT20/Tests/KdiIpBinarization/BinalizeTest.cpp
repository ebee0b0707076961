/*
 * Drives the exported binarising calls with records in two forms: a short one that ends before the
 * handle field, and a full one whose handle owns a binariser. A full record keeps its binariser
 * and running state from one rectangle call to the next until HandleGuard or an explicit release
 * ends it. The line call, like the short form, works on objects shared by the whole process, so a
 * level set in one test is still there in the next unless it is put back. Expected bits read 1 for
 * dark and 0 for light.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BinTestSupport.h"
#include "Binarization/CBFunc.h"
#include "Image/IpLastError.h"

using namespace kditest;

namespace {

// The line count starts at byte 16 and takes four bytes, so the short form ends at 20, just before
// the handle. The full size varies with the pointer width, so it is compared with sizeof and not
// with a number.
TEST(BinalizeInterfaceTest, RecordSizesFollowThePlatformLayout) {
    EXPECT_EQ(BINFUNCINFO_SIZE_NOHANDLE, 20u);
    EXPECT_EQ(offsetof(tagBINFUNCINFO, lLineCount), 16u);
    EXPECT_EQ(BINFUNCINFO_SIZE, sizeof(tagBINFUNCINFO));
}

// Each field starts with a value other than its default, so the expected values can only come from
// the reset.
TEST(BinalizeInterfaceTest, TableFormWithoutPicturesResetsTheRecord) {
    tagBINFUNCINFO r = tableRecord(5, 77);
    r.lSliceLevelInUse = 3;
    r.lLineCount = 40;
    EXPECT_EQ(BinalizeRectEx(nullptr, nullptr, &r), 0);
    EXPECT_EQ(r.dwMethod, 0u);
    EXPECT_EQ(r.lSliceLevel, 128);
    EXPECT_EQ(r.lSliceLevelInUse, 128);
    EXPECT_EQ(r.lLineCount, 0);
}

// A refused call must leave both record and destination as they were. The source is black, so any
// binarising would set bits in the first destination byte.
TEST(BinalizeInterfaceTest, UnservedMethodsAndSizes) {
    Picture src(8, 1, 8, 1, KDI_LINE_ORDER, 0, 0);
    Picture dst(8, 1, 1, 1, KDI_LINE_ORDER);
    struct Case {
        const char* name;
        tagBINFUNCINFO r;
    } cases[] = {
        {"table form, method 7 has no shared object", tableRecord(7, 128)},
        {"table form, method 11 is not in the table", tableRecord(11, 128)},
        {"handle form, method 7", handleRecord(7, 128)},
        {"handle form, method 9", handleRecord(9, 128)},
        {"handle form, method 14", handleRecord(14, 128)},
        {"unknown size", [] { auto r = handleRecord(0, 128); r.dwSize = 24 + 64; return r; }()},
        {"older than the table form", [] { auto r = handleRecord(0, 128); r.dwSize = 16; return r; }()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tagBINFUNCINFO before = c.r;
        EXPECT_EQ(BinalizeRectEx(&dst.info, &src.info, &c.r), -1);
        EXPECT_EQ(std::memcmp(&before, &c.r, sizeof before), 0);
        EXPECT_EQ(dst.bytes[0], 0);
    }
}

// Once hHandle is set it decides which binariser runs, and dwMethod is no longer consulted. Method
// 7 would be refused in a record without a handle, yet here the call returns 0 and cuts at 128: 10
// is dark, 200 is light.
TEST(BinalizeInterfaceTest, HandleIsMadeOnceAndKeptWhateverTheMethodSays) {
    tagBINFUNCINFO r = handleRecord(0, 128);
    HandleGuard g{r};
    CBFunc* h = CreateBinalizeHandle(&r);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(r.hHandle, h);
    r.dwMethod = 7;
    EXPECT_EQ(CreateBinalizeHandle(&r), h);
    // The fixed-slice object made for method 0 still serves the record.
    Picture src(2, 1, 8, 1, KDI_LINE_ORDER);
    src.bytes[0] = 10;
    src.bytes[1] = 200;
    Picture dst(2, 1, 1, 1, KDI_LINE_ORDER);
    EXPECT_EQ(BinalizeRectEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.bits(0), "10");
}

// A record that declares 20 bytes has no hHandle as far as the callee may know; storing one would
// write past the caller's memory.
TEST(BinalizeInterfaceTest, CreateHandleNeedsRoomForIt) {
    tagBINFUNCINFO r = tableRecord(0, 128);
    EXPECT_EQ(CreateBinalizeHandle(&r), nullptr);
    EXPECT_EQ(r.hHandle, nullptr);
}

// Release must judge by dwSize before it looks at hHandle. The pointer 0x1 is not a real object,
// so following or deleting it would be invalid.
TEST(BinalizeInterfaceTest, ReleaseLeavesShortRecordsAlone) {
    tagBINFUNCINFO r = tableRecord(0, 128);
    r.hHandle = reinterpret_cast<CBFunc*>(0x1);  // would be beyond a short record
    ReleaseBinalizeHandle(&r);
    EXPECT_EQ(r.hHandle, reinterpret_cast<CBFunc*>(0x1));

    tagBINFUNCINFO full = handleRecord(1, 128);
    ASSERT_NE(CreateBinalizeHandle(&full), nullptr);
    ReleaseBinalizeHandle(&full);
    EXPECT_EQ(full.hHandle, nullptr);
}

// A line count of 0 marks the start of a page: the level in use, passed here as 0, is then loaded
// from lSliceLevel. Later strips add to the count and keep the loaded level.
TEST(BinalizeInterfaceTest, LevelInUseCarriesFromStripToStrip) {
    Picture src(8, 100, 8, 1, KDI_LINE_ORDER, 0, 100);
    Picture dst(8, 100, 1, 1, KDI_LINE_ORDER);
    tagBINFUNCINFO r = handleRecord(0, 150, 0);
    HandleGuard g{r};
    ASSERT_EQ(BinalizeRectEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(r.lLineCount, 100);
    EXPECT_EQ(r.lSliceLevelInUse, 150);
    EXPECT_EQ(dst.bytes[0], 0xFF);  // 100 < 150

    // The next strip uses the level in use, not the first strip's level.
    r.lSliceLevel = 50;
    // At level 50 a pixel of 100 would be light, so 0xFF here shows that the 150 from the first
    // strip still applies.
    Picture dst2(8, 100, 1, 1, KDI_LINE_ORDER);
    ASSERT_EQ(BinalizeRectEx(&dst2.info, &src.info, &r), 0);
    EXPECT_EQ(dst2.bytes[0], 0xFF);
    EXPECT_EQ(r.lLineCount, 200);

    // A new page (line count 0) starts from the record's slice level again.
    r.lLineCount = 0;
    // dst2 still holds 0xFF from the strip before, so 0x00 also shows that light pixels clear
    // their bits.
    ASSERT_EQ(BinalizeRectEx(&dst2.info, &src.info, &r), 0);
    EXPECT_EQ(dst2.bytes[0], 0x00);
    EXPECT_EQ(r.lSliceLevelInUse, 50);
}

TEST(BinalizeInterfaceTest, DestinationAndSourceStartAtTheirYPosition) {
    Picture src(8, 3, 8, 1, KDI_LINE_ORDER, 0, 255);
    src.at8(0, 2) = 0;
    Picture dst(8, 4, 1, 1, KDI_LINE_ORDER);
    src.info.lYpos = 2;
    src.info.lHeight = 1;
    dst.info.lYpos = 3;
    tagBINFUNCINFO r = handleRecord(0, 128);
    HandleGuard g{r};
    ASSERT_EQ(BinalizeRectEx(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.bits(3), "10000000");
    EXPECT_EQ(dst.bits(0), "00000000");
}

// The word is set to 99 before each call, so a zero afterwards must have been written by that
// call.
TEST(BinalizeInterfaceTest, SetsTheLastErrorWordToZero) {
    IpSetLastError(99);
    tagBINFUNCINFO r = tableRecord(0, 128);
    BinalizeRectEx(nullptr, nullptr, &r);
    EXPECT_EQ(IpGetLastError(), 0);
    IpSetLastError(99);
    EXPECT_EQ(BrightnessToSlicelevel(10), 43);
    EXPECT_EQ(IpGetLastError(), 0);
}

// The table serves brightness 0 to 254; 255 and above give -1. The value 0xFFFFFFFF checks that a
// huge unsigned number is not taken for a small or negative index.
TEST(BinalizeInterfaceTest, BrightnessTable) {
    struct Case {
        uint32_t brightness;
        int level;
    } cases[] = {{0, 35}, {15, 46}, {16, 47}, {127, 131}, {128, 132}, {200, 196}, {254, 244}, {255, -1},
                 {0xFFFFFFFFu, -1}};
    for (const auto& c : cases) EXPECT_EQ(BrightnessToSlicelevel(c.brightness), c.level) << c.brightness;
    // The table never falls as brightness rises.
    for (uint32_t b = 1; b < 255; ++b) EXPECT_GE(br2th[b], br2th[b - 1]) << b;
}

// The rectangle call reports success although it writes nothing, so a caller cannot tell from the
// return value. The unchanged record and the line count of 0 show that no lines were processed.
TEST(BinalizeInterfaceTest, MethodsTwoAndThreeBinariseOnlyThroughTheLineCall) {
    // Methods 2 and 3: the rectangle call does nothing, the line call cuts at the fixed level.
    for (uint32_t method : {2u, 3u}) {
        SCOPED_TRACE(method);
        Picture src(4, 1, 8, 1, KDI_LINE_ORDER, 0, 0);
        Picture dst(4, 1, 1, 1, KDI_LINE_ORDER);
        tagBINFUNCINFO t = tableRecord(method, 200);
        const tagBINFUNCINFO before = t;
        EXPECT_EQ(BinalizeRectEx(&dst.info, &src.info, &t), 0);
        EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
        EXPECT_EQ(dst.bytes[0], 0);
        tagBINFUNCINFO h = handleRecord(method, 200);
        HandleGuard g{h};
        EXPECT_EQ(BinalizeRectEx(&dst.info, &src.info, &h), 0);
        EXPECT_EQ(dst.bytes[0], 0);
        EXPECT_EQ(h.lLineCount, 0);

        tagBINFUNCINFO line = handleRecord(method, 200);
        // A pixel of 0 is below any positive level, so the four set bits show that the line call
        // ran, not which level it used.
        EXPECT_EQ(BinalizeLineEx(&dst.info, &src.info, &line), 0);
        EXPECT_EQ(dst.bits(0), "1111");
    }
}

// The pixels 100 and 180 tell the levels apart: 200 gives "11", 128 gives "10" and 50 gives "00".
TEST(BinalizeInterfaceTest, LineCallUsesTheSharedObjectsLevel) {
    Picture src(2, 1, 8, 1, KDI_LINE_ORDER);
    src.bytes[0] = 100;
    src.bytes[1] = 180;
    Picture dst(2, 1, 1, 1, KDI_LINE_ORDER);
    // A table-form rectangle call sets the shared object's level to 200.
    tagBINFUNCINFO t = tableRecord(0, 200);
    ASSERT_EQ(BinalizeRectEx(&dst.info, &src.info, &t), 0);
    EXPECT_EQ(dst.bits(0), "11");
    tagBINFUNCINFO line = handleRecord(0, 50);  // its levels are not read
    // Cleared so that the second "11" has to come from the line call and not from the rectangle
    // call before it.
    dst.bytes[0] = 0;
    EXPECT_EQ(BinalizeLineEx(&dst.info, &src.info, &line), 0);
    EXPECT_EQ(dst.bits(0), "11");
    // The line call writes the shared level back into the record, replacing the 0 it came with.
    EXPECT_EQ(line.lSliceLevelInUse, 200);

    tagBINFUNCINFO shortRec = tableRecord(0, 128);
    EXPECT_EQ(BinalizeLineEx(&dst.info, &src.info, &shortRec), -1);
    tagBINFUNCINFO m7 = handleRecord(7, 128);
    EXPECT_EQ(BinalizeLineEx(&dst.info, &src.info, &m7), -1);
    // Restore the shared object's level for other tests.
    tagBINFUNCINFO reset = tableRecord(0, 128);
    BinalizeRectEx(&dst.info, &src.info, &reset);
}

}  // namespace
