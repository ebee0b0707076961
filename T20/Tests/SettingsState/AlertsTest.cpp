// The window's alerts: the reset alert before a mode switch, the continue-mode and
// double-feed alerts the data source runs (the latter with a thumbnail made on a task of
// its own), and the roller and pad exchange reminders, in a window and in a host without
// windows. Real modal runs are answered by a click from inside the run.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include "StateTestSupport.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQImages.h"

namespace {

// Checks what the settings window's alerts answer and what they leave in the preferences. A test
// either sets answerAlert, whose return value the controller takes as the pressed button's tag, or
// calls ClickWhenShown, which arranges a real click before the blocking run starts. The outcome is
// then read from the returned tag, from alertsRun (the names of the alerts that ran), from
// Preferences() and, for a double feed, from the driver's copy flags. ExchangeAlerts repeats one
// set of checks for the roller and the pad reminder.
class Alerts : public StateTest {};

// A failed ASSERT_NE returns from this helper but not from the test that called it, so a missing
// check box is reported and the test goes on. The macro also needs the enclosing function to
// return void.
void SetDoNotShow(QWidget* alert, bool on) {
    auto* box = qobject_cast<QCheckBox*>(ViewWithTag(alert, 1001));
    ASSERT_NE(box, nullptr) << qPrintable(alert->objectName());
    box->setChecked(on);
}

}  // namespace

// ----- reset alert ----------------------------------------------------------------------

TEST_F(Alerts, TheResetAlertRunsModallyAndAnswersTheButtonsTag) {
    auto controller = MakeController();
    ASSERT_NE(controller->resetSettingsAlert(), nullptr);
    // This has to come before the modal run: the run does not return until a button has answered
    // it, so a click arranged after it would come too late.
    ClickWhenShown(controller->resetSettingsAlert(), 1);
    EXPECT_EQ(controller->runModalResetSettingsAlert(), 1);
    EXPECT_FALSE(controller->resetSettingsAlert()->isVisible());
    // Looks for the key itself and not its value: with the box off nothing may be written, not
    // even false.
    EXPECT_FALSE(Preferences().contains(QStringLiteral("ResetMessageNotDisplayed")));
}

// Storing takes two things at once, the box on and the answer 1. The runs share one controller, so
// the box is ticked in both cases and the answer alone makes the difference.
TEST_F(Alerts, ConfirmingWithTheBoxOnStoresTheKeyAndCancellingStoresNothing) {
    auto controller = MakeController();
    QWidget* alert = controller->resetSettingsAlert();
    // Cancel (tag 0) with the box on: refused, nothing stored.
    controller->answerAlert = [](QWidget* a) {
        SetDoNotShow(a, true);
        return 0;
    };
    EXPECT_EQ(controller->runModalResetSettingsAlert(), 0);
    EXPECT_FALSE(Preferences().value(QStringLiteral("ResetMessageNotDisplayed")).toBool());
    // OK with the box on.
    controller->answerAlert = nullptr;
    // With answerAlert back at null the alert really runs. The lambda is called inside that run,
    // ahead of the click on button 1, so the box is already on when the answer is handled.
    ClickWhenShown(alert, 1, [alert] { SetDoNotShow(alert, true); });
    EXPECT_EQ(controller->runModalResetSettingsAlert(), 1);
    EXPECT_TRUE(Preferences().value(QStringLiteral("ResetMessageNotDisplayed")).toBool());
    // From now on the alert is not shown.
    controller->alertsRun.clear();
    // The stored key makes the call answer 1 by itself. No click is arranged here, so an alert
    // that did appear would have nobody to answer it.
    EXPECT_EQ(controller->runModalResetSettingsAlert(), 1);
    EXPECT_TRUE(controller->alertsRun.isEmpty());
}

TEST_F(Alerts, TheResetAlertDecidesAModeSwitch) {
    auto controller = MakeController();
    controller->answerAlert = [](QWidget*) { return 0; };
    controller->settingModeTab()->setCurrentIndex(1);
    EXPECT_TRUE(controller->isSimpleMode()) << "refused";
    EXPECT_EQ(controller->alertsRun, QStringList{QStringLiteral("mResetSettingsAlert")});
    controller->answerAlert = [](QWidget*) { return 1; };
    // QTabWidget signals a change only when the index really changes, so selecting tab 1 a second
    // time also relies on the refusal having put the tab back.
    controller->settingModeTab()->setCurrentIndex(1);
    EXPECT_FALSE(controller->isSimpleMode());
}

