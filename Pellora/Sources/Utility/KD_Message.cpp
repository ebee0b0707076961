/*
 * Turns message keys and caught errors into one modal alert at a time and answers which button was
 * chosen. Both panel forms end in runAlert, which moves to the main thread, claims the on-screen
 * flag, builds a KdAlertRequest and runs it through a presenter. showErrorPanel picks a text from
 * the error's name, shows it the same way and then passes it to the status line handler. The
 * presenter pointers and the handler are shared under gPresenterLock, while the on-screen flag is
 * an atomic outside that lock.
 */
#include "KD_Message.h"

#include <QMutex>
#include <atomic>
#include <new>
#include <typeinfo>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KdAlertPresenter.h"
#include "PelBundleAccess.h"
#include "PelError.h"

namespace {

std::atomic<bool> gAlertOnScreen{false};
QMutex gPresenterLock;
// Neither presenter pointer is owned or deleted here. A registered presenter must outlive its
// registration and any alert it is running, because the lock is released before runModal starts.
KdAlertPresenter* gPresenter = nullptr;
KdAlertPresenter* gThemedPresenter = nullptr;
std::function<void(const QStringList&)> gStatusLineHandler;

KdAlertPresenter& platformPresenter() {
    static KdPlatformAlertPresenter presenter;
    return presenter;
}

// The themed presenter serves only requests that ask for it. Without one, a themed request goes to
// the presenter set with setPresenter, and only then to the built-in one.
KdAlertPresenter& presenterFor(bool themed) {
    QMutexLocker lock(&gPresenterLock);
    if (themed && gThemedPresenter) return *gThemedPresenter;
    return gPresenter ? *gPresenter : platformPresenter();
}

QString localizedKey(const char* key) {
    return PelBundleAccess::localizedString(QString::fromUtf8(key));
}

// Clears the on-screen flag on every way out once it was set.
struct AlertFlagGuard {
    ~AlertFlagGuard() { gAlertOnScreen = false; }
};

int runAlert(const char* titleKey, const std::optional<QString>& message, const char* btn1Key, const char* btn2Key,
             const char* btn3Key, int style, int defBtnType, bool themed) {
    if (!kd::MainThread::isMainThread()) {
        // Windows live on the main thread; a caller elsewhere waits there for the answer.
        int result = KD_Message::kResultRefused;
        // The lambda captures the parameters and result by reference, which holds only because
        // this call waits for it to finish. If it never runs, the answer stays kResultRefused.
        kd::MainThread::perform(
            [&] { result = runAlert(titleKey, message, btn1Key, btn2Key, btn3Key, style, defBtnType, themed); },
            kd::PerformOptions{true, kd::RunLoopMode::Common, -1});
        return result;
    }
    // Test and set happen in one atomic step, so of two competing calls exactly one gets through.
    // The other is refused at once instead of queued, which also covers a call made from inside a
    // running alert's event loop.
    bool expected = false;
    if (!gAlertOnScreen.compare_exchange_strong(expected, true)) return KD_Message::kResultRefused;
    // Created only after the flag was won. A refused call must not reach this point, or it would
    // clear the flag of the alert still showing.
    AlertFlagGuard guard;

    KdAlertRequest request;
    request.messageText = titleKey ? localizedKey(titleKey) : QStringLiteral(" ");
    request.informativeText = message ? *message : QStringLiteral(" ");
    const char* keys[3] = {btn1Key, btn2Key, btn3Key};
    // The result belongs to the key's position, not to the button's place in the list. With
    // btn2Key null, the list holds two buttons whose results are 1 and -1.
    const int results[3] = {KD_Message::kResultFirst, KD_Message::kResultSecond, KD_Message::kResultThird};
    for (int i = 0; i < 3; ++i)
        if (keys[i]) request.buttons.append(KdAlertButton{localizedKey(keys[i]), results[i], QString()});

    // The flag is already set here, so an observer that runs during the post sees
    // isDisplayedMessageNow() true and cannot open an alert of its own.
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(KD_Message::kShowPanelWillBecomeActiveNotification));

    request.style = style;
    request.themed = themed;
    const qsizetype count = request.buttons.size();
    // The default is a zero-based index into the buttons present. A single button takes Return
    // whatever defBtnType says. With two buttons, 2 becomes 0, so the first gets Return and the
    // second Escape; 1 gives Return to the second and leaves Escape unassigned. With three
    // buttons, 1 gives Return to the middle one and no button gets Escape.
    int defaultIndex = defBtnType;
    if (count == 1 || (count == 2 && defaultIndex == 2)) defaultIndex = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i == defaultIndex)
            request.buttons[i].keyEquivalent = QStringLiteral("\r");
        else if (count == 2 && defaultIndex == 0)
            request.buttons[i].keyEquivalent = QStringLiteral("\x1b");
    }

    const std::optional<int> result = presenterFor(themed).runModal(request);
    return result ? *result : KD_Message::kResultRefused;
}

