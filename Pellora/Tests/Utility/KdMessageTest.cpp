// Alerts: one at a time, localized texts, the Return and Escape rules, the argument list for
// worker threads, and how error exceptions become alerts and status-line text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <new>
#include <stdexcept>
#include <atomic>
#include <thread>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "PelError.h"
#include "UtilityTestBundle.h"

namespace {

// Records every alert and answers a scripted result.
class ScriptedPresenter : public KdAlertPresenter {
public:
    // Stores the request before running the callback, so a callback already sees this alert
    // counted. It then returns at once without opening a window, and reads the answer last, so the
    // callback could still change it.
    std::optional<int> runModal(const KdAlertRequest& request) override {
        requests.append(request);
        if (during) during();
        return answer;
    }
    // Oldest request first; tests clear it between table rows so that index 0 is the current row.
    QList<KdAlertRequest> requests;
    // The button result to report. An empty value stands for an alert that could not be created.
    std::optional<int> answer = 1;
    // Runs while the alert counts as displayed, which lets a test look at or call KD_Message from
    // inside an alert.
    std::function<void()> during;
};

// Installs two recorders, one for platform alerts and one for themed alerts, so a test can see
// which route an alert took as well as what it contained.
class KdMessage : public ::testing::Test {
protected:
    void SetUp() override {
        utiltest::installMainBundle();
        KD_Message::setPresenter(&platform);
        KD_Message::setThemedPresenter(&themed);
        // The handler captures the fixture, so it must not stay installed after the test ends.
        KD_Message::setStatusLineHandler([this](const QStringList& pair) { statusLines.append(pair); });
    }
    // KD_Message holds pointers to this fixture's members beyond a single call. Without the reset,
    // the next alert after the test would reach destroyed presenters.
    void TearDown() override {
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        KD_Message::setStatusLineHandler(nullptr);
    }
    // Lists the key of each button in button order: a carriage return for Return, "\x1b" for
    // Escape, an empty string for none.
    QStringList keys(const KdAlertRequest& r) const {
        QStringList out;
        for (const KdAlertButton& b : r.buttons) out << b.keyEquivalent;
        return out;
    }
    ScriptedPresenter platform, themed;
    QList<QStringList> statusLines;
};

// The default button gets Return. Escape goes to the second of two buttons, but only while the
// first is the default; with one or three buttons nothing gets Escape.
TEST_F(KdMessage, KeyEquivalentTable) {
    // defBtn is a zero-based index. An index past the last button falls back to the first: 2 with
    // two buttons, or 1 with a single one, gives Return to button 0.
    struct Case {
        const char* name;
        const char* b1;
        const char* b2;
        const char* b3;
        int defBtn;
        QStringList expected;
    };
    // N stays a null string, which Qt compares as equal to an empty one, so it matches a button
    // without a key.
    const QString R = QStringLiteral("\r"), E = QStringLiteral("\x1b"), N;
    const Case cases[] = {
        {"two, default first", "OK", "Cancel", nullptr, 0, {R, E}},
        {"two, default second", "OK", "Cancel", nullptr, 1, {N, R}},
        {"two, default 2 becomes first", "OK", "Cancel", nullptr, 2, {R, E}},
        {"one, default 1 still Return", "OK", nullptr, nullptr, 1, {R}},
        {"one, default 0", "OK", nullptr, nullptr, 0, {R}},
        {"three, default first", "A", "B", "C", 0, {R, N, N}},
        {"three, default third", "A", "B", "C", 2, {N, N, R}},
    };
    for (const Case& c : cases) {
        platform.requests.clear();
        // The final false sends the alert to the platform presenter, the one examined below.
        KD_Message::showPanel("Confirm", "Err_FileWriteFailed", c.b1, c.b2, c.b3, 1, c.defBtn, false);
        ASSERT_EQ(platform.requests.size(), 1) << c.name;
        EXPECT_EQ(keys(platform.requests[0]), c.expected) << c.name;
    }
}

TEST_F(KdMessage, TextsAreLocalizedAndButtonsKeepTheirResults) {
    // An answer other than the recorder's usual 1 proves that showPanel passes the presenter's
    // result through.
    platform.answer = 0;
    EXPECT_EQ(KD_Message::showPanel("Confirm", "Err_FileWriteFailed", "OK", "Cancel", nullptr, 1, 1, false), 0);
    ASSERT_EQ(platform.requests.size(), 1);
    const KdAlertRequest& r = platform.requests[0];
    EXPECT_EQ(r.messageText, QStringLiteral("Confirm"));
    EXPECT_EQ(r.informativeText, QStringLiteral("The file could not be written."));
    ASSERT_EQ(r.buttons.size(), 2);
    EXPECT_EQ(r.buttons[0].title, QStringLiteral("OK"));
    // Results belong to the button's role and not to its place in the list: first 1, second 0,
    // third -1.
    EXPECT_EQ(r.buttons[0].result, 1);
    EXPECT_EQ(r.buttons[1].title, QStringLiteral("Cancel"));
    EXPECT_EQ(r.buttons[1].result, 0);
    EXPECT_EQ(r.style, 1);
    EXPECT_FALSE(r.themed);
    EXPECT_TRUE(themed.requests.isEmpty());

    // A missing second button leaves the third with its own result.
    KD_Message::showPanel("Error", nullptr, "OK", nullptr, "Other", 2, 0, true);
    ASSERT_EQ(themed.requests.size(), 1);
    // With the second button absent, "Other" moves up to index 1 but still reports -1, so callers
    // can tell it from a Cancel.
    EXPECT_EQ(themed.requests[0].buttons[1].result, -1);
}

// Missing texts become a single space, so the request never carries an empty title or message
// here.
TEST_F(KdMessage, NullTitleAndMessageShowASpace) {
    KD_Message::showPanel(nullptr, nullptr, "OK", nullptr, nullptr, 2, 0, false);
    ASSERT_EQ(platform.requests.size(), 1);
    EXPECT_EQ(platform.requests[0].messageText, QStringLiteral(" "));
    EXPECT_EQ(platform.requests[0].informativeText, QStringLiteral(" "));
}

TEST_F(KdMessage, LocalizedStringIsShownUnchanged) {
    // Text that is already localized must not pass through formatting again; "%d", "%@" and "%1"
    // would otherwise be replaced or lost.
    KD_Message::showPanelLocalizedStr("Error", QStringLiteral("100% done, %d %@ %1"), "OK", nullptr, nullptr, 2, 0, false);
    ASSERT_EQ(platform.requests.size(), 1);
    EXPECT_EQ(platform.requests[0].informativeText, QStringLiteral("100% done, %d %@ %1"));
}

TEST_F(KdMessage, OneAlertAtATime) {
    // 99 is no result that an alert returns here, so it would reveal a nested call that never ran.
    int nested = 99;
    bool flagDuring = false;
    // Runs inside the first alert and tries to open a second. If that were not refused, the second
    // alert would run this callback again, and so on without end.
    platform.during = [&] {
        flagDuring = KD_Message::isDisplayedMessageNow();
        nested = KD_Message::showPanel("Error", "Err_FileWriteFailed", "OK", nullptr, nullptr, 2, 0, false);
    };
    EXPECT_EQ(KD_Message::showPanel("Error", "Err_FileWriteFailed", "OK", nullptr, nullptr, 2, 0, false), 1);
    EXPECT_TRUE(flagDuring);
    // -2 means that no alert was shown, which differs from the button results 1, 0 and -1.
    EXPECT_EQ(nested, -2);
    EXPECT_EQ(platform.requests.size(), 1) << "the refused alert is not shown";
    EXPECT_FALSE(KD_Message::isDisplayedMessageNow());
}

// A presenter without an answer gives -2, the same as a refused alert. The displayed flag must be
// cleared on this path too, or every later alert would be refused.
TEST_F(KdMessage, FailedCreationClearsTheFlag) {
    platform.answer = std::nullopt;
    EXPECT_EQ(KD_Message::showPanel("Error", "Err_FileWriteFailed", "OK", nullptr, nullptr, 2, 0, false), -2);
    EXPECT_FALSE(KD_Message::isDisplayedMessageNow());
    platform.answer = 1;
    // Shows the recovery: the next alert goes through and returns its button.
    EXPECT_EQ(KD_Message::showPanel("Error", "Err_FileWriteFailed", "OK", nullptr, nullptr, 2, 0, false), 1);
}

TEST_F(KdMessage, PostsWillBecomeActiveBeforeShowing) {
    int posts = 0;
    // Starts at -1, so 0 can only mean that the observer ran and found no request recorded yet.
    int shownBeforePost = -1;
    auto& center = kd::NotificationCenter::defaultCenter();
    kd::ObserverRegistration reg(center, center.addObserver(this, QStringLiteral("ShowPanelWillBecomeActiveNotification"),
                                                            [&](kd::Notification&) {
                                                                ++posts;
                                                                // The presenter records a request as soon as it is
                                                                // called, so a count of 0 here proves that the
                                                                // notification came first.
                                                                shownBeforePost = static_cast<int>(platform.requests.size());
                                                            }));
    KD_Message::showPanel("Error", "Err_FileWriteFailed", "OK", nullptr, nullptr, 2, 0, false);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(shownBeforePost, 0);
}

// The list must own copies of its texts, because it is read later and perhaps on another thread,
// when the caller's strings may be gone.
TEST_F(KdMessage, ArgumentListForWorkerThreads) {
    QVariantList args;
    {
        std::string title = "Error", msg = "Err_MemFullError";
        args = KD_Message::paramShowPanel(title.c_str(), msg.c_str(), "OK", nullptr, nullptr, 2, 0, true);
        // Overwriting the buffers, which are then destroyed at the end of the block, exposes a
        // list that kept only the pointers.
        title.assign("garbage");
        msg.assign("garbage");
    }
    // The entries follow the order of showPanel: title, message, three buttons, style, default
    // button and the themed flag.
    ASSERT_EQ(args.size(), 8);
    // Index 3 is the second button; a null name is stored as an invalid variant, so it stays
    // different from an empty title.
    EXPECT_FALSE(args[3].isValid());
    KD_Message::performShowPanel(args);
    ASSERT_EQ(themed.requests.size(), 1);
    EXPECT_EQ(themed.requests[0].informativeText, QStringLiteral("Out of memory."));
    EXPECT_EQ(themed.requests[0].buttons.size(), 1);

    // A list that is one entry short is ignored as a whole, so the count over both presenters
    // stays at 1.
    QVariantList seven = args.mid(0, 7);
    KD_Message::performShowPanel(seven);
    EXPECT_EQ(themed.requests.size() + platform.requests.size(), 1);

    // Missing style, default and flag take 2, 0 and the themed alert.
    QVariantList sparse = args;
    // Positions 5, 6 and 7 are style, default button and themed flag. The list keeps its eight
    // entries, so it is accepted and the defaults apply.
    sparse[5] = QVariant();
    sparse[6] = QVariant();
    sparse[7] = QVariant();
    KD_Message::performShowPanel(sparse);
    ASSERT_EQ(themed.requests.size(), 2);
    EXPECT_EQ(themed.requests[1].style, 2);
}

// The worker only queues the alert and ends. The alert appears later, when the main thread runs
// its event loop.
TEST_F(KdMessage, WorkerThreadAlertRunsOnTheMainThread) {
    const QVariantList args = KD_Message::paramShowPanel("Error", "Err_MemFullError", "OK", nullptr, nullptr, 2, 0, true);
    bool ranOnMain = false;
    themed.during = [&] { ranOnMain = kd::MainThread::isMainThread(); };
    std::thread worker([&] {
        kd::MainThread::perform([args] { KD_Message::performShowPanel(args); },
                                kd::PerformOptions{false, kd::RunLoopMode::Default, -1});
    });
    // The main thread is blocked here and runs no events, so the queued call must not make the
    // worker wait for the alert; both threads would hang.
    worker.join();
    // Turns the loop in steps of 0.02 for at most 50 rounds, about one second, and stops once the
    // alert has been recorded.
    for (int i = 0; i < 50 && themed.requests.isEmpty(); ++i) kd::MainThread::runEventLoopFor(0.02);
    ASSERT_EQ(themed.requests.size(), 1);
    EXPECT_TRUE(ranOnMain);
}

// showPanel called straight from a worker hands the alert to the main thread and blocks the worker
// until the answer, here 0, comes back.
TEST_F(KdMessage, DirectCallFromAWorkerIsAnsweredOnTheMainThread) {
    bool ranOnMain = false;
    platform.during = [&] { ranOnMain = kd::MainThread::isMainThread(); };
    platform.answer = 0;
    // Written by the worker and polled by the main thread, hence atomic; 99 means no answer yet.
    std::atomic<int> result{99};
    std::thread worker([&] {
        result = KD_Message::showPanel("Confirm", "Err_FileWriteFailed", "OK", "Cancel", nullptr, 1, 0, false);
    });
    // The loop has to run before join. Joining first would leave the worker waiting for an alert
    // that the main thread could no longer show.
    kd::MainThread::runEventLoopUntil([&] { return result != 99; }, 5.0, 0.01);
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ranOnMain);
}

