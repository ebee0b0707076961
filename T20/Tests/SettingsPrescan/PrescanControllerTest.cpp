// The prescan category of the settings window controller: taking a prescan image through
// the preview filter, the zoom and mode buttons, the prescan check box, and the layout of
// the preview area and the scan-area strip.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QWidget>

#include <cstring>
#include <memory>

#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "Core/IZQDriver.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "ScriptedDriver.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPreviewFrameView.h"
#include "ui/ZQUIClasses.h"

namespace {

// A driver whose only work is the preview filter: every status query fails.
class FilterDriver : public ScriptedDriver {
public:
    // The mode is read afresh in each ApplyImageFilter call, so a test may change it after the
    // controller has been made, as long as it does so before setScanImage.
    enum class Mode { InPlaceInvert, Turn, Fail };
    Mode mode = Mode::InPlaceInvert;
    // Counts calls, not successes: the Fail mode is counted too, because the increment comes
    // before the mode is looked at.
    int calls = 0;

    uint32_t GetStatus(const char*, void*) override { return 1; }
    uint32_t GetLocationID() override { return 0; }

    // Pixels, size and row length are all in-out parameters. The in-place mode changes the bytes
    // and leaves the four of them alone; the turning mode replaces all four, so a caller has to
    // read them back after a successful call. Zero is the success value.
    uint32_t ApplyImageFilter(uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                              uint32_t, uint32_t samplesPerPixel, uint32_t, const SImageFilterParam&) override {
        ++calls;
        if (mode == Mode::Fail) return 1;
        if (mode == Mode::InPlaceInvert) {
            // Steps through the rows by bytesPerLine but touches just width x samplesPerPixel
            // bytes in each, so padding at the end of a row is left as it was. A grey value of 10
            // becomes 245.
            for (uint32_t y = 0; y < *height; ++y)
                for (uint32_t x = 0; x < *width * samplesPerPixel; ++x) {
                    uint8_t& v = (*pixels)[y * *bytesPerLine + x];
                    v = static_cast<uint8_t>(255 - v);
                }
            return 0;
        }
        // A quarter turn: the page comes back in a new buffer, width and height swapped.
        const uint32_t w = *height, h = *width, bpl = w * samplesPerPixel;
        // For a grey page of 40 x 60 this gives w = 60, h = 40, bpl = 60 and a buffer of 2400
        // bytes. The driver keeps no pointer to the buffer; it is handed over through *pixels.
        auto* turned = new uint8_t[static_cast<size_t>(bpl) * h];
        // One flat value is enough, since the tests of this mode look at the size of the result
        // and not at its pixels. The fill also means the caller never reads uninitialised memory.
        std::memset(turned, 77, static_cast<size_t>(bpl) * h);
        *pixels = turned;
        *width = w;
        *height = h;
        *bytesPerLine = bpl;
        return 0;
    }
};

// Makes the controller testable from outside: the using-declarations give the tests public access
// to the handlers and views they drive, and the alert is replaced by a recorder with a prepared
// answer.
class TestController : public ComKestoElectronicsT20ZQUIController {
public:
    using ComKestoElectronicsT20ZQUIController::changePrescanControls;
    using ComKestoElectronicsT20ZQUIController::changePreviewMode;
    using ComKestoElectronicsT20ZQUIController::changePreviewZoom;
    using ComKestoElectronicsT20ZQUIController::previewFrame;
    using ComKestoElectronicsT20ZQUIController::previewFrameBox;
    using ComKestoElectronicsT20ZQUIController::previewFramePos;
    using ComKestoElectronicsT20ZQUIController::previewScrollView;
    using ComKestoElectronicsT20ZQUIController::scanAreaSettingView;
    using ComKestoElectronicsT20ZQUIController::scanImage;
    using ComKestoElectronicsT20ZQUIController::showPreviewArea;
    using ComKestoElectronicsT20ZQUIController::showScanAreaSettingView;
    using ComKestoElectronicsT20ZQUIController::toolView;

