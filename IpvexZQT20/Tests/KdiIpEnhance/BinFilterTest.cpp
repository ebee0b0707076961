/*
 * Checks a bi-level page filter by feeding it pages written as strings of 0 and 1 and comparing
 * the rows that come back, then checks the bytes of a small BMP writer. A shared helper filters a
 * whole page in one call, and its result is also the reference for the strip and in-place runs. In
 * a strip run one record passes through start, continuation and end in that order, because it
 * carries the state between the calls. Rows come out later than they go in, so each destination
 * band starts at the number of rows written so far, not at the source line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "Enhance/BinFilter/BinFilter.h"
#include "Enhance/BinFilter/CBinFilter2.h"
#include "EnhanceTestSupport.h"
#include "Image/IpLastError.h"

using namespace kditest;

namespace {

using Rows = std::vector<std::string>;

// The record starts zeroed, so both filter pointers are null and the line count is 0 before the
// first call.
tagBINFILTERINFO filterRecord(uint32_t mode) {
    tagBINFILTERINFO r{};
    r.dwSize = BINFILTERINFO_SIZE;
    r.dwMode = mode;
    return r;
}

// Whole-page run that serves as the reference. The page needs at least one row and rows of equal
// length, because the width is read from the first. Apart from the pixels it checks what the call
// leaves behind: an unchanged height and null filter pointers in the record.
Rows filtered(uint32_t mode, const Rows& page) {
    Picture src(static_cast<int32_t>(page[0].size()), static_cast<int32_t>(page.size()), 1, 1, KDI_LINE_ORDER);
    fillBits(src, page);
    Picture dst(src.info.lWidth, src.info.lHeight, 1, 1, KDI_LINE_ORDER);
    tagBINFILTERINFO r = filterRecord(mode);
    EXPECT_EQ(BinFilter(&dst.info, &src.info, &r), 0);
    EXPECT_EQ(dst.info.lHeight, src.info.lHeight);
    EXPECT_EQ(r.pFilter, nullptr);
    EXPECT_EQ(r.pFilter1, nullptr);
    return bitRows(dst);
}

// Closing a gap and opening a joint are the same idea in opposite colours: black goes in between
// two black pixels, white between two white ones. With no filter bits the call still returns 0 and
// keeps the height, so the white rows expected there are the untouched destination, not a filtered
// dot.
TEST(BinFilterTest, OnePassPatterns) {
    struct Case {
        const char* name;
        uint32_t mode;
        Rows page;
        Rows expect;
    } cases[] = {
        {"isolated dot removed", BINFILTER_CUT_DOT,
         {"00000", "00000", "00100", "00000", "00000"},
         {"00000", "00000", "00000", "00000", "00000"}},
        {"dot in the first row stays", BINFILTER_CUT_DOT,
         {"00100", "00000", "00000"},
         {"00100", "00000", "00000"}},
        {"dot in the last row stays", BINFILTER_CUT_DOT,
         {"00000", "00000", "00100"},
         {"00000", "00000", "00100"}},
        {"pinhole filled", BINFILTER_FILL_PINHOLE,
         {"11111111", "11111111", "11101111", "11111111", "11111111"},
         {"11111111", "11111111", "11111111", "11111111", "11111111"}},
        // The bump on the top edge and the notch in the bottom edge of a bar.
        {"mode 3 bump and notch", BINFILTER_FILL_NOTCH | BINFILTER_CUT_BUMP,
         {"000000000", "000010000", "111111111", "111111111", "111101111", "000000000"},
         {"000000000", "000000000", "111111111", "111111111", "111111111", "000000000"}},
        {"gap in a line closed", BINFILTER_CLOSE_GAP,
         {"0000000", "0000000", "1110111", "0000000", "0000000"},
         {"0000000", "0000000", "1111111", "0000000", "0000000"}},
        {"joint opened", BINFILTER_OPEN_JOINT,
         {"11111111", "11111111", "11101111", "11111111", "11101111", "11111111"},
         {"11111111", "11111111", "11101111", "11101111", "11101111", "11111111"}},
        {"no filter bits: nothing written", 0x0400,
         {"000", "010", "000"},
         {"000", "000", "000"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filtered(c.mode, c.page), c.expect);
    }
}

// Rows are filtered from top to bottom, and the row above is read in its filtered state. A change
// to that order, or a switch to reading the source row above, would alter the result here.
TEST(BinFilterTest, FilterSeesItsOwnOutputAbove) {
    // The pixel on top is a bump and goes first; the row below then sees white above, so its
    // side pixels are no longer bumps (they would be against the unfiltered row).
    Rows page = {"0000000", "0001000", "0011100", "0001000", "0000000"};
    EXPECT_EQ(filtered(BINFILTER_FILL_NOTCH | BINFILTER_CUT_BUMP, page),
              (Rows{"0000000", "0000000", "0011100", "0000000", "0000000"}));
}

// At level 6 a black pixel survives when its whole 3 x 3 neighbourhood is black, which leaves just
// the centre of the block. That centre stays although the row above it is removed, so the level
// form judges by the unfiltered rows, unlike the bump and notch filter in the test before.
TEST(BinFilterTest, LevelForm) {
    struct Case {
        const char* name;
        uint32_t mode;
        Rows page;
        Rows expect;
    } cases[] = {
        {"level 6 black: a 3 x 3 block keeps its centre", BINFILTER_LEVEL | BINFILTER_LEVEL_BLACK | 6,
         {"00000000", "00000000", "00111000", "00111000", "00111000", "00000000", "00000000"},
         {"00000000", "00000000", "00000000", "00010000", "00000000", "00000000", "00000000"}},
        {"level 1 white: a pinhole is filled", BINFILTER_LEVEL | 1,
         {"11111111", "11111111", "11101111", "11111111", "11111111"},
         {"11111111", "11111111", "11111111", "11111111", "11111111"}},
        {"level 1 black: a lone dot goes", BINFILTER_LEVEL | BINFILTER_LEVEL_BLACK | 1,
         {"00000000", "00010000", "00000000"},
         {"00000000", "00000000", "00000000"}},
        {"the 16th pixel never changes", BINFILTER_LEVEL | BINFILTER_LEVEL_BLACK | 6,
         {"0000000000000000", "1000000000000001", "0000000000000000"},
         {"0000000000000000", "0000000000000001", "0000000000000000"}},
        {"level 7 is not served", BINFILTER_LEVEL | BINFILTER_LEVEL_BLACK | 7,
         {"000", "010", "000"},
         {"000", "000", "000"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filtered(c.mode, c.page), c.expect);
    }
}

// A code packs a 3 x 3 neighbourhood into 9 bits, with the pixel itself at bit 4 (value 16). 256
// of the 512 codes have that bit set, so no level can hold more than 256.
TEST(BinFilterTest, LevelPatternSets) {
    // Indexed by level; entry 0 is a filler that the loop from 1 does not read.
    const int sizes[7] = {0, 128, 180, 222, 225, 245, 255};
    for (int level = 1; level <= 6; ++level) {
        int n = 0;
        for (uint32_t c = 0; c < 512; ++c) {
            if (!BinFilterLevelHasCode(level, c)) continue;
            ++n;
            EXPECT_TRUE(c & 16u) << level << " " << c;
        }
        EXPECT_EQ(n, sizes[level]) << "level " << level;
    }
    // The sets are nested: a code that belongs to one level belongs to the next one as well, so
    // raising the level never spares a pixel that a lower level changes.
    for (int level = 1; level < 6; ++level)
        for (uint32_t c = 0; c < 512; ++c)
            if (BinFilterLevelHasCode(level, c)) {
                EXPECT_TRUE(BinFilterLevelHasCode(level + 1, c)) << level << " " << c;
            }
    // Level 4 by its rule: everything but six or more neighbours with three or more of the cross.
    for (uint32_t c = 16; c < 512; ++c) {
        if (!(c & 16u)) continue;
        // 0xAA selects bits 1, 3, 5 and 7, the pixels above, left, right and below. The rule
        // leaves out 22 codes with six neighbours, 8 with seven and 1 with eight, and 256 - 31 =
        // 225 agrees with the size table.
        const int neighbours = __builtin_popcount(c & ~16u);
        const int cross = __builtin_popcount(c & 0xAAu);
        EXPECT_EQ(BinFilterLevelHasCode(4, c), !(neighbours >= 6 && cross >= 3)) << c;
    }
    // 511 is the fully set neighbourhood, the one code with the centre bit that level 6 lacks,
    // hence its size of 255.
    EXPECT_FALSE(BinFilterLevelHasCode(6, 511));
    EXPECT_FALSE(BinFilterLevelHasCode(0, 16));
}

Rows randomPage(int32_t w, int32_t h, unsigned seed, int density) {
    // The standard fixes the output of mt19937 for a given seed, so the same page is built on each
    // run. The density is the approximate percentage of black pixels.
    std::mt19937 rng(seed);
    Rows rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '0'));
    for (auto& r : rows)
        for (auto& ch : r) ch = static_cast<int>(rng() % 100) < density ? '1' : '0';
    return rows;
}

// A row can be decided once the row below it is known, so one pass holds back one row: 4 lines in
// give 3 out, and the end call pays the last. With two passes two rows are held back, giving 2, 5,
// 3 and then 2. Either way the counts add up to the 12 lines of the page.
TEST(BinFilterTest, StripsEqualWholePageInEveryForm) {
    struct Case {
        const char* name;
        uint32_t mode;
        std::vector<int> written;  // rows per call for strips of 4, 5 and 3 lines, then the end
    } cases[] = {
        {"one pass", BINFILTER_FILL_NOTCH | BINFILTER_CUT_BUMP | BINFILTER_CUT_DOT, {3, 5, 3, 1}},
        {"two pass", BINFILTER_CLOSE_GAP | BINFILTER_OPEN_JOINT | BINFILTER_FILL_NOTCH, {2, 5, 3, 2}},
        {"level", BINFILTER_LEVEL | BINFILTER_LEVEL_BLACK | 3, {3, 5, 3, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows page = randomPage(21, 12, 4, 45);
        Rows whole = filtered(c.mode, page);
        Picture src(21, 12, 1, 1, KDI_LINE_ORDER);
        fillBits(src, page);
        Picture dst(21, 12, 1, 1, KDI_LINE_ORDER);
        tagBINFILTERINFO r = filterRecord(c.mode);
        std::vector<int> written;
        int32_t line = 0, rows = 0;
        const int strips[3] = {4, 5, 3};
        for (int i = 0; i < 3; ++i) {
            tagKDIIMAGEINFO s = band(src.info, line, strips[i]);
            // The height passed in is the room left in the destination; the call replaces it with
            // the number of rows it wrote, which moves the next band.
            tagKDIIMAGEINFO d = band(dst.info, rows, 12 - rows);
            EXPECT_EQ(i == 0 ? BinFilterStart(&d, &s, &r) : BinFilterCont(&d, &s, &r), 1);
            written.push_back(d.lHeight);
            rows += d.lHeight;
            line += strips[i];
        }
        // The record counts rows written, not lines read: after all 12 lines it stands at 11 for
        // one pass and 10 for two.
        EXPECT_EQ(r.lLinesDone, rows);
        tagKDIIMAGEINFO d = band(dst.info, rows, 12 - rows);
        // The end call takes no source; the rows it still owes come from what the record holds.
        EXPECT_EQ(BinFilterEnd(&d, nullptr, &r), 1);
        written.push_back(d.lHeight);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(bitRows(dst), whole);
        EXPECT_EQ(r.pFilter, nullptr);
    }
}

// Source and destination are the same memory here, so the filter must not read back rows it has
// already overwritten as if they were source. The separate-buffer result is taken first as the
// reference.
TEST(BinFilterTest, InPlaceAndTwoPassKeepTheHeight) {
    Rows page = randomPage(13, 9, 8, 50);
    Rows expect = filtered(BINFILTER_CLOSE_GAP | BINFILTER_CUT_DOT, page);
    Picture p(13, 9, 1, 1, KDI_LINE_ORDER);
    fillBits(p, page);
    tagBINFILTERINFO r = filterRecord(BINFILTER_CLOSE_GAP | BINFILTER_CUT_DOT);
    ASSERT_EQ(BinFilter(&p.info, &p.info, &r), 0);
    EXPECT_EQ(p.info.lHeight, 9);
    EXPECT_EQ(bitRows(p), expect);
}

TEST(BinFilterTest, TwoPassRunsJointsFirst) {
    // Closing the gap makes an interior pixel of a line; the dot pass then sees the line.
    Rows page = {"0000000", "0000000", "0010100", "0000000", "0000000"};
    EXPECT_EQ(filtered(BINFILTER_CLOSE_GAP | BINFILTER_CUT_DOT, page),
              (Rows{"0000000", "0000000", "0011100", "0000000", "0000000"}));
    // Without the joining step both pixels count as isolated dots and vanish, which proves that
    // the order of the passes decides the result above.
    EXPECT_EQ(filtered(BINFILTER_CUT_DOT, page), (Rows{"0000000", "0000000", "0000000", "0000000", "0000000"}));
}

TEST(BinFilterTest, RefusesOtherPictureKinds) {
    Picture grey(8, 3, 8, 1, KDI_LINE_ORDER);
    Picture bi(8, 3, 1, 1, KDI_LINE_ORDER);
    tagBINFILTERINFO r = filterRecord(BINFILTER_CUT_DOT);
    EXPECT_EQ(BinFilter(&bi.info, &grey.info, &r), -1);
    EXPECT_EQ(BinFilter(&bi.info, &bi.info, nullptr), -1);
    EXPECT_EQ(BinFilterStart(&grey.info, &bi.info, &r), -1);
    // A refused start leaves no filter attached to the record, so the caller has nothing to end.
    EXPECT_EQ(r.pFilter, nullptr);
}

// The size fields follow from the layout: 14 + 40 bytes of headers and 8 bytes of palette put the
// pixels at 62, and two rows of 4 bytes make 70. The resolutions are stored per metre: 254 /
// 0.0254 = 10000 and 127 / 0.0254 = 5000.
TEST(SaveBmpTest, GoldenBytesOfATwoByTwoBiLevelPicture) {
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/two.bmp";
    const unsigned char pixels[2 * 4] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // (0,0) and (1,1) set
    ASSERT_EQ(save_bmp(path.c_str(), pixels, 2, 2, 254, 127, 1, 4), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<unsigned char> expect = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,             // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0,            // size, width, height, planes, bits
        0, 0, 0, 0, 8, 0, 0, 0, 0x10, 0x27, 0, 0, 0x88, 0x13, 0, 0,  // compression, image size, 10000, 5000
        0, 0, 0, 0, 0, 0, 0, 0,                                     // colours
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0,                            // white, black
        0x40, 0, 0, 0, 0x80, 0, 0, 0,                               // bottom row first
    };
    EXPECT_EQ(bytes, expect);
    std::remove(path.c_str());
}

TEST(SaveBmpTest, ColourRowsAreWrittenBlueFirstAndBadBitsFail) {
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const unsigned char rgb[3] = {1, 2, 3};
    const std::string path = dir + "/rgb.bmp";
    ASSERT_EQ(save_bmp(path.c_str(), rgb, 1, 1, 0, 0, 24, 3), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 54u + 4u);
    // One pixel takes 3 bytes and the row is padded to 4. With no palette at 24 bits, the pixels
    // begin at 14 + 40 = 54.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 54, bytes.end()), (std::vector<unsigned char>{3, 2, 1, 0}));

    const std::string bad = dir + "/four.bmp";
    EXPECT_EQ(save_bmp(bad.c_str(), rgb, 1, 1, 0, 0, 4, 3), -1);
    // Opening at the end makes tellg return the file size, so 0 means an empty file was left
    // behind.
    std::ifstream left(bad, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(left.good()) << "the file is created before the bits are checked";
    EXPECT_EQ(left.tellg(), 0);
    // This relies on there being no directory called none, so the file cannot be created.
    EXPECT_EQ(save_bmp((dir + "/none/x.bmp").c_str(), rgb, 1, 1, 0, 0, 8, 3), -1);
}

}  // namespace
