// The scan area: the preview frame's crop rectangle, the size fields and the area
// capabilities kept in step.
#include <QAbstractButton>
#include <QLineEdit>

#include "BasicTestSupport.h"
#include "Foundation/NotificationCenter.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQUIClasses.h"

namespace {

// Writes straight to the capabilities, past the window, so a test can plant a stored area that the
// preview frame does not know yet.
void Area(CCapPool* pool, int x, int y, int w, int h) {
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_X, x);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_Y, y);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH, w);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT, h);
}

// The capabilities are integers, so the rectangle holds whole numbers and one exact comparison
// covers all four values.
QRectF StoredArea(CCapPool* pool) {
    return QRectF(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_X), GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_Y),
                  GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH), GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT));
}

}  // namespace

class ScanArea : public BasicTest {
protected:
    // The maximum paper, so the page is the scanner's physical 10208 x 16800.
    void SetUp() override {
        BasicTest::SetUp();
        SetCap(CCAP_KDIM_PAPERSIZE, -1);
    }
    // Searches the main window only, so the answer is null while the size strip is out of it.
    QWidget* Field(BasicController& c, int tag) { return ViewWithTag(c.mainWindow(), tag); }
    void TypeSize(BasicController& c, int tag, const QString& text) {
        auto* field = dynamic_cast<ComKestoElectronicsT20FTextField*>(Field(c, tag));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        // Stands for the user committing the entry; the strip test below sets a text without this
        // and has the controller collect it instead.
        field->performAction();
    }
    // Clicks only an unchecked box, since a click on a checked one would switch the custom area
    // off. The last assertion proves that the click reached the capability. A failed ASSERT leaves
    // this helper but not the test that called it.
    void AllowCustomArea(BasicController& c) {
        auto* box = qobject_cast<QAbstractButton*>(ViewWithTag(c.currentView(), 182));
        ASSERT_NE(box, nullptr);
        if (!box->isChecked()) box->click();
        ASSERT_EQ(Cap(CCAP_KDIM_CUSTOM_SCANAREA), 1);
    }
};

TEST_F(ScanArea, ResetSetsThePageUpForTheCurrentPaper) {
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
    auto window = Make();
    window->basic().setAreaCropRect(QRectF(10, 10, 500, 500));
    window->basic().resetScanArea();
    // Held by reference: the expectations after the second reset read the new page through this
    // same frame.
    const auto& frame = window->basic().areaFrame();
    EXPECT_EQ(frame.baseResolution, 1200);
    EXPECT_EQ(frame.baseWidth, 10208);
    EXPECT_EQ(frame.baseHeight, 16800);
    // The minimum is 64 pixels at the scan resolution, in base units: 64 * 1200 / 300 = 256.
    EXPECT_EQ(frame.minCropWidth, 256);
    EXPECT_EQ(frame.cropRect, QRectF(0, 0, 10208, 16800));
    EXPECT_EQ(frame.infoMessage, ZQBasicLocalized(QStringLiteral("Advance EmptyPreview Info")));

    // Orientation 2 is a quarter turn, so the page's width comes from the paper's height and its
    // height from the paper's width.
    SetCap(CCAP_KDI_DATAORIENTATION, 2);
    const QVariantMap a4 = papers->value("OriginalPapers").toList().first().toMap();
    SetCap(CCAP_KDIM_PAPERSIZE, a4.value("ID").toInt());
    window->basic().resetScanArea();
    EXPECT_EQ(frame.baseWidth, a4.value("Height").toDouble());
    EXPECT_EQ(frame.baseHeight, a4.value("Width").toDouble());
}