    int alerts = 0;
    QStringList alertMessages;
    // The answer given to the next alerts. A test that wants a refusal sets it to false before it
    // triggers the handler.
    bool alertAnswer = true;

protected:
    // Returns at once instead of opening a window, so a test cannot hang waiting for a click. Both
    // the failed filter and the prescan question arrive here, which is why the tests check the
    // number of alerts.
    bool runPreviewAlert(const QString& message, const QString&, bool) override {
        ++alerts;
        alertMessages << message;
        return alertAnswer;
    }
};

// Holds what a controller needs to be set up: capabilities, parameters and driver. The controllers
// are locals of the test bodies, so they are destroyed before these members, whose addresses they
// were given.
class Prescan : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The path has to be in place before Make,
    // because the controller's ui files are looked up in the staged bundle.
    static void SetUpTestSuite() { kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds")); }

    // The order matters: the pool is fetched and the parameters are filled only after
    // SetupCapabilities has succeeded. A failed ASSERT here ends SetUp, and gtest then skips the
    // test body.
    void SetUp() override {
        ASSERT_TRUE(caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}));
        pool = caps.Pool();
        caps.SetupUserInterfaceParameters(&parameters);
        // The variant is typed by the exact pointer type, so the address is stored as IZQDriver*
        // and not as FilterDriver*; a lookup for the interface pointer would not match the derived
        // type.
        parameters.insert(QStringLiteral("ScannerObject"), QVariant::fromValue<IZQDriver*>(&driver));
    }

    // Builds a controller over the fixture's parameters; scanning chooses between the scanning
    // dialog and the settings-only one. The checks are EXPECT and not ASSERT because gtest's fatal
    // assertions need a function that returns void, so the controller is returned even after a
    // failed check.
    std::unique_ptr<TestController> Make(bool scanning) {
        auto controller = std::make_unique<TestController>();
        // Checked before the setup call so that a missing ui file is reported by its name rather
        // than by some later failure.
        EXPECT_NE(controller->mainWindow(), nullptr) << "KestZQUI.ui was not found in the staged bundle";
        EXPECT_TRUE(controller->setupMainUIWithParam(&parameters, scanning));
        EXPECT_NE(controller->previewFrame(), nullptr) << "KestZQUI+Prescan.ui was not loaded";
        return controller;
    }

    // The advanced mode without the mode switch's reset.
    static void SelectAdvancedMode(TestController& controller) {
        QTabWidget* tab = controller.settingModeTab();
        // Holds back the tab widget's signals until the function returns, so the handlers
        // connected to a tab change do not run while the index is set.
        const QSignalBlocker quiet(tab);
        // The advanced mode is taken to be the last tab, whatever the number of tabs.
        tab->setCurrentIndex(tab->count() - 1);
    }

    // For an 8-bit format fill() writes the value straight into each byte, and qGray of an equal
    // red, green and blue gives the same value back. The tests can therefore compare pixels with
    // the number passed in here.
    static QImage GreyPage(int width, int height, uint8_t value) {
        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(value);
        return image;
    }

    // A tag that is not found counts as disabled. Where a test must tell the two apart, it checks
    // ViewWithTag for null separately. The isEnabled() result also takes the parents into account,
    // so a disabled container makes its children read as disabled.
    static bool Enabled(QWidget* container, int tag) {
        QWidget* w = ViewWithTag(container, tag);
        return w != nullptr && w->isEnabled();
    }

    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    // Passed to the controller by address in Make, so it must stay alive and in place while a
    // controller exists.
    QVariantMap parameters;
    // Also handed out by address, inside the parameters. Each test gets a fresh fixture and so
    // starts with calls at 0 and the in-place mode.
    FilterDriver driver;
};

}  // namespace

// The second value of the pair passed with the image, true here, marks a positioning prescan. Such
// an image skips the filter, takes its base size from the scan-area capabilities and does not
// count as a scan image.
TEST_F(Prescan, PositioningPrescanShowsTheUnfilteredImageOnTheStoredArea) {
    auto controller = Make(true);
    // A letter-sized area in 1/1200 inch.
    ASSERT_NE(SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_WIDTH, 10200.0f), 0);
    // 10200 / 1200 is 8.5 inches and 13200 / 1200 is 11 inches.
    ASSERT_NE(SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_HEIGHT, 13200.0f), 0);
    const float areaWidth = GetCapFloatValue(pool, CCAP_KDIM_SCANAREA_WIDTH);
    const float areaHeight = GetCapFloatValue(pool, CCAP_KDIM_SCANAREA_HEIGHT);
    // Reading the values back proves that the pool took them unchanged; otherwise the base sizes
    // below would be compared with a limited area.
    ASSERT_EQ(areaWidth, 10200.0f);
    ASSERT_EQ(areaHeight, 13200.0f);
    // The page's sides are far from the area's, so a base size taken from the image by mistake
    // would show up at once.
    const QImage page = GreyPage(90, 120, 40);

    controller->setScanImage(page, {150, true});
    ComKestoElectronicsT20ZQPreviewFrameView* view = controller->previewFrame();
    EXPECT_EQ(driver.calls, 0);
    // The in-place filter would have turned 40 into 215.
    EXPECT_EQ(qGray(view->previewImage().pixel(0, 0)), 40);
    EXPECT_EQ(view->baseSize(), QSizeF(areaWidth, areaHeight));
    EXPECT_EQ(view->baseResolution(), 1200.0f);
    EXPECT_EQ(view->previewResolution(), 150.0f);
    EXPECT_FALSE(controller->hasScanImage());

    // Turned data orientation swaps the page's sides.
    ASSERT_NE(SetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION, 2), 0);
    // The page is set again after the capability has changed, and the same image now gives a base
    // size of 13200 x 10200.
    controller->setScanImage(page, {150, true});
    EXPECT_EQ(view->baseSize(), QSizeF(areaHeight, areaWidth));
}

