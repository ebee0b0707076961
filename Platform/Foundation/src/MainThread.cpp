#include "Foundation/MainThread.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <vector>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "MainThreadPrivate.h"

namespace kd {

namespace detail {

CallState::~CallState() = default;

Call::~Call() {
    if (state) state->finish(CallState::Status::Dropped);
}

void Call::run() {
    // A withdrawn call never runs: what it refers to may be gone with its waiter.
    if (state && !state->begin()) {
        fn = nullptr;
        return;
    }
    if (fn) fn();
    fn = nullptr;
    if (state) state->finish(CallState::Status::Done);
}

bool CallState::begin() {
    std::lock_guard lock(mutex);
    if (status != Status::Pending) return false;
    status = Status::Running;
    return true;
}

void CallState::finish(Status result) {
    {
        std::lock_guard lock(mutex);
        if (status != Status::Pending && status != Status::Running) return;
        status = result;
    }
    cv.notify_all();
}

namespace {

std::atomic<int> gModalDepth{0};
// The modes of the loops running on the main thread, innermost last: a modal session
// counts as a non-default loop, runEventLoopFor pushes the mode it runs in. Default-mode
// calls run only when the innermost loop runs in the default mode (or none is marked).
// Main thread only; gDefaultModeActive mirrors the top for readers on other threads.
std::vector<RunLoopMode> gModeStack;
std::atomic<bool> gDefaultModeActive{true};

void updateDefaultMode() {
    gDefaultModeActive = gModeStack.empty() || gModeStack.back() == RunLoopMode::Default;
}
std::atomic<bool> gQuitting{false};
// Held default-mode calls; touched on the main thread only, the count is read anywhere.
std::mutex gHeldMutex;
std::deque<std::shared_ptr<Call>> gHeld;
bool gReleaseQueued = false;
std::once_flag gHooksOnce;

void dropHeld() {
    std::deque<std::shared_ptr<Call>> dropped;
    {
        std::lock_guard lock(gHeldMutex);
        dropped.swap(gHeld);
        gReleaseQueued = false;
    }
    // Destroying the calls wakes their waiters with Dropped.
}

// Main thread only: both the post routine and the connection belong to the application's
// thread. Everything that can hold calls passes through the main thread first.
void installHooks(QCoreApplication* app) {
    std::call_once(gHooksOnce, [app] {
        qAddPostRoutine(dropHeld);
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { gQuitting = true; },
                         Qt::DirectConnection);
    });
}

void queueRelease();

void releaseHeld() {
    for (;;) {
        std::shared_ptr<Call> next;
        {
            std::lock_guard lock(gHeldMutex);
            if (!gDefaultModeActive || gHeld.empty()) {
                gReleaseQueued = false;
                return;
            }
            next = std::move(gHeld.front());
            gHeld.pop_front();
        }
        next->run();
    }
}

void queueRelease() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    {
        std::lock_guard lock(gHeldMutex);
        if (gReleaseQueued || gHeld.empty()) return;
        gReleaseQueued = true;
    }
    QMetaObject::invokeMethod(app, [] { releaseHeld(); }, Qt::QueuedConnection);
}

}  // namespace

void pushMode(RunLoopMode mode) {
    gModeStack.push_back(mode);
    updateDefaultMode();
    if (gDefaultModeActive) queueRelease();
}

void popMode() {
    if (!gModeStack.empty()) gModeStack.pop_back();
    updateDefaultMode();
    if (gDefaultModeActive) queueRelease();
}

void deliverOnMain(const std::shared_ptr<Call>& call) {
    installHooks(QCoreApplication::instance());
    if (call->mode == RunLoopMode::Default) {
        std::unique_lock lock(gHeldMutex);
        // Later default-mode calls queue behind held ones, so release keeps their order.
        if (!gDefaultModeActive || !gHeld.empty()) {
            gHeld.push_back(call);
            lock.unlock();
            if (gDefaultModeActive) queueRelease();
            return;
        }
    }
    call->run();
}

bool postToMain(std::shared_ptr<Call> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, [call = std::move(call)]() { deliverOnMain(call); },
                                     Qt::QueuedConnection);
}

}  // namespace detail

using detail::Call;
using detail::CallState;

namespace MainThread {

bool isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

PerformResult perform(std::function<void()> fn, PerformOptions options) {
    if (!QCoreApplication::instance()) return PerformResult::Dropped;
    if (isMainThread() && options.waitUntilDone) {
        fn();
        return PerformResult::Done;
    }
    auto call = std::make_shared<Call>();
    call->fn = std::move(fn);
    call->mode = options.mode;
    std::shared_ptr<CallState> state;
    if (options.waitUntilDone) {
        state = std::make_shared<CallState>();
        call->state = state;
    }
    if (!detail::postToMain(std::move(call))) return PerformResult::Dropped;
    if (!state) return PerformResult::Done;

    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(options.timeoutMs);
    std::unique_lock lock(state->mutex);
    const auto waiting = [&] {
        return state->status == CallState::Status::Pending || state->status == CallState::Status::Running;
    };
    while (waiting()) {
        state->cv.wait_for(lock, milliseconds(20));
        if (!waiting()) break;
        // Once the main loop has quit nothing may run the call: the waiter does not wait for
        // it in a wait that might not end, and withdraws it, so that a loop turning later
        // (a program winding down) never runs it on what the waiter has let go of. A call
        // that has begun is waited for: it ends on the main thread.
        if (detail::gQuitting && state->status == CallState::Status::Pending) {
            state->status = CallState::Status::Dropped;
            return PerformResult::Dropped;
        }
        if (options.timeoutMs >= 0 && steady_clock::now() >= deadline && state->status == CallState::Status::Pending)
            return PerformResult::TimedOut;
    }
    return state->status == CallState::Status::Done ? PerformResult::Done : PerformResult::Dropped;
}

void runEventLoopFor(double seconds, RunLoopMode mode) {
    const int ms = seconds > 0 ? static_cast<int>(seconds * 1000.0 + 0.5) : 0;
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const bool onMain = isMainThread();
    if (onMain) detail::pushMode(mode == RunLoopMode::Default ? RunLoopMode::Default : RunLoopMode::Common);
    // A coarse timer may fire a little early; callers rely on the loop running at least the
    // asked time, so a precise timer runs again for whatever is left.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ms);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    do {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        timer.start(static_cast<int>(left > 0 ? left : 0));
        loop.exec();
    } while (steady_clock::now() < deadline);
    if (onMain) detail::popMode();
}

