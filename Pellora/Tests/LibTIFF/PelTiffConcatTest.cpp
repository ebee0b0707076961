// The application's TIFF functions: appending pages (ConcatTiff), big- to little-endian
// conversion (ConvertII) and the chain walk (SearchLinkPos). Small files are built byte by
// byte where exact bytes matter; larger ones are written by libtiff and read back by it.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KdTestEnv.h"
#include "PelTiffConcat.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The name of the running test goes into the path, so two tests may both ask for "dst.tiff"
// without sharing a file. Call it from inside a test: current_test_info() is null elsewhere.
// Asking twice for the same name in one test gives the same path, which the looping tests use to
// overwrite their files row by row.
std::string tempPath(const std::string& name) {
    return kdtest::privateHome() + "/tiff_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           name;
}

// A file that cannot be opened reads as an empty vector, so a comparison with expected bytes then
// fails instead of throwing.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // Truncation matters because the table-driven tests reuse one path: a shorter row must not
    // keep the tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stores v in four bytes at position at, lowest byte first unless big is set. For 300 (0x12C) that
// gives 2C 01 00 00, or 00 00 01 2C when big. There is no bounds check, so b must already reach at
// + 4.
void put32(Bytes& b, std::size_t at, uint32_t v, bool big = false) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}

// ---- A tiny 2 x 2 grey page built byte by byte --------------------------------------------
// Layout: header (0-7), pixels (8-11), directory at 12 with 11 entries (link field at 146),
// the XResolution rational at 150; 158 bytes.
constexpr std::size_t kTinySize = 158;
constexpr std::size_t kTinyIfd = 12;
// Directory start 12, plus the 2-byte entry count, plus 11 entries of 12 bytes: 12 + 2 + 132 =
// 146. Adding or removing an entry in tinyPage moves this position and those behind it.
constexpr std::size_t kTinyLinkPos = 146;
// Works out to 12 + 2 + 60 + 8 = 82: skip the count and five entries, then the tag, type and count
// of entry 5.
constexpr std::size_t kTinyStripOffsetsField = kTinyIfd + 2 + 5 * 12 + 8;  // entry 5's value field
// The same sum for entry 9 gives 12 + 2 + 108 + 8 = 130.
constexpr std::size_t kTinyXResField = kTinyIfd + 2 + 9 * 12 + 8;          // entry 9's value field
constexpr std::size_t kTinyXResData = 150;

// Builds the same page in either byte order. Header, directory and rational go through p16 and
// p32, while the pixels are single bytes and come out identical. That lets a converted big-endian
// page be compared with the little-endian one byte for byte.
Bytes tinyPage(bool big, uint8_t firstPixel) {
    Bytes b(kTinySize, 0);
    auto p16 = [&](std::size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(big ? v >> 8 : v);
        b[at + 1] = static_cast<uint8_t>(big ? v : v >> 8);
    };
    auto p32 = [&](std::size_t at, uint32_t v) { put32(b, at, v, big); };
    b[0] = b[1] = big ? 'M' : 'I';
    p16(2, 42);
    p32(4, kTinyIfd);
    // Steps of 40 make the four pixels distinct: a firstPixel of 10 gives 10, 50, 90, 130.
    // Different start values let a test tell which page it has read back.
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<uint8_t>(firstPixel + 40 * i);
    struct E { uint16_t tag, type; uint32_t count, value; };
    // Tags stand in ascending order, as TIFF requires. Types 3, 4 and 5 are SHORT, LONG and
    // RATIONAL. A rational takes 8 bytes and cannot fit the 4-byte value field, so entry 282 holds
    // the offset 150 instead of a value.
    const E entries[] = {
        {256, 3, 1, 2}, {257, 3, 1, 2}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 8},
        {277, 3, 1, 1}, {278, 3, 1, 2}, {279, 4, 1, 4}, {282, 5, 1, kTinyXResData}, {296, 3, 1, 2},
    };
    p16(kTinyIfd, 11);
    std::size_t at = kTinyIfd + 2;
    for (const E& e : entries) {
        p16(at, e.tag);
        p16(at + 2, e.type);
        p32(at + 4, e.count);
        // In big-endian order a 32-bit write of 2 would give 00 00 00 02, and a reader taking the
        // first two bytes as the SHORT would see 0.
        if (e.type == 3) p16(at + 8, static_cast<uint16_t>(e.value));  // a SHORT sits at the field's start
        else p32(at + 8, e.value);
        at += 12;
    }
    // A link of 0 ends the chain of directories. Tests that need a second directory, a loop or a
    // bad link overwrite this field.
    p32(kTinyLinkPos, 0);
    // A rational is a numerator followed by a denominator, here 300 / 1.
    p32(kTinyXResData, 300);
    p32(kTinyXResData + 4, 1);
    return b;
}

