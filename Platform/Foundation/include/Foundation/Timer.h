// Run-loop timers on QTimer.
//
// A scheduled timer belongs to the thread that scheduled it (which needs an event loop:
// the main thread, or a worker that runs MainThread::runEventLoopFor) and stays alive until
// it is invalidated, even when the caller drops its pointer; a one-shot timer invalidates
// itself after firing. A default-mode timer on the main thread does not fire while a modal
// session holds default-mode calls (see MainThread.h); a tick that came due meanwhile fires
// once when the default mode returns. A common-mode
// timer fires in every loop, modal ones included.
#pragma once

#include <functional>
#include <memory>

#include "Foundation/Export.h"
#include "Foundation/MainThread.h"

namespace kd {

class KD_FOUNDATION_EXPORT Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> schedule(double intervalSeconds, bool repeats, Callback callback,
                                           RunLoopMode mode = RunLoopMode::Default);

    // Stops the timer for good. Safe from any thread and from inside its own callback.
    void invalidate();
    bool isValid() const;
    // True while valid and owned by the calling thread (a run loop "contains" the timer).
    bool isScheduledOnCurrentThread() const;
    // Runs the callback now without changing the schedule (a one-shot timer is invalidated).
    void fire();

    double interval() const;
    bool repeats() const;
    RunLoopMode mode() const;

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    Timer();
    void tick();
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace kd
