// The window's direct calls into the driver: scanner information, the preview filter in
// place or with a new size, maintenance, and the held page's thumbnail.
#include <QByteArray>

#include "CapValueFunctions.h"
#include "StateTestSupport.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQScannerImage.h"
#include "ui/ZQToneFilterParam.h"

namespace {

// Checks how the controller turns calls for information, filtering, maintenance and thumbnails
// into driver calls, and what it makes of the answers. A test first sets the test driver's
// behaviour, such as failingKey, newSize or filterError, then calls the controller, and finally
// reads what the driver recorded, such as calls, lastFilter or copyCancelled. The driver reaches
// the controller through the ScannerObject entry of parameters, and capabilities such as the
// resolution come from pool.
class ScannerAccess : public StateTest {};

// Pixel x,y holds x + 10 * y, so 3,2 holds 23. Up to ten columns wide, neighbouring rows share no
// value, which makes a mixed-up row visible.
QImage GreyRamp(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.scanLine(y)[x] = uint8_t(x + 10 * y);
    return image;
}

}  // namespace

TEST_F(ScannerAccess, InformationComesFromTheThreeStatusRecords) {
    auto controller = MakeController(true, false);
    // The set-up reads the information once and keeps it, which is what scannerInfo() is compared
    // with further down.
    controller->setupMainUIWithParam(&parameters, true);
    const std::optional<QVariantMap> info = controller->getScannerInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->value(QStringLiteral("ScannerName")).toString(), QStringLiteral("T-20"));
    EXPECT_EQ(info->value(QStringLiteral("ScannerVersion")).toString(), QStringLiteral("1.02"));
    EXPECT_TRUE(info->value(QStringLiteral("SupportDfdByUSS")).toBool());
    EXPECT_EQ(info->value(QStringLiteral("TotalScanCount")).toUInt(), 1000u);
    EXPECT_EQ(info->value(QStringLiteral("RollerCount")).toUInt(), 200u);
    EXPECT_EQ(info->value(QStringLiteral("PadCount")).toUInt(), 30u);
    EXPECT_EQ(info->value(QStringLiteral("TotalCardScanCount")).toUInt(), 4u);
    EXPECT_EQ(info->value(QStringLiteral("MaxScanLength")).toUInt(), 2540u);
    EXPECT_DOUBLE_EQ(info->value(QStringLiteral("VerticalScalingControlValue")).toDouble(), 0.0);
    EXPECT_EQ(controller->scannerInfo(), *info) << "read at set-up";
    EXPECT_TRUE(controller->mainWindow()->windowTitle().contains(QStringLiteral("T-20")));
}

// One failing record out of the three is enough to give no information at all, not a partly filled
// map.
TEST_F(ScannerAccess, AFailedStatusReadGivesNothingAndTheSetUpKeepsThePreviousInformation) {
    for (const char* key : {kStatusScannerInfo, kStatusServiceData, kStatusMaxScanLength}) {
        driver.failingKey = key;
        auto controller = MakeController(true, false);
        EXPECT_FALSE(controller->getScannerInfo().has_value()) << key;
    }
    // Cleared before the next controller is made, so that its set-up succeeds and there is earlier
    // information to keep.
    driver.failingKey = nullptr;
    auto controller = MakeController(true);
    ASSERT_FALSE(controller->scannerInfo().isEmpty());
    driver.failingKey = kStatusServiceData;
    // The scanner record can still be read and now has another name, so a map replaced before all
    // the reads had succeeded would show Other.
    driver.name = "Other";
    ASSERT_TRUE(controller->setupMainUIWithParam(&parameters, true));
    EXPECT_EQ(controller->scannerInfo().value(QStringLiteral("ScannerName")).toString(), QStringLiteral("T-20"));
}

TEST_F(ScannerAccess, WithoutADriverEveryCallFailsQuietly) {
    // Removed before the controller is made, because the set-up is where it would receive the
    // driver.
    parameters.remove(QStringLiteral("ScannerObject"));
    auto controller = MakeController(true);
    EXPECT_EQ(controller->scanner(), nullptr);
    EXPECT_FALSE(controller->getScannerInfo().has_value());
    EXPECT_FALSE(controller->clearRollerCount(false));
    EXPECT_FALSE(controller->setMaxScanLength(100));
    EXPECT_FALSE(controller->setVerticalScalingControlValue(0.5));
    QImage image = GreyRamp(4, 4);
    EXPECT_TRUE(controller->applyFilterWithImage(image, QVariantMap()).isNull());
    EXPECT_TRUE(controller->createThumbnailImage([] { return false; }, {}).isNull());
}

