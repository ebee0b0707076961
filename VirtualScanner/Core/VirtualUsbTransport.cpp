/*
 * Presents a VirtualDevice through the driver's USB interfaces. enumerate wraps the device in a
 * new VirtualUsbDevice, whose open obtains a connection number that later transfers pass along;
 * zero means not open, and transfers then return NoDevice. Wrappers share the device but each
 * keeps its own connection.
 */
#include "VirtualUsbTransport.h"

namespace VirtualScanner {

using kd::usb::Status;

VirtualUsbDevice::VirtualUsbDevice(std::shared_ptr<VirtualDevice> device) : m_device(std::move(device)) {}

// Gives the connection back even when the caller never called close.
VirtualUsbDevice::~VirtualUsbDevice() { close(); }

uint16_t VirtualUsbDevice::vendorId() const { return m_device->vendorId(); }
uint16_t VirtualUsbDevice::productId() const { return m_device->productId(); }
uint32_t VirtualUsbDevice::locationId() const { return m_device->locationId(); }

Status VirtualUsbDevice::open() {
    // A second open keeps the existing connection instead of replacing its number and losing it.
    if (m_connection) return Status::Success;
    return m_device->open(&m_connection);
}

void VirtualUsbDevice::close() {
    if (m_connection) m_device->close(m_connection);
    m_connection = 0;
}

// Both timeouts are ignored here. Without a connection the length is set to zero, so the caller
// sees no stale count.
Status VirtualUsbDevice::bulkRead(void* buffer, uint32_t* length, uint32_t, uint32_t) {
    if (!m_connection) {
        if (length) *length = 0;
        return Status::NoDevice;
    }
    return m_device->read(m_connection, static_cast<uint8_t*>(buffer), length);
}

Status VirtualUsbDevice::bulkWrite(const void* buffer, uint32_t length, uint32_t, uint32_t) {
    if (!m_connection) return Status::NoDevice;
    return m_device->write(m_connection, static_cast<const uint8_t*>(buffer), length);
}

Status VirtualUsbDevice::clearHalt(kd::usb::Endpoint endpoint) {
    if (!m_connection) return Status::NoDevice;
    return m_device->clearHalt(m_connection, endpoint);
}

VirtualUsbTransport::VirtualUsbTransport(std::shared_ptr<VirtualDevice> device) : m_device(std::move(device)) {}

std::vector<std::shared_ptr<kd::usb::IUsbDevice>> VirtualUsbTransport::enumerate(uint16_t vendorId,
                                                                                uint16_t productId) {
    std::vector<std::shared_ptr<kd::usb::IUsbDevice>> list;
    // The plugged state is read at each call, so the result follows plugging and unplugging.
    if (m_device->plugged() && m_device->vendorId() == vendorId && m_device->productId() == productId)
        list.push_back(std::make_shared<VirtualUsbDevice>(m_device));
    return list;
}

}  // namespace VirtualScanner
