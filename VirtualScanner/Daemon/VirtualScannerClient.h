// The client side of the virtual scanner daemon: a USB device whose transfers travel over the
// daemon's socket, a transport that lists the daemon's scanner, and the control requests of
// `virtual-scanner ctl`. Standard library and POSIX only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IUsbTransport.h"

namespace VirtualScanner {

class DaemonUsbDevice : public kd::usb::IUsbDevice {
public:
    DaemonUsbDevice(uint16_t vendorId, uint16_t productId, uint32_t locationId);
    ~DaemonUsbDevice() override;

    uint16_t vendorId() const override { return m_vendorId; }
    uint16_t productId() const override { return m_productId; }
    uint32_t locationId() const override { return m_locationId; }
    // Busy when another client holds the daemon's scanner; NoDevice when no daemon runs.
    kd::usb::Status open() override;
    void close() override;
    kd::usb::Status bulkRead(void* buffer, uint32_t* length, uint32_t noDataTimeoutMs,
                             uint32_t completionTimeoutMs) override;
    kd::usb::Status bulkWrite(const void* buffer, uint32_t length, uint32_t noDataTimeoutMs,
                              uint32_t completionTimeoutMs) override;
    kd::usb::Status clearHalt(kd::usb::Endpoint endpoint) override;

private:
    kd::usb::Status request(uint8_t op, const std::vector<uint8_t>& payload, std::vector<uint8_t>* bytes);

    uint16_t m_vendorId, m_productId;
    uint32_t m_locationId;
    int m_fd = -1;
};

// The daemon's scanner when a daemon runs for this user and its scanner matches the ids.
std::shared_ptr<kd::usb::IUsbDevice> FindDaemonScanner(uint16_t vendorId, uint16_t productId);

class DaemonUsbTransport : public kd::usb::IUsbTransport {
public:
    std::vector<std::shared_ptr<kd::usb::IUsbDevice>> enumerate(uint16_t vendorId,
                                                                uint16_t productId) override;
};

// Sends one control request (e.g. {"load", "gen:text"}). Returns true when the daemon did
// it; *message receives its answer or why nothing was done.
bool SendControl(const std::vector<std::string>& arguments, std::string* message);

}  // namespace VirtualScanner
