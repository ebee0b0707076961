/*
 * Runs timers on the main event loop and checks when they fire, stop and count as valid, then
 * checks the replaceable clock. Nothing fires until the test turns the loop, through spinUntil
 * when waiting for an event or for a fixed time when proving that none comes. The modal test keeps
 * a session open while turning the loop in Common mode, which holds Default-mode firings back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Foundation/Clock.h"
#include "Foundation/MainThread.h"
#include "Foundation/Timer.h"

using namespace kd;

namespace {

// Processes events until `done` holds or about two seconds have passed. Inside a modal
// session pass Common, which is how a modal loop runs.
template <typename Pred>
bool spinUntil(Pred done, RunLoopMode mode = RunLoopMode::Default) {
    // The condition is tested before each turn and once more at the end, so a firing in the last
    // turn still counts.
    for (int i = 0; i < 200 && !done(); ++i) MainThread::runEventLoopFor(0.01, mode);
    return done();
}

TEST(Timer, OneShotFiresOnceThenIsInvalid) {
    int fired = 0;
    auto timer = Timer::schedule(0.01, false, [&](Timer&) { ++fired; });
    EXPECT_TRUE(timer->isValid());
    EXPECT_TRUE(timer->isScheduledOnCurrentThread());
    EXPECT_TRUE(spinUntil([&] { return fired == 1; }));
    // Five times the interval, enough for a wrongly repeated firing to show.
    MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(timer->isScheduledOnCurrentThread());
}

TEST(Timer, RepeatingTimerRunsUntilInvalidatedFromItsCallback) {
    int fired = 0;
    Timer::schedule(0.005, true, [&](Timer& t) {
        if (++fired == 3) t.invalidate();
    });  // the pointer is dropped: the timer keeps itself alive while valid
    EXPECT_TRUE(spinUntil([&] { return fired >= 3; }));
    MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(fired, 3);
}

TEST(Timer, InvalidateBeforeItFires) {
    bool fired = false;
    auto timer = Timer::schedule(0.02, false, [&](Timer&) { fired = true; });
    timer->invalidate();
    timer->invalidate();  // twice is harmless
    MainThread::runEventLoopFor(0.06);
    EXPECT_FALSE(fired);
}

TEST(Timer, InvalidateFromAnotherThread) {
    std::atomic<int> fired{0};
    auto timer = Timer::schedule(0.005, true, [&](Timer&) { ++fired; });
    EXPECT_TRUE(spinUntil([&] { return fired > 0; }));
    std::thread other([&] {
        // The timer is still valid, but it belongs to the main thread's loop, not this one.
        EXPECT_FALSE(timer->isScheduledOnCurrentThread());
        timer->invalidate();
    });
    other.join();
    // Read after the join, so the invalidation is complete and later turns must add nothing.
    const int after = fired;
    MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(fired, after);
}

TEST(Timer, DefaultModeTimerWaitsOutAModalSessionAndFiresOnce) {
    int defaultFired = 0, commonFired = 0;
    auto defaultTimer = Timer::schedule(0.005, true, [&](Timer&) { ++defaultFired; });
    auto commonTimer = Timer::schedule(0.005, true, [&](Timer&) { ++commonFired; }, RunLoopMode::Common);
    {
        ModalSession session;
        MainThread::runEventLoopFor(0.02, RunLoopMode::Common);  // ticks due before fire at most once
        const int atStart = defaultFired;
        const int commonAtStart = commonFired;
        // Room for about 16 ticks of 5 ms: the Common timer advances, while the Default one
        // coalesces its ticks.
        MainThread::runEventLoopFor(0.08, RunLoopMode::Common);
        EXPECT_EQ(defaultFired, atStart);
        EXPECT_GT(commonFired, commonAtStart);
        EXPECT_EQ(MainThread::heldCallCount(), 1);  // many ticks, one held firing
    }
    const int before = defaultFired;
    EXPECT_TRUE(spinUntil([&] { return defaultFired > before; }));
    // Valid repeating timers keep themselves alive, and these callbacks refer to locals of this
    // test.
    defaultTimer->invalidate();
    commonTimer->invalidate();
}

TEST(Timer, FireRunsNowAndEndsAOneShot) {
    int fired = 0;
    // Ten seconds away and no loop turned, so the count can come just from fire().
    auto timer = Timer::schedule(10.0, false, [&](Timer&) { ++fired; });
    timer->fire();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    timer->fire();
    EXPECT_EQ(fired, 1);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    ManualClock manual(QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    ScopedClock scope(manual);
    EXPECT_EQ(&Clock::current(), &manual);
    const qint64 t0 = Clock::current().monotonicMs();
    manual.advance(1500);
    EXPECT_EQ(Clock::current().monotonicMs() - t0, 1500);
    // 1000 s plus 1500 ms is 1001.5 s: wall time and monotonic time advance together.
    EXPECT_EQ(Clock::current().now(), QDateTime::fromSecsSinceEpoch(1001, Qt::UTC).addMSecs(500));
    manual.advance(-5);  // time never goes back
    EXPECT_EQ(Clock::current().monotonicMs() - t0, 1500);
}

TEST(Clock, ScopeRestoresTheSystemClock) {
    {
        ManualClock manual;
        ScopedClock scope(manual);
    }
    EXPECT_EQ(&Clock::current(), &Clock::system());
    const qint64 a = Clock::current().monotonicMs();
    MainThread::runEventLoopFor(0.02);
    // Asks for 15 of the 20 ms, leaving slack for timer granularity.
    EXPECT_GE(Clock::current().monotonicMs() - a, 15);
}

}  // namespace
