// The progress window's cancel flag and the scan panel's buttons, as the data source's idle
// timer drives them.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>

#include "driver/IDriverSettingsWindow.h"
#include "SettingsWindowTestSupport.h"
#include "ui/ZQControlsByTag.h"

namespace {

class ProgressAndScanPanel : public SettingsWindowTest {
protected:
    void SetUp() override {
        SettingsWindowTest::SetUp();
        controller = MakeReady(false);
        ASSERT_NE(controller->progressWindow(), nullptr);
        ASSERT_NE(controller->scanPanel(), nullptr);
    }
    // Destroys the controller while the capabilities and the parameters it was set up with, which
    // belong to the base fixture, are still alive.
    void TearDown() override { controller.reset(); }

    // Gives nullptr when the tag is not found or belongs to something other than a button, so a
    // caller that uses the result directly relies on the button being there.
    QAbstractButton* Button(QWidget* window, int tag) {
        return qobject_cast<QAbstractButton*>(ViewWithTag(window, tag));
    }
    QAbstractButton* ProgressCancel() { return Button(controller->progressWindow(), 2); }
    QAbstractButton* PanelButton(int tag) { return Button(controller->scanPanel(), tag); }
    QString PanelText() { return GetItemString(controller->scanPanel(), kZQTagScanPanelText); }

    std::unique_ptr<TestController> controller;
};

}  // namespace

// The cancel request shows in the button: a click disables it, and from then on idleProgress
// answers true as long as the progress window is the modal one. Showing the window again starts a
// new run with the request gone.
TEST_F(ProgressAndScanPanel, ProgressRunsModallyAndItsDisabledCancelMeansCancelled) {
    controller->showProgressWindow();
    ASSERT_TRUE(controller->progressWindow()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), controller->progressWindow());
    ASSERT_NE(ProgressCancel(), nullptr);
    EXPECT_TRUE(ProgressCancel()->isEnabled());
    EXPECT_FALSE(controller->idleProgress());

    ProgressCancel()->click();
    EXPECT_FALSE(ProgressCancel()->isEnabled());
    EXPECT_TRUE(controller->idleProgress());
    EXPECT_TRUE(controller->idleProgress());  // stays cancelled until shown again

    controller->hideProgressWindow();
    EXPECT_FALSE(controller->progressWindow()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(controller->idleProgress());  // not the modal window any more

    controller->showProgressWindow();
    EXPECT_FALSE(controller->idleProgress());
}

// abortScan asks for the cancel without a click. While the alert is the active modal window
// idleProgress answers false, but the request is kept and comes through once the alert is hidden.
TEST_F(ProgressAndScanPanel, ProgressPumpsNothingWhileAnotherWindowIsModal) {
    controller->showProgressWindow();
    controller->abortScan();
    QDialog alert;
    // Application modality with show() makes the alert the active modal window without entering a
    // nested event loop, as exec() would.
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &alert);
    EXPECT_FALSE(controller->idleProgress());
    alert.hide();
    EXPECT_TRUE(controller->idleProgress());
}

