// The driver's only way to USB. A transport lists the devices that match a vendor and
// product id; a device opens (claims its interface), moves bytes over its first bulk-in and
// bulk-out endpoints with time-outs, clears a halted endpoint and reports a location id.
// Results are plain statuses: what they mean for a scan is decided above (CDocUSBScanner).
// No policy and no retries here.
//
// Implementations: Platform/USB (real devices through libusb, and a running virtual scanner
// daemon), VirtualScanner (an in-process device for tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kd::usb {

enum class Status : int32_t {
    Success = 0,
    NoDevice,        // gone (unplugged) while open
    NotFound,
    NotResponding,
    NoPower,
    Busy,            // another process holds the interface
    IoError,
    PipeStalled,     // endpoint halted; clear it before the next transfer
    Timeout,
    Overflow,        // the device sent more than was asked for
    Access,
    InvalidParam,
    NoMemory,
    Other,
};

constexpr const char* name(Status s) {
    switch (s) {
    case Status::Success: return "success";
    case Status::NoDevice: return "no device";
    case Status::NotFound: return "not found";
    case Status::NotResponding: return "not responding";
    case Status::NoPower: return "no power";
    case Status::Busy: return "busy";
    case Status::IoError: return "I/O error";
    case Status::PipeStalled: return "pipe stalled";
    case Status::Timeout: return "time-out";
    case Status::Overflow: return "overflow";
    case Status::Access: return "access denied";
    case Status::InvalidParam: return "invalid parameter";
    case Status::NoMemory: return "no memory";
    case Status::Other: return "other";
    }
    return "other";
}

enum class Endpoint : uint8_t { BulkIn = 0, BulkOut = 1 };

class IUsbDevice {
public:
    virtual ~IUsbDevice() = default;

    virtual uint16_t vendorId() const = 0;
    virtual uint16_t productId() const = 0;
    // Stable while the device stays on the same port: bus number in the top byte, then one
    // nibble per port on the path from the root hub.
    virtual uint32_t locationId() const = 0;

    // Claims the first interface and finds its first bulk-in and bulk-out endpoints. Busy when
    // another connection holds the device. Opening an open device is Success.
    virtual Status open() = 0;
    virtual void close() = 0;

    // length in: bytes wanted (buffer size); out: bytes received, also on failure.
    virtual Status bulkRead(void* buffer, uint32_t* length, uint32_t noDataTimeoutMs,
                            uint32_t completionTimeoutMs) = 0;
    virtual Status bulkWrite(const void* buffer, uint32_t length, uint32_t noDataTimeoutMs,
                             uint32_t completionTimeoutMs) = 0;
    // Clears a halt on one endpoint, on the device and in the host's toggle state.
    virtual Status clearHalt(Endpoint endpoint) = 0;
};

class IUsbTransport {
public:
    virtual ~IUsbTransport() = default;
    // Every matching device present now, real ones first. Never fails: no match is empty.
    virtual std::vector<std::shared_ptr<IUsbDevice>> enumerate(uint16_t vendorId,
                                                               uint16_t productId) = 0;
};

// The process's transport, set once by whoever loads the driver (the data source installs the
// platform transport; tests install a virtual one). Without one, nothing is found.
void SetTransport(std::shared_ptr<IUsbTransport> transport);
std::shared_ptr<IUsbTransport> GetTransport();

}  // namespace kd::usb