TEST_F(Alerts, WithTheKeyStoredAModeSwitchHappensWithoutTheAlert) {
    // Written before the controller is made, so the key is in place however early the controller
    // reads it.
    WritePreferences({{QStringLiteral("ResetMessageNotDisplayed"), true}});
    auto controller = MakeController();
    // This answer would refuse the switch, so a switch that still happens shows that the alert was
    // not asked.
    controller->answerAlert = [](QWidget*) { return 0; };
    controller->settingModeTab()->setCurrentIndex(1);
    EXPECT_FALSE(controller->isSimpleMode());
    EXPECT_TRUE(controller->alertsRun.isEmpty());
}

// ----- continue-mode and double-feed alerts ---------------------------------------------

TEST_F(Alerts, TheContinueModeAlertShowsTheMessageAndDisablesTheScanPanelWhileItRuns) {
    auto controller = MakeController(true, false);
    QWidget* alert = controller->continueModeAlert();
    ASSERT_NE(alert, nullptr);
    // Puts the panel in a state where both buttons are enabled. Without it, finding them disabled
    // during the run would prove nothing.
    controller->updateScanPanel(kZQScanPanelWaitingForFeed);
    QWidget* scan = ViewWithTag(controller->scanPanel(), kZQTagScanPanelScan);
    QWidget* stop = ViewWithTag(controller->scanPanel(), kZQTagScanPanelStop);
    ASSERT_TRUE(scan->isEnabled() && stop->isEnabled());
    // Starts as true so that the test fails if the lambda is never called.
    bool buttonsEnabledDuring = true;
    QString textDuring;
    ClickWhenShown(alert, 3, [&] {
        // One button left enabled is enough to make this true and fail the test.
        buttonsEnabledDuring = scan->isEnabled() || stop->isEnabled();
        textDuring = GetItemString(alert, 2001);
    });
    // The first argument picks the alert: false runs the continue-mode alert, true the double-feed
    // one.
    EXPECT_EQ(controller->runModalContinueModeAlert(false, QStringLiteral("Paper jam.")), 3);
    EXPECT_EQ(textDuring, QStringLiteral("Paper jam."));
    EXPECT_FALSE(buttonsEnabledDuring);
    EXPECT_TRUE(scan->isEnabled() && stop->isEnabled()) << "the panel's state comes back";
    EXPECT_EQ(controller->alertsRun, QStringList{QStringLiteral("mContinueModeAlert")});
}

TEST_F(Alerts, TheDoubleFeedAlertShowsTheHeldPageAndClearsItAfterwards) {
    auto controller = MakeController(true);
    QWidget* alert = controller->doubleFeedErrorAlert();
    ASSERT_NE(alert, nullptr);
    auto* thumbnail = qobject_cast<QLabel*>(ViewWithTag(alert, 2000));
    ASSERT_NE(thumbnail, nullptr);
    bool shown = false;
    bool spinnerHidden = false;
    // Stop once the thumbnail is in, or after 3 s without it.
    auto* timer = new QTimer(alert);
    int ticks = 0;
    // The modal run's own event loop delivers these ticks, which lets the test watch an alert
    // while the call below is blocked. The locals are captured by reference, and the timer is
    // stopped before the click that ends the run.
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        // The counter moves only while the alert is visible and still without a picture. Ticks 1
        // to 299 return here and tick 300 goes on, which at 10 ms a tick is the 3 s limit; the
        // click below then ends the run and shown stays false.
        if (!alert->isVisible() || (thumbnail->pixmap().isNull() && ++ticks < 300)) return;
        // Noted during the run because the label is empty again once the run has returned.
        shown = !thumbnail->pixmap().isNull();
        auto* spinner = alert->findChild<QProgressBar*>(QStringLiteral("mDoubleFeedImageProgress"));
        // isHidden() asks whether the spinner itself was hidden, whereas isVisible() would also be
        // false because of a hidden parent.
        spinnerHidden = spinner != nullptr && spinner->isHidden();
        // Stopped before the click so that no later tick presses the button again.
        timer->stop();
        qobject_cast<QAbstractButton*>(ViewWithTag(alert, 2))->click();
    });
    timer->start(10);
    EXPECT_EQ(controller->runModalContinueModeAlert(true, QStringLiteral("Double feed.")), 2);
    EXPECT_TRUE(shown) << "the held page appeared while the alert ran";
    EXPECT_TRUE(spinnerHidden) << "the spinner stopped with it";
    EXPECT_TRUE(driver.copyEnded);
    EXPECT_FALSE(driver.copyCancelled);
    EXPECT_TRUE(thumbnail->pixmap().isNull()) << "the thumbnail goes with the alert";
}

