// Internals shared by the main-thread dispatcher and the timers.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "Foundation/MainThread.h"

namespace kd::detail {

// What a waiting caller watches. Finished once: Done when the call ran, Dropped when the
// call was destroyed without running (the application went away with it still queued).
struct CallState {
    enum class Status { Pending, Running, Done, Dropped };
    std::mutex mutex;
    std::condition_variable cv;
    Status status = Status::Pending;
    // Marks the call as running; false when it was withdrawn (its waiter has gone).
    bool begin();
    void finish(Status result);
    ~CallState();
};

struct Call {
    std::function<void()> fn;
    RunLoopMode mode = RunLoopMode::Common;
    std::shared_ptr<CallState> state;
    void run();
    ~Call();
};

// Runs the call now, or holds it when it is default-mode and a modal session is active
// (or earlier default-mode calls are still held). Main thread only.
void deliverOnMain(const std::shared_ptr<Call>& call);
// Enter and leave a loop running in `mode` on the main thread (a modal session enters a
// non-default loop). Leaving back into the default mode releases held calls.
void pushMode(RunLoopMode mode);
void popMode();
// Queues the call to the main thread; false when there is no application.
bool postToMain(std::shared_ptr<Call> call);

}  // namespace kd::detail
