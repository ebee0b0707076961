// The enhancement panel built alone, without the settings window's controller: fakes of the
// settings model, the panel host, the preview, the scanner and the alerts stand in for the
// window.
#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <vector>

#include "../SettingsWindow/PanelFakes.h"
#include "CDataSourcePreferences.h"
#include "CapValueFunctions.h"
#include "Foundation/Bundle.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQEnhanceAlert.h"
#include "ui/ZQEnhancePanel.h"
#include "ui/ZQSettingsWindowTags.h"

namespace {

// Keeps two separate maps: setupInfo, empty unless a test fills it, is what scannerInfo answers,
// while info is what a fresh read delivers. Clearing reachable makes the three requests fail.
struct FakeScannerPort : IZQScannerPort {
    QVariantMap setupInfo;
    QVariantMap info{{"ScannerName", "Model T20"}, {"RollerCount", 0u}, {"PadCount", 0u}};
    bool reachable = true;
    std::vector<bool> clearedPads;
    const QVariantMap& scannerInfo() const override { return setupInfo; }
    bool enhanceGetScannerInfo(QVariantMap* read) override {
        // On failure the caller's map is left untouched.
        if (reachable) *read = info;
        return reachable;
    }
    bool enhanceClearRollerCount(bool pad) override {
        // Noted before the answer, so a request that fails is still recorded.
        clearedPads.push_back(pad);
        return reachable;
    }
    bool enhanceSetMaxScanLength(uint32_t) override { return reachable; }
};

// Shows nothing: it notes each alert's message key and gives the same answer until the test
// changes it.
struct FakeAlerts : IZQEnhanceDialogs {
    int answer = kZQEnhanceAlertOK;
    QStringList keys;
    int runEnhanceAlert(const ZQEnhanceAlert& alert) override {
        keys << alert.messageKey;
        return answer;
    }
};

// What the panel told while this listened.
struct Told : QObject {
    explicit Told(ZQEnhancePanel& panel) {
        // Passing this as the context ends the connection when the listener is destroyed, which in
        // the test happens before the panel goes.
        QObject::connect(&panel, &ZQEnhancePanel::areaOutdated, this, [this] { ++areaOutdated; });
    }
    int areaOutdated = 0;
};

class EnhancePanelAlone : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds")); }
    void SetUp() override {
        // Removes what an earlier test may have saved, before the model is set up.
        QFile::remove(CDataSourcePreferences::FilePath());
        ASSERT_TRUE(model.setUp());
        host.simpleShown = false;
        // Comes after the model's setup and the host's mode, since the panel is built on both.
        panel = std::make_unique<ZQEnhancePanel>(model, host, preview, scanner, alerts);
        panel->initImageEnhanceUI();
        panel->initExtraSettingUI();
    }

    FakeModel model;
    FakeHost host;
    FakePreview preview;
    FakeScannerPort scanner;
    FakeAlerts alerts;
    // Declared last and so destroyed first, while the fakes it was given still exist.
    std::unique_ptr<ZQEnhancePanel> panel;
};

}  // namespace

TEST_F(EnhancePanelAlone, PutsItsViewsIntoTheHostsModeViews) {
    ASSERT_NE(panel->simpleView, nullptr);
    ASSERT_NE(panel->advanceView, nullptr);
    EXPECT_EQ(panel->simpleView->parentWidget(), host.simple);
    EXPECT_EQ(panel->advanceView->parentWidget(), host.advanced);
    EXPECT_NE(panel->imagePalette, nullptr);
}

TEST_F(EnhancePanelAlone, ARotationWritesTheModelAndOutdatesTheScanArea) {
    Told told(*panel);
    QWidget* rotate = ViewWithTag(panel->imagePalette, +ZQTag::ImageRotate);
    ASSERT_NE(rotate, nullptr);
    // Sets the control without relying on a click; the handler is then called by hand and turns
    // the control's value 2 into orientation 3.
    SetItemIntValue(panel->imagePalette, ZQTag::ImageRotate, 2);
    panel->changeImageRotateControls(rotate);
    EXPECT_EQ(GetCapSIntValue(model.pool, CCAP_KDI_DATAORIENTATION), 3);
    EXPECT_EQ(told.areaOutdated, 1);
}

// Cancel must reach the scanner with nothing. After OK the button's tag picks the counter: the
// roller sends false, the pad sends true.
TEST_F(EnhancePanelAlone, ACounterResetAsksThenClearsThroughTheScannerPort) {
    const struct {
        int answer;
        ZQTag button;
        std::vector<bool> cleared;
    } cases[] = {
        {kZQEnhanceAlertCancel, ZQTag::MaintenanceRollerReset, {}},
        {kZQEnhanceAlertOK, ZQTag::MaintenanceRollerReset, {false}},
        {kZQEnhanceAlertOK, ZQTag::MaintenancePadReset, {true}},
    };
    for (const auto& c : cases) {
        // The fakes live through the whole loop, so their records are emptied for each case.
        scanner.clearedPads.clear();
        alerts.keys.clear();
        alerts.answer = c.answer;
        auto button = std::make_unique<QWidget>();
        button->setProperty("tag", +c.button);
        panel->resetRollerCounter(button.get());
        // Both buttons ask with the same message, and ask exactly once, even when the answer is
        // Cancel.
        EXPECT_EQ(alerts.keys, QStringList{QStringLiteral("ResetRollerCounter")});
        EXPECT_EQ(scanner.clearedPads, c.cleared) << "answer " << c.answer;
    }
}
