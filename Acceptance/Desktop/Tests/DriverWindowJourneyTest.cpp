// The driver's settings window as a person uses it from Pellora, opened by the job's driver
// button: a dialog of Pellora's window that stays over it; one Preview feeds one sheet and
// shows its page as paper (never a negative) beside the settings, not over them, in every
// colour mode; an area dragged on the preview is the size of the page the job then writes.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>

#include "DesktopJourney.h"
#include "PageImage.h"
#include "PelFuncSettingMdl.h"
#include "PelScanSettingMdl.h"

using namespace desktop;
using acceptance::SampleSheet;

namespace {

constexpr int kTagScanSettings = 3014;
constexpr int kTagDriverButton = 4016;

// The settings window's controls.
enum DriverTag : int {
    kTagDriverCancel = 2,
    kTagDriverOK = 3,
    kTagColorMode = 100,
    kTagPaperSize = 102,
    kTagResolution = 103,
    kTagAreaWidth = 185,
    kTagAreaHeight = 186,
    kTagPreview = 601,
    kTagZoomIn = 701,
};

const QString kPreviewClass = QStringLiteral("ComKestoElectronicsT20ZQPreviewFrameView");

// Pixel types of the driver's settings.
enum PixelType : unsigned short { kBlackAndWhite = 0, kGray = 1, kColour = 2 };

struct PreviewCase {
    const char* name;
    PixelType pixelType;
};
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

// The sheets in the scanner's feeder, -1 when it does not answer.
int SheetsInFeeder()
{
    const acceptance::RunResult status = acceptance::RunProgram(
        acceptance::StagedProgram("virtual-scanner"), {QStringLiteral("ctl"), QStringLiteral("status")}, 30);
    const QString label = QStringLiteral("feeder: ");
    const qsizetype at = status.output.indexOf(label);
    if (status.exitCode != 0 || at < 0)
        return -1;
    const qsizetype end = status.output.indexOf(QLatin1Char(' '), at + label.size());
    return status.output.mid(at + label.size(), end - at - label.size()).toInt();
}

// The share of an image's pixels at least as light as `level`.
double LightShare(const QImage& image, int level)
{
    qint64 light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            light += qGray(image.pixel(x, y)) >= level;
    return image.isNull() ? 0.0 : double(light) / (double(image.width()) * image.height());
}

// The white sheet drawn in the preview: the bounding box of its white pixels, on the screen.
QRect SheetOnScreen(const QImage& preview, const QPoint& origin)
{
    int left = preview.width(), top = preview.height(), right = -1, bottom = -1;
    for (int y = 0; y < preview.height(); ++y) {
        for (int x = 0; x < preview.width(); ++x) {
            if (qGray(preview.pixel(x, y)) < 250)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top) + origin, QPoint(right, bottom) + origin);
}

// A length the settings window shows in millimetres, in inches.
double Inches(const QJsonObject& field) { return field.value(QStringLiteral("text")).toString().toDouble() / 25.4; }

// The settings window in a map.
std::optional<QJsonObject> DriverWindowIn(const WidgetMap& map)
{
    for (const QJsonValue& v : map.windows()) {
        const QJsonObject w = v.toObject();
        if (w.value(QStringLiteral("title")).toString().endsWith(QLatin1String(" Settings")) &&
            map.tagged(kTagColorMode, &w))
            return w;
    }
    return std::nullopt;
}

class DriverWindowJourney : public DesktopJourney {
protected:
    // Stores a job that scans with the driver's own settings into one PDF in `folder`;
    // `configure` sets the driver's settings it starts from.
    bool StoreDriverJob(const QString& folder, const std::function<void(PelScanSettingMdl&)>& configure)
    {
        return acceptance::StorePelloraJob(
            2,
            [&](PelJobListSettingMdl& job) {
                PelScanSettingMdl& scan = *job.jList_ScanSettingMdl();
                scan.setScnStResType(PelScanSettingMdl::Res150);
                scan.setIsFullAutoMode(false);
                scan.setIsUseDriverSetting(true);
                scan.setICAP_XRESOLUTION(150.0f);
                scan.setICAP_YRESOLUTION(150.0f);
                configure(scan);
                acceptance::SaveIntoOneFile(job, acceptance::JobFile::Pdf, folder);
                job.jList_FuncSettingMdl()->setIsAddOCR(false, 0);
            },
            &error);
    }

