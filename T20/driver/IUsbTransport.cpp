/*
 * Keeps the process's transport in one static slot guarded by a mutex; callers get their own
 * shared_ptr, so a replaced transport lives until its last holder releases it.
 */
#include "IUsbTransport.h"

namespace kd::usb {
namespace {
std::mutex& transportMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<IUsbTransport>& transportSlot() {
    static std::shared_ptr<IUsbTransport> slot;
    return slot;
}
}  // namespace

void SetTransport(std::shared_ptr<IUsbTransport> transport) {
    std::lock_guard<std::mutex> lock(transportMutex());
    transportSlot() = std::move(transport);
}

std::shared_ptr<IUsbTransport> GetTransport() {
    std::lock_guard<std::mutex> lock(transportMutex());
    return transportSlot();
}

}  // namespace kd::usb