// The returned pointer points into storage, so the caller must keep storage alive and unchanged
// while it uses the key.
const char* keyOrNull(const QVariant& value, QByteArray& storage) {
    if (!value.isValid() || value.isNull()) return nullptr;
    storage = value.toByteArray();
    return storage.constData();
}

}  // namespace

int KD_Message::showPanel(const char* titleKey, const char* msgKey, const char* btn1Key, const char* btn2Key,
                          const char* btn3Key, int style, int defBtnType, bool isUseKdAlert) {
    std::optional<QString> message;
    if (msgKey) message = localizedKey(msgKey);
    return runAlert(titleKey, message, btn1Key, btn2Key, btn3Key, style, defBtnType, isUseKdAlert);
}

int KD_Message::showPanelLocalizedStr(const char* titleKey, const std::optional<QString>& localizedStr,
                                      const char* btn1Key, const char* btn2Key, const char* btn3Key, int style,
                                      int defBtnType, bool isUseKdAlert) {
    return runAlert(titleKey, localizedStr, btn1Key, btn2Key, btn3Key, style, defBtnType, isUseKdAlert);
}

QVariantList KD_Message::paramShowPanel(const char* titleKey, const char* msgKey, const char* btn1Key,
                                        const char* btn2Key, const char* btn3Key, int style, int defBtnType,
                                        bool isUseKdAlert) {
    // performShowPanel reads this list by position: 0 to 4 are the keys, 5 the style, 6 the
    // default index and 7 the themed flag. Change both together.
    QVariantList list;
    for (const char* key : {titleKey, msgKey, btn1Key, btn2Key, btn3Key})
        list.append(key ? QVariant(QByteArray(key)) : QVariant());
    list << style << defBtnType << isUseKdAlert;
    return list;
}

void KD_Message::performShowPanel(const QVariantList& arguments) {
    if (arguments.size() != 8) return;
    QByteArray storage[5];
    const char* keys[5];
    for (int i = 0; i < 5; ++i) keys[i] = keyOrNull(arguments[i], storage[i]);
    const int style = arguments[5].isValid() ? arguments[5].toInt() : 2;
    const int defBtn = arguments[6].isValid() ? arguments[6].toInt() : 0;
    const bool themed = arguments[7].isValid() ? arguments[7].toBool() : true;
    // The chosen button is dropped here; a caller that needs the answer has to use showPanel.
    showPanel(keys[0], keys[1], keys[2], keys[3], keys[4], style, defBtn, themed);
}

// The return value tells whether memory ran out, not whether anything was shown: false also covers
// errors that were displayed normally.
bool KD_Message::showErrorPanel(const PelError& error) {
    const QString& name = error.name();
    const QVariantMap& info = error.userInfo();
    if (name.isEmpty()) return false;

    bool result = false;
    bool statusLineOnly = false;
    QString message;
    // Tested before isPELErr, although the name is in that list, because its text takes the
    // plug-in error code as a number. A missing code counts as 0, but an empty info map shows
    // nothing at all.
    if (name == QLatin1String("Err_NotPossibleContinue")) {
        if (info.isEmpty()) return false;
        const qint64 code = info.value(QString::fromLatin1(PelError::kPluginErrCodeKey), 0).toLongLong();
        message = PelBundleAccess::formatInteger(PelBundleAccess::localizedString(name), code);
    } else {
        QString key = name;
        if (!isPELErr(name)) {
            // This name ends the handling silently, with neither alert nor status line text.
            if (name == QLatin1String(PelError::kOnlyThrow)) return false;
            if (name == QLatin1String(PelError::kMailSizeOver)) {
                key = QStringLiteral("Err_MailSizeOver");
                statusLineOnly = true;
            } else if (name == QLatin1String(PelError::kMallocException)) {
                key = QStringLiteral("Err_MemFullError");
                result = true;
            } else {
                key = QStringLiteral("Err_UnknownError");
            }
        }
        message = PelBundleAccess::localizedString(key);
        const QString savedKey = QString::fromLatin1(PelError::kSavedFileCountKey);
        // The count text goes in front without a separator, so any space between the two must come
        // from the localized string.
        if (info.contains(savedKey))
            message.prepend(PelBundleAccess::formatInteger(
                PelBundleAccess::localizedString(QStringLiteral("Err_SavedFileCount")),
                info.value(savedKey).toLongLong()));
        const QString detail = info.value(QString::fromLatin1(PelError::kDetailKey)).toString();
        // A message "Write failed." with detail "a.pdf" becomes "Write failed. a.pdf.". The detail
        // is never shown on its own.
        if (!message.isEmpty() && !detail.isEmpty()) message += QLatin1Char(' ') + detail + QLatin1Char('.');
    }
    if (message.isEmpty()) return result;

    // Returns once the alert is dismissed, so the status line changes after that. The answer is
    // ignored: if another alert is on screen this one is refused, but the status line still gets
    // the message.
    if (!statusLineOnly) showPanelLocalizedStr("Error", message, "OK", nullptr, nullptr, 2, 0, true);

    std::function<void(const QStringList&)> handler;
    {
        // The handler is copied under the lock and called outside it, since QMutex is not
        // recursive and a handler that calls one of the setters would otherwise deadlock.
        QMutexLocker lock(&gPresenterLock);
        handler = gStatusLineHandler;
    }
    if (handler) {
        const QStringList pair{QString(), message};
        kd::MainThread::perform([handler, pair] { handler(pair); },
                                kd::PerformOptions{true, kd::RunLoopMode::Default, -1});
    }
    return result;
}