TEST_F(ScanArea, QuarterTurnDecidesAndShowsTheSameRectangle) {
    SetCap(CCAP_KDI_DATAORIENTATION, 2);
    auto window = Make();
    AllowCustomArea(*window);
    ASSERT_EQ(window->basic().areaFrame().baseWidth, 16800);
    window->basic().setAreaCropRect(QRectF(1000, 2000, 3000, 4000));
    window->basic().decideScanArea(false);
    // The crop's y and height become the stored x and width. The stored y counts from the other
    // end of the 16800 side: 16800 - 1000 - 3000 = 12800.
    EXPECT_EQ(StoredArea(pool), QRectF(2000, 12800, 4000, 3000));
    // Puts another crop in place first, so that the rectangle expected below can only come from
    // the capabilities, turned back: x = 16800 - 12800 - 3000 = 1000.
    window->basic().setAreaCropRect(QRectF(0, 0, 16800, 10208));
    window->basic().syncScanArea();
    EXPECT_EQ(window->basic().areaFrame().cropRect, QRectF(1000, 2000, 3000, 4000));
}

TEST_F(ScanArea, AnAreaOutsideTheScannerFrameShowsTheWholeFrame) {
    auto window = Make();
    // Only the width exceeds the scanner (20000 against 10208). The area is dropped as a whole,
    // not clipped: the height of 3000 would fit, yet 16800 is shown.
    Area(pool, 0, 0, 20000, 3000);
    window->basic().syncScanArea();
    EXPECT_EQ(window->basic().areaFrame().cropRect, QRectF(0, 0, 10208, 16800));
}

TEST_F(ScanArea, WithoutCustomAreaTheWholePageIsDecided) {
    SetCap(CCAP_KDI_DATAORIENTATION, 4);
    auto window = Make();
    // The custom area box is left off, so this crop must have no effect on what is decided.
    window->basic().setAreaCropRect(QRectF(100, 100, 3000, 3000));
    window->basic().decideScanArea(false);
    // (0, 0, 16800, 10208) in the turned frame is the whole 10208 x 16800 page.
    EXPECT_EQ(StoredArea(pool), QRectF(0, 0, 10208, 16800));
}

TEST_F(ScanArea, APreviewWithoutTrackingWritesNothing) {
    auto window = Make();
    Area(pool, 1, 2, 3000, 4000);
    // With an image present and the custom area off, deciding leaves the stored area alone; the
    // test above has the same box state without an image and gets the whole page written.
    window->setPreviewImage(true);
    window->basic().decideScanArea(false);
    EXPECT_EQ(StoredArea(pool), QRectF(1, 2, 3000, 4000));
}

TEST_F(ScanArea, TypingASizeMovesTheCropAndTypingItAgainOnlyReformats) {
    SetCap(CCAP_KDIM_UNIT, 1);
    auto window = Make();
    AllowCustomArea(*window);
    // Unit 1 shows inches with two decimals: 10208 / 1200 = 8.506..., shown as 8.51.
    EXPECT_EQ(GetItemString(window->mainWindow(), 185), QStringLiteral("8.51"));
    EXPECT_EQ(GetItemString(window->mainWindow(), 180), QStringLiteral("\""));
    auto* width = dynamic_cast<ComKestoElectronicsT20FTextField*>(Field(*window, 185));
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(width->shouldChangeText(0, width->text().size(), QStringLiteral("2.5")));
    TypeSize(*window, 185, QStringLiteral("2"));
    // 2 inches * 1200 base units = 2400.
    EXPECT_EQ(window->basic().areaFrame().cropRect.width(), 2400);
    EXPECT_EQ(GetItemString(window->mainWindow(), 185), QStringLiteral("2.00"));
    // Taken after the first entry, which changed the size and may have cleared the favourite
    // itself; only the repeated entry is measured from here.
    const int clears = window->favoriteClears;
    TypeSize(*window, 185, QStringLiteral("2"));
    EXPECT_EQ(GetItemString(window->mainWindow(), 185), QStringLiteral("2.00"));
    EXPECT_EQ(window->basic().areaFrame().cropRect.width(), 2400);
    // An entry that leaves the size as it was must not cost the user the chosen favourite.
    EXPECT_EQ(window->favoriteClears, clears);
    // Nothing reaches the capabilities until the area is decided.
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_WIDTH), 10208);
    window->basic().decideScanArea(false);
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_WIDTH), 2400);
}

