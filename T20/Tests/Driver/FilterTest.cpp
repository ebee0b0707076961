// The final filter on a finished page, the preview filter of the settings window, thumbnails,
// and the settings window's use of the driver through its interface.
#include <cstring>
#include <numeric>

#include "DriverTestSupport.h"
#include "IDriverSettingsWindow.h"

using namespace drivertest;

namespace {

// The width counts 1200ths of an inch: 10208 × 300 / 1200 = 2552 pixels at 300 dpi.
constexpr uint32_t kWidth300 = 10208 * 300 / 1200;

// Tone left unchanged: an identity grey table with brightness and contrast "none".
SImageFilterParam IdentityTone() {
    SImageFilterParam f;
    f.hasGrayGammaTable = true;
    // Entry i holds i, so pixels keep their values and the tests can compare turned pages byte for
    // byte.
    std::iota(f.GrayGammaTable.begin(), f.GrayGammaTable.end(), 0);
    return f;
}

// A settings window that only records what it is shown; the preview comes from the driver.
class FakeSettingsWindow : public IDriverSettingsWindow {
public:
    bool setupMainUI(const SMainUIParam& param, bool) override {
        // Borrowed, not owned: the driver must outlive the window. showPreview uses the pointer
        // without a check, so this set-up has to succeed first.
        scanner = param.scannerObject;
        return scanner != nullptr;
    }
    void showMainWindow() override { visible = true; }
    void hideMainWindow() override { visible = false; }
    bool isMainWindowVisible() const override { return visible; }
    void setShield(bool) override {}
    void showProgressWindow() override {}
    void resumeProgressWindow() override {}
    void hideProgressWindow() override {}
    void suspendProgressWindow() override {}
    bool idleProgress() override { return false; }
    void showScanPanel() override {}
    void hideScanPanel() override {}
    bool isScanPanelVisible() const override { return false; }
    void idleScanPanel() override {}
    int32_t scanPanelStatus() const override { return kScanPanelIdle; }
    intptr_t beginScanPanelModalSession() override { return 1; }
    void endScanPanelModalSession(intptr_t) override {}
    void setScanPanelWorksWhenModal(bool) override {}
    void updateScanPanel(uint32_t) override {}
    void closeRequest(bool) override {}
    int32_t runModalContinueModeAlert(bool, const std::string&) override { return 0; }
    void runModalRollerExchangeAlert(const std::string*, bool, bool) override {}
    void updateColorModeControls() override {}
    void setScanImage(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerLine,
                      uint32_t, uint32_t, bool) override {
        // Takes a copy, because showPreview may free the buffer right after this call. Whole rows
        // are copied, including any padding at their ends.
        shown.assign(pixels, pixels + size_t(bytesPerLine) * height);
        shownWidth = width;
        shownHeight = height;
    }

    // What the window does with a preview: the driver's preview filter, then the frame.
    uint32_t showPreview(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                         const SImageFilterParam& filter) {
        // The filter may replace p and changes width, height and bpl to those of the result, so
        // the values passed on to setScanImage already describe the filtered picture.
        uint8_t* p = pixels.data();
        uint32_t bpl = width;
        const uint32_t err = scanner->ApplyImageFilter(&p, &width, &height, &bpl, 8, 1, 300, filter);
        if (err == 0) setScanImage(p, width, height, bpl, 1, 300, false);
        // A different pointer means that the driver allocated a new buffer, which now belongs to
        // the caller. If it is unchanged, the vector still owns the memory.
        if (p != pixels.data()) delete[] p;
        return err;
    }

    CKestZQ* scanner = nullptr;
    bool visible = false;
    std::vector<uint8_t> shown;
    uint32_t shownWidth = 0, shownHeight = 0;
};

}  // namespace

TEST_F(DriverTest, PreviewFilterTurnsThePageIntoANewBuffer) {
    // 4 × 3 grey with a white left column: a quarter turn clockwise makes it the top row.
    const uint32_t w = 4, h = 3;
    std::vector<uint8_t> pixels(w * h, 0);
    // Makes bytes 0, 4 and 8 white, the first of each row.
    for (uint32_t y = 0; y < h; ++y) pixels[y * w] = 255;
    const std::vector<uint8_t> before = pixels;
    SImageFilterParam f = IdentityTone();
    f.Orientation = 2;
    uint8_t* p = pixels.data();
    uint32_t width = w, height = h, bpl = w;
    ASSERT_EQ(driver->ApplyImageFilter(&p, &width, &height, &bpl, 8, 1, 300, f), 0u);
    // Has to stop the test on failure: the next line takes ownership, and the vector's own memory
    // would then be freed twice.
    ASSERT_NE(p, pixels.data());
    std::unique_ptr<uint8_t[]> owned(p);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 4u);
    // Rows may be padded, so only a lower bound is checked and the loop below steps by bpl, not by
    // width.
    ASSERT_GE(bpl, 3u);
    EXPECT_EQ(pixels, before);   // the caller's buffer is left alone
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            EXPECT_EQ(owned[y * bpl + x], y == 0 ? 255 : 0) << x << "," << y;
}

