#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Foundation/MainThread.h"

using namespace kd;

// One test: a process has one application, and this test destroys it.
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