// Suspending ends only the modal state: the window stays on screen, and idleProgress answers false
// until it is resumed.
TEST_F(ProgressAndScanPanel, SuspendEndsTheModalRunAndResumeStartsItAgain) {
    controller->showProgressWindow();
    controller->suspendProgressWindow();
    EXPECT_TRUE(controller->progressWindow()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(controller->idleProgress());
    controller->resumeProgressWindow();
    EXPECT_EQ(QApplication::activeModalWidget(), controller->progressWindow());
    controller->abortScan();
    EXPECT_TRUE(controller->idleProgress());
}

// Shields do not nest. Two calls with true leave one shield, and a single call with false takes it
// away, already by the time that call returns, since no events are processed in between.
TEST_F(ProgressAndScanPanel, ShieldCoversTheVisibleSettingsWindowOnly) {
    controller->setShield(true);  // hidden window: nothing
    EXPECT_EQ(controller->mainWindow()->findChild<QWidget*>(QStringLiteral("kdShieldWindow")), nullptr);
    controller->showMainWindow();
    controller->setShield(true);
    controller->setShield(true);
    EXPECT_EQ(controller->mainWindow()->findChildren<QWidget*>(QStringLiteral("kdShieldWindow")).size(), 1);
    controller->setShield(false);
    EXPECT_EQ(controller->mainWindow()->findChild<QWidget*>(QStringLiteral("kdShieldWindow")), nullptr);
}

struct PanelFlagsCase {
    const char* name;
    uint32_t flags;
    const char* text;
    bool scanEnabled;
    bool stopEnabled;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test. TestWithParam would bring in a second Test base.
class ScanPanelFlags : public ProgressAndScanPanel, public ::testing::WithParamInterface<PanelFlagsCase> {};

TEST_P(ScanPanelFlags, FlagsEnableTheButtonsAndChooseTheText) {
    controller->updateScanPanel(GetParam().flags);
    EXPECT_EQ(PanelText(), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(PanelButton(kZQTagScanPanelScan)->isEnabled(), GetParam().scanEnabled);
    EXPECT_EQ(PanelButton(kZQTagScanPanelStop)->isEnabled(), GetParam().stopEnabled);

    // Around an alert the buttons go off and come back as the flags had them.
    controller->setScanPanelEnabled(false);
    EXPECT_FALSE(PanelButton(kZQTagScanPanelScan)->isEnabled());
    EXPECT_FALSE(PanelButton(kZQTagScanPanelStop)->isEnabled());
    // Switching back on must not simply enable both buttons. In the "started" case Scan was off
    // before the alert and has to stay off.
    controller->setScanPanelEnabled(true);
    EXPECT_EQ(PanelButton(kZQTagScanPanelScan)->isEnabled(), GetParam().scanEnabled);
    EXPECT_EQ(PanelButton(kZQTagScanPanelStop)->isEnabled(), GetParam().stopEnabled);
}

// In these rows bit 0 goes with an enabled Scan button, bit 1 with an enabled Stop button, and
// 0x10000 with the text "Scanning" in place of "Waiting". So 0x10002 gives "Scanning" with Stop
// alone enabled, and 3 gives "Waiting" with both.
INSTANTIATE_TEST_SUITE_P(ScanPanel, ScanPanelFlags,
                         ::testing::Values(PanelFlagsCase{"scanning", 0x10003, "Scanning", true, true},
                                           PanelFlagsCase{"waiting", 3, "Waiting", true, true},
                                           PanelFlagsCase{"done", 0, "Waiting", false, false},
                                           PanelFlagsCase{"started", 0x10002, "Scanning", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressAndScanPanel, PressedMarksGiveTheStatusUntilCleared) {
    // Flags 3 enable both buttons. This has to come first, because click() on a disabled button
    // does nothing and would leave no mark.
    controller->updateScanPanel(3);
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelIdle);
    PanelButton(kZQTagScanPanelScan)->click();
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelScanPressed);
    PanelButton(kZQTagScanPanelStop)->click();
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelStopPressed);
    PanelButton(kZQTagScanPanelScan)->click();  // a new press clears the older mark
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelScanPressed);
    controller->clearScanPanelButtonStatus();
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelIdle);
}

// A Stop pressed before the session must not be taken for the answer to it, so beginning the
// session clears the mark. Ending it clears the new answer too, removes the shield from the
// progress window and makes that window modal again.
TEST_F(ProgressAndScanPanel, ModalSessionClearsTheMarksAtBothEndsAndShieldsTheProgressWindow) {
    controller->showProgressWindow();
    controller->showScanPanel();
    controller->updateScanPanel(3);
    PanelButton(kZQTagScanPanelStop)->click();
    // The token returned here is what endScanPanelModalSession needs to close this same session.
    const int token = controller->beginScanPanelModalSession();
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelIdle);
    EXPECT_EQ(QApplication::activeModalWidget(), controller->scanPanel());
    EXPECT_NE(controller->progressWindow()->findChild<QWidget*>(QStringLiteral("kdShieldWindow")), nullptr);

    // The data source's wait: pump and read the status until the user answers.
    PanelButton(kZQTagScanPanelScan)->click();
    // click() has already set the mark, so this shows that pumping the session leaves an answer in
    // place.
    controller->idleScanPanel();
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelScanPressed);

    controller->endScanPanelModalSession(token);
    EXPECT_EQ(controller->scanPanelStatus(), kScanPanelIdle);
    EXPECT_EQ(controller->progressWindow()->findChild<QWidget*>(QStringLiteral("kdShieldWindow")), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), controller->progressWindow());
    EXPECT_FALSE(controller->idleProgress());  // the shield did not count as a cancel
}

// Only a real change of visibility is announced: the four calls hide, show, show, hide give two
// notifications, one for the first show and one for the last hide.
TEST_F(ProgressAndScanPanel, ShowingAndHidingThePanelIsAnnounced) {
    // Must exist before the first call, as it records only what is posted during its lifetime.
    NotificationRecorder recorder({QString::fromLatin1(kShowZQWindowNotification),
                                   QString::fromLatin1(kHideZQWindowNotification)});
    controller->hideScanPanel();  // not visible: nothing
    controller->showScanPanel();
    EXPECT_TRUE(controller->isScanPanelVisible());
    controller->showScanPanel();
    controller->hideScanPanel();
    EXPECT_FALSE(controller->isScanPanelVisible());
    ASSERT_EQ(recorder.names(), (QStringList{QString::fromLatin1(kShowZQWindowNotification),
                                             QString::fromLatin1(kHideZQWindowNotification)}));
    // The notification carries the panel itself and not a QVariant, so the raw pointer is
    // compared.
    EXPECT_EQ(recorder.posted[0].rawObject, controller->scanPanel());
}
