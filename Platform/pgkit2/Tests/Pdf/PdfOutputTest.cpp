// PDF output through the exported calls: structure, page sizes, image filters by page kind,
// the size reported after each page, and the refusals of calls out of order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfReader.h"
#include "pgkit2/pgkit2.h"

namespace {

std::string tmpPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

// A missing file and an empty one both give 0.
uint64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The files beside `path` that belong to its document while it is written: hidden, named
// after it, with the ".part" suffix.
std::vector<std::string> partFiles(const std::string& path) {
    const std::filesystem::path p(path);
    // For "multi.pdf" the prefix is ".multi.pdf.", and the dot at its end keeps out part files of
    // names that merely begin the same way.
    const std::string prefix = "." + p.filename().string() + ".";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (name.rfind(prefix, 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

// `info` points into `pixels`. Moving a Page keeps the vector's buffer and so the pointer; a copy
// would still point at the pixels of the original.
struct Page {
    std::vector<uint8_t> pixels;
    PGK_PAGEINFO info{};
    PGK_RECT rect{};
};

// A page with a gradient and a band of stripes, so that it is not trivially compressible.
Page makePage(int kind, int w, int h, int xdpi, int ydpi) {
    Page p;
    // Rows are longer than their pixels need, by a different amount for each kind: 300 colour
    // pixels take 905 bytes, 850 bi-level ones 109. Code that worked out the stride from the width
    // would read skewed rows.
    const int stride = kind == PGK_KIND_COLOR ? w * 3 + 5 : kind == PGK_KIND_GRAY ? w + 1 : (w + 7) / 8 + 2;
    p.pixels.assign(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* row = &p.pixels[static_cast<std::size_t>(y) * stride];
            const uint8_t v = static_cast<uint8_t>((x * 255) / w);
            if (kind == PGK_KIND_COLOR) {
                row[3 * x] = v;                                  // blue
                row[3 * x + 1] = static_cast<uint8_t>(y % 256);  // green
                row[3 * x + 2] = 200;                            // red
            } else if (kind == PGK_KIND_GRAY) {
                row[x] = v;
            } else if ((x / 4 + y / 4) % 3 == 0) {
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            }
        }
    p.info = PGK_PAGEINFO{p.pixels.data(), stride, w, h, xdpi, ydpi, kind, 0, 0};
    p.rect = PGK_RECT{0, 0, w, h};
    return p;
}

// The order matters: opening needs a mode chosen on this thread, and the two records are refused
// while no file is open. Returns the first code that is not PGK_OK; after a failure in a record
// the file is already open.
int openOutput(const std::string& path, int mode, int quality = 75) {
    int rc = PGKC_exmodeset(mode, 0, 0);
    if (rc != PGK_OK) return rc;
    rc = PGKC_exopen(path.c_str(), PGK_OPEN_PDF, 0);
    if (rc != PGK_OK) return rc;
    const PGK_PAGEMODE pm{1, 16, PGK_PAGEMODE_IMAGE_SIZE, 0, 0};
    const PGK_COMPRESSION comp{1, 8, quality};
    rc = PGKC_submodeset(PGK_SUB_PAGEMODE, &pm);
    return rc != PGK_OK ? rc : PGKC_submodeset(PGK_SUB_COMPRESSION, &comp);
}

// Follows one document from its part file to its final name, then reads it back. The three pages
// differ in kind, size and resolution, so that settings carried over from the page before would
// show.
TEST(PdfOutput, MultiPageFileHasPagesSizesAndFiltersByKind) {
    const std::string path = tmpPath("multi.pdf");
    ASSERT_EQ(openOutput(path, PGK_MODE_COMPRESS, 50), PGK_OK);
    std::vector<Page> pages;
    pages.push_back(makePage(PGK_KIND_COLOR, 300, 200, 150, 150));
    pages.push_back(makePage(PGK_KIND_GRAY, 400, 100, 200, 100));
    pages.push_back(makePage(PGK_KIND_BILEVEL, 850, 1100, 100, 100));
    uint32_t previous = 0;
    for (Page& p : pages) {
        ASSERT_EQ(PGKC_spmake(&p.info, &p.rect), PGK_OK);
        uint32_t size = 0;
        ASSERT_EQ(PGKC_getFileSize(&size), PGK_OK);
        // Until it is complete the document has no name of its own, only its part file.
        EXPECT_FALSE(exists(path));
        const auto parts = partFiles(path);
        ASSERT_EQ(parts.size(), 1u);
        // The size is compared with the disk after every page, so a page has to be written out by
        // the time the calls return, not held until the close.
        EXPECT_EQ(size, fileSize(parts.front())) << "the reported size is the file on disk";
        EXPECT_GT(size, previous);
        previous = size;
    }
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);
    EXPECT_GT(fileSize(path), previous) << "closing appends the page tree and trailer";
    // After the close the document has its own name and the part file is gone.
    EXPECT_TRUE(partFiles(path).empty());

    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    ASSERT_EQ(f.pages.size(), 3u);
    EXPECT_NEAR(f.pages[0].width, 144.0, 0.01);  // 300 px at 150 dpi = 2 in
    EXPECT_NEAR(f.pages[0].height, 96.0, 0.01);
    EXPECT_EQ(f.pages[0].image.filter, "DCTDecode");
    EXPECT_EQ(f.pages[0].image.colorSpace, "DeviceRGB");
    EXPECT_NEAR(f.pages[1].width, 144.0, 0.01);  // x and y resolutions apply separately
    // The page is 400 by 100 pixels at 200 by 100 dpi: 400 / 200 * 72 = 144 points across and 100
    // / 100 * 72 = 72 down.
    EXPECT_NEAR(f.pages[1].height, 72.0, 0.01);
    EXPECT_EQ(f.pages[1].image.filter, "DCTDecode");
    EXPECT_EQ(f.pages[1].image.colorSpace, "DeviceGray");
    EXPECT_NEAR(f.pages[2].width, 612.0, 0.01);  // letter size
    EXPECT_NEAR(f.pages[2].height, 792.0, 0.01);
    // A bi-level page is stored as Group 4 in compress mode too, where colour and grey become
    // JPEG.
    EXPECT_EQ(f.pages[2].image.filter, "CCITTFaxDecode");
    EXPECT_EQ(f.pages[2].image.bits, 1);
    EXPECT_EQ(f.pages[2].image.width, 850);
    EXPECT_EQ(f.pages[2].image.height, 1100);
    // A JPEG stream starts with its start-of-image marker.
    ASSERT_GE(f.pages[0].image.data.size(), 2u);
    EXPECT_EQ(f.pages[0].image.data[0], 0xFF);
    EXPECT_EQ(f.pages[0].image.data[1], 0xD8);
}

// Flate loses nothing, so the stored bytes can be compared one by one with the source.
TEST(PdfOutput, PlainModeStoresExactPixelsInRgbOrder) {
    const std::string path = tmpPath("plain.pdf");
    ASSERT_EQ(openOutput(path, PGK_MODE_PLAIN), PGK_OK);
    Page colour = makePage(PGK_KIND_COLOR, 17, 9, 72, 72);
    Page grey = makePage(PGK_KIND_GRAY, 11, 5, 72, 72);
    ASSERT_EQ(PGKC_spmake(&colour.info, &colour.rect), PGK_OK);
    ASSERT_EQ(PGKC_spmake(&grey.info, &grey.rect), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);
    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    ASSERT_EQ(f.pages.size(), 2u);
    ASSERT_EQ(f.pages[0].image.filter, "FlateDecode");
    const std::vector<uint8_t> rgb = pgktest::inflateAll(f.pages[0].image.data);
    // 459 bytes is the pixels alone: the source rows are 56 bytes long, and their 5 bytes of
    // padding must not reach the file.
    ASSERT_EQ(rgb.size(), 17u * 9u * 3u);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            // The source is indexed by its stride and holds blue first; the stored rows are packed
            // and hold red first, hence the crossed indexes below.
            const uint8_t* src = &colour.pixels[static_cast<std::size_t>(y) * colour.info.lSync + 3 * x];
            const uint8_t* got = &rgb[(static_cast<std::size_t>(y) * 17 + x) * 3];
            ASSERT_EQ(got[0], src[2]) << "red first";
            ASSERT_EQ(got[1], src[1]);
            ASSERT_EQ(got[2], src[0]);
        }
    const std::vector<uint8_t> g = pgktest::inflateAll(f.pages[1].image.data);
    // 11 * 5 = 55, without the one padding byte at the end of each source row.
    ASSERT_EQ(g.size(), 55u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x) ASSERT_EQ(g[y * 11 + x], grey.pixels[static_cast<std::size_t>(y) * grey.info.lSync + x]);
}

TEST(PdfOutput, PlacementRectangleCropsThePage) {
    const std::string path = tmpPath("crop.pdf");
    ASSERT_EQ(openOutput(path, PGK_MODE_PLAIN), PGK_OK);
    Page grey = makePage(PGK_KIND_GRAY, 40, 30, 72, 72);
    // Right and bottom are exclusive: 30 - 10 and 25 - 5 give 20 by 20 pixels, which at 72 dpi is
    // also 20 by 20 points.
    grey.rect = PGK_RECT{10, 5, 30, 25};
    ASSERT_EQ(PGKC_spmake(&grey.info, &grey.rect), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);
    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_NEAR(f.pages[0].width, 20.0, 0.01);
    EXPECT_NEAR(f.pages[0].height, 20.0, 0.01);
    const std::vector<uint8_t> g = pgktest::inflateAll(f.pages[0].image.data);
    ASSERT_EQ(g.size(), 400u);
    // The first stored pixel is column 10 of row 5, at offset 5 * 41 + 10 = 215 in the source.
    EXPECT_EQ(g[0], grey.pixels[5 * grey.info.lSync + 10]);
}

TEST(PdfOutput, NoPlacementTakesTheWholeImage) {
    const std::string path = tmpPath("whole.pdf");
    ASSERT_EQ(openOutput(path, PGK_MODE_PLAIN), PGK_OK);
    Page grey = makePage(PGK_KIND_GRAY, 40, 30, 72, 144);
    // Without a rectangle all 40 by 30 pixels are placed: 40 points at 72 dpi across, 30 / 144 *
    // 72 = 15 down.
    ASSERT_EQ(PGKC_spmake(&grey.info, nullptr), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);
    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_NEAR(f.pages.at(0).width, 40.0, 0.01);
    EXPECT_NEAR(f.pages.at(0).height, 15.0, 0.01);
}

// Needs a thread with no file open and no mode chosen when it starts.
TEST(PdfOutput, CallsOutOfOrderAreRefused) {
    Page p = makePage(PGK_KIND_GRAY, 8, 8, 72, 72);
    uint32_t size = 0;
    EXPECT_EQ(PGKC_spmake(&p.info, &p.rect), PGK_ERR_STATE);
    EXPECT_EQ(PGKC_getFileSize(&size), PGK_ERR_STATE);
    EXPECT_EQ(PGKC_exclose(0), PGK_ERR_STATE);
    const PGK_PAGEMODE pm{1, 16, PGK_PAGEMODE_IMAGE_SIZE, 0, 0};
    EXPECT_EQ(PGKC_submodeset(PGK_SUB_PAGEMODE, &pm), PGK_ERR_STATE);
    // No mode chosen on this thread.
    EXPECT_EQ(PGKC_exopen(tmpPath("x.pdf").c_str(), PGK_OPEN_PDF, 0), PGK_ERR_STATE);

    const std::string path = tmpPath("order.pdf");
    ASSERT_EQ(openOutput(path, PGK_MODE_PLAIN), PGK_OK);
    // A second file while one is open.
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, 0, 0), PGK_OK);
    // Choosing a mode is accepted while a file is open, but a second open is not. The refusal
    // leaves the first document open, so the close below still succeeds.
    EXPECT_EQ(PGKC_exopen(tmpPath("second.pdf").c_str(), PGK_OPEN_PDF, 0), PGK_ERR_STATE);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);
    EXPECT_EQ(PGKC_exclose(0), PGK_ERR_STATE);
    const pgktest::PdfFile f = pgktest::readPdf(path);
    EXPECT_TRUE(f.valid) << f.error;
    // Closing without having added a page still writes a readable document, one with an empty page
    // list.
    EXPECT_TRUE(f.pages.empty());
}

