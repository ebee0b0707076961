// Sheets of the virtual scanner through the real driver and image library, checked as the
// user sees the finished pages: where a mark printed on each side lands.
#include <cmath>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "KdTestEnv.h"

using namespace drivertest;
using VirtualScanner::VirtualSheet;

namespace {

constexpr int32_t kRes = 300;
constexpr int32_t kFeedPixels = 10208 * kRes / 1200;

// A grey 300 dpi page of white paper with black rectangles, written as a P5 file.
struct Rect {
    int32_t x, y, w, h;
};
std::string WritePage(const std::string& name, int32_t width, int32_t height, const std::vector<Rect>& marks) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 255);
    for (const Rect& r : marks)
        for (int32_t y = r.y; y < r.y + r.h; ++y)
            for (int32_t x = r.x; x < r.x + r.w; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = 0;
    const std::string path = kdtest::privateHome() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    return path;
}

struct Page {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> grey;
    uint8_t at(int32_t x, int32_t y) const { return grey[size_t(y) * width + size_t(x)]; }
    // Centre of the dark pixels (below the threshold) in a box; (-1, -1) when there are none.
    std::pair<double, double> darkCentre(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int threshold = 128) const {
        double sx = 0, sy = 0;
        int64_t n = 0;
        for (int32_t y = std::max(y0, 0); y < std::min<int32_t>(y1, int32_t(height)); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min<int32_t>(x1, int32_t(width)); ++x)
                if (at(x, y) < threshold) sx += x, sy += y, ++n;
        if (n == 0) return {-1, -1};
        return {sx / double(n), sy / double(n)};
    }
};

// The slant, in degrees, of the top edge of a dark bar that spans the columns [x0, x1) and
// starts below line y0: a straight line fitted to where each column turns darker than the
// threshold, found to a fraction of a line by interpolating between the last light and the
// first dark pixel. Positive when the bar's right end lies lower. NaN when a column has no
// such edge.
double BarSlant(const Page& page, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int t) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int32_t n = 0;
    for (int32_t x = x0; x < x1; ++x) {
        double edge = -1;
        for (int32_t y = y0; y + 1 < y1; ++y) {
            const int a = page.at(x, y), b = page.at(x, y + 1);
            if (a >= t && b < t) {
                edge = y + double(a - t) / double(a - b);
                break;
            }
        }
        if (edge < 0) return std::nan("");
        sx += x, sy += edge, sxx += double(x) * x, sxy += x * edge, ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return std::atan(slope) * 180.0 / M_PI;
}

class FinishedPageTest : public DriverTest {
protected:
    // Scans the sheets in the feeder with the parameters, one or two finished grey pages per
    // sheet, in the order the host reads them.
    std::vector<Page> Scan(tagScanParam p, size_t sheets) {
        std::vector<Page> pages;
        if (driver->OpenSession() != 0) {
            ADD_FAILURE() << "no session";
            return pages;
        }
        p.batchFeeding = 1;
        EXPECT_EQ(driver->StartScan(&p), 0u);
        const size_t sides = p.sides == 2 ? 2 : 1;
        for (size_t i = 0; i < sheets * sides; ++i) {
            tagScanParam page{};
            const uint32_t err = driver->ScanPage(&page);
            EXPECT_EQ(err, 0u) << "page " << i;
            if (err) break;
            PageRead read = ReadPage(page.imageWidth);
            EXPECT_EQ(read.error, 0u);
            Page out;
            out.width = page.imageWidth;
            out.height = read.lines;
            out.grey = std::move(read.data);
            pages.push_back(std::move(out));
            EXPECT_EQ(driver->ScanComplete(), 0u);
        }
        EXPECT_EQ(driver->FinishScan(), 0u);
        return pages;
    }
};

}  // namespace

// A sheet's back is read through the sheet, so its left edge lies behind the front's right
// edge; the finished back page must still read the right way round: a mark printed in the
// top-left corner of the back comes out in the top-left corner of the back page. The front
// gets a mark in its top-right corner for comparison.
TEST_F(FinishedPageTest, BothSidesOfADuplexSheetReadTheRightWayRound) {
    // 4 x 5 inches at 300 dpi: 1200 x 1500 pixels, centred on the feed.
    const int32_t w = 1200, h = 1500;
    const std::string front = WritePage("front.pgm", w, h, {{w - 300, 100, 200, 200}});
    const std::string back = WritePage("back.pgm", w, h, {{100, 100, 200, 200}});
    std::string error;
    auto sheet = VirtualSheet::Parse(front + "," + back, &error);
    ASSERT_TRUE(sheet) << error;
    device->loadSheet(sheet);

    tagScanParam p = GreyParam();
    p.sides = 2;
    p.length = float(h * 4);
    const std::vector<Page> pages = Scan(p, 1);
    ASSERT_EQ(pages.size(), 2u);
    const int32_t left = (kFeedPixels - w) / 2;  // the sheet's left edge on the page

    struct Case {
        const char* side;
        int32_t markX;  // the mark's centre on the sheet, as that side reads
    };
    const Case cases[] = {{"front", w - 200}, {"back", 200}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].side);
        const Page& page = pages[i];
        ASSERT_EQ(page.width, uint32_t(kFeedPixels));
        ASSERT_GE(page.height, uint32_t(h));
        // Look for dark pixels anywhere on the sheet's upper half.
        const auto [x, y] = page.darkCentre(left + 20, 20, left + w - 20, h / 2);
        EXPECT_NEAR(x, left + cases[i].markX, 4);
        EXPECT_NEAR(y, 200, 4);
    }
}