TEST_F(ScanArea, TheStripOutOfTheWindowKeepsItsTextsButGivesNothingToTake) {
    SetCap(CCAP_KDIM_UNIT, 1);
    auto window = Make();
    // No custom area: the strip is out of the window, yet already shows the stored area.
    ASSERT_EQ(Field(*window, 185), nullptr);
    ASSERT_NE(window->scanAreaSettingView(), nullptr);
    EXPECT_EQ(GetItemString(window->scanAreaSettingView(), 185), QStringLiteral("8.51"));
    EXPECT_EQ(GetItemString(window->scanAreaSettingView(), 186), QStringLiteral("14.00"));
    // The same tag that the main window does not find is reached through the strip itself, which
    // exists whether or not it is shown.
    auto* outside = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(window->scanAreaSettingView(), 185));
    ASSERT_NE(outside, nullptr);
    const QRectF before = window->basic().areaFrame().cropRect;
    outside->setText(QStringLiteral("3"));
    // A text in the detached strip must not be taken as input: 3 inches would make the crop 3600
    // wide, but it stays as it was.
    window->basic().refrectScanAreaControls();
    EXPECT_EQ(window->basic().areaFrame().cropRect, before);

    // In the window a typed size is taken at once.
    AllowCustomArea(*window);
    auto* width = dynamic_cast<ComKestoElectronicsT20FTextField*>(Field(*window, 185));
    ASSERT_NE(width, nullptr);
    width->setText(QStringLiteral("3"));
    window->basic().refrectScanAreaControls();
    // The same call and the same text now count, because the strip is in the window: 3 * 1200 =
    // 3600.
    EXPECT_EQ(window->basic().areaFrame().cropRect.width(), 3600);
}

TEST_F(ScanArea, TypedSizesStayWithinThePageAndTheMinimum) {
    // Unit 0 shows pixels at the scan resolution, so at 300 dpi one pixel is 1200 / 300 = 4 base
    // units.
    SetCap(CCAP_KDIM_UNIT, 0);
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
    auto window = Make();
    AllowCustomArea(*window);
    auto* height = dynamic_cast<ComKestoElectronicsT20FTextField*>(Field(*window, 186));
    ASSERT_NE(height, nullptr);
    // Pixel sizes are whole numbers, so the decimal point that an inch entry may contain is
    // refused here, as is a six-digit number.
    EXPECT_FALSE(height->shouldChangeText(0, 0, QStringLiteral(".")));
    EXPECT_FALSE(height->shouldChangeText(0, height->text().size(), QStringLiteral("123456")));
    TypeSize(*window, 186, QStringLiteral("10"));
    // 10 pixels would be 40 base units; the crop is raised to the minimum of 256, and the field is
    // rewritten to the 64 pixels that this makes.
    EXPECT_EQ(window->basic().areaFrame().cropRect.height(), 256);
    EXPECT_EQ(GetItemString(window->mainWindow(), 186), QStringLiteral("64"));
    // Starting at x = 5000 leaves 10208 - 5000 = 5208 units to the page's edge. The 9000 pixels
    // typed next ask for 36000, and the width is cut to fit while the left edge stays.
    window->basic().setAreaCropRect(QRectF(5000, 0, 3000, 3000));
    TypeSize(*window, 185, QStringLiteral("9000"));
    EXPECT_EQ(window->basic().areaFrame().cropRect.width(), 10208 - 5000);
}

TEST_F(ScanArea, PixelSizesShowAtLeastSixtyFour) {
    SetCap(CCAP_KDIM_UNIT, 0);
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
    auto window = Make();
    AllowCustomArea(*window);
    // At 4 units a pixel the width of 200 is only 50 pixels and is shown as 64, while the height
    // of 3000 shows its true 750.
    QVariant rect(QRectF(0, 0, 200, 3000));
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("PreviewFrameCropChanging"), &rect);
    EXPECT_EQ(GetItemString(window->mainWindow(), 185), QStringLiteral("64"));
    EXPECT_EQ(GetItemString(window->mainWindow(), 186), QStringLiteral("750"));
}

