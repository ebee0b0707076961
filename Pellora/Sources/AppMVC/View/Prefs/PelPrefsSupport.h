// What the preference windows share: the application's main controller and window, texts,
// controls by tag, and the file dialogs that tests replace.
#pragma once

#include <QString>

#include <functional>

#include "kd/ViewTag.h"

class AppMainCntlr;
class QWidget;

namespace PelPrefsSupport {

// The running main controller; null when there is none.
AppMainCntlr* appCntlr();
// The main window the panels run over; null without a window. Tests may set one.
QWidget* mainWindow();
void setMainWindowOverride(QWidget* window);
// How mainWindow() finds the application's main window when no override is set. The main
// window lives above this folder, so the program hands the look-up in (PelLayerWiring.cpp).
void setMainWindowLookup(std::function<QWidget*()> lookup);

// The localized text of a key; the key itself when the strings have none.
QString localized(const char* key);
QWidget* item(QWidget* view, int tag);
template <kd::ViewTagEnum Tag>
QWidget* item(QWidget* view, Tag tag) { return item(view, kd::tagValue(tag)); }
// The int property `tag` controls are found by (0 when none).
void setTag(QWidget* control, int tag);
template <kd::ViewTagEnum Tag>
void setTag(QWidget* control, Tag tag) { setTag(control, kd::tagValue(tag)); }
int tagOf(const QWidget* control);
// The width a label or button needs for its title in the font it is drawn with (the themed
// bold font for themed static texts) plus `marginFrac` times the text height.
int fitWidth(const QWidget* control, double marginFrac);
// Sets the enabled state only when it differs, so a control is not redrawn for nothing.
void setEnabledIfDiffers(QWidget* control, bool enabled);

// Runs `panel` window-modal over `parent`, centred on it. A parent that is not a KdWindow
// (the main window is a plain Qt main window) gets the same click-swallowing shield for as
// long as a panel runs over it, so the job a panel edits cannot change under it. A null
// parent only shows the panel.
void beginPanel(QWidget* panel, QWidget* parent);
// Ends the panel's modality; the last panel over a plain parent takes its shield away.
void endPanel(QWidget* panel);

// File dialogs: the chosen path, empty when cancelled. `folder` is where the dialog opens.
using PathChooser = std::function<QString(QWidget* parent, const QString& folder)>;
void setSavePathChooser(PathChooser chooser);  // null: the platform dialog
void setOpenPathChooser(PathChooser chooser);
QString chooseSavePath(QWidget* parent, const QString& folder);
QString chooseOpenPath(QWidget* parent, const QString& folder);

}  // namespace PelPrefsSupport
