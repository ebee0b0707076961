/*
 * Tests a themed alert window: its layout and drawing, its modal run, and the two ways other code
 * reaches it, through KdThemedAlertPresenter and through the plain function KdAlert_runModal. The
 * layout tests call layoutAlertParts before they measure anything. A modal run blocks its caller,
 * so those tests schedule the key or click 50 ms ahead and a rejection after 3 seconds, which ends
 * a run the input did not. The notifications caught by NotificationRecorder, one before and one
 * after a run, show whether the themed alert was used.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "KD_Message.h"
#include "KdAlert.h"
#include "KdUI.h"

#include <cmath>
#include <dlfcn.h>
#include "NotificationRecorder.h"
#include "StagedThemeArt.h"

TEST(KdAlert, ThreeShortButtonsBecome120WideTenApartDefaultRightmost) {
    KdAlert alert;
    alert.setMessageText(QStringLiteral("Replace the file?"));
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.addButtonWithTitle(QStringLiteral("No"));
    alert.layoutAlertParts();
    const auto& b = alert.buttons();
    for (QPushButton* button : b) EXPECT_EQ(button->width(), KdAlert::kMinimumButtonWidth);
    // Positions are mapped to the window because the buttons sit inside other views and their own
    // x would be relative to those.
    auto xIn = [&](QPushButton* button) { return button->mapTo(&alert, QPoint(0, 0)).x(); };
    // Buttons are kept in the order they were added, but laid out from right to left, so b[0] has
    // the largest x.
    EXPECT_GT(xIn(b[0]), xIn(b[1]));
    EXPECT_EQ(xIn(b[0]) - (xIn(b[1]) + 120), 10);
    EXPECT_EQ(xIn(b[1]) - (xIn(b[2]) + 120), 10);
    // The row is centred on the column, which starts 28 points inside the window.
    const int left = xIn(b[2]), right = xIn(b[0]) + 120;
    // The row takes 3 * 120 + 2 * 10 = 380 points. Half of what the column has left goes to its
    // left, rounded up to a whole point.
    EXPECT_EQ(left - 28, int(std::ceil((KdAlert::kColumnWidth - (right - left)) * 0.5)));
    // The 57 points are the 28 on the left and 29 on the right of the column.
    EXPECT_EQ(alert.width(), KdAlert::kColumnWidth + 57);
}

// The frame of the parts is given with y counted upwards, while Qt counts from the top: Hc - 43 -
// (Hc - 77) = 34, the y expected in the rectangle.
TEST(KdAlert, OneButtonWindowHeightIsColumnPlusButtonBand) {
    KdAlert alert;
    alert.setMessageText(QStringLiteral("Done"));
    alert.setInformativeText(QStringLiteral("All pages were saved."));
    QPushButton* ok = alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.layoutAlertParts();
    // The text and icon heights are read back from the laid-out views, since text height depends
    // on the font; the margins and the gaps of 10 are fixed.
    const int s = 67 + alert.messageField()->height() + 10 + alert.informativeField()->height() + 10 +
                  alert.iconView()->height() + 10;
    EXPECT_EQ(alert.height(), s + 10 + ok->height());
    EXPECT_GE(ok->width(), 120);
    // The button row ends 10 points above the HUD body's bottom (33 points of margin).
    EXPECT_EQ(ok->mapTo(&alert, QPoint(0, ok->height())).y(), alert.height() - 43);
    // The parts sit in the body, inset 10 points vertically: (28, 43, W - 57, Hc - 77) y-up.
    EXPECT_EQ(alert.partsView()->geometry(), QRect(28, 34, alert.width() - 57, alert.height() - 77));
    EXPECT_EQ(alert.contentView()->geometry(), alert.rect());
}

TEST(KdAlert, LongTitlesWidenTheirButtons) {
    KdAlert alert;
    QPushButton* wide = alert.addButtonWithTitle(QString(40, QChar('W')));
    QPushButton* narrow = alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.layoutAlertParts();
    EXPECT_GT(wide->width(), KdAlert::kMinimumButtonWidth);
    EXPECT_EQ(narrow->width(), KdAlert::kMinimumButtonWidth);
    // The narrow button was added second and stands on the left. The gap runs from its right edge,
    // x + 120, and stays 10 although the widths differ.
    EXPECT_EQ(wide->mapTo(&alert, QPoint(0, 0)).x() - (narrow->mapTo(&alert, QPoint(0, 0)).x() + 120), 10);
}

TEST(KdAlert, ButtonsAreBlackThemedCellsWithoutIcon) {
    KdAlert alert;
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    for (QPushButton* button : alert.buttons()) {
        auto* themed = dynamic_cast<KdAlertButtonView*>(button);
        ASSERT_NE(themed, nullptr);
        EXPECT_EQ(themed->cell().controlKind(), 256);
        EXPECT_EQ(themed->cell().iconIndex(), 0);
        // Drawing reads the cell, not the button, so syncCell is called after a change of title,
        // pressed or enabled state and before the cell is examined.
        themed->syncCell();
        EXPECT_EQ(themed->cell().title, button->text());
    }
    // A pressed button draws the selected variant; a disabled one fades.
    auto* ok = static_cast<KdAlertButtonView*>(alert.buttons().first());
    ok->setDown(true);
    ok->syncCell();
    KdCellViewContext view;
    // The flags start from the control kind, 256, with the state bits added to it.
    EXPECT_EQ(ok->cell().drawFlags(view), KdDrawFlags(256) | kKdDrawFlipped | kKdDrawSelected);
    // Released before it is disabled, so that the disabled flag is expected alone, without the
    // selected one.
    ok->setDown(false);
    ok->setEnabled(false);
    ok->syncCell();
    EXPECT_EQ(ok->cell().drawFlags(view), KdDrawFlags(256) | kKdDrawFlipped | kKdDrawDisabled);
}

TEST(KdAlert, DraggedByItsTextsButNotByItsMargin) {
    KdAlert alert;
    alert.setMessageText(QStringLiteral("Drag me"));
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.layoutAlertParts();
    alert.move(200, 200);
    alert.show();
    QCoreApplication::processEvents();
    const QPoint start = alert.pos();
    // Takes a global point and maps it to the target at the moment of sending. The window moves
    // during the drag, so a local point worked out beforehand would no longer belong to the same
    // place on the screen.
    auto send = [](QWidget* target, QEvent::Type type, const QPointF& global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    // A press on the message text reaches the window's body, which drags the window.
    QWidget* text = alert.messageField();
    const QPointF onText = text->mapToGlobal(QPointF(text->width() / 2.0, text->height() / 2.0));
    send(text, QEvent::MouseButtonPress, onText, Qt::LeftButton);
    send(alert.contentView(), QEvent::MouseMove, onText + QPointF(30, 20), Qt::LeftButton);
    send(alert.contentView(), QEvent::MouseButtonRelease, onText + QPointF(30, 20), Qt::NoButton);
    EXPECT_EQ(alert.pos(), start + QPoint(30, 20));
    // The transparent margin does not.
    const QPointF onMargin = alert.mapToGlobal(QPointF(5, 5));
    // The point (5, 5) lies well inside the 28-point margin. The same 30 by 20 movement must now
    // add nothing, so the position expected below is still the one the first drag reached.
    send(alert.contentView(), QEvent::MouseButtonPress, onMargin, Qt::LeftButton);
    send(alert.contentView(), QEvent::MouseMove, onMargin + QPointF(30, 20), Qt::LeftButton);
    send(alert.contentView(), QEvent::MouseButtonRelease, onMargin + QPointF(30, 20), Qt::NoButton);
    EXPECT_EQ(alert.pos(), start + QPoint(30, 20));
    alert.hide();
}

TEST(KdAlert, LongMessageIsLimitedToTheColumn) {
    KdAlert alert;
    // The 400 letters contain no space to break at, so wrapping between words alone could not keep
    // the field within the column.
    alert.setMessageText(QString(400, QChar('x')) + QStringLiteral(" word"));
    alert.layoutAlertParts();
    EXPECT_LE(alert.messageField()->width(), KdAlert::kColumnWidth - 20);
}

TEST(KdAlert, IconFollowsTheStyle) {
    useStagedThemeArt();
    for (int style : {0, 1, 2}) {
        KdAlert alert;
        alert.setAlertStyle(style);
        alert.layoutAlertParts();
        // The expected image comes from the same lookup by style, so this checks which image is
        // chosen and not how it looks. Both sides are converted to one format because QImage
        // comparison takes the format into account.
        const QImage expected = KdUI::imageWithAlertStyle(style);
        ASSERT_FALSE(alert.iconView()->pixmap().isNull()) << style;
        EXPECT_EQ(alert.iconView()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << style;
    }
    // Without this check the loop would also pass if these two styles shared one picture.
    EXPECT_NE(KdUI::imageWithAlertStyle(1).convertToFormat(QImage::Format_ARGB32),
              KdUI::imageWithAlertStyle(0).convertToFormat(QImage::Format_ARGB32));
}

TEST(KdAlert, RunModalAnnouncesBeforeAndAfterAlsoWhenEndedByKey) {
    KdAlert alert;
    alert.setMessageText(QStringLiteral("Stop?"));
    alert.addButtonWithTitle(QStringLiteral("OK"), QStringLiteral("\r"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"), QStringLiteral("\x1b"));
    NotificationRecorder rec({kKdAlertRunModalNotification});
    bool sawYesWhileShown = false;
    // Scheduled before runModal, which does not return until the alert ends. At this moment the
    // opening notification, with the value true, must be the sole entry.
    QTimer::singleShot(50, &alert, [&] {
        sawYesWhileShown = alert.isVisible() && rec.entries.size() == 1 && rec.entries[0].value.toBool();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&alert, &esc);
    });
    // Ends the run if Escape had no effect, so that the test does not hang.
    QTimer::singleShot(3000, &alert, [&] { alert.reject(); });
    // Return codes count up from kFirstButtonReturn in the order of adding. Escape matches
    // Cancel's key, and Cancel is second, hence + 1.
    EXPECT_EQ(alert.runModal(), KdAlert::kFirstButtonReturn + 1);
    EXPECT_TRUE(sawYesWhileShown);
    ASSERT_EQ(rec.entries.size(), 2);
    EXPECT_FALSE(rec.entries[1].value.toBool());
}

TEST(KdThemedAlertPresenter, RunsTheAlertUtilitysThemedAlerts) {
    KdThemedAlertPresenter::install();
    NotificationRecorder rec({kKdAlertRunModalNotification});
    // The alert is created inside showPanel and the test holds no pointer to it, so the timer
    // looks for it among the top-level widgets.
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* alert = dynamic_cast<KdAlert*>(w); alert && alert->isVisible()) {
                QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(alert, &ret);
            }
        }
    });
    QTimer::singleShot(3000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = dynamic_cast<KdAlert*>(w)) alert->reject();
    });
    EXPECT_EQ(KD_Message::showPanel("Error", "Err_UnknownError", "OK", "Cancel", nullptr, 2, 0, true),
              KD_Message::kResultFirst);
    EXPECT_EQ(rec.entries.size(), 2) << "the themed alert ran";
    // The presenter is set for the whole process; taking it out keeps later tests from getting
    // themed panels.
    KD_Message::setThemedPresenter(nullptr);
}

TEST(KdThemedAlertPresenter, AnswersTheChosenButtonsResult) {
    KdAlertRequest request;
    request.messageText = QStringLiteral("Error");
    // Each entry holds a title, the result to answer and a key. OK is at index 0 but has result 1,
    // so answering with the index would fail here.
    request.buttons = {{QStringLiteral("OK"), 1, QStringLiteral("\r")}, {QStringLiteral("Cancel"), 0, {}}};
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* alert = dynamic_cast<KdAlert*>(w); alert && alert->isVisible()) {
                QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(alert, &ret);
            }
        }
    });
    QTimer::singleShot(3000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = dynamic_cast<KdAlert*>(w)) alert->reject();
    });
    EXPECT_EQ(KdThemedAlertPresenter::shared().runModal(request), std::optional<int>(1));
}

namespace {

// Presses the button at `index` of the visible themed alert as soon as it is up.
// The timers die with `guard`, so none outlives its test.
void pressAlertButtonSoon(QObject* guard, int index) {
    QTimer::singleShot(50, guard, [index] {
        // An index beyond the last button clicks nothing and leaves the run to the 3-second
        // rejection.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = dynamic_cast<KdAlert*>(w); alert && alert->isVisible() && index < alert->buttons().size())
                alert->buttons()[index]->click();
    });
    QTimer::singleShot(3000, guard, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = dynamic_cast<KdAlert*>(w)) alert->reject();
    });
}

}  // namespace

TEST(KdAlertHostEntry, AnswersOneZeroMinusOneByTheButtonChosen) {
    struct Case {
        const char* name;
        int pressed;
        int32_t answer;
    };
    // The answer is 1 minus the button's index: 0 gives 1, 1 gives 0 and 2 gives -1.
    const Case cases[] = {{"first", 0, 1}, {"second", 1, 0}, {"third", 2, -1}};
    for (const Case& c : cases) {
        const char* titles[3] = {"Continue", "Cancel", "Stop"};
        KdHostAlertRequest request{};
        // The receiver judges the record by this size and refuses one that is too short, so it has
        // to be set before the call.
        request.size = sizeof request;
        request.messageText = "Double feed";
        request.informativeText = "Remove the sheets.";
        for (int i = 0; i < 3; ++i) request.buttons[i] = titles[i];
        request.buttonCount = 3;
        request.style = 2;
        NotificationRecorder rec({kKdAlertRunModalNotification});
        // Created anew in each round, so its timers end with the round. A shared guard would let
        // the 3-second rejection of one round close the alert of a later one.
        QObject guard;
        pressAlertButtonSoon(&guard, c.pressed);
        EXPECT_EQ(KdAlert_runModal(&request), c.answer) << c.name;
        EXPECT_EQ(rec.entries.size(), 2) << c.name << ": the themed alert ran";
    }
}

TEST(KdAlertHostEntry, EscapeAnswersTheSecondButton) {
    KdHostAlertRequest request{};
    request.size = sizeof request;
    request.messageText = "Reset?";
    // Nothing in the request names a key, yet Escape has to choose the second button, whose answer
    // is 0.
    const char* ok = "OK";
    const char* cancel = "Cancel";
    request.buttons[0] = ok;
    request.buttons[1] = cancel;
    request.buttonCount = 2;
    QObject guard;
    QTimer::singleShot(50, &guard, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* alert = dynamic_cast<KdAlert*>(w); alert && alert->isVisible()) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(alert, &esc);
            }
        }
    });
    QTimer::singleShot(3000, &guard, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = dynamic_cast<KdAlert*>(w)) alert->reject();
    });
    EXPECT_EQ(KdAlert_runModal(&request), 0) << "Escape answers the second button";
}

TEST(KdAlertHostEntry, FoundByNameInTheProgram) {
    // As the data source looks it up: by name among the process's exported symbols.
    void* found = ::dlsym(RTLD_DEFAULT, "KdAlert_runModal");
    // The lookup succeeds only if the program exports the function in its dynamic symbol table
    // under exactly this name, which C++ name mangling would change; otherwise dlsym returns null.
    EXPECT_EQ(found, reinterpret_cast<void*>(&KdAlert_runModal));
}

TEST(KdAlertHostEntry, ARecordTooShortIsNotShown) {
    KdHostAlertRequest request{};
    // Eight bytes cannot hold the record, so it must be turned down although its message is valid.
    // A null pointer gets the same answer, and the empty recorder shows that no alert ran in
    // either case.
    request.size = 8;
    request.messageText = "x";
    NotificationRecorder rec({kKdAlertRunModalNotification});
    EXPECT_EQ(KdAlert_runModal(&request), kKdAlertHostNotShown);
    EXPECT_EQ(KdAlert_runModal(nullptr), kKdAlertHostNotShown);
    EXPECT_TRUE(rec.entries.isEmpty());
}