TEST_F(ScannerAccess, AFilterInPlaceAnswersNothingAndThePassedImageShowsTheResult) {
    auto controller = MakeController(true);
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
    QImage image = GreyRamp(7, 5);
    // A deep copy, since the filter writes into the pixels of image itself.
    const QImage before = image.copy();
    const QImage result = controller->applyFilterWithImage(
        image, QVariantMap{{QStringLiteral("Brightness"), 140}, {QStringLiteral("GrayToBin"), 8}});
    // A failed filter gives a null image too, so the pixels have to be looked at as well.
    EXPECT_TRUE(result.isNull());
    // The ramp holds 23 at 3,2, so the inverted pixel is 232.
    EXPECT_EQ(image.pixelColor(3, 2).red(), 255 - before.pixelColor(3, 2).red()) << "the driver's in-place result";
    EXPECT_EQ(driver.lastResolution, 300u);
    EXPECT_EQ(driver.lastBitsPerSample, 8u);
    EXPECT_EQ(driver.lastSamplesPerPixel, 1u);
    EXPECT_EQ(driver.lastFilter.Brightness, 140);
    EXPECT_EQ(driver.lastFilter.GrayToBin, 8);
}

TEST_F(ScannerAccess, AFilterWithANewSizeAnswersANewImageOfThatSize) {
    auto controller = MakeController(true);
    // Makes the driver hand back a buffer of its own, 9 by 4 and filled with one byte value,
    // instead of working in place.
    driver.newSize = std::make_pair(uint32_t(9), uint32_t(4));
    driver.fill = 0x3C;
    QImage image(6, 6, QImage::Format_RGB888);
    image.fill(Qt::white);
    const QImage result = controller->applyFilterWithImage(image, QVariantMap{{QStringLiteral("Orientation"), 2}});
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result.size(), QSize(9, 4));
    EXPECT_EQ(result.format(), QImage::Format_RGB888);
    // The last pixel of the 9 by 4 image, so the check covers its far corner.
    EXPECT_EQ(result.pixelColor(8, 3), QColor(0x3C, 0x3C, 0x3C));
    EXPECT_EQ(driver.lastSamplesPerPixel, 3u);
    EXPECT_EQ(driver.lastFilter.Orientation, 2);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << "the passed image is left alone";
}

TEST_F(ScannerAccess, AFailingFilterAnswersNothingAlsoWhenItHandedBackABuffer) {
    auto controller = MakeController(true);
    driver.filterError = 2;
    QImage image = GreyRamp(4, 4);
    EXPECT_TRUE(controller->applyFilterWithImage(image, QVariantMap()).isNull());
    // The driver now returns an error together with a buffer, and the error has to win.
    driver.newSize = std::make_pair(uint32_t(2), uint32_t(2));
    EXPECT_TRUE(controller->applyFilterWithImage(image, QVariantMap()).isNull());
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.fill(0);
    // The count is taken first so that the last check can show the indexed image was turned away
    // before the driver was called.
    const int calls = driver.filterCalls;
    EXPECT_TRUE(controller->applyFilterWithImage(indexed, QVariantMap()).isNull()) << "only grey and RGB pixels";
    EXPECT_EQ(driver.filterCalls, calls);
}

TEST_F(ScannerAccess, MaintenanceCallsReachTheDriverAndReportItsErrors) {
    auto controller = MakeController(true);
    EXPECT_TRUE(controller->clearRollerCount(false));
    EXPECT_TRUE(controller->clearRollerCount(true));
    EXPECT_TRUE(controller->setMaxScanLength(4064));
    EXPECT_TRUE(controller->setVerticalScalingControlValue(0.25));
    // Compares the whole list, so order, number and arguments must all match. False clears the
    // roller's counter and true the pad's.
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"ClearRollerCounter:roller", "ClearRollerCounter:pad",
                                                      "SetMaxScanLength:4064",
                                                      "SetVerticalScalingControlValue:0.250000"}));
    driver.maintenanceError = 0x40000;
    EXPECT_FALSE(controller->clearRollerCount(true));
    EXPECT_FALSE(controller->setMaxScanLength(1));
    EXPECT_FALSE(controller->setVerticalScalingControlValue(1.0));
}

TEST_F(ScannerAccess, TheThumbnailIsTheHeldPageAtFullSize) {
    auto controller = MakeController(true);
    const QImage image = controller->createThumbnailImage([] { return false; }, {});
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    // Column 5 of row 7 holds 5 * 4 + 7 = 27. With rows and columns exchanged it would be 7 * 4 +
    // 5 = 33.
    EXPECT_EQ(image.scanLine(7)[5], uint8_t(5 * 4 + 7)) << "rows taken bytesPerLine apart";
    EXPECT_FALSE(driver.copyCancelled);
}

