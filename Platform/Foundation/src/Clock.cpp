/*
 * Supplies the current time through a replaceable Clock, so code can run on real or manual time. A
 * null current pointer means the system clock, and a replacement is not owned, so it must outlive
 * its use. Manual sleeping moves time forward without blocking.
 */
#include "Foundation/Clock.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace kd {

namespace {
class SystemClock : public Clock {
public:
    qint64 monotonicMs() const override {
        // QElapsedTimer's monotonic reference, as an absolute count.
        QElapsedTimer t;
        t.start();
        return t.msecsSinceReference();
    }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

std::atomic<Clock*> gCurrent{nullptr};
}  // namespace

Clock::~Clock() = default;

void Clock::sleepMs(qint64 ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& Clock::system() {
    static SystemClock* clock = new SystemClock;
    return *clock;
}

Clock& Clock::current() {
    Clock* c = gCurrent.load();
    return c ? *c : system();
}

void Clock::setCurrent(Clock* clock) { gCurrent.store(clock); }

ManualClock::ManualClock(QDateTime start) : wallMs_(start.toMSecsSinceEpoch()) {}

qint64 ManualClock::monotonicMs() const { return monotonic_.loadAcquire(); }

QDateTime ManualClock::now() const { return QDateTime::fromMSecsSinceEpoch(wallMs_.loadAcquire(), Qt::UTC); }

void ManualClock::sleepMs(qint64 ms) { advance(ms); }

void ManualClock::advance(qint64 ms) {
    // Ignoring negative steps keeps the monotonic count from running backwards.
    if (ms <= 0) return;
    monotonic_.fetchAndAddOrdered(ms);
    wallMs_.fetchAndAddOrdered(ms);
}

// Moves wall time only, even backwards, as when a user resets the clock.
void ManualClock::setNow(const QDateTime& when) { wallMs_.storeRelease(when.toMSecsSinceEpoch()); }

// Scopes must end in reverse order, because each restores the clock it found.
ScopedClock::ScopedClock(Clock& clock) : previous_(gCurrent.exchange(&clock)) {}
ScopedClock::~ScopedClock() { gCurrent.store(previous_); }

}  // namespace kd
