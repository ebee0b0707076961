/*
 * Connects, sets and reads controls that are found by tag, and treats a widget holding radio
 * buttons as one control with numbered rows. User changes travel from a control's signal to the
 * action given to ZQEnhanceConnect, while ZQEnhanceSetValue and ZQMatrixSelectRow change a control
 * with its signals blocked, so showing a value does not run that action. The row helpers all rest
 * on the order ZQMatrixRows gives. Helper objects and connections belong to the widgets and end
 * with them.
 */
#include "ui/ZQEnhanceControls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

#include "ui/ZQControlsByTag.h"
#include "ui/ZQUIClasses.h"

namespace {

// Event filter owned by the window it watches. It returns false so that the window still handles
// its own close event, which means the action runs before the window has accepted the close.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget* window, std::function<void()> action) : QObject(window), mAction(std::move(action)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Close) mAction();
        return false;
    }

private:
    std::function<void()> mAction;
};

}  // namespace

void ZQEnhanceOnClose(QWidget* window, std::function<void()> action) {
    if (window != nullptr) new CloseWatcher(window, std::move(action));
}

void ZQEnhanceSetValue(QWidget* container, int tag, int value) {
    QWidget* control = ViewWithTag(container, tag);
    if (control == nullptr) return;
    const QSignalBlocker quiet(control);
    SetItemIntValue(container, tag, value);
}

void ZQEnhanceConnect(QWidget* container, int tag, std::function<void(QWidget*)> action) {
    QWidget* control = ViewWithTag(container, tag);
    if (control == nullptr) return;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // activated is emitted for a user's choice, not for an index set by code; the combo as
        // context object ends the connection when it is destroyed.
        QObject::connect(combo, &QComboBox::activated, combo, [combo, action](int) { action(combo); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button, [button, action] { action(button); });
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // valueChanged also fires when code sets the number, which is why updates go through
        // ZQEnhanceSetValue.
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [spin, action](int) { action(spin); });
    } else {
        // The action gets the matrix rather than the clicked radio button, so a handler reading
        // the sender's tag finds the matrix's tag. Rows added after this call are not connected.
        for (QWidget* row : ZQMatrixRows(control)) {
            auto* radio = static_cast<QAbstractButton*>(row);
            QObject::connect(radio, &QAbstractButton::clicked, control, [control, action] { action(control); });
        }
    }
}

void ZQEnhanceSyncStaticLabels(QWidget* view) {
    if (view == nullptr) return;
    ComKestoElectronicsT20FStaticTextField::syncStaticTextInView(view);
    for (QLabel* label : view->findChildren<QLabel*>()) {
        const QWidget* related = label->buddy();
        if (related == nullptr) continue;
        label->setEnabled(related->isEnabled());
    }
}

void ZQEnhanceWithholdItem(QWidget* container, int tag, int index) {
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
    if (combo == nullptr || index < 0 || index >= combo->count()) return;
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) {
        if (QStandardItem* item = model->item(index)) item->setEnabled(false);
    }
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setRowHidden(index, true);
}

QList<QWidget*> ZQMatrixRows(QWidget* matrix) {
    QList<QWidget*> rows;
    if (matrix == nullptr) return rows;
    for (QRadioButton* radio : matrix->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) rows << radio;
    std::stable_sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return rows;
}

int ZQMatrixSelectedRow(QWidget* matrix) {
    const QList<QWidget*> rows = ZQMatrixRows(matrix);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (static_cast<QAbstractButton*>(rows[i])->isChecked()) return static_cast<int>(i);
    }
    return -1;
}

void ZQMatrixSelectRow(QWidget* matrix, int row) {
    const QList<QWidget*> rows = ZQMatrixRows(matrix);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* radio = static_cast<QAbstractButton*>(rows[i]);
        const QSignalBlocker quiet(radio);
        // An auto-exclusive radio button that is checked refuses to be unchecked by code. Lifting
        // the exclusivity for the moment lets row -1 clear them all.
        radio->setAutoExclusive(false);
        radio->setChecked(i == row);
        radio->setAutoExclusive(true);
    }
}
