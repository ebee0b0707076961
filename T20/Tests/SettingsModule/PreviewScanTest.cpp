// The settings window's preview through a host: the Preview button shows the scanned page
// and the area set on it is what the following scan delivers; with the prescan box ticked,
// Scan shows the page first and the scan that continues transfers that same sheet; and a
// prescan choice saved with the settings makes a later scan show its preview instead of
// failing.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ModuleHost.h"
#include "kd/TwainCustom.h"

using namespace modulehost;

namespace {

constexpr int kTagCancel = 2;
constexpr int kTagOK = 3;
constexpr int kTagAdvancedScan = 600;
constexpr int kTagAdvancedPreview = 601;
constexpr int kTagPrescanBox = 430;
constexpr int kTagCustomArea = 182;
constexpr int kTagAreaWidth = 185;
constexpr int kTagAreaHeight = 186;

// Share of the pixels darker than mid-grey.
double DarkShare(const QImage& image) {
    if (image.isNull()) return 0;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    long dark = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) dark += row[x] < 100 ? 1 : 0;
    }
    return double(dark) / double(grey.width() * grey.height());
}

double DarkShare(const Page& page) {
    if (page.bytes.empty()) return 0;
    const long dark = std::count_if(page.bytes.begin(), page.bytes.end(), [](uint8_t v) { return v < 100; });
    return double(dark) / double(page.bytes.size());
}

bool Heard(TW_INT16 message) { return std::find(sHeard.begin(), sHeard.end(), message) != sHeard.end(); }

void TypeInto(QWidget* window, int tag, const QString& text) {
    auto* field = qobject_cast<QLineEdit*>(ModuleHost::Control(window, tag));
    ASSERT_NE(field, nullptr) << "no field " << tag;
    field->selectAll();
    QTest::keyClicks(field, text);
}

class PreviewScan : public ModuleHost {
protected:
    // The sheets in the feeder, the source open in the advanced mode and its window up.
    QWidget* OpenWindowWithSheets(int sheets) {
        const std::string sheet = Sheet();
        EXPECT_FALSE(sheet.empty());
        std::vector<std::string> load{"load"};
        for (int i = 0; i < sheets; ++i) load.push_back(sheet);
        if (sheets > 0) Ctl(load);
        OpenAdvancedGrey();
        EXPECT_EQ(Enable(true), TWRC_SUCCESS);
        return SettingsWindow();
    }
    // The advanced mode without its reset question; a grey single page at 150 dpi.
    void OpenAdvancedGrey() {
        WritePreferences({{QStringLiteral("SettingMode"), 1}, {QStringLiteral("ResetMessageNotDisplayed"), true}});
        OpenSource();
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
        ASSERT_EQ(SetResolution(150.0f), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
    }
    // The window's Scan button, then the page the host was told of, taken by memory
    // transfer; no alert on the way.
    Page ScanFromTheWindow(QWidget* window) {
        Page page;
        Click(window, kTagAdvancedScan);
        EXPECT_TRUE(QTest::qWaitFor([] { return Heard(MSG_XFERREADY); }, 20000)) << "the host hears of the page";
        EXPECT_EQ(TransferPage(page), TWRC_XFERDONE) << "condition " << Status();
        EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
        return page;
    }
    // A sheet of 4 by 5 inches, its middle third black.
    static std::string Sheet() { return BlockSheet("block.pgm", 1200, 1500, 400, 500, 800, 1000); }
    // The same sheet's blank back.
    static std::string BlankSide() { return BlockSheet("blank.pgm", 1200, 1500, 0, 0, 0, 0); }
    // The sheets left in the feeder.
    static int SheetsInFeeder() {
        const std::string status = ScannerStatus();
        const size_t at = status.find("feeder: ");
        return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 8);
    }
};

}  // namespace