    // The settings window in the map, once it is shown.
    std::optional<QJsonObject> DriverWindow(PelloraAtDesk& pel, double seconds = 60.0)
    {
        std::optional<QJsonObject> found;
        pel.waitForMap([&](const WidgetMap& map) { return (found = DriverWindowIn(map)).has_value(); }, seconds);
        return found;
    }

    // A control of the settings window as the map shows it now.
    std::optional<QJsonObject> DriverControl(PelloraAtDesk& pel, int tag)
    {
        const std::optional<QJsonObject> window = DriverWindow(pel, 10.0);
        return window ? pel.map().tagged(tag, &*window) : std::nullopt;
    }

    // Clicks a control of the settings window once it is shown and enabled.
    bool ClickDriverTag(PelloraAtDesk& pel, int tag, double seconds = 60.0)
    {
        std::optional<QJsonObject> found;
        if (!pel.waitForMap(
                [&](const WidgetMap& map) {
                    const std::optional<QJsonObject> window = DriverWindowIn(map);
                    found = window ? map.tagged(tag, &*window) : std::nullopt;
                    return found && found->value(QStringLiteral("enabled")).toBool();
                },
                seconds))
            return false;
        pel.desk().click(CentreOf(*found));
        return true;
    }

    // Opens the settings window by the job's driver button.
    void OpenDriverWindow(PelloraAtDesk& pel)
    {
        ASSERT_NO_FATAL_FAILURE(SelectJob(pel, QStringLiteral("Acceptance")));
        // The button is in the job's scan settings, which open first.
        ASSERT_TRUE(pel.clickTag(kTagScanSettings)) << pel.describe();
        ASSERT_TRUE(pel.clickTag(kTagDriverButton)) << pel.describe();
        ASSERT_TRUE(DriverWindow(pel)) << "the driver's settings window did not open\n" << pel.describe();
        ASSERT_TRUE(pel.waitForWindow(QStringLiteral(" Settings"), 30.0)) << pel.describe();
    }

    // The whole US Letter sheet as the driver's custom scan area, which the preview shows.
    static void LetterArea(PelScanSettingMdl& scan)
    {
        scan.setCCAP_KDI_DESKEW(0);
        scan.setCCAP_KDI_DETECTPAGESIZE(0);
        scan.setCCAP_KDIM_CUSTOM_SCANAREA(1);
        scan.setCCAP_KDIM_SCANAREA_X(0);
        scan.setCCAP_KDIM_SCANAREA_Y(0);
        scan.setCCAP_KDIM_SCANAREA_WIDTH(10200);   // 8.5 in at 1/1200 in
        scan.setCCAP_KDIM_SCANAREA_HEIGHT(13200);  // 11 in
    }

    // The preview as the settings window shows it once its page has come: the preview's
    // visible part on the screen. Fails when no page comes.
    void WaitForPreviewedPage(PelloraAtDesk& pel, QRect* seen)
    {
        std::optional<QJsonObject> preview;
        ASSERT_TRUE(pel.waitForMap(
            [&](const WidgetMap& map) {
                const std::optional<QJsonObject> window = DriverWindowIn(map);
                if (!window)
                    return false;
                const std::vector<QJsonObject> views = map.ofClass(kPreviewClass, &*window);
                const std::optional<QJsonObject> zoomIn = map.tagged(kTagZoomIn, &*window);
                const std::optional<QJsonObject> previewButton = map.tagged(kTagPreview, &*window);
                // Zooming in is offered only while the preview holds a page.
                if (views.empty() || !zoomIn || !zoomIn->value(QStringLiteral("enabled")).toBool())
                    return false;
                if (previewButton && !previewButton->value(QStringLiteral("enabled")).toBool())
                    return false;
                preview = views.front();
                return true;
            },
            120.0))
            << "the preview shows no page\n" << pel.describe();
        *seen = RectOf(preview->value(QStringLiteral("seen")).toObject());
    }