TEST_F(KdMessage, ErrorNamesTable) {
    EXPECT_EQ(KD_Message::applicationErrorNames().size(), 46);
    QStringList names = KD_Message::applicationErrorNames();
    // removeDuplicates returns how many entries it dropped, so 0 means that the names are all
    // different.
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_TRUE(KD_Message::isPELErr(QStringLiteral("Err_FileWriteFailed")));
    EXPECT_TRUE(KD_Message::isPELErr(QStringLiteral("Err_UnknownError")));
    // Names starting with "NoErr_" and system exception names are not application errors, although
    // showErrorPanel handles some of them.
    EXPECT_FALSE(KD_Message::isPELErr(QStringLiteral("NoErr_OnlyThrow")));
    EXPECT_FALSE(KD_Message::isPELErr(QStringLiteral("NSMallocException")));
    EXPECT_FALSE(KD_Message::isPELErr(QString()));
}

// Each error leads to up to two outputs, an alert and a status line. "NoErr_MailSizeOver" gives
// only the status line, and the memory error is the one row that returns true.
TEST_F(KdMessage, ErrorPanelCases) {
    struct Case {
        const char* name;
        PelError error;
        bool result;
        QString alert;   // empty: no alert
        QString status;  // empty: no status line
    };
    // Shared by the plain row and the saved-files row, where the count is put in front: "3 files
    // were saved. The file could not be written."
    const QString writeFailed = QStringLiteral("The file could not be written.");
    const Case cases[] = {
        {"only throw", PelError(QStringLiteral("NoErr_OnlyThrow")), false, {}, {}},
        {"mail size", PelError(QStringLiteral("NoErr_MailSizeOver")), false, {}, QStringLiteral("The mail is too large.")},
        {"no continue without info", PelError(QStringLiteral("Err_NotPossibleContinue")), false, {}, {}},
        {"no continue with code",
         PelError(QStringLiteral("Err_NotPossibleContinue"), {{QStringLiteral("ErrInfo_PluginErrCodeKey"), 5}}), false,
         QStringLiteral("The plug-in stopped (code 5)."), QStringLiteral("The plug-in stopped (code 5).")},
        {"saved files first",
         PelError(QStringLiteral("Err_FileWriteFailed"), {{QStringLiteral("ErrInfo_SavedFileCount"), 3}}), false,
         QStringLiteral("3 files were saved. ") + writeFailed, QStringLiteral("3 files were saved. ") + writeFailed},
        {"plain application error", PelError(QStringLiteral("Err_FileWriteFailed")), false, writeFailed, writeFailed},
        {"memory", PelError(QStringLiteral("NSMallocException")), true, QStringLiteral("Out of memory."),
         QStringLiteral("Out of memory.")},
        {"unknown", PelError(QStringLiteral("SomethingElse")), false, QStringLiteral("An unknown error occurred."),
         QStringLiteral("An unknown error occurred.")},
        {"empty name", PelError(QString()), false, {}, {}},
    };
    for (const Case& c : cases) {
        // Both recorders and the status list are emptied for each row, since the checks below
        // count from zero.
        themed.requests.clear();
        platform.requests.clear();
        statusLines.clear();
        EXPECT_EQ(KD_Message::showErrorPanel(c.error), c.result) << c.name;
        // Error alerts take the themed route, so the platform presenter must stay unused in every
        // row.
        EXPECT_TRUE(platform.requests.isEmpty()) << c.name;
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(themed.requests.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(themed.requests.size(), 1) << c.name;
            const KdAlertRequest& r = themed.requests[0];
            EXPECT_EQ(r.messageText, QStringLiteral("Error")) << c.name;
            EXPECT_EQ(r.informativeText, c.alert) << c.name;
            ASSERT_EQ(r.buttons.size(), 1) << c.name;
            EXPECT_EQ(r.buttons[0].title, QStringLiteral("OK")) << c.name;
            EXPECT_EQ(r.style, 2) << c.name;
        }
        if (c.status.isEmpty()) {
            EXPECT_TRUE(statusLines.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(statusLines.size(), 1) << c.name;
            // The status text is the second of a pair whose first string is empty.
            EXPECT_EQ(statusLines[0], (QStringList{QString(), c.status})) << c.name;
        }
    }
}

// The overload for caught exceptions sorts them by type: bad_alloc is treated like the memory
// error, and a standard exception it does not know becomes the unknown error.
TEST_F(KdMessage, CaughtExceptions) {
    EXPECT_FALSE(KD_Message::showErrorPanel(std::exception_ptr()));
    EXPECT_TRUE(KD_Message::showErrorPanel(std::make_exception_ptr(std::bad_alloc())));
    EXPECT_FALSE(KD_Message::showErrorPanel(std::make_exception_ptr(std::runtime_error("boom"))));
    // Three calls but two alerts: the empty exception pointer shows nothing.
    ASSERT_EQ(themed.requests.size(), 2);
    // The exception's own text "boom" does not reach the user.
    EXPECT_EQ(themed.requests[1].informativeText, QStringLiteral("An unknown error occurred."));
    EXPECT_FALSE(KD_Message::showErrorPanel(std::make_exception_ptr(PelError(QStringLiteral("NoErr_OnlyThrow")))));
    EXPECT_EQ(themed.requests.size(), 2);
}

// The platform dialog itself: Return and Escape press the buttons that carry them.
int pressKey(KdPlatformAlertDialog& dialog, int key) {
    // The dialog is shown without a modal loop, and sendEvent delivers the key before it returns,
    // so the result can be read right away.
    dialog.show();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &press);
    // 99 reports that the key chose no button.
    return dialog.chosenResult().value_or(99);
}

