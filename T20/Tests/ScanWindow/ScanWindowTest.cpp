// Where the driver's page lies on the sheet: sheets with dark bars at known lines, scanned
// through the in-process virtual scanner with a fixed paper size and with the automatic one.
#include <fstream>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "KdTestEnv.h"

using namespace drivertest;

namespace {

constexpr uint32_t kMaxWidth = 10208;
constexpr int kBarLines = 6;

// A white sheet at 300 dpi with dark bars of kBarLines lines across its middle three quarters,
// starting at the given lines.
std::string WriteBarredSheet(const std::string& name, int width, int height, const std::vector<int>& bars) {
    const std::string path = kdtest::privateHome() + "/" + name;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height), 235);
    for (int y0 : bars)
        for (int y = y0; y < y0 + kBarLines && y < height; ++y)
            for (int x = width / 8; x < width * 7 / 8; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = 20;
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    return out ? path : std::string();
}

// Mean of the middle half of a line.
double LineMean(const PageRead& page, uint32_t width, uint32_t y) {
    double sum = 0;
    for (uint32_t x = width / 4; x < 3 * width / 4; ++x) sum += page.data[size_t(y) * width + x];
    return sum / double(width / 2);
}

// First lines of the dark runs of the page.
std::vector<int> BarStarts(const PageRead& page, uint32_t width) {
    std::vector<int> out;
    bool inBar = false;
    for (uint32_t y = 0; y < page.lines; ++y) {
        const bool dark = LineMean(page, width, y) < 100;
        if (dark && !inBar) out.push_back(int(y));
        inBar = dark;
    }
    return out;
}

class ScanWindow : public DriverTest {
protected:
    struct Page {
        tagScanParam info{};
        PageRead read;
    };
    // One sheet scanned in grey at 300 dpi with an A4 area centred on the feed.
    Page Scan(const std::string& sheetPath, bool automaticSize) {
        Page page;
        std::string error;
        auto sheet = VirtualScanner::VirtualSheet::Parse(sheetPath, &error);
        EXPECT_TRUE(sheet) << error;
        if (!sheet) return page;
        device->loadSheet(sheet);
        EXPECT_EQ(driver->OpenSession(), 0u);
        tagScanParam p = GreyParam();
        p.width = 9920;
        p.left = float((kMaxWidth - 9920) / 2);
        p.length = 14032;
        p.detectPageSize = automaticSize ? 1 : 0;
        EXPECT_EQ(driver->StartScan(&p), 0u);
        EXPECT_EQ(driver->ScanPage(&page.info), 0u);
        page.read = ReadPage(page.info.imageWidth);
        EXPECT_EQ(page.read.error, 0u);
        EXPECT_EQ(driver->ScanComplete(), 0u);
        return page;
    }
};

}  // namespace

// With a fixed paper size the window starts at the sheet's leading edge: every printed line
// of the sheet is on the same line of the page.
TEST_F(ScanWindow, FixedPaperSizeKeepsEverySheetLineInPlace) {
    const std::string path = WriteBarredSheet("a4.pgm", 2480, 3508, {0, 100, 3400, 3502});
    ASSERT_FALSE(path.empty());
    const Page page = Scan(path, false);
    ASSERT_EQ(page.read.lines, 3508u);
    const uint32_t width = page.info.imageWidth;
    EXPECT_EQ(BarStarts(page.read, width), (std::vector<int>{0, 100, 3400, 3502}));
    EXPECT_LT(LineMean(page.read, width, kBarLines - 1), 100) << "the sheet's first bar is whole";
    EXPECT_GT(LineMean(page.read, width, kBarLines), 200) << "paper right after it";
}

// With the automatic size the page is cut to the sheet: its top edge within the thin shadow
// line before the sheet and its length the sheet's, whether the sheet is long or short.
TEST_F(ScanWindow, AutomaticSizeCutsThePageToTheWholeSheet) {
    const struct {
        const char* name;
        int width, height;
    } sheets[] = {{"a4.pgm", 2480, 3508}, {"small.pgm", 1200, 1600}};
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        const std::string path = WriteBarredSheet(s.name, s.width, s.height, {100, s.height - 300});
        ASSERT_FALSE(path.empty());
        const Page page = Scan(path, true);
        const uint32_t width = page.info.imageWidth;
        EXPECT_NEAR(double(width), s.width, 4);
        EXPECT_NEAR(double(page.info.imageHeight), s.height, 4);
        ASSERT_EQ(page.read.lines, page.info.imageHeight);
        // At most the shadow line's few lines before the sheet; then paper.
        constexpr uint32_t kShadowLines = 4;
        ASSERT_GT(page.read.lines, 2 * kShadowLines);
        EXPECT_GT(LineMean(page.read, width, kShadowLines), 200) << "paper at the top";
        EXPECT_GT(LineMean(page.read, width, page.read.lines - 1), 200) << "paper at the bottom";
        std::vector<int> bars;
        for (int b : BarStarts(page.read, width))
            if (b >= int(kShadowLines)) bars.push_back(b);
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_GE(bars[0], 100);
        EXPECT_LE(bars[0], 100 + int(kShadowLines));
        EXPECT_EQ(bars[1] - bars[0], s.height - 400);
        driver->FinishScan();
        driver->CloseSession();
    }
}