// One document stays open throughout, so that each refusal is due to the bad argument and not to
// the state. It must still close into a valid file at the end.
TEST(PdfOutput, BadRecordsAndPagesAreRefused) {
    const std::string path = tmpPath("bad.pdf");
    EXPECT_EQ(PGKC_exmodeset(7, 0, 0), PGK_ERR_PARAM);
    ASSERT_EQ(openOutput(path, PGK_MODE_COMPRESS), PGK_OK);
    // Each record below departs from the ones openOutput sends in a single field.
    const PGK_PAGEMODE wrongMode{1, 16, 498, 0, 0};
    const PGK_COMPRESSION noQuality{1, 8, 0};
    const PGK_COMPRESSION wrongSize{1, 16, 50};
    EXPECT_EQ(PGKC_submodeset(PGK_SUB_PAGEMODE, &wrongMode), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_submodeset(PGK_SUB_COMPRESSION, &noQuality), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_submodeset(PGK_SUB_COMPRESSION, &wrongSize), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_submodeset(99, &wrongMode), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_submodeset(PGK_SUB_PAGEMODE, nullptr), PGK_ERR_PARAM);

    struct Case {
        const char* name;
        void (*spoil)(Page&);
        int expected;
    };
    // Each case spoils a good 8 by 8 grey page with 9-byte rows: 7 bytes cannot hold a row, and a
    // right edge of 9 is one past the width. Bad image fields give PGK_ERR_IMAGE, a null pixel
    // pointer or a bad area PGK_ERR_PARAM. With no height the area lies outside the image too, yet
    // PGK_ERR_IMAGE is expected, so the image fields take precedence over the area.
    const Case cases[] = {
        {"wider than 10200", [](Page& p) { p.info.lWidth = 10201; p.rect.right = 10201; }, PGK_ERR_IMAGE},
        {"no height", [](Page& p) { p.info.lHeight = 0; }, PGK_ERR_IMAGE},
        {"unknown kind", [](Page& p) { p.info.lKind = 24; }, PGK_ERR_IMAGE},
        {"rows too short", [](Page& p) { p.info.lSync = 7; }, PGK_ERR_IMAGE},
        {"no resolution", [](Page& p) { p.info.lXResolution = 0; }, PGK_ERR_IMAGE},
        {"no pixels", [](Page& p) { p.info.pImage = nullptr; }, PGK_ERR_PARAM},
        {"area outside", [](Page& p) { p.rect.right = 9; }, PGK_ERR_PARAM},
        {"empty area", [](Page& p) { p.rect.bottom = 0; }, PGK_ERR_PARAM},
    };
    Page grey0 = makePage(PGK_KIND_GRAY, 8, 8, 72, 72);
    for (const Case& c : cases) {
        // A fresh page for each case keeps one case's damage out of the next.
        Page p = makePage(PGK_KIND_GRAY, 8, 8, 72, 72);
        c.spoil(p);
        EXPECT_EQ(PGKC_spmake(&p.info, &p.rect), c.expected) << c.name;
    }
    // The rectangle is a good one, so the null page is all there is to refuse.
    EXPECT_EQ(PGKC_spmake(nullptr, &grey0.rect), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_getFileSize(nullptr), PGK_ERR_PARAM);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);
    const pgktest::PdfFile f = pgktest::readPdf(path);
    EXPECT_TRUE(f.valid) << f.error;
    EXPECT_TRUE(f.pages.empty()) << "refused pages leave nothing in the file";
}