// ---- libtiff-written pages ---------------------------------------------------------------
struct Page {
    uint32_t width = 0, height = 0;
    uint16_t bits = 8, samples = 1;
    uint32_t rowsPerStrip = 0;  // 0: one strip
    uint16_t compression = COMPRESSION_NONE;
    float xRes = 300, yRes = 200;
    Bytes pixels;  // rows packed, (width * bits * samples + 7) / 8 bytes each

    // Rounds a row up to whole bytes: 100 pixels of 1 bit need (100 + 7) / 8 = 13. The width is
    // widened first so that the product is computed in size_t.
    std::size_t rowBytes() const { return (static_cast<std::size_t>(width) * bits * samples + 7) / 8; }
};

// Produces a page whose pixels depend on the arguments alone, so a failing run can be repeated
// exactly. Different seeds keep pages apart, and a mix-up of pages then shows as a pixel
// difference.
Page makePage(uint32_t w, uint32_t h, uint16_t bits, uint16_t samples, uint32_t rowsPerStrip, uint16_t compression,
              unsigned seed) {
    Page p;
    p.width = w;
    p.height = h;
    p.bits = bits;
    p.samples = samples;
    p.rowsPerStrip = rowsPerStrip;
    p.compression = compression;
    // rowBytes() reads width, bits and samples, so those must be set before this line.
    p.pixels.resize(p.rowBytes() * h);
    unsigned s = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        s = s * 1103515245u + 12345u;
        // Runs of equal bytes keep the fax coders' output small but not trivial.
        p.pixels[i] = bits == 1 ? ((i / 7 + (s >> 29)) % 3 == 0 ? 0xFF : 0x00) : static_cast<uint8_t>(s >> 16);
    }
    // Bits past the row's last pixel do not survive a fax coder; keep them 0.
    const unsigned usedBits = (w * bits * samples) % 8;
    // With 100 bi-level pixels, usedBits is 100 % 8 = 4 and the mask is 0xFF00 >> 4 cut to a byte,
    // 0xF0, which keeps the four leading bits. For a full last byte the same formula would give
    // 0x00 and wipe eight real pixels, hence the test for 0.
    if (usedBits != 0)
        for (uint32_t y = 0; y < h; ++y) p.pixels[(y + 1) * p.rowBytes() - 1] &= static_cast<uint8_t>(0xFF00 >> usedBits);
    return p;
}

