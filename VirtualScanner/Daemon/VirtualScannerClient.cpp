/*
 * Reaches the daemon's scanner from another process. FindDaemonScanner probes and hangs up,
 * DaemonUsbDevice keeps one connection as its session while open, and SendControl sends a single
 * command. Request and reply alternate on a connection, so a lost reply leaves the stream out of
 * step; the device then closes its socket and reports NoDevice. No lock guards the socket, so
 * calls on one device must not overlap.
 */
#include "VirtualScannerClient.h"

#include <cstring>
#include <unistd.h>

#include "DaemonProtocol.h"

namespace VirtualScanner {

using kd::usb::Status;
using namespace ipc;

namespace {
// The daemon answers at once; this only bounds a daemon that stopped answering.
constexpr uint32_t kSocketTimeoutMs = 10000;

// False means the exchange itself broke; a refusal by the daemon is a true result with its reason
// in status.
bool exchange(int fd, uint8_t op, const std::vector<uint8_t>& payload, int32_t& status,
              std::vector<uint8_t>& bytes) {
    Frame reply;
    return SendFrame(fd, op, payload) && ReceiveFrame(fd, reply) && reply.op == kReply &&
           DecodeReply(reply.payload, status, bytes);
}
}  // namespace

DaemonUsbDevice::DaemonUsbDevice(uint16_t vendorId, uint16_t productId, uint32_t locationId)
    : m_vendorId(vendorId), m_productId(productId), m_locationId(locationId) {}

DaemonUsbDevice::~DaemonUsbDevice() { close(); }

// Opening an open device succeeds without a new session.
Status DaemonUsbDevice::open() {
    if (m_fd >= 0) return Status::Success;
    int fd = ConnectToDaemon(kSocketTimeoutMs);
    if (fd < 0) return Status::NoDevice;
    int32_t status = 0;
    std::vector<uint8_t> bytes;
    if (!exchange(fd, kHello, {kRoleSession}, status, bytes)) {
        ::close(fd);
        return Status::NoDevice;
    }
    // The daemon drops a refused session after answering, so this end closes too and hands the
    // reason on, such as busy.
    if (status != int32_t(Status::Success)) {
        ::close(fd);
        return Status(status);
    }
    m_fd = fd;
    return Status::Success;
}

// Closing the socket is the whole message: the daemon sees the end of the stream and releases the
// session.
void DaemonUsbDevice::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// A failing status from the device leaves the connection open; only a broken exchange closes it.
Status DaemonUsbDevice::request(uint8_t op, const std::vector<uint8_t>& payload, std::vector<uint8_t>* bytes) {
    if (m_fd < 0) return Status::NoDevice;
    int32_t status = 0;
    std::vector<uint8_t> got;
    if (!exchange(m_fd, op, payload, status, got)) {
        // The daemon went away: the scanner was unplugged.
        close();
        return Status::NoDevice;
    }
    if (bytes) *bytes = std::move(got);
    return Status(status);
}

// The two time-outs are unused, the socket's own time-out bounds the wait. The wanted size is
// saved before *length is zeroed, so a failure reports no bytes.
Status DaemonUsbDevice::bulkRead(void* buffer, uint32_t* length, uint32_t, uint32_t) {
    if (!length) return Status::InvalidParam;
    if (m_fd < 0) return Status::NoDevice;
    std::vector<uint8_t> payload;
    PutLE32(payload, *length);
    const uint32_t wanted = *length;
    *length = 0;
    int32_t status = 0;
    uint32_t n = 0;
    if (!SendFrame(m_fd, kRead, payload) ||
        !ReceiveReplyInto(m_fd, status, static_cast<uint8_t*>(buffer), wanted, n)) {
        // An oversized reply has been read to its end, so the stream is still in step and the
        // session stays open. In the other failures n does not exceed wanted.
        if (n > wanted) return Status::Overflow;
        // The daemon went away: the scanner was unplugged.
        close();
        return Status::NoDevice;
    }
    *length = n;
    return Status(status);
}

// The count goes ahead of the data because serve() compares it with the payload's size.
Status DaemonUsbDevice::bulkWrite(const void* buffer, uint32_t length, uint32_t, uint32_t) {
    std::vector<uint8_t> payload;
    PutLE32(payload, length);
    const auto* p = static_cast<const uint8_t*>(buffer);
    payload.insert(payload.end(), p, p + length);
    return request(kWrite, payload, nullptr);
}

Status DaemonUsbDevice::clearHalt(kd::usb::Endpoint endpoint) {
    return request(kClearHalt, {uint8_t(endpoint)}, nullptr);
}

std::shared_ptr<kd::usb::IUsbDevice> FindDaemonScanner(uint16_t vendorId, uint16_t productId) {
    int fd = ConnectToDaemon(kSocketTimeoutMs);
    if (fd < 0) return nullptr;
    int32_t status = 0;
    std::vector<uint8_t> bytes;
    const bool ok = exchange(fd, kHello, {kRoleProbe}, status, bytes);
    ::close(fd);
    // Eight bytes are vendor, product and location (2 + 2 + 4). An unplugged scanner answers the
    // probe with NoDevice and is not listed.
    if (!ok || status != int32_t(Status::Success) || bytes.size() != 8) return nullptr;
    const uint16_t vid = GetLE16(bytes.data());
    const uint16_t pid = GetLE16(bytes.data() + 2);
    if (vid != vendorId || pid != productId) return nullptr;
    return std::make_shared<DaemonUsbDevice>(vid, pid, GetLE32(bytes.data() + 4));
}

std::vector<std::shared_ptr<kd::usb::IUsbDevice>> DaemonUsbTransport::enumerate(uint16_t vendorId,
                                                                               uint16_t productId) {
    std::vector<std::shared_ptr<kd::usb::IUsbDevice>> list;
    if (auto device = FindDaemonScanner(vendorId, productId)) list.push_back(std::move(device));
    return list;
}

bool SendControl(const std::vector<std::string>& arguments, std::string* message) {
    int fd = ConnectToDaemon(kSocketTimeoutMs);
    if (fd < 0) {
        if (message) *message = "no virtual scanner is running (" + SocketPath() + "); start one with virtual-scanner serve";
        return false;
    }
    int32_t status = 0;
    std::vector<uint8_t> bytes;
    // status is used twice: 0 from the hello lets the command go out, then the command's own
    // answer replaces it. A refused command therefore leaves ok true, and its reason reaches
    // *message.
    bool ok = exchange(fd, kHello, {kRoleControl}, status, bytes) && status == 0 &&
              exchange(fd, kControl, EncodeStrings(arguments), status, bytes);
    ::close(fd);
    if (!ok) {
        if (message) *message = "the virtual scanner did not answer";
        return false;
    }
    if (message) message->assign(bytes.begin(), bytes.end());
    return status == 0;
}

}  // namespace VirtualScanner
