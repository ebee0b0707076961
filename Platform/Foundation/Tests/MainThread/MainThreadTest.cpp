/*
 * Checks calls handed to the main thread, the holding back of default-mode calls during modal
 * sessions, and delayed calls that can be cancelled. The tests run on the main thread, where a
 * queued call runs once the test processes events, so a test decides when that happens. A worker
 * waiting for such a call needs the main thread to spin before the join. Common-mode calls run
 * inside a modal session, while default-mode calls stay held until the outermost session ends or
 * the loop is run in default mode.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "Foundation/MainThread.h"

using namespace kd;

namespace {

// Processes events until `done` holds or about two seconds have passed.
// Processes events until `done` holds or about two seconds have passed. Inside a modal
// session pass Common, which is how a modal loop runs.
template <typename Pred>
bool spinUntil(Pred done, RunLoopMode mode = RunLoopMode::Default) {
    // At most 200 turns of 0.01 s make up the two seconds. The condition is tested before a turn,
    // so one that already holds processes no events. It is evaluated again for the result and
    // should have no side effects.
    for (int i = 0; i < 200 && !done(); ++i) MainThread::runEventLoopFor(0.01, mode);
    return done();
}

// Queuing the call and then waiting for it on the same thread would never finish, so it has to run
// in place.
TEST(MainThread, WaitingCallOnTheMainThreadRunsAtOnce) {
    ASSERT_TRUE(MainThread::isMainThread());
    bool ran = false;
    EXPECT_EQ(MainThread::performOnMainThread([&] { ran = true; }, true), PerformResult::Done);
    EXPECT_TRUE(ran);
}

TEST(MainThread, NonWaitingCallOnTheMainThreadRunsAtTheNextTurn) {
    bool ran = false;
    MainThread::performOnMainThread([&] { ran = true; }, false);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(spinUntil([&] { return ran; }));
}

TEST(MainThread, WorkerWaitsUntilTheCallRanOnTheMainThread) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    // Starts as a different result, so that Done can have come from the call alone.
    PerformResult result = PerformResult::Dropped;
    bool ranBeforeReturn = false;
    std::thread worker([&] {
        result = MainThread::performOnMainThread([&] {
            ranOnMain = MainThread::isMainThread();
        }, true);
        // Taken as soon as the call returns, which proves that the call ran before the wait ended
        // and not merely at some time during the test.
        ranBeforeReturn = ranOnMain;
        returned = true;
    });
    // Joining here without spinning would block the very thread that the worker is waiting for.
    EXPECT_TRUE(spinUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result, PerformResult::Done);
    EXPECT_TRUE(ranBeforeReturn);
}

TEST(MainThread, WorkerWaitIsBoundedByItsTimeOut) {
    // The main thread does not process events while the worker waits.
    PerformResult result = PerformResult::Done;
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        result = MainThread::perform([&] { ran = true; }, {true, RunLoopMode::Common, 100});
    });
    // The join comes first on purpose: it keeps the main thread from processing events until the
    // worker has given up.
    worker.join();
    EXPECT_EQ(result, PerformResult::TimedOut);
    EXPECT_FALSE(ran);
    // The time-out ends the wait but does not withdraw the call. Spinning until it has run also
    // keeps its captured locals alive for as long as it needs them.
    EXPECT_TRUE(spinUntil([&] { return ran.load(); }));  // it still runs later
}

TEST(MainThread, DefaultModeCallsAreHeldDuringAModalSessionAndKeepTheirOrder) {
    QStringList calls;
    {
        // The session lasts as long as this object, so the enclosing braces decide when the held
        // calls are released.
        ModalSession session;
        EXPECT_TRUE(MainThread::isModalSessionActive());
        MainThread::performOnMainThread([&] { calls << "default1"; }, false, RunLoopMode::Default);
        MainThread::performOnMainThread([&] { calls << "common"; }, false, RunLoopMode::Common);
        MainThread::performOnMainThread([&] { calls << "default2"; }, false, RunLoopMode::Default);
        EXPECT_TRUE(spinUntil([&] { return calls.contains("common"); }, RunLoopMode::Common));
        // Further turns after "common" has arrived give a wrongly released default-mode call the
        // chance to show up.
        MainThread::runEventLoopFor(0.05, RunLoopMode::Common);
        EXPECT_EQ(calls, QStringList{"common"});
        EXPECT_EQ(MainThread::heldCallCount(), 2);
    }
    EXPECT_FALSE(MainThread::isModalSessionActive());
    EXPECT_TRUE(spinUntil([&] { return calls.size() == 3; }));
    // The held calls run after the session, in the order in which they were posted, although
    // "common" was posted between them.
    EXPECT_EQ(calls, (QStringList{"common", "default1", "default2"}));
    EXPECT_EQ(MainThread::heldCallCount(), 0);
}

TEST(MainThread, WorkerWaitingOnADefaultModeCallWaitsForTheModalSessionToEnd) {
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};
    // Declared outside the block because the join has to come after the session has ended and the
    // held call has run.
    std::thread worker;
    {
        ModalSession session;
        worker = std::thread([&] {
            MainThread::performOnMainThread([&] { ran = true; }, true, RunLoopMode::Default);
            returned = true;
        });
        // A count of 1 shows that the worker's call has reached the main thread and is held;
        // checking that it has not run would prove little before that.
        EXPECT_TRUE(spinUntil([] { return MainThread::heldCallCount() == 1; }, RunLoopMode::Common));
        MainThread::runEventLoopFor(0.05, RunLoopMode::Common);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(returned);
    }
    EXPECT_TRUE(spinUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(MainThread, ModalSessionsNestAndReleaseAfterTheOutermost) {
    bool ran = false;
    {
        ModalSession outer;
        {
            ModalSession inner;
            EXPECT_EQ(MainThread::modalDepth(), 2);
            MainThread::performOnMainThread([&] { ran = true; }, false, RunLoopMode::Default);
        }
        // Ending the inner session takes the depth from 2 to 1, which still counts as modal, so
        // the call stays held.
        MainThread::runEventLoopFor(0.05, RunLoopMode::Common);
        EXPECT_FALSE(ran);
    }
    EXPECT_TRUE(spinUntil([&] { return ran; }));
}

TEST(MainThread, RunningTheLoopInDefaultModeInsideAModalSessionDeliversHeldCalls) {
    QStringList calls;
    ModalSession session;
    MainThread::performOnMainThread([&] { calls << "first"; }, false, RunLoopMode::Default);
    MainThread::runEventLoopFor(0.03, RunLoopMode::Common);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(MainThread::isModalSessionActive());
    EXPECT_FALSE(MainThread::isDefaultModeActive());
    // A polling wait inside the session runs the loop in the default mode.
    EXPECT_TRUE(spinUntil([&] { return !calls.isEmpty(); }, RunLoopMode::Default));
    EXPECT_EQ(calls, QStringList{"first"});
    EXPECT_FALSE(MainThread::isDefaultModeActive());  // back in the session's own mode
    // The default mode lasted just for those turns, so a new default-mode call is held again until
    // the loop next runs in that mode.
    MainThread::performOnMainThread([&] { calls << "second"; }, false, RunLoopMode::Default);
    MainThread::runEventLoopFor(0.03, RunLoopMode::Common);
    EXPECT_EQ(calls, QStringList{"first"});
    EXPECT_EQ(MainThread::heldCallCount(), 1);
    MainThread::runEventLoopFor(0.03, RunLoopMode::Default);
    EXPECT_EQ(calls, (QStringList{"first", "second"}));
}

TEST(MainThread, RunModalDialogHoldsDefaultModeCallsUntilItCloses) {
    QDialog dialog;
    QStringList calls;
    // Both timers are set up before runModal, which blocks until the dialog closes; they fire from
    // the dialog's own loop.
    QTimer::singleShot(0, [&] {
        MainThread::performOnMainThread([&] { calls << "default"; }, false, RunLoopMode::Default);
        MainThread::performOnMainThread([&] { calls << "common"; }, false, RunLoopMode::Common);
    });
    QTimer::singleShot(100, &dialog, [&] {
        calls << "closing";
        // The code given to done() is what runModal returns.
        dialog.done(7);
    });
    EXPECT_EQ(runModal(dialog), 7);
    EXPECT_TRUE(spinUntil([&] { return calls.contains("default"); }));
    // "common" runs while the dialog is open, the second timer then closes it, and "default"
    // follows after the session.
    EXPECT_EQ(calls, (QStringList{"common", "closing", "default"}));
}

// A session opened on a worker must leave the main thread's depth alone, both on creation and on
// destruction.
TEST(MainThread, ModalSessionOffTheMainThreadHasNoEffect) {
    std::thread worker([] { ModalSession session; });
    worker.join();
    EXPECT_EQ(MainThread::modalDepth(), 0);
}

TEST(MainThread, RunEventLoopForLastsAboutTheAskedTime) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    MainThread::runEventLoopFor(0.1);
    // The bound is 5 ms below the 100 ms asked for, to allow for timer rounding. There is no upper
    // bound, as a busy machine may take longer.
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - start).count(), 95);
}

// A QObject belongs to the thread that creates it, so the queued call can be delivered by the
// worker's own event loop alone. The main thread sits in the join meanwhile.
TEST(MainThread, RunEventLoopForOnAWorkerDeliversItsQueuedCalls) {
    std::atomic<bool> delivered{false};
    std::thread worker([&] {
        QObject context;  // lives on the worker thread
        QMetaObject::invokeMethod(&context, [&] { delivered = true; }, Qt::QueuedConnection);
        MainThread::runEventLoopFor(0.05);
    });
    worker.join();
    EXPECT_TRUE(delivered);
}

// ---- Delayed calls ----

TEST(Delayed, RunsAfterTheDelayOnTheCallingThread) {
    // The address is what identifies the owner; the integer's value plays no part.
    int owner = 0;
    bool ran = false;
    bool onMain = false;
    Delayed::performAfterDelay(&owner, "k", [&] {
        ran = true;
        onMain = MainThread::isMainThread();
    }, 0.02);
    EXPECT_FALSE(ran);
    // The request counts as pending until it has run, and then the count falls back to 0.
    EXPECT_EQ(Delayed::pendingCount(&owner), 1);
    EXPECT_TRUE(spinUntil([&] { return ran; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(Delayed::pendingCount(&owner), 0);
}

TEST(Delayed, CancelByOwnerAndKey) {
    int owner = 0, other = 0;
    QStringList calls;
    Delayed::performAfterDelay(&owner, "a", [&] { calls << "owner-a"; }, 0.01);
    Delayed::performAfterDelay(&owner, "b", [&] { calls << "owner-b"; }, 0.01);
    Delayed::performAfterDelay(&other, "a", [&] { calls << "other-a"; }, 0.01);
    // Owner and key must both match: "b" of the same owner and "a" of the other one survive.
    EXPECT_EQ(Delayed::cancelPreviousPerformRequests(&owner, "a"), 1);
    EXPECT_TRUE(spinUntil([&] { return calls.size() == 2; }));
    // Runs past the delay, so that a cancelled request that fired after all would be seen.
    MainThread::runEventLoopFor(0.05);
    // The two remaining requests share one delay, so the test does not depend on which fires
    // first.
    calls.sort();
    EXPECT_EQ(calls, (QStringList{"other-a", "owner-b"}));

    calls.clear();
    Delayed::performAfterDelay(&owner, "a", [&] { calls << "x"; }, 0.01);
    Delayed::performAfterDelay(&owner, "b", [&] { calls << "y"; }, 0.01);
    // Without a key, the requests of this owner are cancelled together, here two.
    EXPECT_EQ(Delayed::cancelPreviousPerformRequests(&owner), 2);
    MainThread::runEventLoopFor(0.05);
    EXPECT_TRUE(calls.isEmpty());
}

TEST(Delayed, DefaultModeRequestWaitsForModalEndAndCanBeCancelledWhileHeld) {
    int owner = 0;
    bool ran = false, cancelledRan = false;
    {
        ModalSession session;
        Delayed::performAfterDelay(&owner, "run", [&] { ran = true; }, 0.01);
        Delayed::performAfterDelay(&owner, "drop", [&] { cancelledRan = true; }, 0.01);
        // Both timers have fired inside the session, and their calls are now held instead of run.
        EXPECT_TRUE(spinUntil([] { return MainThread::heldCallCount() == 2; }, RunLoopMode::Common));
        EXPECT_FALSE(ran);
        // Cancelling still works at this stage, after the timer has fired and while the call waits
        // for the session to end.
        EXPECT_EQ(Delayed::cancelPreviousPerformRequests(&owner, "drop"), 1);
    }
    EXPECT_TRUE(spinUntil([&] { return ran; }));
    MainThread::runEventLoopFor(0.02);
    EXPECT_FALSE(cancelledRan);
}

TEST(Delayed, CommonModeRequestFiresInsideAModalSession) {
    int owner = 0;
    bool ran = false;
    ModalSession session;
    // Unlike the requests in the test above, this one names the common mode and so runs without
    // waiting for the session to end.
    Delayed::performAfterDelay(&owner, "k", [&] { ran = true; }, 0.01, RunLoopMode::Common);
    EXPECT_TRUE(spinUntil([&] { return ran; }, RunLoopMode::Common));
}

TEST(Delayed, CancelFromAnotherThreadPreventsTheCall) {
    int owner = 0;
    bool ran = false;
    Delayed::performAfterDelay(&owner, "k", [&] { ran = true; }, 0.03);
    int cancelled = 0;
    std::thread other([&] { cancelled = Delayed::cancelPreviousPerformRequests(&owner); });
    // The join makes the worker's plain write to cancelled visible here; no events are processed
    // before it, so the call cannot run on the main thread in the meantime.
    other.join();
    EXPECT_EQ(cancelled, 1);
    // 0.08 s is well past the 0.03 s delay, so a request that was still alive would have fired.
    MainThread::runEventLoopFor(0.08);
    EXPECT_FALSE(ran);
}

}  // namespace

namespace {

TEST(MainThread, RunEventLoopUntilStopsWhenDoneOrAtTheTimeOut) {
    bool flag = false;
    QTimer::singleShot(30, [&] { flag = true; });
    // The timer sets the flag after 30 ms, far inside the 2 s limit, so true means that the
    // condition ended the wait.
    EXPECT_TRUE(MainThread::runEventLoopUntil([&] { return flag; }, 2.0, 0.01));
    using namespace std::chrono;
    const auto start = steady_clock::now();
    EXPECT_FALSE(MainThread::runEventLoopUntil([] { return false; }, 0.05, 0.01));
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start).count();
    // The lower bound leaves 5 ms of slack below the 50 ms limit; the wide upper bound tolerates a
    // loaded machine but still catches a wait that ignores its limit.
    EXPECT_GE(waited, 45);
    EXPECT_LT(waited, 1000);
}

}  // namespace
