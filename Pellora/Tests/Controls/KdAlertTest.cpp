#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "KD_Message.h"
#include "KdAlert.h"
#include "KdUI.h"

#include <cmath>
#include "NotificationRecorder.h"

TEST(KdAlert, ThreeShortButtonsBecome120WideTenApartDefaultRightmost) {
    KdAlert alert;
    alert.setMessageText(QStringLiteral("Replace the file?"));
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.addButtonWithTitle(QStringLiteral("No"));
    alert.layoutAlertParts();
    const auto& b = alert.buttons();
    for (QPushButton* button : b) EXPECT_EQ(button->width(), KdAlert::kMinimumButtonWidth);
    EXPECT_GT(b[0]->x(), b[1]->x());
    EXPECT_EQ(b[0]->x() - (b[1]->x() + 120), 10);
    EXPECT_EQ(b[1]->x() - (b[2]->x() + 120), 10);
    // The row is centred on the column, which starts 28 points inside the window.
    const int left = b[2]->x(), right = b[0]->x() + 120;
    EXPECT_EQ(left - 28, int(std::ceil((KdAlert::kColumnWidth - (right - left)) * 0.5)));
    EXPECT_EQ(alert.width(), KdAlert::kColumnWidth + 57);
}

TEST(KdAlert, OneButtonWindowHeightIsColumnPlusButtonBand) {
    KdAlert alert;
    alert.setMessageText(QStringLiteral("Done"));
    alert.setInformativeText(QStringLiteral("All pages were saved."));
    QPushButton* ok = alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.layoutAlertParts();
    const int s = 67 + alert.messageField()->height() + 10 + alert.informativeField()->height() + 10 +
                  alert.iconView()->height() + 10;
    EXPECT_EQ(alert.height(), s + 10 + ok->height());
    EXPECT_GE(ok->width(), 120);
    EXPECT_LE(ok->geometry().bottom(), alert.height() - 43);
}

TEST(KdAlert, LongMessageIsLimitedToTheColumn) {
    KdAlert alert;
    alert.setMessageText(QString(400, QChar('x')) + QStringLiteral(" word"));
    alert.layoutAlertParts();
    EXPECT_LE(alert.messageField()->width(), KdAlert::kColumnWidth - 20);
}

TEST(KdAlert, IconFollowsTheStyle) {
    for (int style : {0, 1, 2}) {
        KdAlert alert;
        alert.setAlertStyle(style);
        alert.layoutAlertParts();
        const QImage expected = KdUI::imageWithAlertStyle(style);
        ASSERT_FALSE(alert.iconView()->pixmap().isNull()) << style;
        EXPECT_EQ(alert.iconView()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << style;
    }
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
    QTimer::singleShot(50, &alert, [&] {
        sawYesWhileShown = alert.isVisible() && rec.entries.size() == 1 && rec.entries[0].value.toBool();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&alert, &esc);
    });
    QTimer::singleShot(3000, &alert, [&] { alert.reject(); });
    EXPECT_EQ(alert.runModal(), KdAlert::kFirstButtonReturn + 1);
    EXPECT_TRUE(sawYesWhileShown);
    ASSERT_EQ(rec.entries.size(), 2);
    EXPECT_FALSE(rec.entries[1].value.toBool());
}

TEST(KdThemedAlertPresenter, RunsTheAlertUtilitysThemedAlerts) {
    KdThemedAlertPresenter::install();
    NotificationRecorder rec({kKdAlertRunModalNotification});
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
    KD_Message::setThemedPresenter(nullptr);
}

TEST(KdThemedAlertPresenter, AnswersTheChosenButtonsResult) {
    KdAlertRequest request;
    request.messageText = QStringLiteral("Error");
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
