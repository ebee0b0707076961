// KdTableView: the job list's table. It can take over right clicks, control-clicks, plain
// clicks, double clicks, the Delete keys and Tab itself and reports what happened through
// the kTB... notifications (KdControlsNotifications.h), which the job-list logic observes.
// Row 1 of the job list is its separator and is never selected by the table's own handling.
//
// The four switches (useCustomInfo()) decide what the table handles; all four are on after
// construction. The owner writes them directly; the main window turns the first three on
// exactly in its idle state. The table draws no selection highlight of its own: the
// delegates of its cells draw any selection look.
#pragma once

#include <QTableView>

#include <functional>

struct SUseCustomInfo {
    bool isUseCstmRightMouseDown = true;
    bool isUseCstmMouseDown = true;
    bool isUseCstmPerformKeyEquivalent = true;
    bool isUseCstmKeyDown = true;
};

class KdTableView : public QTableView {
public:
    static constexpr int kSeparatorRow = 1;

    explicit KdTableView(QWidget* parent = nullptr);

    // The switches, for the owner to read and write.
    SUseCustomInfo* referUseCustomInfo() { return &mUseCustomInfo; }

    // Run after a double click the table handles (switch 2 on); empty by default.
    void setCustomDoubleAction(std::function<void()> action) { mCustomDoubleAction = std::move(action); }
    bool hasCustomDoubleAction() const { return static_cast<bool>(mCustomDoubleAction); }

    // Redraws the window around the table; the owner calls it after changing the list.
    void updateBehindView();
    // updateBehindView, then the table reloads its rows from the model.
    void reloadData();

    // The table's own click at `pos` (viewport coordinates): on row 1 or no row the
    // selection is cleared and the answer is false; otherwise exactly that row is selected,
    // "kTBSelectedNotification" is posted with it and the answer is true.
    bool pointOfEvent(const QPoint& pos);

private:
    // The theme draws the selected row: the toolkit draws no highlight and the selected row's
    // text keeps the list's text colour, taken again from each new application palette.
    void takeSelectionColours();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void leftMouseDown(QMouseEvent* event, int clickCount);
    void rightMouseDown(QMouseEvent* event);

    SUseCustomInfo mUseCustomInfo;
    std::function<void()> mCustomDoubleAction;
};