// Writes the pages in order as one directory each. The function has to return void because it uses
// ASSERT macros, and a failed one leaves this helper, not the calling test.
void writeTiff(const std::string& path, const std::vector<Page>& pages, bool bigEndian = false) {
    // The letter after w fixes the byte order of the file, b for big-endian and l for
    // little-endian, so the result does not depend on the machine running the test.
    TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    ASSERT_NE(t, nullptr);
    for (const Page& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     p.samples == 3 ? PHOTOMETRIC_RGB : (p.bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
        // A rowsPerStrip of 0 becomes the full height, which puts the whole page into one strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, p.xRes);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, p.yRes);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // TIFFWriteScanline takes a non-const buffer. Handing it a copy keeps p.pixels intact as
        // the value the page is later compared with.
        Bytes row(p.rowBytes());
        for (uint32_t y = 0; y < p.height; ++y) {
            std::copy_n(p.pixels.begin() + static_cast<std::ptrdiff_t>(y * p.rowBytes()), p.rowBytes(), row.begin());
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
        }
        // Finishes the current page and starts an empty directory, which is why the loop sets the
        // full list of tags again for the next page.
        ASSERT_EQ(TIFFWriteDirectory(t), 1);
    }
    TIFFClose(t);
}

struct ReadPage {
    Page page;
    // Positions counted from the start of the file, so they must grow by the old destination
    // length when a page is appended.
    std::vector<uint64_t> stripOffsets;
};

// Reads the pages back in chain order through libtiff, as a judge independent of the functions
// under test. A file that libtiff cannot open gives an empty vector, which the callers' checks on
// the page count turn into a failure.
std::vector<ReadPage> readTiff(const std::string& path) {
    std::vector<ReadPage> out;
    // The handler is global to the process, so libtiff's warnings stay off after this call too;
    // its error messages are not affected.
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return out;
    // TIFFOpen has already loaded the first directory, so the body runs before the first
    // TIFFReadDirectory, which returns 0 once the chain ends.
    do {
        ReadPage r;
        Page& p = r.page;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &p.bits);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &p.xRes);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &p.yRes);
        // The array belongs to libtiff and does not outlive the current directory, so its values
        // are copied into r before moving on.
        uint64_t* offsets = nullptr;
        if (TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets) && offsets)
            r.stripOffsets.assign(offsets, offsets + TIFFNumberOfStrips(t));
        p.pixels.resize(p.rowBytes() * p.height);
        for (uint32_t y = 0; y < p.height; ++y)
            if (TIFFReadScanline(t, p.pixels.data() + y * p.rowBytes(), y, 0) != 1) p.pixels.clear();
        out.push_back(r);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return out;
}

// Uses EXPECT checks, so one call reports several differences at once. Compression and rows per
// strip are not compared, because readTiff does not fill them in.
void expectSamePage(const Page& got, const Page& want, const std::string& what) {
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.bits, want.bits) << what;
    EXPECT_EQ(got.samples, want.samples) << what;
    EXPECT_FLOAT_EQ(got.xRes, want.xRes) << what;
    EXPECT_FLOAT_EQ(got.yRes, want.yRes) << what;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole pixel arrays.
    EXPECT_TRUE(got.pixels == want.pixels) << what << ": pixels differ";
}

// Opens the file for SearchLinkPos and passes its result on; -100 means the file could not be
// opened and no walk took place. The count goes both ways: the tests send -1 to walk to the end
// and get the number of directories back, or send k to ask for the k-th link.
int32_t walk(const std::string& path, int32_t* count, uint32_t* next, uint32_t* linkPos, int64_t* size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -100;
    const int32_t rc = SearchLinkPos(f, count, next, linkPos, size);
    std::fclose(f);
    return rc;
}

// ---- Golden bytes ---------------------------------------------------------------------------

TEST(ConcatTiff, AppendsByteForByteAndMovesTheLinkAndOffsetsOfTheCopy) {
    const std::string dst = tempPath("dst.tiff"), src = tempPath("src.tiff");
    const Bytes first = tinyPage(false, 10), second = tinyPage(false, 20);
    writeFile(dst, first);
    writeFile(src, second);

    ASSERT_EQ(ConcatTiff(dst.c_str(), src.c_str()), kPelTiffOK);

    // D = 158: the old last link leads to the copy's directory, and the copy's strip offset
    // and resolution offset are 158 further on; nothing else changes.
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    // The link at 146 becomes 12 + 158 = 170, the place of the copied directory.
    put32(expected, kTinyLinkPos, kTinyIfd + kTinySize);
    // The field at 158 + 82 = 240 changes from 8 to 166.
    put32(expected, kTinySize + kTinyStripOffsetsField, 8 + kTinySize);
    // The field at 158 + 130 = 288 changes from 150 to 308.
    put32(expected, kTinySize + kTinyXResField, kTinyXResData + kTinySize);
    EXPECT_EQ(readFile(dst), expected);
    EXPECT_EQ(readFile(src), second) << "the source is only read";

    // The golden bytes could share a wrong assumption with the code, so libtiff also has to find
    // both pages, their pixels and the moved resolution.
    const auto pages = readTiff(dst);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].page.pixels, Bytes({10, 50, 90, 130}));
    EXPECT_EQ(pages[1].page.pixels, Bytes({20, 60, 100, 140}));
    EXPECT_FLOAT_EQ(pages[1].page.xRes, 300.0f);
}