// The held copy ends only when it is cancelled. That the modal call returns with copyEnded set
// therefore shows both steps in their order: the alert tells the task to stop, then waits for it.
TEST_F(Alerts, DismissingBeforeTheThumbnailIsReadyStopsItsTaskAndWaitsForIt) {
    driver.holdCopy = true;  // the copy waits after its first row until it is given up
    auto controller = MakeController(true);
    QWidget* alert = controller->doubleFeedErrorAlert();
    ClickWhenShown(alert, 2);
    EXPECT_EQ(controller->runModalContinueModeAlert(true, QStringLiteral("Double feed.")), 2);
    EXPECT_TRUE(driver.copyStarted);
    EXPECT_TRUE(driver.copyEnded) << "the alert returned only after the task ended";
    EXPECT_TRUE(driver.copyCancelled) << "the task was told the page is no longer wanted";
    auto* thumbnail = qobject_cast<QLabel*>(ViewWithTag(alert, 2000));
    EXPECT_TRUE(thumbnail->pixmap().isNull());
}

TEST_F(Alerts, TheDoubleFeedSpinnerStaysCentredOverTheThumbnailWhenTheAlertResizes) {
    auto controller = MakeController();
    QWidget* alert = controller->doubleFeedErrorAlert();
    ASSERT_NE(alert, nullptr);
    QWidget* thumbnail = ViewWithTag(alert, 2000);
    auto* spinner = alert->findChild<QProgressBar*>(QStringLiteral("mDoubleFeedImageProgress"));
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_NE(spinner, nullptr);
    // Both centres are taken in the alert's coordinates, so they can be compared even if the two
    // widgets have different parents.
    auto centreOf = [alert](QWidget* view) { return QRect(view->mapTo(alert, QPoint(0, 0)), view->size()).center(); };
    // The thumbnail takes another place and size as the alert grows or shrinks.
    for (const QRect& place : {QRect(30, 25, 240, 260), QRect(10, 10, 101, 77), QRect(200, 150, 60, 40)}) {
        // QRect::center() works in whole points: for 10,10 101x77 the last column is 110 and the
        // last row 86, which gives 60,48 where the exact centre is 60.5,48.5.
        thumbnail->setGeometry(place);
        const QSize old = alert->size();
        alert->resize(old + QSize(10, 10));
        // Qt puts off the resize event of a widget that is not shown, and this alert is not run,
        // so the event is sent by hand to make the alert lay out its spinner.
        QResizeEvent resized(alert->size(), old);
        QCoreApplication::sendEvent(alert, &resized);
        // Odd sizes round each centre by up to a point on each axis.
        EXPECT_LE((centreOf(spinner) - centreOf(thumbnail)).manhattanLength(), 2)
            << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    }
}

TEST_F(Alerts, ClosingTheDoubleFeedAlertPressesItsButtonTwo) {
    auto controller = MakeController(true);
    QWidget* alert = controller->doubleFeedErrorAlert();
    ClickWhenShown(alert, -1);  // no such button: the alert's window is closed
    EXPECT_EQ(controller->runModalContinueModeAlert(true, QStringLiteral("Double feed.")), 2);
}

// ----- exchange alerts ------------------------------------------------------------------

struct ExchangeCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    // One method serves both reminders; true selects the pad's alert and false the roller's.
    bool pad;
    // The preference that silences this reminder once it holds true.
    const char* key;
    // The name expected in alertsRun when this reminder runs.
    const char* outlet;
};

// StateTest is already a fixture, so just the parameter interface is added; TestWithParam would
// bring in a second ::testing::Test base.
class ExchangeAlerts : public StateTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeAlerts, ConfirmedWithTheBoxOnTheKeyIsStoredAndTheAlertNotShownAgain) {
    auto controller = MakeController(true, false);
    controller->answerAlert = [](QWidget* alert) {
        SetDoNotShow(alert, true);
        return 1;
    };
    EXPECT_EQ(controller->runModalRollerExchangeAlert(QString(), GetParam().pad, false), 1);
    EXPECT_EQ(controller->alertsRun, QStringList{QString::fromLatin1(GetParam().outlet)});
    EXPECT_TRUE(Preferences().value(QString::fromLatin1(GetParam().key)).toBool());
    // answerAlert is still set, so an alert run by the second call would be entered in the emptied
    // list.
    controller->alertsRun.clear();
    EXPECT_EQ(controller->runModalRollerExchangeAlert(QString(), GetParam().pad, false), 1);
    EXPECT_TRUE(controller->alertsRun.isEmpty());
}

