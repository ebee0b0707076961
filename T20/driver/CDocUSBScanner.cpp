/*
 * Finds scanners through the process's USB transport and carries raw bytes to and from one of
 * them. CreateScannerList yields descriptors that hold a device, a scanner is built from one of
 * these, and OpenSession must succeed before data can move. Device results pass through
 * DecodeIOResult, so callers see scanner error codes. m_interfaceOpen guards the transfers and
 * decides whether the destructor still has to close the device.
 */
#include "CDocUSBScanner.h"

#include "kd/ScannerErrors.h"

using kd::usb::Status;
namespace se = kd::scanerr;

std::vector<SScannerDesc> CDocUSBScanner::CreateScannerList(const SScannerDesc* pattern) {
    std::vector<SScannerDesc> list;
    if (!pattern || pattern->transportType != kd::usb::kTransportUSB) return list;
    std::shared_ptr<kd::usb::IUsbTransport> transport = kd::usb::GetTransport();
    if (!transport) return list;
    for (auto& device : transport->enumerate(pattern->vendorId, pattern->productId)) {
        if (!device) continue;
        // Each entry starts as a copy of the pattern, so its other settings carry over and only
        // the device differs.
        SScannerDesc desc = *pattern;
        desc.device = std::move(device);
        list.push_back(std::move(desc));
    }
    return list;
}

void CDocUSBScanner::ReleaseScannerList(std::vector<SScannerDesc>& list) { list.clear(); }

// Several causes share one code: a device without power, one that does not answer and one that is
// missing all become ScannerNotFound. A status without a case of its own becomes OtherDeviceError.
uint32_t CDocUSBScanner::MapStatus(Status status) {
    switch (status) {
    case Status::Success: return se::None;
    case Status::NoDevice:
    case Status::NoPower:
    case Status::NotResponding:
    case Status::NotFound: return se::ScannerNotFound;
    case Status::Busy: return se::UsbBusy;
    case Status::IoError: return se::UsbIoError;
    case Status::PipeStalled: return se::PipeStall;
    case Status::Timeout: return se::TimeOut;
    default: return se::OtherDeviceError;
    }
}

CDocUSBScanner::CDocUSBScanner(const SScannerDesc& desc) : CDocScanner(desc), m_device(desc.device) {}

CDocUSBScanner::~CDocUSBScanner() {
    // Closes a session the owner left open; after CloseSession the flag is false and the device is
    // not closed twice.
    if (m_interfaceOpen && m_device) m_device->close();
}

uint32_t CDocUSBScanner::DecodeIOResult(uint32_t platformResult) {
    return MapStatus(static_cast<Status>(platformResult));
}

uint32_t CDocUSBScanner::OpenSession() {
    if (!m_device) return se::ScannerNotFound;
    // Opening an open session succeeds without opening the device again, so opens are not counted:
    // one CloseSession ends them all.
    if (m_interfaceOpen) return se::None;
    // On failure the flag and the state stay as they were, so the call can be repeated.
    uint32_t err = DecodeIOResult(static_cast<uint32_t>(m_device->open()));
    if (err != se::None) return err;
    m_interfaceOpen = true;
    m_readPipe = 1;
    m_writePipe = 2;
    m_locationID = m_device->locationId();
    m_state = kStateOpen;
    return se::None;
}

// Succeeds even when nothing was open. The device reference is kept, so the same object can open a
// session again.
uint32_t CDocUSBScanner::CloseSession() {
    if (m_interfaceOpen && m_device) m_device->close();
    m_interfaceOpen = false;
    m_state = kStateClosed;
    return se::None;
}

uint32_t CDocUSBScanner::ReadData(void* buffer, uint32_t* length, uint32_t noDataTimeout,
                                  uint32_t completionTimeout) {
    if (!length) return se::OtherDeviceError;
    // Without a session the length is set to 0, so the caller does not take its requested size for
    // bytes received.
    if (!m_interfaceOpen || !m_device) {
        *length = 0;
        return se::ScannerNotFound;
    }
    return DecodeIOResult(static_cast<uint32_t>(
        m_device->bulkRead(buffer, length, noDataTimeout, completionTimeout)));
}

uint32_t CDocUSBScanner::WriteData(const void* buffer, uint32_t length, uint32_t noDataTimeout,
                                   uint32_t completionTimeout) {
    if (!m_interfaceOpen || !m_device) return se::ScannerNotFound;
    return DecodeIOResult(static_cast<uint32_t>(
        m_device->bulkWrite(buffer, length, noDataTimeout, completionTimeout)));
}

uint32_t CDocUSBScanner::ClearIO() {
    if (!m_interfaceOpen || !m_device) return se::ScannerNotFound;
    uint32_t err = DecodeIOResult(static_cast<uint32_t>(m_device->clearHalt(kd::usb::Endpoint::BulkIn)));
    if (err != se::None) return err;
    return DecodeIOResult(static_cast<uint32_t>(m_device->clearHalt(kd::usb::Endpoint::BulkOut)));
}

// The value read at the last successful open; it is 0 before that and stays after closing.
uint32_t CDocUSBScanner::GetLocationID() { return m_locationID; }

uint32_t CDocUSBScanner::GetResponse() { return se::None; }