// The counterpart of the positioning case: with false as the second value the page goes through
// the driver, and one base unit is one pixel of the filtered page at the prescan's own resolution.
TEST_F(Prescan, APrescanFilteredInPlaceIsShownAndLocksTheWindowAsAScanImage) {
    auto controller = Make(true);
    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    ComKestoElectronicsT20ZQPreviewFrameView* view = controller->previewFrame();
    // The filter has already run when setScanImage returns; no event loop is needed for the first
    // pass.
    EXPECT_EQ(driver.calls, 1);
    EXPECT_EQ(controller->alerts, 0);
    ASSERT_TRUE(view->hasPreviewImage());
    EXPECT_EQ(qGray(view->previewImage().pixel(5, 5)), 245);
    // The prescan image itself stays unfiltered for the next re-filter.
    EXPECT_EQ(qGray(controller->scanImage().pixel(5, 5)), 10);
    EXPECT_EQ(view->baseSize(), QSizeF(40, 60));
    EXPECT_EQ(view->baseResolution(), 200.0f);
    EXPECT_TRUE(controller->hasScanImage());
}

TEST_F(Prescan, APageTurnedByTheFilterGivesTheBaseSize) {
    auto controller = Make(true);
    // The driver reports 60 x 40 for a page of 40 x 60. Expecting the turned size shows that the
    // base size follows the filter's outputs and not the image passed in.
    driver.mode = FilterDriver::Mode::Turn;
    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    ComKestoElectronicsT20ZQPreviewFrameView* view = controller->previewFrame();
    ASSERT_TRUE(view->hasPreviewImage());
    EXPECT_EQ(view->previewImage().size(), QSize(60, 40));
    EXPECT_EQ(view->baseSize(), QSizeF(60, 40));
}

TEST_F(Prescan, AFailingFilterAlertsAndLeavesNoPreview) {
    auto controller = Make(true);
    driver.mode = FilterDriver::Mode::Fail;
    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    EXPECT_EQ(controller->alerts, 1);
    EXPECT_FALSE(controller->previewFrame()->hasPreviewImage());
    // Although an image was handed over, without a filtered preview the controller does not report
    // a scan image.
    EXPECT_FALSE(controller->hasScanImage());
    // Drops whatever delayed calls are still queued for this controller before it goes out of
    // scope at the end of the test.
    controller->cancelPreviousPerformRequests();
}

TEST_F(Prescan, DroppingThePreviewReturnsToZoomOneWithoutDragging) {
    auto controller = Make(true);
    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    // Zoom and drag mode are moved away from their resting values first; otherwise the checks
    // after the drop would pass without any reset.
    controller->previewFrame()->setZoomRatio(4.0f);
    controller->previewFrame()->setDragImageMode(true);
    // A null image is the way to drop the preview. The base resolution then goes from the
    // prescan's 200 back to 1200.
    controller->setScanImage(QImage(), {});
    EXPECT_FALSE(controller->previewFrame()->hasPreviewImage());
    EXPECT_EQ(controller->previewFrame()->zoomRatio(), 1.0f);
    EXPECT_FALSE(controller->previewFrame()->dragImageMode());
    EXPECT_EQ(controller->previewFrame()->baseResolution(), 1200.0f);
    EXPECT_FALSE(controller->hasScanImage());
}