TEST(KdPlatformAlert, ReturnAndEscapeFollowTheKeyEquivalents) {
    KdAlertRequest request;
    request.messageText = QStringLiteral("Confirm");
    // Looks like markup on purpose. The label has to be plain text, because a QLabel left to
    // detect the format could show this in bold and drop the tags.
    request.informativeText = QStringLiteral("<b>50%</b>");
    request.buttons = {{QStringLiteral("OK"), 1, QStringLiteral("\r")}, {QStringLiteral("Cancel"), 0, QStringLiteral("\x1b")}};
    {
        KdPlatformAlertDialog dialog(request);
        EXPECT_EQ(pressKey(dialog, Qt::Key_Return), 1);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("informativeText"))->text(), QStringLiteral("<b>50%</b>"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("informativeText"))->textFormat(), Qt::PlainText);
    }
    {
        // A fresh dialog is needed, since the first one already holds the result of the Return
        // key.
        KdPlatformAlertDialog dialog(request);
        EXPECT_EQ(pressKey(dialog, Qt::Key_Escape), 0);
    }
    // Return now belongs to Cancel and no button carries Escape.
    request.buttons = {{QStringLiteral("OK"), 1, QString()}, {QStringLiteral("Cancel"), 0, QStringLiteral("\r")}};
    {
        KdPlatformAlertDialog dialog(request);
        EXPECT_EQ(pressKey(dialog, Qt::Key_Escape), 99) << "no button answers Escape";
        // An unanswered Escape must not close the dialog either, which also lets the next key
        // press use the same one.
        EXPECT_TRUE(dialog.isVisible());
        // The keypad's Enter key counts as Return, so it presses Cancel.
        EXPECT_EQ(pressKey(dialog, Qt::Key_Enter), 0);
    }
    request.buttons = {{QStringLiteral("OK"), 1, QStringLiteral("\r")}};
    {
        KdPlatformAlertDialog dialog(request);
        EXPECT_EQ(pressKey(dialog, Qt::Key_Escape), 99) << "a lone OK does not answer Escape";
    }
}

}  // namespace
