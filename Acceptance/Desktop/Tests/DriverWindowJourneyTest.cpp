// The driver's settings window as a person uses it from Pellora: opened by the job's driver
// button, it is a dialog of Pellora's window and stays over it until it closes.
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
    kTagCustomArea = 182,
    kTagAreaWidth = 185,
    kTagAreaHeight = 186,
    kTagScan = 600,
    kTagPreview = 601,
    kTagZoomIn = 701,
    kTagCropMode = 703,
};

const QString kPreviewClass = QStringLiteral("ComKestoElectronicsT20ZQPreviewFrameView");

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

}  // namespace