TEST(ConvertII, RewritesABigEndianPageAsTheSameLittleEndianBytes) {
    const std::string path = tempPath("mm.tiff");
    writeFile(path, tinyPage(true, 10));
    ASSERT_EQ(ConvertII(path.c_str()), kPelTiffOK);
    // Header, count, every entry and the out-of-field rational are turned; pixels stay.
    EXPECT_EQ(readFile(path), tinyPage(false, 10));
}

// An input already in the wanted order counts as success, not as a refusal.
TEST(ConvertII, LeavesALittleEndianFileUntouched) {
    const std::string path = tempPath("ii.tiff");
    const Bytes page = tinyPage(false, 7);
    writeFile(path, page);
    EXPECT_EQ(ConvertII(path.c_str()), kPelTiffOK);
    EXPECT_EQ(readFile(path), page);
}

// ---- The chain walk -------------------------------------------------------------------------

TEST(SearchLinkPos, FindsTheLastLinkOrTheKthLink) {
    const std::string path = tempPath("walk.tiff");
    Bytes two = tinyPage(false, 1);
    const Bytes copy = tinyPage(false, 2);
    two.insert(two.end(), copy.begin(), copy.end());
    // The link becomes 158 + 12 = 170. The copy's strip and resolution offsets are left unmoved,
    // and the walk is still expected to succeed.
    put32(two, kTinyLinkPos, kTinySize + kTinyIfd);  // second directory in the second half
    writeFile(path, two);

    int32_t count = -1;
    // The start value 99 proves that the 0 expected below was really written.
    uint32_t next = 99, linkPos = 0;
    int64_t size = 0;
    ASSERT_EQ(walk(path, &count, &next, &linkPos, &size), kPelTiffOK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(linkPos, kTinySize + kTinyLinkPos);
    EXPECT_EQ(size, static_cast<int64_t>(2 * kTinySize));

    struct Row { int32_t k; int32_t rc; uint32_t next; uint32_t linkPos; };
    // Link 1 is the header's field at 4 and leads to 12. Link 2, at 146, leads to 170. Link 3, at
    // 158 + 146 = 304, holds the 0 that ends the chain, so there is no link 4.
    const Row rows[] = {
        {1, kPelTiffOK, kTinyIfd, 4},                                   // the header's link
        {2, kPelTiffOK, kTinySize + kTinyIfd, kTinyLinkPos},            // first directory's link
        {3, kPelTiffOK, 0, kTinySize + kTinyLinkPos},                   // a 0 k-th link is fine
        {4, kPelTiffNotTiff, 0, 0},                                     // the chain ended before
        {0, kPelTiffNotTiff, 0, 0},                                     // not a valid request
    };
    for (const Row& r : rows) {
        // The walk may write through the pointer, and the table is const, so it gets a copy of k.
        int32_t k = r.k;
        // Resetting both values stops a result left from the previous row from passing the checks;
        // after a refusal they are not looked at.
        next = linkPos = 12345;
        EXPECT_EQ(walk(path, &k, &next, &linkPos, nullptr), r.rc) << "k=" << r.k;
        if (r.rc == kPelTiffOK) {
            EXPECT_EQ(next, r.next) << "k=" << r.k;
            EXPECT_EQ(linkPos, r.linkPos) << "k=" << r.k;
        }
    }
}

TEST(SearchLinkPos, RefusesWhatIsNoLittleEndianChain) {
    Bytes looping = tinyPage(false, 1);
    // Following such a link without noticing the repeat would never end.
    put32(looping, kTinyLinkPos, kTinyIfd);  // the directory links to itself
    Bytes pastEnd = tinyPage(false, 1);
    // The file has 158 bytes, so nothing can be read at 5000. This is reported as a read error,
    // unlike the malformed headers and the loop, which count as not a TIFF.
    put32(pastEnd, kTinyLinkPos, 5000);
    Bytes cutShort = tinyPage(false, 1);
    // The directory still starts at 12, but its entries run to 146 and the cut comes in the middle
    // of them.
    cutShort.resize(100);  // the directory's link field is gone
    struct Row { const char* name; Bytes bytes; int32_t rc; };
    const Row rows[] = {
        {"big-endian", tinyPage(true, 1), kPelTiffNotTiff},
        {"wrong magic", [] { Bytes b = tinyPage(false, 1); b[2] = 43; return b; }(), kPelTiffNotTiff},
        {"three bytes", Bytes{'I', 'I', 42}, kPelTiffNotTiff},
        {"looping chain", looping, kPelTiffNotTiff},
        {"link past the end", pastEnd, kPelTiffRead},
        {"truncated directory", cutShort, kPelTiffRead},
    };
    for (const Row& r : rows) {
        const std::string path = tempPath("bad.tiff");
        writeFile(path, r.bytes);
        int32_t count = -1;
        EXPECT_EQ(walk(path, &count, nullptr, nullptr, nullptr), r.rc) << r.name;
    }
}

// ---- Appending pages written by libtiff -----------------------------------------------------

TEST(ConcatTiff, TwoPagesOntoThreeGiveFiveWithTheirPixelsAndMovedStrips) {
    const std::string dst = tempPath("dst.tiff"), src = tempPath("src.tiff");
    // Several strips per page: StripOffsets and StripByteCounts are arrays out of the field.
    std::vector<Page> dstPages = {makePage(40, 30, 8, 1, 4, COMPRESSION_NONE, 1),
                                  makePage(33, 17, 8, 3, 5, COMPRESSION_NONE, 2),
                                  makePage(64, 20, 1, 1, 0, COMPRESSION_CCITTFAX4, 3)};
    // 25 rows at 3 per strip make 9 strips, and 12 rows at 2 per strip make 6, so both appended
    // pages have offset arrays whose elements must be moved as well as the field pointing at them.
    std::vector<Page> srcPages = {makePage(25, 25, 8, 3, 3, COMPRESSION_NONE, 4),
                                  makePage(50, 12, 8, 1, 2, COMPRESSION_NONE, 5)};
    // A value unlike the other pages' 300 shows that this page's own rational is found after the
    // move.
    srcPages[1].xRes = 150;
    writeTiff(dst, dstPages);
    writeTiff(src, srcPages);
    const auto before = readTiff(src);
    // Taken before the append, since this is the distance by which the source's offsets must move
    // and the file grows afterwards.
    const int64_t d = static_cast<int64_t>(readFile(dst).size());
    ASSERT_EQ(d % 2, 0) << "libtiff output is word aligned; this case checks no padding";

    ASSERT_EQ(ConcatTiff(dst.c_str(), src.c_str()), kPelTiffOK);

    const auto pages = readTiff(dst);
    ASSERT_EQ(pages.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) expectSamePage(pages[i].page, dstPages[i], "page " + std::to_string(i + 1));
    for (std::size_t i = 0; i < 2; ++i) {
        expectSamePage(pages[3 + i].page, srcPages[i], "appended page " + std::to_string(i + 1));
        ASSERT_EQ(pages[3 + i].stripOffsets.size(), before[i].stripOffsets.size());
        for (std::size_t s = 0; s < before[i].stripOffsets.size(); ++s)
            EXPECT_EQ(pages[3 + i].stripOffsets[s], before[i].stripOffsets[s] + d) << "page " << 4 + i << " strip " << s;
    }
    // Counts the directories with the application's own walk too, so that it and libtiff agree on
    // the joined chain.
    int32_t count = -1;
    EXPECT_EQ(walk(dst, &count, nullptr, nullptr, nullptr), kPelTiffOK);
    EXPECT_EQ(count, 5);
}

TEST(ConcatTiff, EveryStripLayoutAndPageKindKeepsItsPixels) {
    struct Row { const char* name; Page page; };
    const Row rows[] = {
        {"grey, one strip (offset in the field)", makePage(20, 10, 8, 1, 0, COMPRESSION_NONE, 11)},
        {"grey, two strips (two SHORT byte counts in the field)", makePage(20, 10, 8, 1, 5, COMPRESSION_NONE, 12)},
        {"grey, five strips (offsets array)", makePage(20, 10, 8, 1, 2, COMPRESSION_NONE, 13)},
        {"colour (three BitsPerSample out of the field)", makePage(31, 9, 8, 3, 0, COMPRESSION_NONE, 14)},
        {"bi-level Group 4", makePage(100, 40, 1, 1, 0, COMPRESSION_CCITTFAX4, 15)},
        {"bi-level Group 3", makePage(100, 40, 1, 1, 0, COMPRESSION_CCITTFAX3, 16)},
    };
    for (const Row& r : rows) {
        const std::string dst = tempPath("dst.tiff"), src = tempPath("src.tiff");
        // A plain page that differs from the tested layouts, so a failure points to the appended
        // page's kind.
        const Page first = makePage(16, 8, 8, 1, 0, COMPRESSION_NONE, 99);
        writeTiff(dst, {first});
        writeTiff(src, {r.page});
        ASSERT_EQ(ConcatTiff(dst.c_str(), src.c_str()), kPelTiffOK) << r.name;
        const auto pages = readTiff(dst);
        ASSERT_EQ(pages.size(), 2u) << r.name;
        expectSamePage(pages[0].page, first, r.name);
        expectSamePage(pages[1].page, r.page, r.name);
    }
}

TEST(ConcatTiff, AnOddLengthDestinationGetsAPadByteSoDirectoriesStayAligned) {
    const std::string dst = tempPath("dst.tiff"), src = tempPath("src.tiff");
    Bytes odd = tinyPage(false, 3);
    // Makes the length 159, so a copy placed straight behind it would start at an odd offset.
    odd.push_back(0xEE);  // trailing byte after the page
    writeFile(dst, odd);
    writeFile(src, tinyPage(false, 4));

    ASSERT_EQ(ConcatTiff(dst.c_str(), src.c_str()), kPelTiffOK);

    const Bytes joined = readFile(dst);
    // 159 bytes, one pad byte and the 158 of the source make 318.
    ASSERT_EQ(joined.size(), odd.size() + 1 + kTinySize);
    EXPECT_EQ(joined[odd.size()], 0);
    const uint32_t link = joined[kTinyLinkPos] | joined[kTinyLinkPos + 1] << 8 | joined[kTinyLinkPos + 2] << 16 |
                          static_cast<uint32_t>(joined[kTinyLinkPos + 3]) << 24;
    // The copy starts at 160, so its directory lies at 160 + 12 = 172.
    EXPECT_EQ(link, kTinySize + 1 + 1 + kTinyIfd);
    EXPECT_EQ(link % 2, 0u);
    const auto pages = readTiff(dst);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].page.pixels, Bytes({4, 44, 84, 124}));
}

