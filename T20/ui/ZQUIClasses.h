// The settings window's own widget classes, as the .ui files name them through the class
// map (FWindow is created as ComKestoElectronicsT20FWindow ...). This slice gives them their
// Qt base; their own behaviour (shield windows, filtered typing, patterns, the preview and
// the curve editor) grows with the panels that use them.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class ComKestoElectronicsT20FWindow : public QWidget {
public:
    explicit ComKestoElectronicsT20FWindow(QWidget* parent = nullptr) : QWidget(parent) {}
};

class ComKestoElectronicsT20FKeyPanel : public QWidget {
public:
    explicit ComKestoElectronicsT20FKeyPanel(QWidget* parent = nullptr) : QWidget(parent) {}
};

// A text field whose action applies the typed value; the settings window runs the action
// a moment after the last keystroke rather than at each one.
class ComKestoElectronicsT20FTextField : public QLineEdit {
public:
    explicit ComKestoElectronicsT20FTextField(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void setAction(std::function<void()> action) { mAction = std::move(action); }
    bool hasAction() const { return static_cast<bool>(mAction); }
    void performAction() const {
        if (mAction) mAction();
    }

private:
    std::function<void()> mAction;
};

class ComKestoElectronicsT20FStaticTextField : public QLabel {
public:
    explicit ComKestoElectronicsT20FStaticTextField(QWidget* parent = nullptr) : QLabel(parent) {}
};

class ComKestoElectronicsT20FPatternView : public QWidget {
public:
    explicit ComKestoElectronicsT20FPatternView(QWidget* parent = nullptr) : QWidget(parent) {}
};

class ComKestoElectronicsT20KFScrollableView : public QScrollArea {
public:
    explicit ComKestoElectronicsT20KFScrollableView(QWidget* parent = nullptr) : QScrollArea(parent) {}
};

class ComKestoElectronicsT20ZQPreviewFrame : public QScrollArea {
public:
    explicit ComKestoElectronicsT20ZQPreviewFrame(QWidget* parent = nullptr) : QScrollArea(parent) {}
};

class ComKestoElectronicsT20ZQGammaView : public QWidget {
public:
    explicit ComKestoElectronicsT20ZQGammaView(QWidget* parent = nullptr) : QWidget(parent) {}
};

// Registers the classes above with the loader (once per process; later calls do nothing).
void RegisterZQUIRuntimeClasses();
