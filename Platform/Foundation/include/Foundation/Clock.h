// The process's clock, replaceable in tests.
//
// Code that measures intervals or stamps dates asks Clock::current() rather than the system,
// so tests can install a ManualClock and move time on by hand.
#pragma once

#include <QDateTime>
#include <QtGlobal>

#include "Foundation/Export.h"

namespace kd {

class KD_FOUNDATION_EXPORT Clock {
public:
    virtual ~Clock();
    // Milliseconds on a clock that never goes back; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;
    // Wall-clock time.
    virtual QDateTime now() const = 0;
    // Waits `ms` milliseconds of this clock's time: blocks the thread unless the clock says
    // otherwise (a manual clock moves on at once).
    virtual void sleepMs(qint64 ms);

    // The installed clock (the system clock unless a test installed another).
    static Clock& current();
    // Installs `clock` (not owned; must outlive its use); null restores the system clock.
    static void setCurrent(Clock* clock);
    static Clock& system();
};

// A clock that moves only when told to. Thread-safe.
class KD_FOUNDATION_EXPORT ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    qint64 monotonicMs() const override;
    QDateTime now() const override;
    void sleepMs(qint64 ms) override;
    void advance(qint64 ms);
    void setNow(const QDateTime& when);

private:
    mutable QAtomicInteger<qint64> monotonic_{0};
    mutable QAtomicInteger<qint64> wallMs_;
};

// Installs a clock for a scope and restores the previous one afterwards.
class KD_FOUNDATION_EXPORT ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

}  // namespace kd
