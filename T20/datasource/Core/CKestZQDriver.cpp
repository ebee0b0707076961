#include "Core/CKestZQDriver.h"

#include "Foundation/MainThread.h"

namespace {
constexpr double kPumpStepSeconds = 0.005;
}  // namespace

CKestZQDriver::CKestZQDriver(std::unique_ptr<CKestZQ> model) : mModel(std::move(model)) {
    // The driver's waits on the host's thread keep the host's run loop (timers, windows)
    // going.
    mModel->SetRunLoopPump([](double seconds) { kd::MainThread::runEventLoopFor(seconds); });
    // Its waits for the driver's threads end within a few milliseconds of their news, with the
    // run loop going meanwhile: a page is handed over as soon as it is finished.
    mModel->SetRunLoopPumpUntil([](double seconds, const std::function<bool()>& done) {
        kd::MainThread::runEventLoopUntil(done, seconds, kPumpStepSeconds);
    });
}