// Tag 701 steps the zoom up and 702 steps it down; 703 and 704 show crop mode and drag-image mode.
// The zoom decides both which buttons are enabled and which of the two modes is on.
TEST_F(Prescan, ZoomButtonsStepAndEnableByZoomAndImage) {
    auto controller = Make(true);
    SelectAdvancedMode(*controller);
    QWidget* window = controller->mainWindow();
    ComKestoElectronicsT20ZQPreviewFrameView* view = controller->previewFrame();

    // Without an image (and with the preview area shown for a custom area) all three are off.
    controller->showPreviewArea(true, false);
    controller->syncPrescanUI();
    EXPECT_FALSE(Enabled(window, 701));
    EXPECT_FALSE(Enabled(window, 702));
    EXPECT_FALSE(Enabled(window, 704));

    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    // Fatal on purpose: the buttons are looked up below the window, and a box outside it would
    // make every lookup fail and read as disabled.
    ASSERT_EQ(controller->previewFrameBox()->parentWidget(), window) << "a scan image shows the preview area";
    // At zoom 1 the only way is up: there is no smaller step to go to and nothing outside the view
    // to pan to.
    EXPECT_TRUE(Enabled(window, 701));
    EXPECT_FALSE(Enabled(window, 702));
    EXPECT_FALSE(Enabled(window, 704));

    controller->changePreviewZoom(701);
    EXPECT_EQ(view->zoomRatio(), 2.0f);
    EXPECT_TRUE(view->dragImageMode()) << "a zoomed scan image pans";
    EXPECT_EQ(GetItemIntValue(window, 704), 1);
    EXPECT_EQ(GetItemIntValue(window, 703), 0);
    EXPECT_TRUE(Enabled(window, 702));
    EXPECT_TRUE(Enabled(window, 704));

    // Three more steps take the zoom from 2 through 4 and 6 to 8, the largest one, where zooming
    // in is switched off.
    for (int i = 0; i < 3; ++i) controller->changePreviewZoom(701);
    EXPECT_EQ(view->zoomRatio(), 8.0f);
    EXPECT_FALSE(Enabled(window, 701));

    // Four steps lead back through 6, 4 and 2 to 1. Reaching 1 also leaves drag-image mode and
    // selects the crop button again.
    for (int i = 0; i < 4; ++i) controller->changePreviewZoom(702);
    EXPECT_EQ(view->zoomRatio(), 1.0f);
    EXPECT_FALSE(view->dragImageMode());
    EXPECT_FALSE(Enabled(window, 702));
    EXPECT_FALSE(Enabled(window, 704));
    EXPECT_EQ(GetItemIntValue(window, 703), 1);
}

TEST_F(Prescan, ModeButtonsSwitchBetweenCropAndDragImage) {
    auto controller = Make(true);
    controller->showPreviewArea(true, false);
    // The handler gets the button's tag directly, so the switch is tested without an image and
    // without a click.
    controller->changePreviewMode(704);
    EXPECT_TRUE(controller->previewFrame()->dragImageMode());
    EXPECT_EQ(GetItemIntValue(controller->toolView(), 704), 1);
    EXPECT_EQ(GetItemIntValue(controller->toolView(), 703), 0);
    controller->changePreviewMode(703);
    EXPECT_FALSE(controller->previewFrame()->dragImageMode());
    EXPECT_EQ(GetItemIntValue(controller->toolView(), 703), 1);
}

TEST_F(Prescan, SettingsOnlyDialogWithoutImageHidesScanAndOffersItsOwnButtons) {
    auto controller = Make(false);
    QWidget* window = controller->mainWindow();
    // Both values are tried because the button layout must be the same with the prescan off and
    // on.
    for (int prescan : {0, 1}) {
        ASSERT_NE(SetCapSIntValue(pool, CCAP_KDI_PRESCAN, prescan), 0);
        controller->syncPrescanUI();
        // The test asks for isHidden() and not isVisible(): the window is never shown here, so
        // isVisible() would be false for each widget, hidden or not.
        EXPECT_TRUE(ViewWithTag(window, 600)->isHidden()) << "prescan " << prescan;
        for (int tag : {2, 3}) {
            EXPECT_FALSE(ViewWithTag(window, tag)->isHidden()) << "tag " << tag << " prescan " << prescan;
            EXPECT_TRUE(ViewWithTag(window, tag)->isEnabled()) << "tag " << tag << " prescan " << prescan;
        }
    }
}

