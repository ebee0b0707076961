// The virtual scanner behind the driver's transport interface, in the same process: tests
// install it with kd::usb::SetTransport and the driver finds the device as it would find the
// scanner on USB. Unplugged, the device is not listed.
#pragma once

#include <memory>

#include "IUsbTransport.h"
#include "VirtualDevice.h"

namespace VirtualScanner {

class VirtualUsbDevice : public kd::usb::IUsbDevice {
public:
    explicit VirtualUsbDevice(std::shared_ptr<VirtualDevice> device);
    ~VirtualUsbDevice() override;

    uint16_t vendorId() const override;
    uint16_t productId() const override;
    uint32_t locationId() const override;
    kd::usb::Status open() override;
    void close() override;
    kd::usb::Status bulkRead(void* buffer, uint32_t* length, uint32_t noDataTimeoutMs,
                             uint32_t completionTimeoutMs) override;
    kd::usb::Status bulkWrite(const void* buffer, uint32_t length, uint32_t noDataTimeoutMs,
                              uint32_t completionTimeoutMs) override;
    kd::usb::Status clearHalt(kd::usb::Endpoint endpoint) override;

private:
    std::shared_ptr<VirtualDevice> m_device;
    uint64_t m_connection = 0;
};

class VirtualUsbTransport : public kd::usb::IUsbTransport {
public:
    explicit VirtualUsbTransport(std::shared_ptr<VirtualDevice> device);
    std::vector<std::shared_ptr<kd::usb::IUsbDevice>> enumerate(uint16_t vendorId,
                                                                uint16_t productId) override;

private:
    std::shared_ptr<VirtualDevice> m_device;
};

}  // namespace VirtualScanner
