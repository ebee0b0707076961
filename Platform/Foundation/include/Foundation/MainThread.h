// Calls on the main thread, modal sessions, delayed calls and running the event loop for a
// while.
//
// The main thread is the thread of the QCoreApplication. Run-loop modes are reduced to two:
//  - RunLoopMode::Default: the call runs only while the main thread's innermost loop runs in
//    the default mode. Inside a modal session it is held, and runs (in order with other held
//    calls) when the session ends or when code inside the session runs the event loop in
//    the default mode with runEventLoopFor.
//  - RunLoopMode::Common: the call runs at the next turn of any event loop, including the
//    loop of a modal dialog (what the platform calls common, modal-panel and tracking modes).
// A modal session is any code between ModalSession's construction and destruction on the
// main thread; runModal() wraps a dialog's exec() in one. Modal loops that do not go
// through these do not hold anything.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "Foundation/Export.h"

class QDialog;

namespace kd {

enum class RunLoopMode { Default, Common };

enum class PerformResult {
    Done,      // the call ran (for non-waiting calls: it was queued)
    TimedOut,  // the wait ended before the call ran; it may still run later
    Dropped,   // the main thread went away (no application, or it was destroyed) or its loop
               // quit first; the call then never runs
};

struct PerformOptions {
    bool waitUntilDone = false;
    RunLoopMode mode = RunLoopMode::Common;
    // Upper bound of a wait in milliseconds; negative waits until the call has run or the
    // main thread has gone away.
    int timeoutMs = -1;
};

namespace MainThread {

KD_FOUNDATION_EXPORT bool isMainThread();

// Runs `fn` on the main thread.
// On the main thread with waitUntilDone the call runs at once, whatever the mode (a modal
// session cannot block its own thread). Without waitUntilDone the call is queued, also on
// the main thread, and runs at the next turn of the event loop that its mode allows.
// From another thread with waitUntilDone the caller blocks until the call has run, the
// time-out has passed, or the application is destroyed or its main loop has quit; it never
// blocks forever on an application that no longer runs. A call not yet begun when the loop
// quits is withdrawn and never runs; one that has begun is waited for.
KD_FOUNDATION_EXPORT PerformResult perform(std::function<void()> fn, PerformOptions options = {});

inline PerformResult performOnMainThread(std::function<void()> fn, bool waitUntilDone,
                                         RunLoopMode mode = RunLoopMode::Common) {
    return perform(std::move(fn), PerformOptions{waitUntilDone, mode, -1});
}

// Processes the calling thread's events for `seconds` (the "run the current run loop for
// 0.1 s" step of polling waits). Works on the main thread and on worker threads (a worker
// gets an event dispatcher if it has none). On the main thread the loop runs in `mode`:
// Default delivers default-mode calls even inside a modal session, as running the run loop
// in the default mode does; Common keeps them held, as a modal panel's loop does.
KD_FOUNDATION_EXPORT void runEventLoopFor(double seconds, RunLoopMode mode = RunLoopMode::Default);

// Alternates runEventLoopFor(stepSeconds) and checks of `done` until it holds (true) or
// `timeoutSeconds` have passed (false; a negative time-out never ends on its own). The
// polling waits of the scan flow use a step of 0.1 s.
KD_FOUNDATION_EXPORT bool runEventLoopUntil(const std::function<bool()>& done, double timeoutSeconds,
                                            double stepSeconds = 0.1, RunLoopMode mode = RunLoopMode::Default);

// True while at least one modal session is active on the main thread.
KD_FOUNDATION_EXPORT bool isModalSessionActive();
KD_FOUNDATION_EXPORT int modalDepth();
// True when default-mode calls may run now: no modal session, or the innermost loop on the
// main thread is a default-mode runEventLoopFor.
KD_FOUNDATION_EXPORT bool isDefaultModeActive();

// Number of default-mode calls held back by modal sessions (diagnostics and tests).
KD_FOUNDATION_EXPORT int heldCallCount();

}  // namespace MainThread

// Marks a modal session for the lifetime of the object. Sessions nest; held default-mode
// calls are released when the outermost one ends. Only meaningful on the main thread;
// constructed elsewhere it does nothing.
class KD_FOUNDATION_EXPORT ModalSession {
public:
    ModalSession();
    ~ModalSession();
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;

private:
    bool active_;
};

// Runs the dialog's own event loop inside a modal session and returns exec()'s result.
KD_FOUNDATION_EXPORT int runModal(QDialog& dialog);
// Runs `loop` (any code that spins a modal event loop) inside a modal session.
KD_FOUNDATION_EXPORT int runModal(const std::function<int()>& loop);

// Delayed calls on the calling thread's event loop, cancellable by owner and key.
// The owner is only compared, never dereferenced. With RunLoopMode::Default on the main
// thread the call waits for the end of modal sessions, as the delayed calls of the platform
// do (they are scheduled in the default mode).
namespace Delayed {

using RequestId = quint64;

KD_FOUNDATION_EXPORT RequestId performAfterDelay(const void* owner, const QString& key,
                                                 std::function<void()> fn, double seconds,
                                                 RunLoopMode mode = RunLoopMode::Default);
// Cancels every pending request of `owner` (with a key: only those with that key).
// Returns how many were cancelled. Safe from any thread; a request whose timer lives on
// another thread is cancelled at once and never runs.
KD_FOUNDATION_EXPORT int cancelPreviousPerformRequests(const void* owner, const QString& key = {});
KD_FOUNDATION_EXPORT bool cancel(RequestId id);
KD_FOUNDATION_EXPORT int pendingCount(const void* owner);

}  // namespace Delayed

}  // namespace kd
