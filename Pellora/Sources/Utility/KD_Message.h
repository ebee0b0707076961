// KD_Message: every message the application puts in front of the user. One modal alert at a
// time; texts come from zero-terminated keys of the main bundle's localizable strings; the
// default button answers Return and, in a two-button alert whose default is the first, the
// other answers Escape. Class-level only.
//
// Alerts run on the main thread. A worker thread builds the argument list with
// paramShowPanel and has performShowPanel run on the main thread; a direct call from another
// thread is carried over to the main thread and waits there for the answer.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <exception>
#include <functional>
#include <optional>

class KdAlertPresenter;
class PelError;

class KD_Message {
public:
    KD_Message() = delete;

    static constexpr int kResultFirst = 1, kResultSecond = 0, kResultThird = -1, kResultRefused = -2;
    static constexpr const char* kShowPanelWillBecomeActiveNotification = "ShowPanelWillBecomeActiveNotification";

    // The key form: every text is a key (null allowed; a null title or message shows " ",
    // a null button key leaves that button out). Answers 1, 0 or -1 for the first, second
    // or third button; -2 when another alert is on screen or none could be made.
    static int showPanel(const char* titleKey, const char* msgKey, const char* btn1Key, const char* btn2Key,
                         const char* btn3Key, int style, int defBtnType, bool isUseKdAlert);
    // The string form: the message is already localized and shown exactly as given (nullopt
    // shows " ").
    static int showPanelLocalizedStr(const char* titleKey, const std::optional<QString>& localizedStr,
                                     const char* btn1Key, const char* btn2Key, const char* btn3Key, int style,
                                     int defBtnType, bool isUseKdAlert);
    // The eight arguments as a list: five keys (QByteArray, or an invalid QVariant for
    // null), style, default button index, themed flag. The keys are copied, so the list may
    // outlive the caller's strings.
    static QVariantList paramShowPanel(const char* titleKey, const char* msgKey, const char* btn1Key,
                                       const char* btn2Key, const char* btn3Key, int style, int defBtnType,
                                       bool isUseKdAlert);
    // Shows the alert such a list describes; does nothing unless it has exactly 8 elements.
    // Missing style is 2, missing default index 0, missing themed flag true.
    static void performShowPanel(const QVariantList& arguments);

    // Shows an error exception: the alert "Error" with its message and one "OK" button,
    // then the (empty state, message) pair on the status line. True only when memory ran out.
    static bool showErrorPanel(const PelError& error);
    // The same for whatever was caught (catch (...) { showErrorPanel(std::current_exception()); }):
    // std::bad_alloc counts as exhausted memory, other non-PelError exceptions are unknown
    // errors; a null pointer shows nothing and answers false.
    static bool showErrorPanel(std::exception_ptr error);

    // True when `name` is one of the application's error names (each also a message key).
    static bool isPELErr(const QString& name);
    static const QStringList& applicationErrorNames();
    static bool isDisplayedMessageNow();

    // The presenters: null restores the built-in platform alert. The themed presenter runs
    // alerts that ask for the themed look; without one they use the platform presenter.
    static void setPresenter(KdAlertPresenter* presenter);
    static void setThemedPresenter(KdAlertPresenter* presenter);
    // Where showErrorPanel puts its (state, info) text pair: the main window's process
    // window. Called on the main thread; unset means no status line.
    static void setStatusLineHandler(std::function<void(const QStringList&)> handler);
};