bool KD_Message::showErrorPanel(std::exception_ptr error) {
    if (!error) return false;
    // Rethrowing is how the type behind an exception_ptr is recovered. std::bad_alloc must be
    // caught before std::exception, its base class, or exhausted memory would be reported as an
    // unknown error.
    try {
        std::rethrow_exception(error);
    } catch (const PelError& e) {
        return showErrorPanel(e);
    } catch (const std::bad_alloc&) {
        return showErrorPanel(PelError(QString::fromLatin1(PelError::kMallocException)));
    } catch (const std::exception& e) {
        return showErrorPanel(PelError(QString::fromUtf8(typeid(e).name())));
    } catch (...) {
        return showErrorPanel(PelError(QStringLiteral("UnknownException")));
    }
}

// Each name is also the key of its message. A new error name has to be added here, or
// showErrorPanel falls back to the Err_UnknownError text for it.
const QStringList& KD_Message::applicationErrorNames() {
    static const QStringList kNames = {
        QStringLiteral("Err_NotFoundScannerDriver"),     QStringLiteral("Err_NotLoadScannerDriver"),
        QStringLiteral("Err_NotUseScannerDriver"),       QStringLiteral("Err_DriverSetFault"),
        QStringLiteral("Err_NotQuitAppInScanning"),      QStringLiteral("Err_NotQuitAppInProcessing"),
        QStringLiteral("Err_NotGetSetting"),             QStringLiteral("Err_NotAllocJob"),
        QStringLiteral("Err_NoSelectedJob"),             QStringLiteral("Err_NotAddNewJob"),
        QStringLiteral("Err_JobRegisterFailed"),         QStringLiteral("Err_NonJobTitle"),
        QStringLiteral("Err_NonAppPath"),                QStringLiteral("Err_NonSaveFilePath"),
        QStringLiteral("Err_NotFindSaveFPath"),          QStringLiteral("Err_NotCreateJpegFromAutoBW"),
        QStringLiteral("Err_NotCreateJpegFromFullAuto"), QStringLiteral("Err_NotFoundPrinter"),
        QStringLiteral("Err_NonFileNameForJobScan"),     QStringLiteral("Err_EqualFileNameForJobScan"),
        QStringLiteral("Err_AlreadySameFileForJobScan"), QStringLiteral("Err_TooLongPath"),
        QStringLiteral("Err_RightOfAccessFile"),         QStringLiteral("Err_NonFileName"),
        QStringLiteral("Err_NonFileNameOnlyNum"),        QStringLiteral("Err_InValidFileName"),
        QStringLiteral("Err_HeadCharDotFileName"),       QStringLiteral("Err_MailSizeOver"),
        QStringLiteral("Err_PrintFailed"),               QStringLiteral("Err_NotFoundFile"),
        QStringLiteral("Err_NotFoundMailApp"),           QStringLiteral("Err_NotMakePath"),
        QStringLiteral("Err_MakeFileNameFailed"),        QStringLiteral("Err_FileCreateFailed"),
        QStringLiteral("Err_FileWriteFailed"),           QStringLiteral("Err_LoadModuleFailed"),
        QStringLiteral("Err_FileDecodeFailed"),          QStringLiteral("Err_PDFInitFault"),
        QStringLiteral("Err_PDFAlreadyOpen"),            QStringLiteral("Err_PDFNotOpen"),
        QStringLiteral("Err_TIFFAddPage"),               QStringLiteral("Err_JPEGNotCreate"),
        QStringLiteral("Err_JPEGInvalidParam"),          QStringLiteral("Err_NotPossibleContinue"),
        QStringLiteral("Err_MemFullError"),              QStringLiteral("Err_UnknownError"),
    };
    return kNames;
}

bool KD_Message::isPELErr(const QString& name) {
    return !name.isEmpty() && applicationErrorNames().contains(name);
}

bool KD_Message::isDisplayedMessageNow() { return gAlertOnScreen; }

// Takes effect from the next alert; one already running keeps the presenter it started with.
void KD_Message::setPresenter(KdAlertPresenter* presenter) {
    QMutexLocker lock(&gPresenterLock);
    gPresenter = presenter;
}

void KD_Message::setThemedPresenter(KdAlertPresenter* presenter) {
    QMutexLocker lock(&gPresenterLock);
    gThemedPresenter = presenter;
}

void KD_Message::setStatusLineHandler(std::function<void(const QStringList&)> handler) {
    QMutexLocker lock(&gPresenterLock);
    gStatusLineHandler = std::move(handler);
}