TEST_P(ExchangeAlerts, AnotherButtonIsAnsweredUnchangedAndStoresNothing) {
    auto controller = MakeController(true, false);
    controller->answerAlert = [](QWidget* alert) {
        SetDoNotShow(alert, true);
        // Not the confirming tag 1, so the ticked box has no effect and the number is handed back
        // as it is.
        return 5;
    };
    EXPECT_EQ(controller->runModalRollerExchangeAlert(QString(), GetParam().pad, false), 5);
    EXPECT_FALSE(Preferences().contains(QString::fromLatin1(GetParam().key)));
}

TEST_P(ExchangeAlerts, ABackgroundOnlyHostNeverSeesAWindowAndAlwaysGetsOne) {
    auto controller = MakeController(true, false);
    // The optional has three states: empty means no notification could be given, false an answer
    // with the box off, true an answer with the box on.
    controller->notificationAnswer = std::optional<bool>(false);
    EXPECT_EQ(controller->runModalRollerExchangeAlert(QString(), GetParam().pad, true), 1);
    EXPECT_TRUE(controller->alertsRun.isEmpty());
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(controller->notifications.size(), 3) << "header, button and check box titles";
    EXPECT_FALSE(controller->notifications[0].isEmpty());
    EXPECT_FALSE(Preferences().contains(QString::fromLatin1(GetParam().key)));
    // The default button with the box on.
    controller->notificationAnswer = std::optional<bool>(true);
    EXPECT_EQ(controller->runModalRollerExchangeAlert(QString(), GetParam().pad, true), 1);
    EXPECT_TRUE(Preferences().value(QString::fromLatin1(GetParam().key)).toBool());
}

TEST_P(ExchangeAlerts, WithoutANotificationNothingIsStored) {
    auto controller = MakeController(true, false);
    EXPECT_EQ(controller->runModalRollerExchangeAlert(QString(), GetParam().pad, true), 1);
    EXPECT_TRUE(controller->alertsRun.isEmpty());
    // The whole store is checked, so a value written under some other key would fail the test too.
    EXPECT_TRUE(Preferences().isEmpty());
}

// The four tests above run once for each case, eight in all, with names ending in /Roller or /Pad.
INSTANTIATE_TEST_SUITE_P(Kinds, ExchangeAlerts,
                         ::testing::Values(ExchangeCase{"Roller", false, "RollerExchangeMessageNotDisplayed",
                                                        "mRollerExchangeAlert"},
                                           ExchangeCase{"Pad", true, "PadExchangeMessageNotDisplayed",
                                                        "mPadExchangeAlert"}),
                         [](const ::testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.name); });

TEST_F(Alerts, AGivenMessageFillsTheExchangeAlertsTextAsItsFormat) {
    auto controller = MakeController(true, false);
    QWidget* alert = controller->rollerExchangeAlert();
    SetItemString(alert, 1002, QStringLiteral("Replace the roller after %@ sheets."));
    QString seen;
    controller->answerAlert = [&](QWidget* a) {
        // Read during the run, when the label holds the finished text with %@ replaced.
        seen = GetItemString(a, 1002);
        return 1;
    };
    controller->runModalRollerExchangeAlert(QStringLiteral("200000"), false, false);
    EXPECT_EQ(seen, QStringLiteral("Replace the roller after 200000 sheets."));
    // A second number shows whether the pattern survived the first run: had the label's filled
    // text been taken as the new format, no %@ would be left and 200000 would appear again.
    controller->runModalRollerExchangeAlert(QStringLiteral("300000"), false, false);
    EXPECT_EQ(seen, QStringLiteral("Replace the roller after 300000 sheets.")) << "the format is kept";
}

TEST_F(Alerts, TheAlertIconIsOfTheAskedSize) {
    auto controller = MakeController(true, false);
    const QPixmap icon = ZQAlertIcon(QSize(64, 64), true);
    EXPECT_EQ(icon.size(), QSize(64, 64));
    const QImage image = icon.toImage();
    bool drawn = false;
    // A pixmap of the right size can still be fully transparent, so the scan looks for one pixel
    // with some alpha and stops at the first it finds.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(drawn) << "the caution icon is drawn";
}