TEST_F(PreviewScan, PreviewShowsThePageAndTheScanDeliversTheAreaSetOnIt) {
    QWidget* window = OpenWindowWithSheets(2);
    ASSERT_NE(window, nullptr);

    // The preview places a custom area.
    Click(window, kTagCustomArea);
    const double empty = DarkShare(RenderedPreview(window));
    Click(window, kTagAdvancedPreview);
    EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
    EXPECT_FALSE(Heard(MSG_XFERREADY)) << "a preview is the window's own";
    ASSERT_EQ(SettingsWindow(), window);
    EXPECT_GT(DarkShare(RenderedPreview(window)), empty + 0.005) << "the black block of the sheet shows in the preview";

    // An area of 50 by 60 mm, typed into the fields under the preview.
    TypeInto(window, kTagAreaWidth, QStringLiteral("50"));
    TypeInto(window, kTagAreaHeight, QStringLiteral("60"));
    const Page page = ScanFromTheWindow(window);
    EXPECT_NEAR(page.info.ImageWidth, 50 / 25.4 * 150, 2);
    EXPECT_NEAR(page.info.ImageLength, 60 / 25.4 * 150, 2);
    EXPECT_EQ(page.pendingAfter, 0);
}

TEST_F(PreviewScan, ScanWithPreviewShowsThePageAndThenTransfersTheSameSheet) {
    // One sheet only: a second feed would find the feeder empty.
    QWidget* window = OpenWindowWithSheets(1);
    ASSERT_NE(window, nullptr);

    Click(window, kTagPrescanBox);
    ASSERT_EQ(CurrentInt(CCAP_KDI_PRESCAN), 1) << "the box is the prescan choice";
    Click(window, kTagAdvancedScan);
    EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
    EXPECT_FALSE(Heard(MSG_XFERREADY)) << "the host hears of the page once the user continues";
    ASSERT_EQ(SettingsWindow(), window);
    EXPECT_GT(DarkShare(RenderedPreview(window)), 0.005);

    const Page page = ScanFromTheWindow(window);
    EXPECT_GT(DarkShare(page), 0.015) << "the previewed sheet, not a second feed";
    EXPECT_EQ(page.pendingAfter, 0);
}

TEST_F(PreviewScan, ASavedPrescanChoiceShowsThePreviewOfTheNextScanInsteadOfFailingIt) {
    QWidget* window = OpenWindowWithSheets(2);
    ASSERT_NE(window, nullptr);
    // The box ticked and a scan with preview started: the choice is saved with the settings.
    Click(window, kTagPrescanBox);
    Click(window, kTagAdvancedScan);
    Click(window, kTagCancel);
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    ASSERT_EQ(Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    open = false;
    sAlerts.clear();
    sHeard.clear();

    // A scan without the dialog in the next session.
    ASSERT_EQ(SettingsWindow(), nullptr);
    OpenSource();
    EXPECT_EQ(CurrentInt(CCAP_KDI_PRESCAN), 1) << "the choice was saved";
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    ASSERT_TRUE(QTest::qWaitFor([] { return SettingsWindow() != nullptr; }, 20000)) << "the preview window opens";
    window = SettingsWindow();
    EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
    EXPECT_GT(DarkShare(RenderedPreview(window)), 0.005);
    EXPECT_GT(DarkShare(ScanFromTheWindow(window)), 0.015);
}

TEST_F(PreviewScan, AnEmptyFeederAlertsOnceAndLeavesTheNextPreviewWorking) {
    QWidget* window = OpenWindowWithSheets(0);
    ASSERT_NE(window, nullptr);
    Click(window, kTagCustomArea);
    const double empty = DarkShare(RenderedPreview(window));
    Click(window, kTagAdvancedPreview);
    EXPECT_EQ(sAlerts.size(), 1u) << "the scanner's own alert, and no second one for the preview";
    EXPECT_FALSE(Heard(MSG_XFERREADY));
    sAlerts.clear();

    const std::string sheet = Sheet();
    Ctl({"load", sheet, sheet});
    Click(window, kTagAdvancedPreview);
    EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
    EXPECT_GT(DarkShare(RenderedPreview(window)), empty + 0.005);
    // And the scan after it delivers its page.
    EXPECT_GT(DarkShare(ScanFromTheWindow(window)), 0.015);
}

TEST_F(PreviewScan, APositioningPreviewShowsThePageInItsOwnTonesInEveryColourMode) {
    // A ninth of the sheet is black; a negative would show eight ninths dark.
    const struct {
        const char* name;
        TW_UINT16 pixelType;
    } modes[] = {{"grey", TWPT_GRAY}, {"black and white", TWPT_BW}, {"colour", TWPT_RGB}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        Ctl({"load", Sheet()});
        OpenAdvancedGrey();
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, mode.pixelType), TWRC_SUCCESS);
        ASSERT_EQ(Enable(true), TWRC_SUCCESS);
        QWidget* window = SettingsWindow();
        ASSERT_NE(window, nullptr);
        auto* area = qobject_cast<QAbstractButton*>(Control(window, kTagCustomArea));
        ASSERT_NE(area, nullptr);
        if (!area->isChecked()) Click(window, kTagCustomArea);
        Click(window, kTagAdvancedPreview);
        EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
        const QImage preview = RenderedPreview(window);
        ASSERT_FALSE(preview.isNull()) << "the preview is shown";
        // The page fills a part of the preview; the black block a ninth of the page.
        const double dark = DarkShare(preview);
        EXPECT_GT(dark, 0.01) << "the black block shows";
        EXPECT_LT(dark, 0.3) << "the white sheet shows white";
        CloseSource();
        sAlerts.clear();
    }
}

