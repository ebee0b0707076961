#include "Core/CKestZQDriver.h"

#include "Foundation/MainThread.h"

CKestZQDriver::CKestZQDriver(std::unique_ptr<CKestZQ> model) : mModel(std::move(model)) {
    // The driver's waits on the host's thread keep the host's run loop (timers, windows)
    // going.
    mModel->SetRunLoopPump([](double seconds) { kd::MainThread::runEventLoopFor(seconds); });
}