// ---- Refusals: the destination keeps every byte ---------------------------------------------

TEST(ConcatTiff, RefusedInputLeavesTheDestinationAsItWas) {
    Bytes badStrip = tinyPage(false, 5);
    put32(badStrip, kTinyXResField, 4000);  // an out-of-field value beyond the source's end
    Bytes loops = tinyPage(false, 5);
    put32(loops, kTinyLinkPos, kTinyIfd);
    Bytes noPage = tinyPage(false, 5);
    put32(noPage, 4, 0);
    // A second, empty directory laid over the tail of the first: its link is the first's
    // XResolution field, an offset (0 here) that the join moves, so the joined chain would
    // run on into the copy's header.
    Bytes overlapping = tinyPage(false, 5);
    put32(overlapping, kTinyXResField, 0);
    // Places the second directory at 130 - 2 = 128. The two bytes there are the upper half of
    // entry 9's count of 1, so they read as 0 entries, and the link follows at 130. Alone, the
    // source's chain ends properly; after a join, the 0 moved by 158 would become a link to the
    // copy's header.
    put32(overlapping, kTinyLinkPos, static_cast<uint32_t>(kTinyXResField - 2));

    struct Row { const char* name; Bytes src; bool srcExists; int32_t rc; };
    const Row rows[] = {
        {"big-endian source", tinyPage(true, 5), true, kPelTiffNotTiff},
        {"source value outside the source", badStrip, true, kPelTiffNotTiff},
        {"looping source chain", loops, true, kPelTiffNotTiff},
        {"source without a page", noPage, true, kPelTiffNotTiff},
        {"second directory inside the first", overlapping, true, kPelTiffNotTiff},
        {"not a TIFF at all", Bytes(64, 'x'), true, kPelTiffNotTiff},
        {"missing source", {}, false, kPelTiffOpenSrc},
    };
    for (const Row& r : rows) {
        const std::string dst = tempPath("dst.tiff"), src = tempPath("src.tiff");
        const Bytes original = tinyPage(false, 9);
        writeFile(dst, original);
        // The rows share one path, so without this the missing-source row would find the file of
        // the row before it.
        std::remove(src.c_str());
        if (r.srcExists) writeFile(src, r.src);
        EXPECT_EQ(ConcatTiff(dst.c_str(), src.c_str()), r.rc) << r.name;
        // The return code alone would not show a destination that was extended or relinked before
        // the refusal.
        EXPECT_EQ(readFile(dst), original) << r.name << ": destination changed";
    }

    // A big-endian destination is refused untouched; a missing one cannot be opened.
    const std::string dst = tempPath("mm.tiff"), src = tempPath("src.tiff");
    writeFile(dst, tinyPage(true, 1));
    writeFile(src, tinyPage(false, 2));
    EXPECT_EQ(ConcatTiff(dst.c_str(), src.c_str()), kPelTiffNotTiff);
    EXPECT_EQ(readFile(dst), tinyPage(true, 1));
    EXPECT_EQ(ConcatTiff(tempPath("missing.tiff").c_str(), src.c_str()), kPelTiffOpenDst);

    // A destination without a page (a header whose link is 0) is no job's file: refused as it is.
    const std::string empty = tempPath("empty.tiff");
    const Bytes header{'I', 'I', 42, 0, 0, 0, 0, 0};
    writeFile(empty, header);
    EXPECT_EQ(ConcatTiff(empty.c_str(), src.c_str()), kPelTiffNotTiff);
    EXPECT_EQ(readFile(empty), header);
}

