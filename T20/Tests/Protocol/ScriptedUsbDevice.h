// A USB device for protocol tests: it records every write and answers reads from a script,
// or from a responder that sees the last command container.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "IUsbTransport.h"

// A default reply is a successful transfer of zero bytes, which differs from having no reply at
// all.
struct ScriptedReply {
    kd::usb::Status status = kd::usb::Status::Success;
    std::vector<uint8_t> bytes;
};

class ScriptedUsbDevice : public kd::usb::IUsbDevice {
public:
    // Holds command and data containers alike, including writes that were refused.
    std::vector<std::vector<uint8_t>> writes;
    // Sizes asked for, not sizes delivered.
    std::vector<uint32_t> readSizes;
    std::vector<kd::usb::Endpoint> clears;
    std::deque<ScriptedReply> replies;
    std::deque<kd::usb::Status> writeStatus;   // per write; Success when empty
    std::deque<kd::usb::Status> clearStatus;
    // When set and no scripted reply is left: the reply for a read of `wanted` bytes.
    std::function<ScriptedReply(const std::vector<uint8_t>& lastCommand, uint32_t wanted)> responder;
    bool opened = false;

    uint16_t vendorId() const override { return 1; }
    uint16_t productId() const override { return 2; }
    uint32_t locationId() const override { return 0x14200000; }
    kd::usb::Status open() override {
        opened = true;
        return kd::usb::Status::Success;
    }
    void close() override { opened = false; }
    // A read takes the next scripted reply, then falls back to the responder, and with neither
    // reports a timeout, so an unexpected extra read fails at once instead of hanging.
    kd::usb::Status bulkRead(void* buffer, uint32_t* length, uint32_t, uint32_t) override {
        readSizes.push_back(*length);
        ScriptedReply r;
        if (!replies.empty()) {
            r = replies.front();
            replies.pop_front();
        } else if (responder) {
            r = responder(lastCommand(), *length);
        } else {
            *length = 0;
            return kd::usb::Status::Timeout;
        }
        // A reply longer than the request is cut, and the rest is lost rather than kept for the
        // next read.
        const uint32_t n = std::min<uint32_t>(*length, uint32_t(r.bytes.size()));
        if (n) std::memcpy(buffer, r.bytes.data(), n);
        *length = n;
        return r.status;
    }
    kd::usb::Status bulkWrite(const void* buffer, uint32_t length, uint32_t, uint32_t) override {
        const auto* p = static_cast<const uint8_t*>(buffer);
        // Recorded before the status is chosen, so a failed write still shows up.
        writes.emplace_back(p, p + length);
        if (writeStatus.empty()) return kd::usb::Status::Success;
        kd::usb::Status s = writeStatus.front();
        writeStatus.pop_front();
        return s;
    }
    // Logs the endpoint even when the clear is scripted to fail, so tests can check order and
    // count.
    kd::usb::Status clearHalt(kd::usb::Endpoint e) override {
        clears.push_back(e);
        if (clearStatus.empty()) return kd::usb::Status::Success;
        kd::usb::Status s = clearStatus.front();
        clearStatus.pop_front();
        return s;
    }

    // Searches backwards by size alone, which steps over a data container sent after the command
    // unless it carries exactly 12 data bytes. Empty before the first command.
    std::vector<uint8_t> lastCommand() const {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->size() == 24) return *it;
        return {};
    }
    // Commands written (24-byte containers), in order.
    std::vector<std::vector<uint8_t>> commands() const {
        // Byte 5 is the low byte of the container type, 1 for commands and 2 for data, so a data
        // container of equal size is left out.
        std::vector<std::vector<uint8_t>> out;
        for (const auto& w : writes)
            if (w.size() == 24 && w[5] == 0x01) out.push_back(w);
        return out;
    }
};

inline ScriptedReply Good() { return {kd::usb::Status::Success, {0, 0, 0, 0}}; }
// A non-zero 4-byte response, which the driver reports as a check condition although the transfer
// succeeded.
inline ScriptedReply CheckCondition() { return {kd::usb::Status::Success, {0, 0, 0, 2}}; }
inline ScriptedReply Data(std::vector<uint8_t> bytes) { return {kd::usb::Status::Success, std::move(bytes)}; }