TEST_F(DriverTest, PreviewFilterOfTheSameSizeWritesInPlace) {
    const uint32_t w = 4, h = 2;
    std::vector<uint8_t> pixels(w * h, 0);
    pixels[0] = 255;
    SImageFilterParam f = IdentityTone();
    // A half turn keeps 4 × 2 pixels, so the result fits the caller's buffer. The white pixel
    // moves from byte 0 to byte 4 × 2 - 1 = 7.
    f.Orientation = 3;
    uint8_t* p = pixels.data();
    uint32_t width = w, height = h, bpl = w;
    ASSERT_EQ(driver->ApplyImageFilter(&p, &width, &height, &bpl, 8, 1, 300, f), 0u);
    EXPECT_EQ(p, pixels.data());
    EXPECT_EQ(pixels[w * h - 1], 255);
    // The sum shows that nothing else turned bright and that the white pixel did not stay behind
    // at its old place.
    EXPECT_EQ(std::accumulate(pixels.begin(), pixels.end(), 0), 255);
}

TEST_F(DriverTest, SettingsWindowShowsTheDriversPreview) {
    FakeSettingsWindow window;
    SMainUIParam param;
    param.scannerObject = driver.get();
    ASSERT_TRUE(window.setupMainUI(param, true));
    std::vector<uint8_t> pixels(6 * 2, 0);
    pixels[0] = 255;
    SImageFilterParam f = IdentityTone();
    // Three quarter turns swap the sides: 6 × 2 becomes 2 × 6.
    f.Orientation = 4;
    ASSERT_EQ(window.showPreview(pixels, 6, 2, f), 0u);
    EXPECT_EQ(window.shownWidth, 2u);
    EXPECT_EQ(window.shownHeight, 6u);
    EXPECT_EQ(std::accumulate(window.shown.begin(), window.shown.end(), 0), 255);
}

TEST_F(DriverTest, FinalFilterTurnsTheFinishedPageAndThumbnailsFollowIt) {
    LoadSheets(1);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    // Length is in 1200ths of an inch too, so 1200 gives the 300 lines expected below at 300 dpi.
    p.length = 1200;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    // Switched on before the page is scanned and off only after it has been read, because the same
    // page is filtered and read a second time below.
    driver->ProtectImageBuffer(1);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    const PageRead original = ReadPage(kWidth300);
    ASSERT_EQ(original.error, 0u);
    ASSERT_EQ(original.lines, 300u);
    driver->ProtectImageBuffer(0);

    SImageFilterParam f = IdentityTone();
    f.Orientation = 3;
    ASSERT_EQ(driver->ApplyImageFilter(f), 0u);
    uint32_t width = 0, height = 0, bpl = 0, bits = 0, spp = 0;
    // The return value is the size in bytes, 2552 × 300 = 765600. These numbers are needed before
    // the copy, as the buffer is sized from them.
    EXPECT_EQ(driver->GetThumbnailImageInfo(&width, &height, &bpl, &bits, &spp), kWidth300 * 300u);
    EXPECT_EQ(width, kWidth300);
    EXPECT_EQ(height, 300u);
    EXPECT_EQ(bits, 8u);
    EXPECT_EQ(spp, 1u);

    std::vector<uint8_t> thumb(size_t(bpl) * height);
    EXPECT_EQ(driver->CopyThumbnailImage(thumb.data(), nullptr, nullptr), 0u);
    struct Counter {
        int lines = 0;
    } counter;
    // Called with the counter for each line copied. A value other than 0 stops the copy and
    // becomes its result, so the 7 must come back after exactly one line.
    auto cancelAfterOne = [](void* c) -> uint8_t { return ++static_cast<Counter*>(c)->lines >= 1 ? 7 : 0; };
    std::vector<uint8_t> partial(thumb.size());
    EXPECT_EQ(driver->CopyThumbnailImage(partial.data(), cancelAfterOne, &counter), 7u);
    EXPECT_EQ(counter.lines, 1);

    // A second final filter on the same page changes nothing.
    EXPECT_EQ(driver->ApplyImageFilter(f), 0u);
    // With a half turn, filtering twice would restore the original page, so the comparison with
    // the reversed bytes also proves that the second call did nothing.
    const PageRead turned = ReadPage(kWidth300);
    ASSERT_EQ(turned.error, 0u);
    ASSERT_EQ(turned.lines, 300u);
    EXPECT_EQ(turned.data, thumb);
    // With one byte per pixel and no padding, turning a page by 180 degrees is the same as
    // reversing its bytes: byte 0 ends up as byte 765599.
    const std::vector<uint8_t> reversed(original.data.rbegin(), original.data.rend());
    EXPECT_TRUE(turned.data == reversed) << "not the page turned by 180 degrees";
}
