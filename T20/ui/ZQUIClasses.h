// The settings window's own widget classes, as the .ui files name them through the class
// map (FWindow is created as ComKestoElectronicsT20FWindow ...): the window with its modal
// stack and shield, the key panel, the filtered text field and the label that follows its
// control. The pattern view (ZQPatternView.h) and the keyboard-scrolled document view
// (ZQFocusViews.h) live with their drawing; the preview and the curve editor grow with the
// panels that use them.
#pragma once

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

#include "ui/ZQFocusViews.h"
#include "ui/ZQPatternView.h"

// A window that keeps a stack of window-modal panels and can put a transparent shield
// over itself. The shield is a child covering the window that takes every click and key,
// so the window stays visible but cannot be used; it is found by its objectName
// "kdShieldWindow". The static forms work on any window (palettes, the progress window).
class ComKestoElectronicsT20FWindow : public QWidget {
public:
    explicit ComKestoElectronicsT20FWindow(QWidget* parent = nullptr) : QWidget(parent) {}

    // Pushes a panel (null does nothing) / removes it.
    void setModalWindow(QWidget* panel);
    void clearModalWindow(QWidget* panel);
    // Oldest first; panels destroyed meanwhile are left out.
    QList<QWidget*> modalWindows() const;

    QWidget* shieldWindow() const { return shieldWindow(this); }
    // Makes a shield when there is none; includeFrame: the whole window, else the content.
    void setShieldWindow(bool includeFrame) { setShieldWindow(this, includeFrame); }
    void removeShieldWindow() { removeShieldWindow(this); }
    // False while a shield exists.
    bool canBecomeKeyWindow() const { return shieldWindow() == nullptr; }
    bool canBecomeMainWindow() const { return canBecomeKeyWindow(); }

    // The first window of the application with the panel on its stack; null when none.
    static ComKestoElectronicsT20FWindow* behindWindow(const QWidget* panel);
    // Shields the window (when it has none), pushes the panel and brings the panel to the
    // front as the key window. Without a window nothing happens.
    static void beginModalWindow(QWidget* panel, QWidget* window);
    // Takes the panel off the stack of the window behind it; the last panel takes the
    // shield with it. orderOut hides the panel.
    static void endModalWindow(QWidget* panel, bool orderOut = true);
    static void setShieldWindow(QWidget* window, bool includeFrame);
    static void removeShieldWindow(QWidget* window);
    static QWidget* shieldWindow(const QWidget* window);

protected:
    bool event(QEvent* event) override;

private:
    QList<QPointer<QWidget>> mModalWindows;
};

// A utility panel that takes the keyboard only when asked: while it becomes key only if
// needed, showing it does not activate it.
class ComKestoElectronicsT20FKeyPanel : public QWidget {
public:
    explicit ComKestoElectronicsT20FKeyPanel(QWidget* parent = nullptr) : QWidget(parent) {}
    void setBecomesKeyOnlyIfNeeded(bool onlyIfNeeded);
    bool becomesKeyOnlyIfNeeded() const { return mOnlyIfNeeded; }
    bool canBecomeKeyWindow() const { return !mOnlyIfNeeded; }

private:
    bool mOnlyIfNeeded = false;
};

// A text field that filters typing by a set of refused characters and a maximum length,
// and whose action applies the typed value; the settings window runs the action a moment
// after the last keystroke rather than at each one. Text set by the program is not
// filtered.
class ComKestoElectronicsT20FTextField : public QLineEdit {
public:
    explicit ComKestoElectronicsT20FTextField(QWidget* parent = nullptr);
    void setAction(std::function<void()> action) { mAction = std::move(action); }
    bool hasAction() const { return static_cast<bool>(mAction); }
    void performAction() const {
        if (mAction) mAction();
    }

    // The refused characters become those of the string.
    void setInvalidCharsInString(const QString& characters);
    // Every character not in the string is refused.
    void setValidCharsInString(const QString& characters);
    // Most characters the field takes; 0: no limit. Only checked while a character set is
    // given.
    void setValidLength(int length) { mValidLength = length; }
    int validLength() const { return mValidLength; }
    // Whether replacing `length` characters at `from` by `replacement` is allowed.
    bool shouldChangeText(int from, int length, const QString& replacement) const;
    // The text as it stood after the last change that went through.
    const QString& acceptedText() const { return mAcceptedText; }

private:
    enum class CharSet { None, Refused, Allowed };
    bool isRefused(QChar c) const;
    std::function<void()> mAction;
    CharSet mCharSet = CharSet::None;
    QString mChars;
    QString mAcceptedText;
    int mValidLength = 0;
};

// A label that greys out together with the control it describes.
class ComKestoElectronicsT20FStaticTextField : public QLabel {
public:
    explicit ComKestoElectronicsT20FStaticTextField(QWidget* parent = nullptr) : QLabel(parent) {}
    void setRelatedControl(QWidget* control) { mRelatedControl = control; }
    QWidget* relatedControl() const { return mRelatedControl; }
    // Enabled exactly when there is no related control or it is enabled.
    void syncEnableState();
    // syncEnableState for every such label inside the view, depth first.
    static void syncStaticTextInView(QWidget* view);

private:
    QPointer<QWidget> mRelatedControl;
};

// The .ui files' KFScrollableView is the document view of a scroll area (the advanced tone
// view), the keyboard-focus view of ZQFocusViews.h; the scroll area itself stays a plain one.
using ComKestoElectronicsT20KFScrollableView = ComKestoElectronicsT20KFScrollableContentView;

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
