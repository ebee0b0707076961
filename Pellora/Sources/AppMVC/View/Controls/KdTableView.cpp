/*
 * Turns the table's mouse, key and focus events into row selection and kTB... notifications. Left
 * presses and left double clicks meet in leftMouseDown, and handled right clicks go to
 * rightMouseDown; both use pointOfEvent when a click has to pick a row. The switches are read anew
 * at each event, so a change by the owner takes effect with the next click or key. What the table
 * does not take over goes on to QTableView.
 */
#include "KdTableView.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include "KdControlsNotifications.h"

KdTableView::KdTableView(QWidget* parent) : QTableView(parent) {
    // Tab leaves the table for the next view instead of walking its cells.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    takeSelectionColours();
}

void KdTableView::takeSelectionColours() {
    // Starts from the application's palette, not the table's own, because the table's own already
    // holds the colours set here earlier and would keep an old text colour after a theme change.
    QPalette p = QApplication::palette(this);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Highlight, Qt::transparent);
        p.setColor(group, QPalette::HighlightedText, p.color(group, QPalette::Text));
    }
    // setPalette sends PaletteChange and not ApplicationPaletteChange, so the call from event()
    // does not start itself again.
    setPalette(p);
}

bool KdTableView::event(QEvent* event) {
    // The toolkit hands the new application palette to widgets only through event(), not
    // through changeEvent().
    if (event->type() == QEvent::ApplicationPaletteChange) takeSelectionColours();
    return QTableView::event(event);
}

void KdTableView::updateBehindView() {
    if (QWidget* content = window()) content->update();
}

void KdTableView::reloadData() {
    updateBehindView();
    // Lays the rows out again without resetting the model, so the selection stays as it is.
    doItemsLayout();
    viewport()->update();
}

bool KdTableView::pointOfEvent(const QPoint& pos) {
    const int row = indexAt(pos).row();
    // indexAt gives row -1 off the rows, so a click below the last row clears the selection just
    // as one on row 1 does.
    if (row < 0 || row == kSeparatorRow || !selectionModel()) {
        clearSelection();
        return false;
    }
    selectionModel()->select(model()->index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the current index along with NoUpdate, which leaves the selection just made untouched;
    // keyboard movement then starts from the clicked row.
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    kdPostValue(kTBSelectedNotification, row);
    return true;
}

void KdTableView::rightMouseDown(QMouseEvent* event) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    // The posted event belongs to the toolkit and lives only while it is being delivered, so an
    // observer must not keep the pointer.
    if (pointOfEvent(event->position().toPoint()))
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTBRightClickedNotification), event);
}

void KdTableView::leftMouseDown(QMouseEvent* event, int clickCount) {
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const QPoint pos = event->position().toPoint();
    if (mUseCustomInfo.isUseCstmMouseDown) {
        if (control) {
            if (pointOfEvent(pos))
                kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTBRightClickedNotification), event);
            return;
        }
        if (clickCount > 1) {
            // The toolkit handles the double click first, then the owner's action runs; the action
            // is not told the row.
            QTableView::mouseDoubleClickEvent(event);
            if (mCustomDoubleAction) mCustomDoubleAction();
            return;
        }
        QTableView::mousePressEvent(event);
        return;
    }
    const int row = indexAt(pos).row();
    // A double click arrives as a press and then a double click, so with the switch off, one on
    // row 3 posts 3 twice.
    if (!control && row >= 0 && row != kSeparatorRow) {
        // The click neither selects nor edits: the owner decides whether the current process
        // may end first.
        kdPostValue(kTBConfirmCancelNotification, row);
        return;
    }
    if (clickCount > 1)
        QTableView::mouseDoubleClickEvent(event);
    else
        QTableView::mousePressEvent(event);
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTBUpdateFocusNotification));
}

void KdTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (mUseCustomInfo.isUseCstmRightMouseDown)
            rightMouseDown(event);
        else
            QTableView::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftMouseDown(event, 1);
        return;
    }
    QTableView::mousePressEvent(event);
}

void KdTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftMouseDown(event, 2);
        return;
    }
    // The second of two quick right clicks arrives as a double click; it is treated as another
    // right click, so that it also selects and posts.
    if (event->button() == Qt::RightButton && mUseCustomInfo.isUseCstmRightMouseDown) {
        rightMouseDown(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void KdTableView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (mUseCustomInfo.isUseCstmKeyDown && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        // Only Tab without Shift moves forward; Backtab and Shift+Tab move back.
        focusNextPrevChild(key == Qt::Key_Tab && !event->modifiers().testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    // Backspace is the keyboard's Delete key; Key_Delete the forward Delete.
    const bool deleteKey = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    // The table deletes nothing itself; it only reports the key, and only while it has the focus.
    if (deleteKey && mUseCustomInfo.isUseCstmPerformKeyEquivalent && hasFocus()) {
        event->accept();
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTBDelKeyDownNotification));
        return;
    }
    QTableView::keyPressEvent(event);
}

void KdTableView::focusInEvent(QFocusEvent* event) {
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTBViewUpdateNotification));
    QTableView::focusInEvent(event);
}

void KdTableView::focusOutEvent(QFocusEvent* event) {
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTBViewUpdateNotification));
    QTableView::focusOutEvent(event);
}