    // The settings a person sets beside the preview are all in sight, none under the preview.
    void ExpectSettingsBesidePreview(PelloraAtDesk& pel, const QRect& preview)
    {
        const std::optional<QJsonObject> window = DriverWindow(pel, 10.0);
        ASSERT_TRUE(window) << pel.describe();
        for (int tag : {kTagColorMode, kTagPaperSize, kTagResolution}) {
            const std::optional<QJsonObject> control = pel.map().tagged(tag, &*window);
            ASSERT_TRUE(control) << "setting " << tag << " is not shown\n" << pel.describe();
            const QRect rect = RectOf(*control);
            EXPECT_FALSE(rect.intersects(preview)) << "the preview covers setting " << tag << " (\""
                                                  << control->value(QStringLiteral("text")).toString().toStdString()
                                                  << "\")";
            EXPECT_EQ(RectOf(control->value(QStringLiteral("seen")).toObject()), rect)
                << "setting " << tag << " is cut off";
            EXPECT_TRUE(pel.desk().screen().contains(rect)) << "setting " << tag << " is off the screen";
        }
    }

    // The page in the preview reads as paper: mostly light, with dark print, never the
    // dark sheet with light print of a negative.
    void ExpectPaperNotNegative(PelloraAtDesk& pel, const QRect& preview)
    {
        const QImage shot = pel.desk().screenshot(preview);
        ASSERT_FALSE(shot.isNull());
        EXPECT_GE(LightShare(shot, 200), 0.6) << "the preview is dark: a negative";
        EXPECT_LT(LightShare(shot, 100), 0.995) << "the preview shows no print";
    }
};

using DriverWindowJourneyTest = DriverWindowJourney;

TEST_F(DriverWindowJourneyTest, TheSettingsWindowOpenedFromAJobStaysOverPellorasWindowUntilItCloses)
{
    const QString output = acceptance::FreshFolder("driver-output");
    ForgetPelloraSettings();
    ASSERT_TRUE(StoreDriverJob(output, [](PelScanSettingMdl&) {})) << error.toStdString();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({}, &error)) << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(OpenDriverWindow(pel));
    // A dialog of Pellora's main window, over it.
    const std::optional<TopWindow> settings = pel.waitForWindow(QStringLiteral(" Settings"), 30.0);
    const std::optional<TopWindow> main = pel.window(QStringLiteral("Pellora"));
    ASSERT_TRUE(settings && main) << pel.describe();
    EXPECT_EQ(settings->transientFor, main->id) << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});

    ASSERT_TRUE(ClickDriverTag(pel, kTagDriverCancel));
    EXPECT_TRUE(WaitFor([&] { return !pel.window(QStringLiteral(" Settings")); }, 30.0)) << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});
}