TEST(PdfOutput, UncreatableFileIsAnError) {
    // The mode is set first so that the open fails because of the folder, not with PGK_ERR_STATE.
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, 0, 0), PGK_OK);
    EXPECT_EQ(PGKC_exopen(tmpPath("missing-folder/x.pdf").c_str(), PGK_OPEN_PDF, 0), PGK_ERR_IO);
    uint32_t size = 0;
    // A failed open must leave no document behind, so asking for its size is a call out of order.
    EXPECT_EQ(PGKC_getFileSize(&size), PGK_ERR_STATE);
}

TEST(PdfOutput, NothingAtThePathIsReplacedOrFollowed) {
    struct Case {
        const char* name;
        bool link;  // a symbolic link to a victim file, else the file itself
    };
    for (const Case c : {Case{"existing.pdf", false}, Case{"link.pdf", true}}) {
        const std::string victim = tmpPath(std::string("victim-") + c.name);
        { std::ofstream(victim) << "keep me"; }
        const std::string path = tmpPath(c.name);
        // Both calls need an unused path: symlink fails and copy_file throws when something is
        // already there.
        if (c.link) ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
        else std::filesystem::copy_file(victim, path);
        ASSERT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, 0, 0), PGK_OK);
        EXPECT_EQ(PGKC_exopen(path.c_str(), PGK_OPEN_PDF, 0), PGK_ERR_IO) << c.name;
        // The refused open left nothing to close.
        EXPECT_EQ(PGKC_exclose(0), PGK_ERR_STATE) << c.name;
        std::ifstream in(victim);
        std::string text;
        std::getline(in, text);
        // Had the open followed the link, the victim's text would have been replaced.
        EXPECT_EQ(text, "keep me") << c.name;
        EXPECT_TRUE(partFiles(path).empty()) << c.name;
    }
}