TEST_F(Prescan, ScanningDialogTitlesTheScanButtonByTheImage) {
    auto controller = Make(true);
    SelectAdvancedMode(*controller);
    QWidget* window = controller->mainWindow();
    controller->syncPrescanUI();
    EXPECT_EQ(GetItemString(window, 600), QStringLiteral("Scan"));
    EXPECT_TRUE(ViewWithTag(window, 2)->isHidden()) << "neither prescan nor settings-only";
    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    // The same button, tag 600, is retitled when a scan image arrives; the text is the only thing
    // that tells the two states apart here.
    EXPECT_EQ(GetItemString(window, 600), QStringLiteral("Continue Scan"));
    // The prescan box is looked up in currentView(), the view of the selected mode, and not in the
    // whole window.
    EXPECT_FALSE(Enabled(controller->currentView(), 430)) << "the prescan box is locked while a scan image is shown";
}

TEST_F(Prescan, LabelsOfTheModeViewGreyWithThePrescanBox) {
    auto controller = Make(true);
    QWidget* view = controller->currentView();
    ASSERT_TRUE(controller->isSimpleMode());
    // The view becomes the label's Qt parent and deletes it, so the test does not.
    auto* label = new ComKestoElectronicsT20FStaticTextField(view);
    label->setRelatedControl(ViewWithTag(view, 430));
    ASSERT_NE(ViewWithTag(view, 430), nullptr);
    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    // Makes sure the box really is locked; only then does the label's state say anything about the
    // link between the two.
    ASSERT_FALSE(Enabled(view, 430));
    EXPECT_FALSE(label->isEnabled());
    controller->setScanImage(QImage(), {});
    EXPECT_TRUE(label->isEnabled());
}

TEST_F(Prescan, TickingPrescanWithColourDetectionAsksFirst) {
    auto controller = Make(true);
    // With page type detection on, ticking the prescan box needs the user's consent before the
    // capability is written.
    ASSERT_NE(SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE, 1), 0);
    QWidget* view = controller->currentView();
    ASSERT_NE(ViewWithTag(view, 430), nullptr);

    controller->alertAnswer = false;
    // Setting the box in code does not run the handler, as the single alert below shows, so each
    // change is followed by an explicit changePrescanControls().
    SetItemIntValue(view, 430, 1);
    controller->changePrescanControls();
    EXPECT_EQ(controller->alerts, 1);
    // A refusal undoes both sides: the box is cleared again and the capability stays at 0, so the
    // window and the pool agree.
    EXPECT_EQ(GetItemIntValue(view, 430), 0);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), 0);

    controller->alertAnswer = true;
    SetItemIntValue(view, 430, 1);
    controller->changePrescanControls();
    // The counter is never reset, so 2 means exactly one new question.
    EXPECT_EQ(controller->alerts, 2);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), 1);

    // Unticking never asks.
    SetItemIntValue(view, 430, 0);
    controller->changePrescanControls();
    EXPECT_EQ(controller->alerts, 2);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), 0);
}

TEST_F(Prescan, UntickingPrescanResetsToneOnlyInTheSimpleMode) {
    // The defaults are read before the loop because both rounds write to the same pool; reading
    // them inside would pick up what the previous round left.
    const float defaultBrightness = GetCapFloatValue(pool, ICAP_BRIGHTNESS);
    const int32_t defaultTextContrast = GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST);
    for (bool simple : {true, false}) {
        auto controller = Make(true);
        if (!simple) SelectAdvancedMode(*controller);
        // Tone values must differ from the defaults and be accepted by the pool, or a missing
        // reset could not be seen.
        ASSERT_NE(SetCapFloatValue(pool, ICAP_BRIGHTNESS, defaultBrightness + 100.0f), 0);
        ASSERT_NE(SetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST, defaultTextContrast + 10), 0);
        // Prescan is on in the pool while the box is off, which is the state the handler finds
        // when the user unticks the box.
        ASSERT_NE(SetCapSIntValue(pool, CCAP_KDI_PRESCAN, 1), 0);
        SetItemIntValue(controller->currentView(), 430, 0);
        controller->changePrescanControls();
        EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), 0);
        if (simple) {
            EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), defaultBrightness);
            EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST), defaultTextContrast);
        } else {
            EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), defaultBrightness + 100.0f);
            EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST), defaultTextContrast + 10);
        }
    }
}

