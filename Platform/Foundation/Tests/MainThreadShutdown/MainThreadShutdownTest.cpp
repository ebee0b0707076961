#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Foundation/MainThread.h"

using namespace kd;

// Each test makes its own application (and the first destroys it); ctest runs each in a
// process of its own.
TEST(MainThreadShutdown, WaitingWorkerIsReleasedWhenTheApplicationGoesAway) {
    EXPECT_EQ(MainThread::performOnMainThread([] {}, true), PerformResult::Dropped);

    int argc = 1;
    char name[] = "shutdown";
    char* argv[] = {name, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);

    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    PerformResult result = PerformResult::Done;
    std::thread worker([&] {
        result = MainThread::performOnMainThread([&] { ran = true; }, true);
        returned = true;
    });
    // Let the worker queue its call; the main thread never processes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned);
    app.reset();

    for (int i = 0; i < 200 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(returned);
    worker.join();
    EXPECT_EQ(result, PerformResult::Dropped);
    EXPECT_FALSE(ran);
    EXPECT_EQ(MainThread::performOnMainThread([] {}, false), PerformResult::Dropped);
}

// A worker waits for a call while the main loop quits before running it: the worker is
// released, and the call is withdrawn, so a loop that turns later (a program winding down)
// never runs it on what the worker has since let go of. The call is a default-mode one held
// during a modal session, so the loop surely quits before it runs.
TEST(MainThreadShutdown, ACallNotBegunWhenTheMainLoopQuitsIsWithdrawnAndNeverRuns) {
    int argc = 1;
    char name[] = "quit";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto session = std::make_unique<ModalSession>();

    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    PerformResult result = PerformResult::Done;
    std::thread worker([&] {
        result = MainThread::perform([&] { ran = true; }, {true, RunLoopMode::Default, -1});
        returned = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (MainThread::heldCallCount() == 1) QCoreApplication::exit(0);
    });
    poll.start(5);
    QCoreApplication::exec();
    poll.stop();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(result, PerformResult::Dropped);
    // The session ends and the loop turns again: the withdrawn call stays unrun.
    session.reset();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(MainThread::heldCallCount(), 0);
    EXPECT_FALSE(ran);
}
