// Controls of the settings window, reached by their tag inside a container widget.
//
// A tag is the int property "tag" of a widget (set in the .ui files as a dynamic property).
// Every function looks the control up in the container itself and everything beneath it;
// when no widget has the tag it does nothing and answers the value stated below.
//
// Kinds of control, as these functions see them:
//  - item lists (QComboBox): the int value is the selected index; a "menu item" is an
//    entry whose tag is the int stored under kMenuItemTagRole;
//  - everything else: the int value is the widget's number (spin box, slider, progress
//    bar), its checked state (buttons), or its text read as a number (labels, line edits).
//
// All of it runs on the main thread and keeps no state.
#pragma once

#include <QList>
#include <QString>

#include "ui/ZQSettingsWindowTags.h"

class QWidget;

// The item-data role of a combo box entry that holds the entry's own tag.
inline constexpr int kMenuItemTagRole = 0x0100 + 7;  // Qt::UserRole + 7

// The widget with that tag: the container itself or the first widget beneath it, in
// creation order; null when none.
QWidget* ViewWithTag(QWidget* container, int tag);

// Selected index of an item list, else the control's int value; -1 when no such control.
int GetItemIntValue(QWidget* container, int tag);
// Selects that index of an item list only when it is below the number of items (a negative
// index clears the selection); any other control takes the value.
void SetItemIntValue(QWidget* container, int tag, int value);
// Tag of the selected entry of an item list; -1 without the control, without a selection,
// or when the control holds no items.
int GetMenuItemIntValue(QWidget* container, int tag);
// Index of the first entry of an item list whose tag is itemTag; -1 when none.
int GetMenuItemWithTag(QWidget* container, int tag, int itemTag);
// Selects the entry with that tag when there is one; otherwise nothing changes.
void SetMenuItemIntValue(QWidget* container, int tag, int itemTag);
void SetItemHidden(QWidget* container, int tag, bool hidden);
// Enables or disables the control. An image label whose "representedObject" property holds
// two pixmaps also shows the first when enabled and the second when disabled.
void SetItemEnabled(QWidget* container, int tag, bool enabled);
void SetItemString(QWidget* container, int tag, const QString& text);
// The control's text; a null string when no such control or it has no text.
QString GetItemString(QWidget* container, int tag);

// The same by the tag's name in the settings window's table.
inline QWidget* ViewWithTag(QWidget* container, ZQTag tag) { return ViewWithTag(container, +tag); }
inline int GetItemIntValue(QWidget* container, ZQTag tag) { return GetItemIntValue(container, +tag); }
inline void SetItemIntValue(QWidget* container, ZQTag tag, int value) { SetItemIntValue(container, +tag, value); }
inline int GetMenuItemIntValue(QWidget* container, ZQTag tag) { return GetMenuItemIntValue(container, +tag); }
inline int GetMenuItemWithTag(QWidget* container, ZQTag tag, int itemTag) {
    return GetMenuItemWithTag(container, +tag, itemTag);
}
inline void SetMenuItemIntValue(QWidget* container, ZQTag tag, int itemTag) {
    SetMenuItemIntValue(container, +tag, itemTag);
}
inline void SetItemHidden(QWidget* container, ZQTag tag, bool hidden) { SetItemHidden(container, +tag, hidden); }
inline void SetItemEnabled(QWidget* container, ZQTag tag, bool enabled) { SetItemEnabled(container, +tag, enabled); }
inline void SetItemString(QWidget* container, ZQTag tag, const QString& text) { SetItemString(container, +tag, text); }
inline QString GetItemString(QWidget* container, ZQTag tag) { return GetItemString(container, +tag); }

// Reading order of two sibling widgets: -1 when a comes first, 1 when b does, 0 when they
// share a row (tops within 8 pixels) and a left edge.
int ArrangeView(const QWidget* a, const QWidget* b);
// The widget followed, depth first, by everything beneath it, siblings in reading order; a
// scroll area continues in the widget it scrolls. Empty for null.
QList<QWidget*> GetDeepSubViews(QWidget* view);
// Links every widget of the content's deep walk to the next for the Tab key, and the last
// back to the first.
void RecalcKeyViewLoop(QWidget* window);