TEST_F(Prescan, PreviewAreaGrowsTheWindowOnceAndKeepsTheBoxDistanceFromTheTop) {
    auto controller = Make(true);
    QWidget* window = controller->mainWindow();
    QWidget* box = controller->previewFrameBox();
    QWidget* tab = controller->settingModeTab();
    ASSERT_NE(box->parentWidget(), window) << "prescan is off: the preview starts hidden";
    window->setGeometry(100, 100, 700, 800);
    // Read after setGeometry and before the preview is shown, so it is the reference for both the
    // shift and the way back.
    const int tabX = tab->x();

    // The box is 300 wide at x 10, so the window grows by 312 on its left.
    controller->showPreviewArea(true, false);
    controller->showPreviewArea(true, false);
    // The second call adds nothing. The left edge goes to -212 and the width to 1012, so the right
    // edge stays at 800, where it was.
    EXPECT_EQ(window->geometry(), QRect(100 - 312, 100, 700 + 312, 800));
    EXPECT_EQ(box->parentWidget(), window);
    // The box starts 40 below the top and leaves 60 free at the bottom: 700 high in a window of
    // 800.
    EXPECT_EQ(box->geometry(), QRect(10, 40, 300, 800 - 40 - 60));
    EXPECT_EQ(controller->toolView()->geometry(), QRect(10, 8, 300, 30));
    EXPECT_EQ(tab->x(), tabX + 312);

    // Hiding keeps the box's distance from the top and cuts the window at the tab view, less
    // the window's own inset before it: the window is back where it was, as wide as it was.
    box->setGeometry(10, 50, 300, 690);
    controller->showPreviewArea(false, false);
    // Hiding takes the box out of the window altogether; the tests use its parent to tell whether
    // the preview is shown.
    EXPECT_NE(box->parentWidget(), window);
    // The distance from the top is remembered here and used the next time the area is shown.
    EXPECT_EQ(controller->previewFramePos(), 50);
    EXPECT_EQ(window->geometry(), QRect(100, 100, 700, 800));
    EXPECT_EQ(tab->x(), tabX);
    EXPECT_EQ(window->minimumWidth(), window->maximumWidth()) << "the width is fixed while hidden";

    // A taller window gives a taller box, still 50 from the top.
    window->setGeometry(window->x(), window->y(), window->width(), 900);
    controller->showPreviewArea(true, false);
    // The remembered 50 replaces the initial 40, giving a height of 790.
    EXPECT_EQ(box->geometry(), QRect(10, 50, 300, 900 - 50 - 60));
}

TEST_F(Prescan, ScanAreaStripTakesTheBottomOfTheBox) {
    auto controller = Make(true);
    QWidget* box = controller->previewFrameBox();
    QWidget* preview = controller->previewScrollView();
    auto* strip = new QWidget;
    // The strip's own height decides how much it takes from the box; 60 is chosen here.
    strip->resize(300, 60);
    controller->setScanAreaSettingView(strip);
    // The numbers below rest on this height: 380 - 60 leaves 320 for the preview, and the strip
    // starts at y 320.
    ASSERT_EQ(box->size(), QSize(300, 380));

    controller->showScanAreaSettingView(true, true);
    EXPECT_EQ(strip->parentWidget(), box);
    EXPECT_EQ(strip->geometry(), QRect(0, 320, 300, 60));
    EXPECT_EQ(preview->geometry(), QRect(-1, 1, 300, 320));
    // Showing a strip that is already shown must not take its 60 points a second time.
    controller->showScanAreaSettingView(true, false);
    EXPECT_EQ(strip->geometry(), QRect(0, 320, 300, 60));

    controller->showScanAreaSettingView(false, true);
    // The strip leaves the box but is not deleted, and the preview gets the full 380 back.
    EXPECT_NE(strip->parentWidget(), box);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(preview->geometry(), QRect(-1, 1, 300, 380));
}

TEST_F(Prescan, ToneChangesReFilterOnceAfterTheLastOne) {
    auto controller = Make(true);
    controller->setScanImage(GreyPage(40, 60, 10), {200, false});
    // The base for the count below: setting the image has already filtered once.
    ASSERT_EQ(driver.calls, 1);
    controller->requestImageFilter();
    controller->requestImageFilter();
    // Two requests leave a single pending call, keyed by the controller's address, so a run of
    // quick tone changes costs one filter pass.
    EXPECT_EQ(kd::Delayed::pendingCount(controller.get()), 1);
    // The delayed call needs a running event loop. The loop ends as soon as the count reaches 2,
    // and five seconds is just the upper limit.
    EXPECT_TRUE(kd::MainThread::runEventLoopUntil([&] { return driver.calls == 2; }, 5.0));
    EXPECT_EQ(kd::Delayed::pendingCount(controller.get()), 0);

    controller->requestImageFilter();
    // A cancelled request leaves nothing queued, so no filter call can follow once the test is
    // over.
    controller->cancelImageFilterRequest();
    EXPECT_EQ(kd::Delayed::pendingCount(controller.get()), 0);
}