TEST(ConcatTiff, ASixteenBitStripOffsetIsMovedWhenItFitsAndRefusedWhenItCannot) {
    Bytes shortOffsets = tinyPage(false, 5);
    // Changes the type at 12 + 2 + 60 + 2 = 76. The value needs no edit: in little-endian order, 8
    // reads the same from the first two bytes as from all four.
    shortOffsets[kTinyIfd + 2 + 5 * 12 + 2] = 3;  // StripOffsets typed SHORT, value 8
    {
        const std::string dst = tempPath("dst.tiff"), src = tempPath("src.tiff");
        writeFile(dst, tinyPage(false, 1));
        writeFile(src, shortOffsets);
        // The moved offset is 8 + 158 = 166, well within 16 bits.
        ASSERT_EQ(ConcatTiff(dst.c_str(), src.c_str()), kPelTiffOK);
        const auto pages = readTiff(dst);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[1].page.pixels, Bytes({5, 45, 85, 125}));
    }
    {
        // A destination of 70000 bytes: the moved offset no longer fits 16 bits.
        const std::string dst = tempPath("big.tiff"), src = tempPath("src.tiff");
        Bytes big = tinyPage(false, 1);
        // The zero filler lies behind the page and leaves its chain valid. The moved offset would
        // be 70000 + 8 = 70008, above the 65535 a SHORT can hold.
        big.resize(70000, 0);
        writeFile(dst, big);
        writeFile(src, shortOffsets);
        EXPECT_EQ(ConcatTiff(dst.c_str(), src.c_str()), kPelTiffNotTiff);
        EXPECT_EQ(readFile(dst), big) << "cut back and unlinked after the failed relocation";
    }
}

