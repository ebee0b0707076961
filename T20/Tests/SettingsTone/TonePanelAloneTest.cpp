// The tone panel built alone, without the settings window's controller: fakes of the
// settings model, the panel host, the preview and the dialogs stand in for the window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

#include "CDataSourcePreferences.h"
#include "CapValueFunctions.h"
#include "Foundation/Bundle.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "../SettingsWindow/PanelFakes.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQTonePanel.h"

namespace {

// Both calls answer 0 at once, so no modal loop can hold up a test. The counter shows whether the
// panel went through this interface.
struct FakeDialogs : IZQToneDialogs {
    int panelRuns = 0;
    int runCustomGammaAlert(const QString&, const QString&, const QString&, const QString&) override { return 0; }
    int runCustomGammaPanelLoop() override {
        ++panelRuns;
        return 0;
    }
};

class TonePanelAlone : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds")); }
    void SetUp() override {
        // The preferences file goes before the model is set up, so that settings left by an
        // earlier run cannot become this test's starting values.
        QFile::remove(CDataSourcePreferences::FilePath());
        // A failed assertion here ends SetUp, and the test body is then not run, so no test meets
        // a null panel.
        ASSERT_TRUE(model.setUp());
        panel = std::make_unique<ZQTonePanel>(model, host, preview, &dialogs);
        panel->buildToneSettingView();
        panel->initToneSettingUI();
    }

    // The panel is declared last and is therefore destroyed first, while the model, host, preview
    // and dialogs it was given still exist. Keep this order when adding members.
    FakeModel model;
    FakeHost host;
    FakePreview preview;
    FakeDialogs dialogs;
    std::unique_ptr<ZQTonePanel> panel;
};

}  // namespace

TEST_F(TonePanelAlone, PutsItsViewsIntoTheHostsModeViews) {
    ASSERT_NE(panel->simpleView, nullptr);
    ASSERT_NE(panel->advToneSettingScroller, nullptr);
    EXPECT_EQ(panel->simpleView->parentWidget(), host.simple);
    // The scroll view need not be a direct child of the advanced mode view, so ancestry is checked
    // here and not the parent.
    EXPECT_TRUE(host.advanced->isAncestorOf(panel->advToneSettingScroller));
    EXPECT_FALSE(host.simple->isAncestorOf(panel->advToneSettingScroller));
    // The scroll view took the advanced tone view from the host.
    EXPECT_FALSE(host.owned.contains(panel->advImageSettingView));
}

TEST_F(TonePanelAlone, ASliderWritesTheModelAndTellsWhatChanged) {
    // The spies start after the set-up, so signals sent while the panel was built are not counted.
    QSignalSpy userChanges(panel.get(), &ZQTonePanel::userChanged);
    QSignalSpy filterChanges(panel.get(), &ZQTonePanel::filterChanged);
    SetItemIntValue(panel->simpleView, 202, 2);  // the slider's signal runs the action
    // Index 2 is one step of 1000/127 above -1000, cut to the whole number -992.
    EXPECT_EQ(GetCapFloatValue(model.pool, ICAP_BRIGHTNESS), -992.0f);
    EXPECT_EQ(userChanges.count(), 1);
    EXPECT_EQ(filterChanges.count(), 1);
}

TEST_F(TonePanelAlone, ResetReturnsTheModelToDefaultsAndTellsBoth) {
    // Written straight into the pool, past the panel, so the value differs from the default
    // without any signal.
    SetCapFloatValue(model.pool, ICAP_CONTRAST, 333.0f);
    QSignalSpy userChanges(panel.get(), &ZQTonePanel::userChanged);
    QSignalSpy filterChanges(panel.get(), &ZQTonePanel::filterChanged);
    panel->resetToneSettings();
    EXPECT_EQ(GetCapFloatValue(model.pool, ICAP_CONTRAST), 0.0f);
    // However many capabilities the reset touches, each signal is sent once.
    EXPECT_EQ(userChanges.count(), 1);
    EXPECT_EQ(filterChanges.count(), 1);
}

TEST_F(TonePanelAlone, SimpleToneControlsFollowThePreviewsImage) {
    // The second false matters: it shows that losing the image disables the sliders again, not
    // only that they start out disabled. The panel asks for the image when it syncs, hence the
    // call in each round.
    for (const bool image : {false, true, false}) {
        preview.image = image;
        panel->syncToneSettingUI();
        for (int tag : {202, 212}) {
            QWidget* slider = ViewWithTag(panel->simpleView, tag);
            ASSERT_NE(slider, nullptr) << tag;
            EXPECT_EQ(slider->isEnabled(), image) << "slider " << tag << " with image " << image;
        }
    }
}

TEST_F(TonePanelAlone, TheCustomGammaPanelRunsThroughTheGivenDialogs) {
    ASSERT_NE(panel->customGammaPanel, nullptr);
    // The name starts out non-null, so a null string afterwards proves that an answer of 0 from
    // the dialog clears it.
    QString name = QStringLiteral("kept?");
    EXPECT_EQ(panel->runModalCustomGammaPanel(&name), 0);
    EXPECT_EQ(dialogs.panelRuns, 1);
    EXPECT_TRUE(name.isNull());
}

TEST_F(TonePanelAlone, TheFilterParametersReadTheHostsCurrentView) {
    SetItemIntValue(panel->simpleView, 202, 100);
    const QVariantMap simple = panel->currentImageFilterParam();
    // The dictionary carries the slider index 100, not the capability's value.
    EXPECT_EQ(simple.value(QStringLiteral("Brightness")).toInt(), 100);
    EXPECT_FALSE(simple.contains(QStringLiteral("EmphasisEdge")));
    // Only the host's answer changes here; the panel must ask it anew on each call instead of
    // remembering the mode.
    host.simpleShown = false;
    const QVariantMap advanced = panel->currentImageFilterParam();
    EXPECT_TRUE(advanced.contains(QStringLiteral("EmphasisEdge")));
}