// The path is free at the open and taken before the close, so the clash can come to light only
// when the finished document is to get its name.
TEST(PdfOutput, AFileThatAppearsBeforeTheCloseIsKeptAndTheDocumentToo) {
    const std::string path = tmpPath("raced.pdf");
    ASSERT_EQ(openOutput(path, PGK_MODE_PLAIN), PGK_OK);
    Page page = makePage(PGK_KIND_GRAY, 64, 64, 72, 72);
    ASSERT_EQ(PGKC_spmake(&page.info, &page.rect), PGK_OK);
    { std::ofstream(path) << "someone else's"; }
    // The close reports the failure instead of replacing the file that now has the name.
    EXPECT_EQ(PGKC_exclose(0), PGK_ERR_IO);
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "someone else's");
    const auto parts = partFiles(path);
    ASSERT_EQ(parts.size(), 1u) << "the complete document stays under its temporary name";
    // The part file reads as a full PDF, so the page tree and trailer were written before the name
    // was found taken, and the scanned pages can be recovered from it.
    EXPECT_TRUE(pgktest::readPdf(parts.front()).valid);
}

// Compares the size and three of the entries; the addresses must be those of the exported
// functions themselves, not of wrappers.
TEST(PdfOutput, FunctionTableListsTheExportedCalls) {
    const PGK_FUNCTIONS* t = PGK_functionTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ulSize, sizeof(PGK_FUNCTIONS));
    EXPECT_EQ(t->exopen, &PGKC_exopen);
    EXPECT_EQ(t->spdetect, &PGKD_spdetect);
    EXPECT_EQ(t->getFileSize, &PGKC_getFileSize);
}

}  // namespace
