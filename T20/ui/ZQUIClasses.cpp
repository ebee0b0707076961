/*
 * Implements the window shielding, typing filter and label syncing behind the widgets that .ui
 * files create by class name. Registration must run before such a file is loaded, since it
 * supplies the factories. A modal panel starts with a shield over its window and an entry on that
 * window's stack; ending it pops the entry and drops the shield once no live panel remains. Typed
 * text passes from the line edit to a validator, which works out the edit and asks the field
 * whether to allow it.
 */
#include "ui/ZQUIClasses.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVariant>
#include <QValidator>

#include <mutex>

#include "ui/BundleNib.h"

namespace {

// Creation and lookup both use this name, so no other direct child of a shielded window may carry
// it.
const char* const kShieldName = "kdShieldWindow";

// Transparent: draws nothing, and swallows every click and key aimed at the window.
class ShieldView : public QWidget {
public:
    ShieldView(QWidget* window, bool includeFrame) : QWidget(window) {
        setObjectName(QString::fromLatin1(kShieldName));
        setProperty("kdIncludeFrame", includeFrame);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(window->rect());
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
    void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
    // Keeps Tab from moving the focus to a control underneath the shield.
    bool focusNextPrevChild(bool) override { return false; }
};

// Sees every edit of the field before it happens; text set by the program is not validated.
class FieldFilter : public QValidator {
public:
    explicit FieldFilter(ComKestoElectronicsT20FTextField* field) : QValidator(field), mField(field) {}
    State validate(QString& input, int&) const override {
        // The line edit has already changed its text when it asks; the last accepted text
        // is the one the edit started from.
        const QString old = mField->acceptedText();
        // The edit is recovered by stripping the common start and end. From "12.5" to "12.75" the
        // prefix is "12." (3) and the suffix "5" (1), so "7" replaces 0 characters at position 3.
        int prefix = 0;
        while (prefix < old.size() && prefix < input.size() && old[prefix] == input[prefix]) ++prefix;
        int suffix = 0;
        // Stopping at the prefix keeps the two from overlapping in repeated characters: "aa" to
        // "aaa" has prefix 2 and suffix 0, which leaves one inserted "a".
        while (suffix < old.size() - prefix && suffix < input.size() - prefix &&
               old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
        const QString replacement = input.mid(prefix, input.size() - prefix - suffix);
        return mField->shouldChangeText(prefix, int(old.size()) - prefix - suffix, replacement) ? Acceptable : Invalid;
    }

private:
    ComKestoElectronicsT20FTextField* mField;
};

template <typename T>
void Register(const char* name) {
    RegisterZQRuntimeClass(QString::fromLatin1(name), [](QWidget* parent) -> QWidget* { return new T(parent); });
}

}  // namespace

void RegisterZQUIRuntimeClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        Register<ComKestoElectronicsT20FWindow>("ComKestoElectronicsT20FWindow");
        Register<ComKestoElectronicsT20FKeyPanel>("ComKestoElectronicsT20FKeyPanel");
        Register<ComKestoElectronicsT20FTextField>("ComKestoElectronicsT20FTextField");
        Register<ComKestoElectronicsT20FStaticTextField>("ComKestoElectronicsT20FStaticTextField");
        Register<ComKestoElectronicsT20FPatternView>("ComKestoElectronicsT20FPatternView");
        Register<ComKestoElectronicsT20KFScrollableContentView>("ComKestoElectronicsT20KFScrollableView");
        Register<ComKestoElectronicsT20ZQPreviewFrame>("ComKestoElectronicsT20ZQPreviewFrame");
        Register<ComKestoElectronicsT20ZQGammaView>("ComKestoElectronicsT20ZQGammaView");
    });
}

// ---------------------------------------------------------------------------------------
// Window with a modal stack and a shield
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20FWindow::setModalWindow(QWidget* panel) {
    if (panel == nullptr || mModalWindows.contains(panel)) return;
    mModalWindows.append(panel);
}

// Entries are weak pointers, and those of destroyed panels stay in the list as nulls; read the
// stack through modalWindows(), which skips them.
void ComKestoElectronicsT20FWindow::clearModalWindow(QWidget* panel) { mModalWindows.removeAll(panel); }

QList<QWidget*> ComKestoElectronicsT20FWindow::modalWindows() const {
    QList<QWidget*> panels;
    for (const QPointer<QWidget>& panel : mModalWindows)
        if (panel != nullptr) panels.append(panel);
    return panels;
}

QWidget* ComKestoElectronicsT20FWindow::shieldWindow(const QWidget* window) {
    if (window == nullptr) return nullptr;
    // Only direct children count, so the shield of a window nested inside this one is not mistaken
    // for its own.
    return window->findChild<QWidget*>(QString::fromLatin1(kShieldName), Qt::FindDirectChildrenOnly);
}

void ComKestoElectronicsT20FWindow::setShieldWindow(QWidget* window, bool includeFrame) {
    // A second call keeps the existing shield, and with it the focus widget remembered first; a
    // new one would remember the old shield instead.
    if (window == nullptr || shieldWindow(window) != nullptr) return;
    // Keys go to the window's focus widget, which the shield does not cover: it takes the
    // focus itself, now or when the window next becomes active, and gives it back when it goes.
    QWidget* previousFocus = window->focusWidget();
    auto* shield = new ShieldView(window, includeFrame);
    shield->setProperty("kdPreviousFocus", QVariant::fromValue(QPointer<QWidget>(previousFocus)));
    shield->show();
    shield->raise();
    shield->setFocus(Qt::OtherFocusReason);
}