bool runEventLoopUntil(const std::function<bool()>& done, double timeoutSeconds, double stepSeconds,
                       RunLoopMode mode) {
    using namespace std::chrono;
    // Clamped so the deadline cannot overflow; ten million seconds is "never" here.
    const double bounded = timeoutSeconds < 1.0e7 ? timeoutSeconds : 1.0e7;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(bounded));
    for (;;) {
        if (done()) return true;
        if (timeoutSeconds >= 0 && steady_clock::now() >= deadline) return false;
        runEventLoopFor(stepSeconds, mode);
    }
}

bool isModalSessionActive() { return detail::gModalDepth > 0; }
bool isDefaultModeActive() { return detail::gDefaultModeActive; }
int modalDepth() { return detail::gModalDepth; }

int heldCallCount() {
    std::lock_guard lock(detail::gHeldMutex);
    return static_cast<int>(detail::gHeld.size());
}

}  // namespace MainThread

ModalSession::ModalSession() : active_(MainThread::isMainThread()) {
    if (active_) {
        detail::installHooks(QCoreApplication::instance());
        ++detail::gModalDepth;
        detail::pushMode(RunLoopMode::Common);
    }
}

ModalSession::~ModalSession() {
    if (active_) {
        --detail::gModalDepth;
        detail::popMode();
    }
}

int runModal(QDialog& dialog) {
    ModalSession session;
    return dialog.exec();
}

int runModal(const std::function<int()>& loop) {
    ModalSession session;
    return loop ? loop() : 0;
}

// ---- Delayed calls ----------------------------------------------------------------------

namespace Delayed {
namespace {

struct Request {
    const void* owner;
    QString key;
    std::function<void()> fn;
    RunLoopMode mode;
    QPointer<QTimer> timer;
    QThread* thread;
};

std::mutex gRequestsMutex;
std::map<RequestId, std::shared_ptr<Request>> gRequests;
RequestId gNextId = 1;

std::shared_ptr<Request> take(RequestId id) {
    std::lock_guard lock(gRequestsMutex);
    auto it = gRequests.find(id);
    if (it == gRequests.end()) return nullptr;
    auto request = std::move(it->second);
    gRequests.erase(it);
    return request;
}

void runRequest(RequestId id) {
    if (auto request = take(id)) request->fn();
}

void dispose(const std::shared_ptr<Request>& request) {
    QTimer* timer = request->timer.data();
    if (!timer) return;
    if (request->thread == QThread::currentThread()) {
        delete timer;
    } else {
        // The request is already out of the table, so a late timeout does nothing.
        QMetaObject::invokeMethod(timer, &QObject::deleteLater, Qt::QueuedConnection);
    }
}

}  // namespace

RequestId performAfterDelay(const void* owner, const QString& key, std::function<void()> fn,
                            double seconds, RunLoopMode mode) {
    if (!fn) return 0;
    auto request = std::make_shared<Request>();
    request->owner = owner;
    request->key = key;
    request->fn = std::move(fn);
    request->mode = mode;
    request->thread = QThread::currentThread();
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    request->timer = timer;
    RequestId id;
    {
        std::lock_guard lock(gRequestsMutex);
        id = gNextId++;
        gRequests.emplace(id, request);
    }
    const bool onMain = MainThread::isMainThread();
    QObject::connect(timer, &QTimer::timeout, timer, [id, mode, onMain, timer] {
        timer->deleteLater();
        if (onMain && mode == RunLoopMode::Default) {
            // The request stays in the table while held, so it can still be cancelled.
            auto call = std::make_shared<Call>();
            call->mode = mode;
            call->fn = [id] { runRequest(id); };
            detail::deliverOnMain(call);
        } else {
            runRequest(id);
        }
    });
    const double ms = seconds > 0 ? seconds * 1000.0 : 0.0;
    timer->start(ms > 2.0e9 ? 2000000000 : static_cast<int>(ms + 0.5));
    return id;
}

int cancelPreviousPerformRequests(const void* owner, const QString& key) {
    std::vector<std::shared_ptr<Request>> cancelled;
    {
        std::lock_guard lock(gRequestsMutex);
        for (auto it = gRequests.begin(); it != gRequests.end();) {
            if (it->second->owner == owner && (key.isEmpty() || it->second->key == key)) {
                cancelled.push_back(std::move(it->second));
                it = gRequests.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& request : cancelled) dispose(request);
    return static_cast<int>(cancelled.size());
}

bool cancel(RequestId id) {
    auto request = take(id);
    if (!request) return false;
    dispose(request);
    return true;
}

int pendingCount(const void* owner) {
    std::lock_guard lock(gRequestsMutex);
    int n = 0;
    for (const auto& [id, request] : gRequests)
        if (request->owner == owner) ++n;
    return n;
}

}  // namespace Delayed

}  // namespace kd