TEST_F(ScannerAccess, ACancelAnswerDuringTheCopyYieldsNoImage) {
    auto controller = MakeController(true);
    int asked = 0;
    // The third question is answered with true, so a count that stays at 3 shows that the copy
    // stopped there and asked no more, well short of the page's 30 rows.
    const QImage image = controller->createThumbnailImage([&asked] { return ++asked == 3; }, {});
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(asked, 3) << "asked after each row until it said stop";
    EXPECT_TRUE(driver.copyCancelled);
}

struct ThumbnailFilterCase {
    const char* name;
    // The value given to the prescan capability; of the three tried, 1 alone turns the filter on.
    int prescan;
    bool filtered;
};

class ThumbnailFilter : public StateTest, public ::testing::WithParamInterface<ThumbnailFilterCase> {};

// Only a prescan's page goes through the preview filter, with the parameters handed in.
TEST_P(ThumbnailFilter, ThePageGoesThroughTheGivenFilterOnlyWhileAPrescanIsSetUp) {
    auto controller = MakeController(true);
    SetCapSIntValue(pool, CCAP_KDI_PRESCAN, GetParam().prescan);
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
    // Taken after the set-up, which may have used the filter already, so that only the thumbnail's
    // own call is counted.
    const int calls = driver.filterCalls;
    const QImage image = controller->createThumbnailImage(
        [] { return false; }, {{QStringLiteral("Contrast"), 5}, {QStringLiteral("Inverse"), 1}});
    ASSERT_FALSE(image.isNull());
    const uint8_t page = uint8_t(5 * 4 + 7);
    if (GetParam().filtered) {
        EXPECT_EQ(driver.filterCalls, calls + 1);
        EXPECT_EQ(driver.lastFilter.Contrast, 5);
        EXPECT_EQ(driver.lastFilter.Inverse, 1);
        EXPECT_EQ(driver.lastResolution, 300u);
        // The page's 27 becomes 228 when its bits are inverted.
        EXPECT_EQ(image.scanLine(7)[5], uint8_t(page ^ 0xFF)) << "filtered in place";
    } else {
        EXPECT_EQ(driver.filterCalls, calls);
        EXPECT_EQ(image.scanLine(7)[5], page);
    }
}

// The -1 case matters because it is not zero: a plain test for a non-zero value would filter that
// page too.
INSTANTIATE_TEST_SUITE_P(Prescan, ThumbnailFilter,
                         ::testing::Values(ThumbnailFilterCase{"PrescanSetUp", 1, true},
                                           ThumbnailFilterCase{"NoPrescan", 0, false},
                                           ThumbnailFilterCase{"AfterThePrescan", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScannerImage, TheFilterDictionaryFillsTheDriversRecordAndTablesNeedExactly256Bytes) {
    QByteArray table(256, '\0');
    // The table runs backwards, so entry 10 holds 245 and a table copied from the wrong place or
    // in the wrong order would show.
    for (int i = 0; i < 256; ++i) table[i] = char(255 - i);
    const SImageFilterParam f = ZQToneImageFilterParam(
        {{QStringLiteral("Contrast"), 5},
         {QStringLiteral("Inverse"), 1},
         {QStringLiteral("EmphasisEdge"), (2 << 16) | 1},
         {QStringLiteral("GrayGammaTable"), table},
         {QStringLiteral("RedGammaTable"), QByteArray(255, '\x01')},
         {QStringLiteral("EPubFilter"), 3}});
    EXPECT_EQ(f.Contrast, 5);
    EXPECT_EQ(f.Inverse, 1);
    // The number packs 2 in its upper half and 1 in its lower half, and has to arrive whole.
    EXPECT_EQ(f.EmphasisEdge, uint32_t((2 << 16) | 1));
    EXPECT_TRUE(f.hasGrayGammaTable);
    EXPECT_EQ(f.GrayGammaTable[10], 245);
    EXPECT_FALSE(f.hasRedGammaTable) << "255 bytes are no table";
    EXPECT_EQ(f.EPubFilter, 3);
    // Entries left out of the dictionary get defaults that are not zero: -1 here and 1 for the
    // orientation below.
    EXPECT_EQ(f.GrayToBin, -1) << "absent: the page is not binarised";
    EXPECT_EQ(f.Orientation, 1);
}