TEST_F(ScanArea, ADragEndingElsewhereClearsTheFavourite) {
    auto window = Make();
    // A drag that ends on the rectangle it began with changes nothing, so the favourite stays.
    QVariant same(window->basic().areaFrame().cropRect);
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("PreviewFrameCropChanged"), &same);
    EXPECT_EQ(window->favoriteClears, 0);
    QVariant moved(QRectF(10, 10, 3000, 3000));
    // A step within a drag must neither clear the favourite nor become the rectangle that the end
    // is compared with; otherwise the final notification, which carries the same rectangle, would
    // look like no move.
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("PreviewFrameCropChanging"), &moved);
    EXPECT_EQ(window->favoriteClears, 0);
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("PreviewFrameCropChanged"), &moved);
    EXPECT_EQ(window->favoriteClears, 1);
}

TEST_F(ScanArea, DeskewBlocksTheCustomAreaButKeepsTheBoxState) {
    auto window = Make();
    AllowCustomArea(*window);
    window->basic().setAreaCropRect(QRectF(100, 100, 3000, 3000));
    window->basic().decideScanArea(false);
    EXPECT_EQ(StoredArea(pool), QRectF(100, 100, 3000, 3000));

    qobject_cast<QAbstractButton*>(ViewWithTag(window->currentView(), 120))->click();
    EXPECT_EQ(Cap(CCAP_KDI_DESKEW), 1);
    EXPECT_FALSE(ViewWithTag(window->currentView(), 182)->isEnabled());
    EXPECT_FALSE(window->basic().areaFrame().mouseTracker);
    EXPECT_EQ(Cap(CCAP_KDIM_CUSTOM_SCANAREA), 1);
    // The capability for the custom area is still 1, but deskew has stopped the tracking, and that
    // decides: the whole page replaces the stored 3000 x 3000 area.
    window->basic().decideScanArea(false);
    EXPECT_EQ(StoredArea(pool), QRectF(0, 0, 10208, 16800));
}

TEST_F(ScanArea, CustomAreaBoxTracksTheCropOnlyWithoutAPreview) {
    auto window = Make();
    EXPECT_FALSE(window->basic().areaFrame().mouseTracker);
    AllowCustomArea(*window);
    EXPECT_TRUE(window->basic().areaFrame().mouseTracker);
    window->setPreviewImage(true);
    // Brings the box and the frame in line after the image has appeared; the custom area was on,
    // so the image alone accounts for the change.
    window->basic().syncAreaSelectionUI();
    EXPECT_FALSE(window->basic().areaFrame().mouseTracker);
    EXPECT_FALSE(ViewWithTag(window->currentView(), 182)->isEnabled());
}

TEST_F(ScanArea, SimpleModeNeverTracks) {
    // Set before the window is made, so that the simple mode has a custom area to disregard.
    SetCap(CCAP_KDIM_CUSTOM_SCANAREA, 1);
    auto window = Make(true, false);
    EXPECT_FALSE(window->basic().areaFrame().mouseTracker);
    EXPECT_EQ(window->basic().areaFrame().infoMessage, ZQBasicLocalized(QStringLiteral("Simple EmptyPreview Info")));
}

TEST_F(ScanArea, PrescanDecisionWritesTheWholePaper) {
    const QVariantMap a5 = papers->value("OriginalPapers").toList().at(1).toMap();
    SetCap(CCAP_KDIM_PAPERSIZE, a5.value("ID").toInt());
    auto window = Make();
    // Plants a small area that differs from the paper in all four values, so the result cannot be
    // a leftover.
    Area(pool, 5, 5, 100, 100);
    window->basic().decideScanArea(true);
    EXPECT_EQ(StoredArea(pool), QRectF(0, 0, a5.value("Width").toInt(), a5.value("Height").toInt()));
}

TEST_F(ScanArea, APaperIDWithoutAnEntryGivesTheWholeScanner) {
    // An ID that the paper list does not hold must fall back to the scanner's full size, both in
    // the frame and in the area decided.
    SetCap(CCAP_KDIM_PAPERSIZE, 77);
    auto window = Make();
    window->basic().resetScanArea();
    EXPECT_EQ(window->basic().areaFrame().baseWidth, 10208);
    EXPECT_EQ(window->basic().areaFrame().baseHeight, 16800);
    window->basic().decideScanArea(false);
    EXPECT_EQ(StoredArea(pool), QRectF(0, 0, 10208, 16800));
}