// Slanted sheets with page-size detection and deskew on, as the data source asks for them:
// the library finds the slant and the sheet's size from its edges and turns the page
// upright. What the user gets is the sheet at its own size, straight: a bar printed straight
// across it comes out level, and where it is printed. Both sides of a duplex sheet.
TEST_F(FinishedPageTest, SlantedSheetsComeOutStraightAtTheirOwnSize) {
    // 5 x 7 inches at 300 dpi, a bar 1000 x 40 pixels 300 lines from the top of each side.
    const int32_t pw = 1500, ph = 2100;
    const Rect pbar{250, 300, 1000, 40};
    const std::string page = WritePage("bar.pgm", pw, ph, {pbar});
    const std::string sides = page + "," + page;
    // The generated A4 sheet's heading: a red bar 900 x 60 pixels 300 lines from the top,
    // mid-grey in a grey scan.
    const int32_t aw = 9921 / 4, ah = 14031 / 4;
    const Rect heading{300, 300, 900, 60};
    struct Case {
        std::string sheet;
        bool duplex;
        int32_t w, h;
        Rect bar;
        int threshold;   // between the bar's grey and the paper's
        bool barOnBack = true;
    };
    const Case cases[] = {
        {page + "@-10", false, pw, ph, pbar, 128},  {page + "@-3", false, pw, ph, pbar, 128},
        {page + "@0", false, pw, ph, pbar, 128},    {page + "@3", false, pw, ph, pbar, 128},
        {page + "@10", false, pw, ph, pbar, 128},   {page + "@0.5", false, pw, ph, pbar, 128},
        {sides + "@-7.5", true, pw, ph, pbar, 128}, {sides + "@3", true, pw, ph, pbar, 128},
        {"gen:slant", false, aw, ah, heading, 210}, {"gen:slant:-3", true, aw, ah, heading, 210, false},
        {"gen:text@1.5", true, aw, ah, heading, 210, false},
    };
    constexpr double kMm = kRes / 25.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet.substr(c.sheet.rfind('/') + 1));
        std::string error;
        auto sheet = VirtualSheet::Parse(c.sheet, &error);
        ASSERT_TRUE(sheet) << error;
        device->loadSheet(sheet);
        tagScanParam p = GreyParam();
        p.detectPageSize = 1;
        p.deskew = 1;
        p.length = 14031;   // an A4 window; the device follows the sheet itself
        p.sides = c.duplex ? 2 : 0;
        const std::vector<Page> pages = Scan(p, 1);
        ASSERT_EQ(pages.size(), c.duplex ? 2u : 1u);
        for (size_t side = 0; side < pages.size(); ++side) {
            SCOPED_TRACE(side == 0 ? "front" : "back");
            const Page& out = pages[side];
            EXPECT_NEAR(out.width, c.w, kMm);
            EXPECT_NEAR(out.height, c.h, kMm);
            const Rect& bar = c.bar;
            if (side == 1 && !c.barOnBack) continue;
            if (out.width < uint32_t(bar.x + bar.w) || out.height < uint32_t(bar.y + 200)) continue;
            const double residual = BarSlant(out, bar.x + 50, bar.x + bar.w - 50, bar.y - 100, bar.y + bar.h / 2, c.threshold);
            EXPECT_NEAR(residual, 0.0, 0.1);
            // Where it is printed (away from the page's edges, where a trace of an edge's
            // shadow may be left).
            const auto [x, y] = out.darkCentre(20, 20, bar.x + bar.w + 50, bar.y + bar.h + 50, c.threshold);
            EXPECT_NEAR(x, bar.x + bar.w / 2.0, kMm);
            EXPECT_NEAR(y, bar.y + bar.h / 2.0, kMm);
        }
        TearDown();
        SetUp();
    }
}

// A simplex sheet casts a shadow line along its leading edge. With page-size detection,
// deskew and shadow removal on (the usual automatic setting) the finished page must start at
// the paper: no row near its top edge stays as dark as the shadow, on straight and slanted
// sheets alike, grey pages of plain white paper with a mark far from the edge.
TEST_F(FinishedPageTest, SimplexPagesKeepNoShadowLineAlongTheirTopEdge) {
    const int32_t pw = 1500, ph = 2100;
    const std::string page = WritePage("plain.pgm", pw, ph, {{250, 600, 1000, 40}});
    for (const char* slant : {"@0", "@3", "@-5"}) {
        SCOPED_TRACE(slant);
        std::string error;
        auto sheet = VirtualSheet::Parse(page + slant, &error);
        ASSERT_TRUE(sheet) << error;
        device->loadSheet(sheet);
        tagScanParam p = GreyParam();
        p.detectPageSize = 1;
        p.deskew = 1;
        p.removeShadow = 1;
        p.length = 14031;
        p.sides = 0;
        const std::vector<Page> pages = Scan(p, 1);
        ASSERT_EQ(pages.size(), 1u);
        const Page& out = pages[0];
        ASSERT_GT(out.height, 20u);
        // Row means over the middle half of the page (the corners of a slanted sheet aside).
        for (int32_t y = 0; y < 12; ++y) {
            double sum = 0;
            const int32_t x0 = int32_t(out.width) / 4, x1 = 3 * int32_t(out.width) / 4;
            for (int32_t x = x0; x < x1; ++x) sum += out.at(x, y);
            const double mean = sum / double(x1 - x0);
            EXPECT_GT(mean, 200.0) << "row " << y << " of the page is dark (mean " << mean << ")";
        }
        TearDown();
        SetUp();
    }
}