// ---- Big-endian pages -----------------------------------------------------------------------

TEST(ConvertII, BigEndianPagesFromLibtiffReadTheSameAfterwardsAndCanBeAppended) {
    // The three pages cover colour with six strips (21 rows, 4 per strip), grey in a single strip
    // and fax-coded bi-level data.
    const Page pages[] = {makePage(37, 21, 8, 3, 4, COMPRESSION_NONE, 21), makePage(40, 9, 8, 1, 0, COMPRESSION_NONE, 22),
                          makePage(96, 30, 1, 1, 0, COMPRESSION_CCITTFAX4, 23)};
    for (const Page& page : pages) {
        const std::string path = tempPath("mm.tiff");
        writeTiff(path, {page}, true);
        // Guards the premise: if libtiff had written little-endian, the conversion would have
        // nothing to do and the test would prove nothing.
        ASSERT_EQ(readFile(path)[0], 'M');
        ASSERT_EQ(ConvertII(path.c_str()), kPelTiffOK);
        const Bytes converted = readFile(path);
        EXPECT_EQ(converted[0], 'I');
        EXPECT_EQ(converted[1], 'I');
        auto read = readTiff(path);
        ASSERT_EQ(read.size(), 1u);
        expectSamePage(read[0].page, page, "converted");

        const std::string dst = tempPath("dst.tiff");
        writeTiff(dst, {makePage(8, 8, 8, 1, 0, COMPRESSION_NONE, 24)});
        // ConcatTiff refuses big-endian sources, so this step works because the conversion has run
        // first.
        ASSERT_EQ(ConcatTiff(dst.c_str(), path.c_str()), kPelTiffOK);
        read = readTiff(dst);
        ASSERT_EQ(read.size(), 2u);
        expectSamePage(read[1].page, page, "appended after conversion");
    }
}