// Preview in the settings-only window: one sheet fed of the three in the feeder, its page
// shown as paper beside the settings in every colour mode.
class SettingsOnlyPreview : public DriverWindowJourney, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(SettingsOnlyPreview, OnePreviewFeedsOneSheetAndShowsItsPageBesideTheSettings)
{
    const PreviewCase& c = GetParam();
    const QString output = acceptance::FreshFolder("preview-output");
    ForgetPelloraSettings();
    ASSERT_TRUE(StoreDriverJob(output, [&](PelScanSettingMdl& scan) {
        LetterArea(scan);
        scan.setICAP_PIXELTYPE(c.pixelType);
    })) << error.toStdString();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({SampleSheet(QStringLiteral("letter-memo"), false),
                                 SampleSheet(QStringLiteral("a4-report"), false),
                                 SampleSheet(QStringLiteral("a5-notice"), false)},
                                &error))
        << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(OpenDriverWindow(pel));
    ASSERT_EQ(SheetsInFeeder(), 3);

    ASSERT_TRUE(ClickDriverTag(pel, kTagPreview)) << pel.describe();
    QRect preview;
    ASSERT_NO_FATAL_FAILURE(WaitForPreviewedPage(pel, &preview));
    EXPECT_EQ(SheetsInFeeder(), 2) << "one Preview fed another number of sheets";
    ExpectPaperNotNegative(pel, preview);
    ExpectSettingsBesidePreview(pel, preview);
    EXPECT_EQ(pel.windowFaults(), QStringList{});

    ASSERT_TRUE(ClickDriverTag(pel, kTagDriverCancel));
    EXPECT_TRUE(WaitFor([&] { return !pel.window(QStringLiteral(" Settings")); }, 30.0)) << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(ColourModes, SettingsOnlyPreview,
                         ::testing::Values(PreviewCase{"Colour", kColour}, PreviewCase{"Gray", kGray},
                                           PreviewCase{"BlackAndWhite", kBlackAndWhite}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scan area dragged on the preview, kept by OK: the job then writes pages of that size.
TEST_F(DriverWindowJourneyTest, AnAreaDraggedOnThePreviewIsTheSizeOfThePageTheJobWrites)
{
    const QString output = acceptance::FreshFolder("area-output");
    ForgetPelloraSettings();
    ASSERT_TRUE(StoreDriverJob(output, [](PelScanSettingMdl& scan) {
        LetterArea(scan);
        scan.setICAP_PIXELTYPE(kGray);
    })) << error.toStdString();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({SampleSheet(QStringLiteral("letter-memo"), false),
                                 SampleSheet(QStringLiteral("letter-memo"), false)},
                                &error))
        << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(OpenDriverWindow(pel));
    ASSERT_TRUE(ClickDriverTag(pel, kTagPreview)) << pel.describe();
    QRect preview;
    ASSERT_NO_FATAL_FAILURE(WaitForPreviewedPage(pel, &preview));

    // The area is the whole sheet: its lower right corner is dragged to the sheet's middle.
    const QRect sheet = SheetOnScreen(pel.desk().screenshot(preview), preview.topLeft());
    ASSERT_GT(sheet.width(), 100) << "no sheet in the preview";
    const std::optional<QJsonObject> widthBefore = DriverControl(pel, kTagAreaWidth);
    ASSERT_TRUE(widthBefore) << pel.describe();
    pel.desk().drag(sheet.bottomRight() - QPoint(1, 1), sheet.center());
    std::optional<QJsonObject> width, height;
    ASSERT_TRUE(pel.waitForMap(
        [&](const WidgetMap& map) {
            const std::optional<QJsonObject> window = DriverWindowIn(map);
            if (!window)
                return false;
            width = map.tagged(kTagAreaWidth, &*window);
            height = map.tagged(kTagAreaHeight, &*window);
            return width && height && width->value(QStringLiteral("text")) != widthBefore->value(QStringLiteral("text"));
        },
        30.0))
        << "the dragged area is not shown in its fields\n"
        << pel.describe();
    // About half the sheet each way, as dragged.
    EXPECT_NEAR(Inches(*width), 4.25, 0.5) << width->value(QStringLiteral("text")).toString().toStdString();
    EXPECT_NEAR(Inches(*height), 5.5, 0.6) << height->value(QStringLiteral("text")).toString().toStdString();
    EXPECT_EQ(pel.windowFaults(), QStringList{});

    ASSERT_TRUE(ClickDriverTag(pel, kTagDriverOK));
    ASSERT_TRUE(WaitFor([&] { return !pel.window(QStringLiteral(" Settings")); }, 30.0)) << pel.describe();
    ASSERT_NO_FATAL_FAILURE(RunStoredJob(pel));
    const std::vector<std::string> files = acceptance::FilesIn(output);
    ASSERT_EQ(files.size(), 1u);
    std::string failure;
    constexpr int kDpi = 50;
    const std::vector<acceptance::Page> pages = acceptance::RenderPdf(files.front(), kDpi, &failure);
    ASSERT_EQ(pages.size(), 1u) << failure;
    EXPECT_NEAR(pages[0].width / double(kDpi), Inches(*width), 0.1);
    EXPECT_NEAR(pages[0].height / double(kDpi), Inches(*height), 0.1);
    EXPECT_EQ(pel.windowFaults(), QStringList{});
}

}  // namespace