void ComKestoElectronicsT20FWindow::removeShieldWindow(QWidget* window) {
    QWidget* shield = shieldWindow(window);
    if (shield == nullptr) return;
    // Both values must be read before the delete: the property goes with the shield, and so does
    // the window's focus.
    const QPointer<QWidget> previousFocus = shield->property("kdPreviousFocus").value<QPointer<QWidget>>();
    const bool hadFocus = window->focusWidget() == shield;
    delete shield;
    // Focus goes back only if the shield still held it, and only to a widget that still exists and
    // still belongs to this window.
    if (hadFocus && previousFocus != nullptr && window->isAncestorOf(previousFocus))
        previousFocus->setFocus(Qt::OtherFocusReason);
}

ComKestoElectronicsT20FWindow* ComKestoElectronicsT20FWindow::behindWindow(const QWidget* panel) {
    if (panel == nullptr) return nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        // The class has no Q_OBJECT, so qobject_cast cannot be used to recognise it.
        auto* window = dynamic_cast<ComKestoElectronicsT20FWindow*>(widget);
        if (window != nullptr && window->modalWindows().contains(const_cast<QWidget*>(panel))) return window;
    }
    return nullptr;
}

void ComKestoElectronicsT20FWindow::beginModalWindow(QWidget* panel, QWidget* window) {
    if (panel == nullptr || window == nullptr) return;
    setShieldWindow(window, true);
    // Other window classes get the shield but no stack entry, so endModalWindow cannot find them
    // from the panel; their shield is taken off with removeShieldWindow(window).
    if (auto* stacked = dynamic_cast<ComKestoElectronicsT20FWindow*>(window)) stacked->setModalWindow(panel);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void ComKestoElectronicsT20FWindow::endModalWindow(QWidget* panel, bool orderOut) {
    if (ComKestoElectronicsT20FWindow* window = behindWindow(panel)) {
        window->clearModalWindow(panel);
        // With two panels open, ending one leaves the shield up for the other. The panel is popped
        // first so that it does not count itself.
        if (window->modalWindows().isEmpty()) window->removeShieldWindow();
    }
    if (orderOut && panel != nullptr) panel->hide();
}

bool ComKestoElectronicsT20FWindow::event(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The shield has no layout to size it, so it is refitted here; otherwise an enlarged
        // window would have a usable strip.
        if (QWidget* shield = shieldWindow()) shield->setGeometry(rect());
    } else if (event->type() == QEvent::WindowActivate) {
        // A shielded window hands the keyboard to the newest panel over it.
        const QList<QWidget*> panels = modalWindows();
        // A hidden panel may still be on the stack, and activating it would not give the user
        // anything to type into.
        if (!panels.isEmpty() && panels.last()->isVisible()) {
            panels.last()->raise();
            panels.last()->activateWindow();
        }
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------
// Key panel, filtered text field, label of a control
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20FKeyPanel::setBecomesKeyOnlyIfNeeded(bool onlyIfNeeded) {
    mOnlyIfNeeded = onlyIfNeeded;
    // Qt reads this attribute when the panel is shown, so the choice has to be made before show().
    setAttribute(Qt::WA_ShowWithoutActivating, onlyIfNeeded);
}

ComKestoElectronicsT20FTextField::ComKestoElectronicsT20FTextField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new FieldFilter(this));
    // textChanged also fires for text set by the program, so the next typed edit is compared with
    // what the field really shows.
    QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { mAcceptedText = text; });
}

void ComKestoElectronicsT20FTextField::setInvalidCharsInString(const QString& characters) {
    // There is one character set per field: this call and setValidCharsInString replace each
    // other, and the last one wins. An empty string here refuses no character but still switches
    // the length limit on.
    mCharSet = CharSet::Refused;
    mChars = characters;
}

void ComKestoElectronicsT20FTextField::setValidCharsInString(const QString& characters) {
    mCharSet = CharSet::Allowed;
    mChars = characters;
}

bool ComKestoElectronicsT20FTextField::isRefused(QChar c) const {
    // Meaningful only once a set is given; with CharSet::None every character would count as
    // refused, which is why shouldChangeText returns before asking.
    return mCharSet == CharSet::Refused ? mChars.contains(c) : !mChars.contains(c);
}

bool ComKestoElectronicsT20FTextField::shouldChangeText(int from, int length, const QString& replacement) const {
    (void)from;
    if (mCharSet == CharSet::None) return true;
    for (QChar c : replacement)
        if (isRefused(c)) return false;
    // Checks the length after the edit: with a limit of 5, typing "7" into "12.5" gives 4 + 1 - 0
    // = 5 and passes, while one more character gives 6 and is refused.
    if (mValidLength > 0) return mAcceptedText.size() + replacement.size() - length <= mValidLength;
    return true;
}

void ComKestoElectronicsT20FStaticTextField::syncEnableState() {
    // The state is copied once, not followed, so this must run again whenever the control is
    // enabled or disabled. A destroyed control reads as null and leaves the label enabled.
    setEnabled(mRelatedControl == nullptr || mRelatedControl->isEnabled());
}

void ComKestoElectronicsT20FStaticTextField::syncStaticTextInView(QWidget* view) {
    if (view == nullptr) return;
    for (QObject* child : view->children()) {
        // children() also returns layouts and other non-widgets, which are skipped. The view
        // passed in is not synced itself, even if it is such a label.
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr) continue;
        syncStaticTextInView(widget);
        if (auto* label = dynamic_cast<ComKestoElectronicsT20FStaticTextField*>(widget)) label->syncEnableState();
    }
}
