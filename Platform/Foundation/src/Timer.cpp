/*
 * Runs callbacks on the thread that scheduled them, through a QTimer created there, and holds each
 * scheduled Timer in a shared set until it is invalidated. A timeout goes through tick() to
 * fire(), which runs the callback and ends a one-shot timer through invalidate(). On the main
 * thread, a default-mode tick is handed to deliverOnMain() when default mode is not active. The
 * scheduling thread needs a running Qt event loop, or no timeout arrives.
 */
#include "Foundation/Timer.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <set>

#include "MainThreadPrivate.h"

namespace kd {

namespace {
// Scheduled timers stay alive here until invalidated, as a run loop keeps its timers.
std::mutex gTimersMutex;
std::set<std::shared_ptr<Timer>>& liveTimers() {
    static auto* timers = new std::set<std::shared_ptr<Timer>>;
    return *timers;
}
}  // namespace

struct Timer::Private {
    QPointer<QTimer> timer;
    QThread* thread = nullptr;
    Callback callback;
    double interval = 0;
    bool repeats = false;
    RunLoopMode mode = RunLoopMode::Default;
    std::atomic<bool> valid{false};
    bool tickHeld = false;  // owner thread only
};

Timer::Timer() : d(std::make_unique<Private>()) {}

Timer::~Timer() {
    if (QTimer* t = d->timer.data()) QMetaObject::invokeMethod(t, &QObject::deleteLater, Qt::QueuedConnection);
}

std::shared_ptr<Timer> Timer::schedule(double intervalSeconds, bool repeats, Callback callback, RunLoopMode mode) {
    std::shared_ptr<Timer> self(new Timer);
    Private& p = *self->d;
    p.callback = std::move(callback);
    p.interval = intervalSeconds > 0 ? intervalSeconds : 0.0;
    p.repeats = repeats;
    p.mode = mode;
    p.thread = QThread::currentThread();
    p.valid = true;
    auto* timer = new QTimer;
    p.timer = timer;
    timer->setSingleShot(!repeats);
    timer->setTimerType(Qt::PreciseTimer);
    const double ms = p.interval * 1000.0;
    // Rounds to the nearest millisecond: 0.0166 s gives 16.6, then 17. The cap keeps the value
    // inside an int, whose cast would otherwise overflow for very long intervals.
    timer->setInterval(ms > 2.0e9 ? 2000000000 : static_cast<int>(ms + 0.5));
    // The connection holds only a weak reference, so the set and the callers alone decide how long
    // the Timer lives.
    std::weak_ptr<Timer> weak = self;
    QObject::connect(timer, &QTimer::timeout, timer, [weak] {
        if (auto t = weak.lock()) t->tick();
    });
    {
        std::lock_guard lock(gTimersMutex);
        liveTimers().insert(self);
    }
    timer->start();
    return self;
}

void Timer::tick() {
    if (!d->valid) return;
    if (d->mode == RunLoopMode::Default && MainThread::isMainThread() && !MainThread::isDefaultModeActive()) {
        if (d->tickHeld) return;  // ticks that come due during the session fire once
        d->tickHeld = true;
        auto call = std::make_shared<detail::Call>();
        call->mode = RunLoopMode::Default;
        std::weak_ptr<Timer> weak = shared_from_this();
        call->fn = [weak] {
            if (auto t = weak.lock()) {
                // Cleared before firing, so a tick that comes due while the callback runs can be
                // held again.
                t->d->tickHeld = false;
                t->fire();
            }
        };
        detail::deliverOnMain(call);
        return;
    }
    fire();
}

void Timer::fire() {
    // The callback may invalidate the timer and so drop the set's reference; this one keeps the
    // object alive until fire() returns.
    std::shared_ptr<Timer> keep = shared_from_this();
    if (!d->valid) return;
    if (d->callback) d->callback(*this);
    if (!d->repeats) invalidate();
}

void Timer::invalidate() {
    // The exchange lets exactly one caller do the cleanup; a repeated call, or one made inside a
    // one-shot callback, ends here.
    if (!d->valid.exchange(false)) return;
    // Declared outside the locked block so that the set's reference is released after the mutex,
    // and not before the last use of d.
    std::shared_ptr<Timer> keep;
    {
        std::lock_guard lock(gTimersMutex);
        auto& timers = liveTimers();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->get() == this) {
                keep = *it;
                timers.erase(it);
                break;
            }
        }
    }
    if (QTimer* t = d->timer.data()) {
        if (d->thread == QThread::currentThread()) {
            t->stop();
            t->deleteLater();  // possibly inside its own timeout signal
        } else {
            // A QTimer may be stopped only from its own thread, so the work is queued there.
            QMetaObject::invokeMethod(t, [t] {
                t->stop();
                t->deleteLater();
            }, Qt::QueuedConnection);
        }
    }
    d->timer = nullptr;
}

bool Timer::isValid() const { return d->valid; }

bool Timer::isScheduledOnCurrentThread() const { return d->valid && d->thread == QThread::currentThread(); }

double Timer::interval() const { return d->interval; }
bool Timer::repeats() const { return d->repeats; }
RunLoopMode Timer::mode() const { return d->mode; }

}  // namespace kd
