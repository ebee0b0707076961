// Light calibration before a scan: reused while it fits and is recent, redone otherwise.
#include "DriverTestSupport.h"
#include "KestZQProtocolRecords.h"

using namespace drivertest;

namespace {

constexpr uint8_t kSetAdjustData = kd::proto::kOpSetAdjustData;

}  // namespace

class CalibrationTest : public DriverTest {
protected:
    // One scan set-up; returns the SET ADJUST DATA commands it sent.
    size_t Start(tagScanParam p) {
        device->clearEvents();
        EXPECT_EQ(driver->StartScan(&p), 0u);
        EXPECT_EQ(driver->FinishScan(), 0u);
        return CountCommands(kSetAdjustData);
    }
};

TEST_F(CalibrationTest, ReusedWithin300SecondsAndRedoneAfter) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    const tagScanParam p = GreyParam();
    EXPECT_GT(Start(p), 0u);
    EXPECT_GT(CountCommands(kd::proto::kOpReadBuffer), 0u);   // the light curves

    clockOffset = 299.0;
    device->clearEvents();
    EXPECT_EQ(Start(p), 0u);
    EXPECT_EQ(CountCommands(kd::proto::kOpScan), 0u);
    EXPECT_EQ(CountCommands(kd::proto::kOpReadBuffer), 0u);

    clockOffset = 300.5;
    EXPECT_GT(Start(p), 0u);
}

TEST_F(CalibrationTest, SettingsThatChangeTheLightCalibrateAgain) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    EXPECT_GT(Start(p), 0u);
    struct Change {
        const char* name;
        void (*apply)(tagScanParam&);
    };
    const Change changes[] = {
        {"drop-out colour", [](tagScanParam& q) { q.dropOutFront = 1; }},
        {"colour scan", [](tagScanParam& q) { q.pixelType = kPixelTypeRGB; }},
        {"resolution", [](tagScanParam& q) { q.resolution = 600; }},
        {"duplex", [](tagScanParam& q) { q.sides = 2; }},
        {"left edge", [](tagScanParam& q) { q.left = 1200; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        tagScanParam q = p;
        c.apply(q);
        EXPECT_GT(Start(q), 0u);
        EXPECT_EQ(Start(q), 0u);   // and the new one is then reused
    }
}

TEST_F(CalibrationTest, BatchFeedingReusesOnlyAPreviewCalibration) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam batch = GreyParam();
    batch.batchFeeding = 1;
    device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Blank));
    EXPECT_GT(Start(batch), 0u);
    EXPECT_GT(Start(batch), 0u);

    // A preview scan reuses a fitting calibration like any scan without batch feeding; a
    // fresh one made for it then serves the batch that follows.
    tagScanParam preview = GreyParam();
    preview.previewScan = 1;
    EXPECT_EQ(Start(preview), 0u);
    clockOffset = 301.0;
    EXPECT_GT(Start(preview), 0u);
    EXPECT_EQ(Start(batch), 0u);
}

TEST_F(CalibrationTest, ADuplexCalibrationMakesBothSidesShadeTheirPages) {
    // Shading that came from the wrong side or no calibration would leave the blank sheet far
    // from white.
    device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Blank));
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.sides = 2;
    p.length = 1200;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    const uint32_t width = 10208 * 300 / 1200;
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        tagScanParam page{};
        ASSERT_EQ(driver->ScanPage(&page), 0u);
        PageRead read = ReadPage(width);
        ASSERT_EQ(read.error, 0u);
        ASSERT_GT(read.lines, 100u);
        double sum = 0;
        const size_t row = size_t(read.lines / 2) * width;
        for (uint32_t x = width / 4; x < 3 * width / 4; ++x) sum += read.data[row + x];
        EXPECT_GT(sum / (width / 2), 230.0);
        driver->ScanComplete();
    }
}
