// Small control helpers of the image enhancement, preference and favourite panels.
#pragma once

#include <QList>

#include <functional>

class QWidget;

// Sets a control's value as SetItemIntValue does, without the control announcing it (an
// update shows the model; it is not a user change).
void ZQEnhanceSetValue(QWidget* container, int tag, int value);
// Connects the user's change of the control with that tag: item lists when an item is
// chosen, buttons when clicked, number fields when their value changes, a radio matrix
// when one of its rows is clicked. The action gets the control.
void ZQEnhanceConnect(QWidget* container, int tag, std::function<void(QWidget*)> action);
// Runs `action` whenever the window is closed (its close button, or close()).
void ZQEnhanceOnClose(QWidget* window, std::function<void()> action);
// Labels grey out with the control they describe (their buddy); a label without one stays
// enabled. Walks everything beneath the view.
void ZQEnhanceSyncStaticLabels(QWidget* view);
// Keeps one item of a pop-up out of the user's reach: it is left out of the open list and
// cannot be chosen with the keyboard, yet still shows when the model selects it.
void ZQEnhanceWithholdItem(QWidget* container, int tag, int index);

// A one-column radio matrix: the widget with the tag holds its rows as radio buttons, top
// to bottom.
QList<QWidget*> ZQMatrixRows(QWidget* matrix);
// The checked row, -1 when none.
int ZQMatrixSelectedRow(QWidget* matrix);
// Checks that row; a row that does not exist leaves no row checked.
void ZQMatrixSelectRow(QWidget* matrix, int row);
