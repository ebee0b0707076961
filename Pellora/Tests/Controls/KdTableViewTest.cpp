/*
 * Sends synthetic mouse and key input to a KdTableView and checks which row it selects, which
 * notifications it posts and where the focus goes. Tests that need a shown window build a
 * JobTable, attach a NotificationRecorder for the names they care about, send the input, then
 * compare the recorded names and values with the selected row. Where a test first selects a row or
 * moves the focus, the recorder is made after that step so the preparation is not recorded. The
 * flags behind referUseCustomInfo() turn the table's own handling on and off, and several tests
 * repeat an input with a flag cleared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <memory>

#include "ControlsTestSupport.h"
#include "KdTableView.h"
#include "NotificationRecorder.h"

namespace {

const QStringList kAll{kTBSelectedNotification,     kTBRightClickedNotification, kTBConfirmCancelNotification,
                       kTBUpdateFocusNotification,  kTBDelKeyDownNotification,   kTBViewUpdateNotification};

// Five rows of 25 pixels fill only 125 of the table's 300, which leaves empty space for clicks
// that hit no row. The window is the parent of both the table and the line edit and deletes them,
// so the raw pointers own nothing.
struct JobTable {
    JobTable() {
        window.resize(300, 400);
        model.setColumnCount(1);
        for (int i = 0; i < 5; ++i) model.appendRow(new QStandardItem(QStringLiteral("Job %1").arg(i)));
        table = new KdTableView(&window);
        table->setModel(&model);
        table->setGeometry(0, 0, 300, 300);
        table->verticalHeader()->setDefaultSectionSize(25);
        table->verticalHeader()->hide();
        table->horizontalHeader()->hide();
        other = new QLineEdit(&window);
        other->setGeometry(0, 320, 100, 24);
        window.show();
        ctltest::flush();
    }
    // Both points are in viewport coordinates, so the presses go to table->viewport() and not to
    // the table. With the headers hidden, row 3 spans y 75 to 99.
    QPoint rowPoint(int row) const { return table->visualRect(model.index(row, 0)).center(); }
    QPoint belowRows() const { return QPoint(10, 280); }
    // Gives -1 for no selection and -2 for several rows, so a comparison with a row number also
    // proves that it is the only one selected.
    int selectedRow() const {
        const auto rows = table->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : (rows.isEmpty() ? -1 : -2);
    }
    QWidget window;
    QStandardItemModel model;
    KdTableView* table;
    QLineEdit* other;
};

}  // namespace

TEST(KdTableView, SwitchesAreOnAfterConstruction) {
    KdTableView table;
    const SUseCustomInfo* info = table.referUseCustomInfo();
    EXPECT_TRUE(info->isUseCstmRightMouseDown);
    EXPECT_TRUE(info->isUseCstmMouseDown);
    EXPECT_TRUE(info->isUseCstmPerformKeyEquivalent);
    EXPECT_TRUE(info->isUseCstmKeyDown);
    EXPECT_FALSE(table.hasCustomDoubleAction());
}

// Row 1 plays the separator: a right click there drops the selection of row 3 and posts neither
// notification, just like a click at y 280 under the last row.
TEST(KdTableView, RightClickOnTheSeparatorOrBelowTheRowsClearsTheSelection) {
    JobTable t;
    t.table->selectRow(3);
    NotificationRecorder rec({kTBSelectedNotification, kTBRightClickedNotification});
    ctltest::mousePress(t.table->viewport(), t.rowPoint(1), Qt::RightButton);
    EXPECT_EQ(t.selectedRow(), -1);
    // The recorder is already listening here, so the empty list at the end also shows that
    // selecting a row from code posts no kTBSelectedNotification.
    t.table->selectRow(2);
    ctltest::mousePress(t.table->viewport(), t.belowRows(), Qt::RightButton);
    EXPECT_EQ(t.selectedRow(), -1);
    EXPECT_TRUE(rec.entries.isEmpty());
}

TEST(KdTableView, RightClickOnARowSelectsItThenReportsTheClick) {
    JobTable t;
    t.table->selectRow(0);
    NotificationRecorder rec(kAll);
    ctltest::mousePress(t.table->viewport(), t.rowPoint(3), Qt::RightButton);
    EXPECT_EQ(t.selectedRow(), 3);
    EXPECT_TRUE(t.table->hasFocus() || QApplication::focusWidget() == t.table);
    QStringList names = rec.names();
    // Taking the focus posts a view update of its own, as the focus test below shows. It is
    // removed because only the order of selecting and reporting matters here.
    names.removeAll(QString::fromLatin1(kTBViewUpdateNotification));
    ASSERT_EQ(names, (QStringList{kTBSelectedNotification, kTBRightClickedNotification}));
    // The selection notification carries the row number as its value, while the right click has to
    // name an object.
    for (const auto& e : rec.entries) {
        if (e.name == QLatin1String(kTBSelectedNotification)) {
            EXPECT_EQ(e.value.toInt(), 3);
        }
        if (e.name == QLatin1String(kTBRightClickedNotification)) {
            EXPECT_NE(e.object, nullptr);
        }
    }
}

TEST(KdTableView, RightClickWithSwitchOffIsLeftToTheTable) {
    JobTable t;
    t.table->referUseCustomInfo()->isUseCstmRightMouseDown = false;
    NotificationRecorder rec({kTBSelectedNotification, kTBRightClickedNotification});
    ctltest::mousePress(t.table->viewport(), t.rowPoint(3), Qt::RightButton);
    EXPECT_TRUE(rec.entries.isEmpty());
}

TEST(KdTableView, ControlClickActsAsRightClickOnlyWithTheMouseSwitchOn) {
    JobTable t;
    NotificationRecorder rec({kTBSelectedNotification, kTBRightClickedNotification, kTBUpdateFocusNotification});
    ctltest::mousePress(t.table->viewport(), t.rowPoint(2), Qt::LeftButton, Qt::ControlModifier);
    // Control with the left button takes the right-click path: the row is selected first and the
    // click reported second. kTBUpdateFocusNotification is recorded too, so its absence is part of
    // the check.
    EXPECT_EQ(rec.names(), (QStringList{kTBSelectedNotification, kTBRightClickedNotification}));
    EXPECT_EQ(t.selectedRow(), 2);

    rec.clear();
    // Only the mouse switch is cleared and the right-click switch stays on, so the same press now
    // posting just a focus update shows that the mouse switch governs Control-clicks.
    t.table->referUseCustomInfo()->isUseCstmMouseDown = false;
    ctltest::mousePress(t.table->viewport(), t.rowPoint(4), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(rec.names(), (QStringList{kTBUpdateFocusNotification}));
}

TEST(KdTableView, PlainClickWithMouseSwitchOffAsksToConfirm) {
    JobTable t;
    t.table->referUseCustomInfo()->isUseCstmMouseDown = false;
    t.table->selectRow(3);
    NotificationRecorder rec({kTBConfirmCancelNotification, kTBUpdateFocusNotification, kTBSelectedNotification});
    ctltest::mousePress(t.table->viewport(), t.rowPoint(0));
    ASSERT_EQ(rec.names(), (QStringList{kTBConfirmCancelNotification}));
    // The value is the row that was clicked, 0, not the row still selected, 3.
    EXPECT_EQ(rec.entries[0].value.toInt(), 0);
    EXPECT_EQ(t.selectedRow(), 3) << "the click does not select";

    rec.clear();
    // Neither the separator nor the empty area offers a row to confirm, so each press posts a
    // focus update instead, two in total.
    ctltest::mousePress(t.table->viewport(), t.rowPoint(1));
    ctltest::mousePress(t.table->viewport(), t.belowRows());
    EXPECT_EQ(rec.names(), (QStringList{kTBUpdateFocusNotification, kTBUpdateFocusNotification}));
}

TEST(KdTableView, PlainClickWithMouseSwitchOnSelectsAsATableDoes) {
    JobTable t;
    NotificationRecorder rec({kTBConfirmCancelNotification, kTBUpdateFocusNotification});
    ctltest::mousePress(t.table->viewport(), t.rowPoint(2));
    ctltest::mouseRelease(t.table->viewport(), t.rowPoint(2));
    EXPECT_EQ(t.selectedRow(), 2);
    EXPECT_TRUE(rec.entries.isEmpty());
}

TEST(KdTableView, DoubleClickRunsTheCustomActionWhenSet) {
    JobTable t;
    int runs = 0;
    ctltest::mouseDoubleClick(t.table->viewport(), t.rowPoint(2));
    EXPECT_EQ(runs, 0);
    t.table->setCustomDoubleAction([&runs] { ++runs; });
    ctltest::mouseDoubleClick(t.table->viewport(), t.rowPoint(2));
    EXPECT_EQ(runs, 1);
    // The action is still set, so the count staying at 1 shows that the switch is what holds it
    // back.
    t.table->referUseCustomInfo()->isUseCstmMouseDown = false;
    ctltest::mouseDoubleClick(t.table->viewport(), t.rowPoint(2));
    EXPECT_EQ(runs, 1) << "with the mouse switch off a double click asks to confirm instead";
}

TEST(KdTableView, DeleteKeysPostOnceWhileTheTableHasFocus) {
    JobTable t;
    // A widget reports hasFocus() only inside the active window, so the window is activated first.
    // The assertion below stops the test if the focus did not arrive, since the later counts would
    // mean nothing.
    t.window.activateWindow();
    t.table->setFocus();
    ctltest::flush();
    ASSERT_TRUE(t.table->hasFocus());
    NotificationRecorder rec({kTBDelKeyDownNotification});
    ctltest::keyPress(t.table, Qt::Key_Backspace);
    EXPECT_EQ(rec.entries.size(), 1);
    ctltest::keyPress(t.table, Qt::Key_Delete);
    EXPECT_EQ(rec.entries.size(), 2);

    // Clearing this switch alone, with isUseCstmKeyDown still on, is enough to stop the
    // notification, so the count stays at 2.
    t.table->referUseCustomInfo()->isUseCstmPerformKeyEquivalent = false;
    ctltest::keyPress(t.table, Qt::Key_Delete);
    EXPECT_EQ(rec.entries.size(), 2);

    t.table->referUseCustomInfo()->isUseCstmPerformKeyEquivalent = true;
    // The key is still sent straight to the table, so it is the table's own focus check that has
    // to turn it down.
    t.other->setFocus();
    ctltest::flush();
    ctltest::keyPress(t.table, Qt::Key_Delete);
    EXPECT_EQ(rec.entries.size(), 2) << "the key is not taken when another view has the focus";
}

TEST(KdTableView, TabMovesToTheNextKeyView) {
    JobTable t;
    t.window.activateWindow();
    t.table->setFocus();
    ctltest::flush();
    ASSERT_TRUE(t.table->hasFocus());
    // The line edit was created after the table in the same window, which makes it the next stop
    // in Qt's tab order.
    ctltest::keyPress(t.table, Qt::Key_Tab, QStringLiteral("\t"));
    ctltest::flush();
    EXPECT_TRUE(t.other->hasFocus());
}

TEST(KdTableView, FocusChangesAskForARedrawAround) {
    JobTable t;
    t.window.activateWindow();
    t.other->setFocus();
    ctltest::flush();
    // The line edit already has the focus when recording starts, so the table gaining it gives the
    // first entry and losing it the second.
    NotificationRecorder rec({kTBViewUpdateNotification});
    t.table->setFocus();
    ctltest::flush();
    EXPECT_EQ(rec.entries.size(), 1);
    t.other->setFocus();
    ctltest::flush();
    EXPECT_EQ(rec.entries.size(), 2);
}

TEST(KdTableView, OwnClickAnswersWhetherARowWasTaken) {
    JobTable t;
    NotificationRecorder rec({kTBSelectedNotification});
    // pointOfEvent selects the row and posts the selection as well as returning true. On the
    // separator it returns false, clears the selection and posts nothing, so the total stays at
    // one entry.
    EXPECT_TRUE(t.table->pointOfEvent(t.rowPoint(4)));
    EXPECT_EQ(t.selectedRow(), 4);
    EXPECT_FALSE(t.table->pointOfEvent(t.rowPoint(1)));
    EXPECT_EQ(t.selectedRow(), -1);
    EXPECT_EQ(rec.entries.size(), 1);
}