TEST_F(PreviewScan, PreviewInTheSettingsOnlyDialogFeedsOneSheetAndShowsIt) {
    // The job's own settings: a preview feeds one sheet whatever they are.
    const struct {
        const char* name;
        bool duplex;
        TW_UINT32 transferCount;
        TW_UINT32 autoFeed;
    } settings[] = {{"one page", false, 1, 0}, {"a duplex batch", true, 0xFFFF, 1}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        const std::string sheet = Sheet();
        Ctl({"load", sheet, sheet, sheet});
        OpenAdvancedGrey();
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, setting.transferCount), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_AUTOFEED, TWTY_BOOL, setting.autoFeed), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, setting.duplex ? 1 : 0), TWRC_SUCCESS);
        TW_USERINTERFACE ui{};
        ui.ShowUI = 1;
        ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui), TWRC_SUCCESS);
        enabled = true;
        QWidget* window = SettingsWindow();
        ASSERT_NE(window, nullptr);

        const int before = SheetsInFeeder();
        Click(window, kTagAdvancedPreview);
        EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
        EXPECT_EQ(SheetsInFeeder(), before - 1) << "one sheet fed for one preview\n" << ScannerStatus();
        const QImage preview = RenderedPreview(window);
        ASSERT_FALSE(preview.isNull()) << "the page fed is shown";
        EXPECT_GT(DarkShare(preview), 0.01);
        EXPECT_FALSE(Heard(MSG_XFERREADY));

        // OK ends the dialog without a scan.
        Click(window, kTagOK);
        EXPECT_TRUE(QTest::qWaitFor([] { return Heard(MSG_CLOSEDSOK); }, 5000));
        EXPECT_FALSE(Heard(MSG_XFERREADY));
        CloseSource();
        sAlerts.clear();
        sHeard.clear();
    }
}

TEST_F(PreviewScan, TheBlankBackOfAPreviewedSheetIsSkippedWhenTheScanContinues) {
    Ctl({"load", Sheet() + "," + BlankSide()});
    OpenAdvancedGrey();
    ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(0xFFFF)), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, TWTY_INT32, 1), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    QWidget* window = SettingsWindow();
    ASSERT_NE(window, nullptr);

    Click(window, kTagPrescanBox);
    ASSERT_EQ(CurrentInt(CCAP_KDI_PRESCAN), 1);
    Click(window, kTagAdvancedScan);
    ASSERT_FALSE(Heard(MSG_XFERREADY)) << "the prescan shows the front first";
    EXPECT_GT(DarkShare(RenderedPreview(window)), 0.005);

    // Continue: the front goes to the host, its blank back does not.
    const Page front = ScanFromTheWindow(window);
    EXPECT_GT(DarkShare(front), 0.015);
    EXPECT_EQ(front.pendingAfter, 0) << "no page after the front: its back is blank";
    int more = 0;
    for (Page page = front; page.pendingAfter != 0 && more < 3; ++more) {
        page = Page();
        ASSERT_EQ(TransferPage(page), TWRC_XFERDONE);
        EXPECT_GT(DarkShare(page), 0.015) << "a blank page reached the host";
    }
}
