// The basic panel built alone, without the settings window's controller: fakes of the
// settings model, the panel host, the preview and the dialogs stand in for the window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../SettingsWindow/PanelFakes.h"
#include "CapValueFunctions.h"
#include "Foundation/Bundle.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQBasicPanel.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQSettingsWindowTags.h"

namespace {

// What the panel told while this listened: counts and the last affected panels.
struct Told : QObject {
    // Passing this as the context ends both connections when the listener is destroyed, so a
    // listener made inside a loop counts only its own round.
    explicit Told(ZQBasicPanel& panel) {
        QObject::connect(&panel, &ZQBasicPanel::userChanged, this, [this] { ++userChanges; });
        QObject::connect(&panel, &ZQBasicPanel::othersAffected, this, [this](bool a, bool b, bool c, bool d) {
            ++othersAffected;
            affected = {a, b, c, d};
        });
    }
    int userChanges = 0;
    int othersAffected = 0;
    // Holds the signal's four flags in argument order and stays empty until the first signal, so
    // it differs from four false values.
    std::vector<bool> affected;
};

// Answers at once instead of opening anything, which keeps the tests free of modal loops, and
// records each run and alert for checking.
struct FakeBasicDialogs : IZQBasicDialogs {
    int panelRuns = 0;
    std::vector<EZQPaperAlert> alerts;
    int runPaperPanelModalLoop(QWidget*) override {
        ++panelRuns;
        return 2;  // Cancel
    }
    int runPaperAlert(EZQPaperAlert alert, const QString&) override {
        alerts.push_back(alert);
        return 0;
    }
};

class BasicPanelAlone : public ::testing::Test {
protected:
    // Runs once, before the first panel of the suite is built, and points the main bundle at the
    // staged driver.
    static void SetUpTestSuite() { kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds")); }
    void SetUp() override {
        ASSERT_TRUE(model.setUp());
        // The panel is built on the fakes only after the model is ready; a failed model set-up
        // leaves the pointer null and the test body does not run.
        panel = std::make_unique<ZQBasicPanel>(model, host, preview, &dialogs);
        panel->initBasicSettingUI();
        panel->initAreaSelectionUI();
    }

    FakeModel model;
    FakeHost host;
    FakePreview preview;
    FakeBasicDialogs dialogs;
    // Declared last so that it is destroyed first, while the fakes it was built with still exist.
    std::unique_ptr<ZQBasicPanel> panel;
};

}  // namespace

TEST_F(BasicPanelAlone, PutsItsViewsIntoTheHostAndItsAreaStripIntoThePreview) {
    ASSERT_NE(panel->simpleView, nullptr);
    ASSERT_NE(panel->advanceView, nullptr);
    EXPECT_EQ(panel->simpleView->parentWidget(), host.simple);
    EXPECT_EQ(panel->advanceView->parentWidget(), host.advanced);
    ASSERT_NE(panel->areaFields, nullptr);
    EXPECT_EQ(preview.strip, panel->areaFields);
}

TEST_F(BasicPanelAlone, AColourModeChangeWritesTheModelAndTellsTheOthers) {
    const struct {
        int item;
        int32_t pixelType;
    } cases[] = {{4, TWPT_GRAY}, {5, TWPT_RGB}, {1, TWPT_BW}};
    for (const auto& c : cases) {
        Told told(*panel);
        // Setting the item does not itself report a change: the single count below comes from the
        // direct handler call.
        SetMenuItemIntValue(host.simple, ZQTag::ColorMode, c.item);
        panel->changeColorModeControls(nullptr);
        EXPECT_EQ(GetCapSIntValue(model.pool, ICAP_PIXELTYPE), c.pixelType) << "item " << c.item;
        EXPECT_EQ(told.userChanges, 1);
        EXPECT_EQ(told.othersAffected, 1);
        // The image palette and the tone follow a colour mode; the preference palette and
        // the extra settings do not.
        EXPECT_EQ(told.affected, (std::vector<bool>{true, true, false, false}));
    }
}

TEST_F(BasicPanelAlone, TheCustomPaperPanelRunsThroughTheGivenDialogs) {
    ASSERT_NE(panel->customPaperPanel, nullptr);
    // The starting text makes it visible that a cancelled run clears the name; the fake answers 2,
    // which must not come back as 1.
    QString name = QStringLiteral("kept?");
    EXPECT_NE(panel->runModalPaperEditPanel(&name), 1);
    EXPECT_EQ(dialogs.panelRuns, 1);
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(BasicPanelAlone, ACropWithoutAPreviewStaysOnThePageAndCountsAsAUserChange) {
    panel->setAreaFramePage(10200, 13200, 600, QString());
    Told told(*panel);
    panel->setAreaCropRect(QRectF(10000, 100, 5000, 100));
    // The asked crop runs from 10000 to 15000, but the page ends at 10200, so the width becomes
    // 10200 - 10000 = 200. The height of 100 is raised to 600, while the origin stays where it
    // was.
    EXPECT_EQ(panel->areaFrame().cropRect, QRectF(10000, 100, 200, 600));
    EXPECT_EQ(told.userChanges, 1);
}
