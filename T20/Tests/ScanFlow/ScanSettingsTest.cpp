// Every setting of the scan reaches the scan: a host makes it through its capability, scans
// a sheet on the virtual scanner, and the page (or the window the scanner was asked for)
// shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ScanFlowHost.h"

using namespace scanflow;

namespace {

// Mean absolute difference of two pages of the same size, per byte; -1 when the sizes differ.
double Difference(const Page& a, const Page& b) {
    if (a.bytes.size() != b.bytes.size() || a.bytes.empty()) return -1;
    double sum = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i) sum += std::abs(int(a.bytes[i]) - int(b.bytes[i]));
    return sum / double(a.bytes.size());
}

// The front window line of the scanner's status: "window 0: 300x300 dpi, top T, length L".
struct Window {
    int xResolution = 0, yResolution = 0, top = 0, length = 0;
};
Window FrontWindow() {
    Window w;
    const std::string status = ScannerStatus();
    const size_t at = status.find("window 0: ");
    if (at != std::string::npos)
        std::sscanf(status.c_str() + at, "window 0: %dx%d dpi, top %d, length %d", &w.xResolution, &w.yResolution,
                    &w.top, &w.length);
    return w;
}

}  // namespace

// A sheet of coloured patches with a little black print, taken at 300 dpi.
static std::string ColourSheet() {
    const std::string path = ScanFlow::TempFolder() + "/colour-sheet.ppm";
    const int w = 1200, h = 1500;
    std::vector<uint8_t> px(size_t(w) * h * 3, 245);
    const uint8_t colours[][3] = {{200, 60, 60}, {60, 160, 70}, {70, 90, 200}, {220, 190, 50}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &px[(size_t(y) * w + x) * 3];
            if (y > 200 && y < 1300 && x > 150 && x < 1050) std::memcpy(q, colours[((y - 200) / 275) % 4], 3);
            if (y > 60 && y < 160 && (x / 12) % 3 == 0 && x > 150 && x < 1050) std::memset(q, 20, 3);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return path;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::fwrite(px.data(), 1, px.size(), f);
    std::fclose(f);
    return path;
}

// Colour-or-grey detection answers only what its mode allows: a blank sheet, which has no
// colour, is grey when the mode allows colour or grey, and black-and-white otherwise; a
// coloured sheet is colour in every mode.
TEST_F(ScanFlow, ColourDetectionGivesOnlyTheAnswersItsModeAllows) {
    OpenSource();
    ConfigureSinglePage(TWPT_RGB, 150);
    ASSERT_EQ(SetOneValue(CCAP_KDI_DETECTPAGETYPE, TWTY_INT32, 1), TWRC_SUCCESS);
    const std::string colour = ColourSheet();
    const struct {
        int32_t mode;
        const char* sheet;
        TW_INT16 pixelType;
    } cases[] = {
        {1, "gen:blank:6", TWPT_GRAY}, {1, "gen:blank:7", TWPT_GRAY}, {2, "gen:blank:6", TWPT_BW},
        {0, "gen:blank:6", TWPT_BW},   {1, colour.c_str(), TWPT_RGB},  {2, colour.c_str(), TWPT_RGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.sheet);
        ASSERT_EQ(SetOneValue(CCAP_KDI_DETECTPAGETYPE_MODE, TWTY_INT32, TW_UINT32(c.mode)), TWRC_SUCCESS);
        const Page page = ScanSheetByMemory(c.sheet);
        EXPECT_EQ(page.info.PixelType, c.pixelType);
        EXPECT_EQ(page.info.BitsPerPixel, c.pixelType == TWPT_BW ? 1 : c.pixelType == TWPT_GRAY ? 8 : 24);
    }
    EXPECT_TRUE(sAlerts.empty());
}

// Shadow removal (on by default) has the scanner start before the sheet's leading edge and
// go on past its trailing edge, so that the shadow lines are in the scan to be taken out.
TEST_F(ScanFlow, ShadowRemovalScansAroundTheSheetEdges) {
    OpenSource();
    ConfigureSinglePage(TWPT_GRAY, 150);
    const Page with = ScanSheetByMemory("gen:text:3");
    const Window around = FrontWindow();
    ASSERT_EQ(SetOneValue(CCAP_KDI_REMOVESHADOW, TWTY_BOOL, 0), TWRC_SUCCESS);
    const Page without = ScanSheetByMemory("gen:text:3");
    const Window plain = FrontWindow();
    ASSERT_GT(plain.length, 0) << ScannerStatus();
    EXPECT_EQ(plain.top, 0);
    EXPECT_EQ(around.top, plain.top - 472);
    EXPECT_EQ(around.length, plain.length + 944);
    // Either way the page is the page.
    EXPECT_EQ(with.info.ImageWidth, without.info.ImageWidth);
    EXPECT_EQ(with.info.ImageLength, without.info.ImageLength);
    EXPECT_LT(Difference(with, without), 1.0);
}

// Moiré reduction, colour saturation and the e-book filter each change the page: against
// the same sheet scanned without them the page differs several times more than two plain scans do.
TEST_F(ScanFlow, MoireSaturationAndEbookFilterChangeThePage) {
    OpenSource();
    const std::string colour = ColourSheet();
    const struct {
        const char* name;
        TW_UINT16 pixelType;
        float resolution;
        std::string sheet;
        TW_UINT16 cap, itemType;
        TW_UINT32 on, off;
        int windowResolution;  // the scanner's resolution with the setting on; 0: not checked
    } cases[] = {
        {"moire", TWPT_GRAY, 200, "gen:text:7", CCAP_KDI_REDUCE_MOIRE, TWTY_INT32, 3, 1, 600},
        {"saturation", TWPT_RGB, 150, colour, CCAP_KDI_COLORSATURATION, TWTY_BOOL, 1, 0, 0},
        {"ebook", TWPT_BW, 200, "gen:text:8", CCAP_KDI_EPUBFILTER, TWTY_INT32, 3, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigureSinglePage(c.pixelType, c.resolution);
        ASSERT_EQ(SetOneValue(c.cap, c.itemType, c.off), TWRC_SUCCESS);
        const Page plain = ScanSheetByMemory(c.sheet);
        const Page again = ScanSheetByMemory(c.sheet);
        ASSERT_EQ(SetOneValue(c.cap, c.itemType, c.on), TWRC_SUCCESS);
        const Page with = ScanSheetByMemory(c.sheet);
        if (c.windowResolution != 0) {
            EXPECT_EQ(FrontWindow().xResolution, c.windowResolution);
        }
        ASSERT_EQ(SetOneValue(c.cap, c.itemType, c.off), TWRC_SUCCESS);
        const double noise = Difference(plain, again);
        const double change = Difference(plain, with);
        ASSERT_GE(noise, 0.0);
        EXPECT_GT(change, 4 * noise + 0.1) << "noise " << noise;
    }
}