TEST(ConvertII, RefusesWhatItCannotConvertAndChangesNothing) {
    const std::string twoPages = tempPath("two.tiff"), wide = tempPath("wide.tiff");
    writeTiff(twoPages, {makePage(8, 8, 8, 1, 0, COMPRESSION_NONE, 1), makePage(8, 8, 8, 1, 0, COMPRESSION_NONE, 2)},
              true);
    writeTiff(wide, {makePage(8, 8, 16, 1, 0, COMPRESSION_NONE, 3)}, true);
    Bytes outside = tinyPage(true, 1);
    // The last argument keeps the field big-endian like the rest of the page. The value 9000 then
    // lies far beyond the 158 bytes of the file.
    put32(outside, kTinyXResField, 9000, true);
    const std::string outsidePath = tempPath("outside.tiff"), junk = tempPath("junk.tiff");
    writeFile(outsidePath, outside);
    writeFile(junk, Bytes(32, 'Z'));

    struct Row { const char* name; std::string path; };
    const Row rows[] = {{"two pages", twoPages}, {"16-bit samples", wide}, {"offset outside the file", outsidePath},
                        {"not a TIFF", junk}};
    for (const Row& r : rows) {
        // The expected bytes come from the file itself, since two of the inputs were written by
        // libtiff and exist nowhere else as a byte array.
        const Bytes before = readFile(r.path);
        EXPECT_EQ(ConvertII(r.path.c_str()), kPelTiffNotTiff) << r.name;
        EXPECT_EQ(readFile(r.path), before) << r.name;
    }
    EXPECT_EQ(ConvertII(tempPath("missing.tiff").c_str()), kPelTiffOpenDst);
    // A null path gives the same code as a file that cannot be opened.
    EXPECT_EQ(ConvertII(nullptr), kPelTiffOpenDst);
}

}  // namespace
