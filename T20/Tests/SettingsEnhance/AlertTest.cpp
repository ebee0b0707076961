// The alerts of the enhancement panels: texts and which button the keyboard reaches.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include "EnhanceTestSupport.h"
#include "Foundation/Format.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQRollOverButtonCell.h"

namespace {

class Alert : public EnhanceTest {
protected:
    // Runs the alert and, once it is up, sends it one key; answers the alert's result and
    // the texts it showed.
    int RunWithKey(const ZQEnhanceAlert& alert, int key, QString* text = nullptr, QString* info = nullptr) {
        // The timer is set before the alert runs because the alert blocks in its own event loop;
        // the lambda is called from inside that loop. For the same reason the caller's strings are
        // still alive when it fills them.
        QTimer::singleShot(0, [key, text, info] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (text != nullptr) *text = box->text();
            if (info != nullptr) *info = box->informativeText();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // sendEvent delivers the key before it returns, so the visibility check that follows
            // already sees its effect.
            QApplication::sendEvent(box, &press);
            EXPECT_FALSE(box->isVisible()) << "the key did not end the alert";
            // Close anyway, so that a key the box ignores cannot leave the test waiting.
            if (box->isVisible()) box->done(-1);
        });
        return RunZQEnhanceAlert(alert, nullptr);
    }
};

TEST_F(Alert, ReturnInAConfirmationThatLosesSomethingMeansCancel) {
    ZQEnhanceAlert alert;
    alert.messageKey = QStringLiteral("ResetRollerCounter");
    alert.withCancel = true;
    // Moves Return from OK to Cancel, so that a hasty key press cannot confirm the loss; Escape
    // has to give the same answer.
    alert.returnOnCancel = true;
    EXPECT_EQ(RunWithKey(alert, Qt::Key_Return), kZQEnhanceAlertCancel);
    EXPECT_EQ(RunWithKey(alert, Qt::Key_Escape), kZQEnhanceAlertCancel);
}

TEST_F(Alert, ReturnInAPlainAlertMeansOK) {
    ZQEnhanceAlert alert;
    alert.messageKey = QStringLiteral("Device Not Found Message");
    alert.infoKey = QStringLiteral("Device Not Found Info");
    QString text;
    QString info;
    EXPECT_EQ(RunWithKey(alert, Qt::Key_Return, &text, &info), kZQEnhanceAlertOK);
    EXPECT_EQ(text, Text("Device Not Found Message"));
    EXPECT_EQ(info, Text("Device Not Found Info"));
    EXPECT_FALSE(text.isEmpty());
}

TEST_F(Alert, TheNameGoesIntoTheMessage) {
    ZQEnhanceAlert alert;
    alert.messageKey = QStringLiteral("FavoriteAlreadyExistence Message");
    alert.infoKey = QStringLiteral("FavoriteAlreadyExistence Info");
    alert.name = QStringLiteral("Office %d");  // outside text is never a format
    // The name is an argument, not part of the format, so its own %d must come through unchanged.
    EXPECT_EQ(ZQEnhanceAlertMessage(alert), kd::format(Text("FavoriteAlreadyExistence Message"), alert.name));
    EXPECT_TRUE(ZQEnhanceAlertMessage(alert).contains(QStringLiteral("Office %d")));
    EXPECT_EQ(ZQEnhanceAlertInfo(alert), Text("FavoriteAlreadyExistence Info"));
    // Without an info key there is no second text at all, rather than a lookup of an empty key.
    alert.infoKey.clear();
    EXPECT_TRUE(ZQEnhanceAlertInfo(alert).isEmpty());
}

TEST_F(Alert, TheWindowInstallsRollOverCellsOnItsImageButtons) {
    auto c = MakeSimple();
    for (QWidget* container : {c->simpleModeView(), c->advanceModeView(), c->scanPanel()}) {
        for (int tag : {610, 611, 600, 800}) {
            QWidget* button = ViewWithTag(container, tag);
            // Not every container holds every tag, so a missing button is passed over.
            if (button == nullptr) continue;
            const auto* cell = ComKestoElectronicsT20FRollOverButtonCell::cellOf(button);
            ASSERT_NE(cell, nullptr) << tag;
            EXPECT_TRUE(cell->isRollOverEnabled()) << tag;
        }
    }
    // The loop skips what it does not find and could pass without checking anything; these two
    // assertions make sure that at least the simple mode's scan button and the scan panel's button
    // were there.
    ASSERT_NE(ViewWithTag(c->simpleModeView(), 610), nullptr);
    ASSERT_NE(ViewWithTag(c->scanPanel(), 800), nullptr);
}

}  // namespace
