// The narrow interfaces the settings window's panels take in their constructors. The
// controller implements them for the panels it composes; a panel's test hands it fakes.
//
// - IZQSettingsModel: the capability pool the controls read and write at once, and the data
//   source's parameter dictionary.
// - IZQPanelHost: the window the panels live in: its mode views, where a panel's views go,
//   the .ui files the panels load and the windows the host owns.
// - IZQPreviewState: whether a prescan image is shown (tone controls follow it).
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class CCapPool;
class QWidget;

class IZQSettingsModel {
public:
    virtual ~IZQSettingsModel() = default;
    // Null until the window is set up.
    virtual CCapPool* settings() const = 0;
    virtual const QVariantMap& uiParameters() const = 0;
};

class IZQPanelHost {
public:
    virtual ~IZQPanelHost() = default;
    // The settings window (parent of the panels' alerts).
    virtual QWidget* mainWindow() const = 0;
    // The mode view shown (simple or advanced) and whether it is the simple one.
    virtual QWidget* currentView() const = 0;
    virtual bool isSimpleMode() const = 0;
    // The window is the data source's settings-only dialog (no scan from it).
    virtual bool isSetupSequence() const = 0;
    virtual QWidget* simpleModeView() const = 0;
    virtual QWidget* advanceModeView() const = 0;
    // Puts a panel's view at the end of a mode view, under the panels already there.
    virtual void insertPanel(QWidget* modeView, QWidget* panel) = 0;
    // Loads a panel's own .ui file ("<name>.ui"); the host owns its top-level widgets, which
    // are also returned. Empty when missing.
    virtual QList<QWidget*> loadPanelNib(const QString& name) = 0;
    // The top-level window of that objectName the host owns; null when none.
    virtual QWidget* topLevelWindow(const QString& objectName) const = 0;
    // A panel put one of its loaded views into another view, which owns it from now on.
    virtual void releaseTopLevelWindow(QWidget* window) = 0;
};

class IZQPreviewState {
public:
    virtual ~IZQPreviewState() = default;
    // A prescan image is shown (not a positioning prescan's).
    virtual bool hasScanImage() const = 0;
};
