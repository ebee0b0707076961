// The driver's side of the block-command protocol against a device whose every answer comes
// from the input: response words, sense data with residues, inquiry and window pages,
// status bytes, READ BUFFER pieces and image data, with stalls, time-outs, short and
// oversized transfers in between. The record decoders also get raw bytes.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CKestZQProtocol.h"
#include "FuzzInput.h"
#include "KestZQProtocolRecords.h"

namespace {

using kd::usb::Status;

Status StatusOf(uint8_t b) {
    // Mostly success: the device answers; sometimes one of the transfer faults.
    if (b < 224) return Status::Success;
    static const Status kFaults[] = {Status::PipeStalled, Status::Timeout, Status::IoError, Status::NoDevice,
                                     Status::Overflow, Status::Busy, Status::Other, Status::NotResponding};
    return kFaults[b % std::size(kFaults)];
}

class FuzzedDevice : public kd::usb::IUsbDevice {
public:
    explicit FuzzedDevice(kdfuzz::Input& in) : mIn(in) {}
    uint16_t vendorId() const override { return 0x1234; }
    uint16_t productId() const override { return 0x0001; }
    uint32_t locationId() const override { return 0x01100000; }
    Status open() override { return Status::Success; }
    void close() override {}
    Status bulkRead(void* buffer, uint32_t* length, uint32_t, uint32_t) override {
        if (mIn.empty()) {
            *length = 0;
            return Status::Timeout;  // a device that has nothing more to say
        }
        const Status status = StatusOf(mIn.byte());
        // Answers of 4 bytes (the response) are the most common; otherwise any length, also
        // more than asked (which the transport reports as an overflow of what fitted).
        uint32_t n = mIn.byte() < 128 ? 4 : mIn.u16();
        Status result = status;
        if (n > *length) {
            n = *length;
            if (result == Status::Success) result = Status::Overflow;
        }
        mIn.bytes(buffer, n);
        *length = n;
        return result;
    }
    Status bulkWrite(const void*, uint32_t, uint32_t, uint32_t) override { return StatusOf(mIn.byte()); }
    Status clearHalt(kd::usb::Endpoint) override { return StatusOf(mIn.byte()); }

private:
    kdfuzz::Input& mIn;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdfuzz::Input in(data, size);
    {
        // The record decoders on raw bytes.
        uint8_t raw[256];
        in.bytes(raw, kd::proto::kSenseSize);
        (void)kd::proto::DecodeSenseData(raw);
        kd::proto::SWindowInfo window{};
        const uint32_t windowSize = in.byte();
        in.bytes(raw, windowSize);
        (void)kd::proto::DecodeWindow(raw, windowSize, window);
    }
    SScannerDesc desc;
    desc.transportType = 0x69555342;  // 'iUSB'
    desc.device = std::make_shared<FuzzedDevice>(in);
    CKestZQProtocol protocol(desc);
    if (protocol.OpenSession() != 0) return 0;
    // The operations come first, then everything the device answers.
    uint8_t ops[24];
    const size_t opCount = in.byte() % (sizeof ops + 1);
    in.bytes(ops, opCount);
    std::vector<uint8_t> buffer(64 * 1024);
    for (size_t op = 0; op < opCount && !in.empty(); ++op) {
        switch (ops[op] % 14) {
        case 0:
            protocol.ExecTestUnitReady();
            break;
        case 1: {
            uint32_t sense = 0, residue = 0;
            uint8_t eom = 0;
            protocol.ExecRequestSense(&sense, &eom, &residue);
            break;
        }
        case 2: {
            char vendor[9], product[17], revision[5];
            uint8_t type = 0;
            protocol.ExecInquiry(vendor, product, revision, &type);
            break;
        }
        case 3: {
            kd::proto::SVitalProductData vpd{};
            protocol.ExecInquiryEx(&vpd);
            break;
        }
        case 4: {
            kd::proto::SWindowInfo window{};
            protocol.ExecGetWindow(&window);
            break;
        }
        case 5: {
            uint32_t length = uint32_t(in.range(0, int32_t(buffer.size())));
            protocol.ExecRead(&length, buffer.data(), in.byte());
            break;
        }
        case 6: {
            uint8_t a = 0, b = 0;
            protocol.ExecGetScannerStatus(&a, &b);
            break;
        }
        case 7:
            protocol.ExecGetMemory(in.u32(), uint32_t(in.range(0, int32_t(buffer.size()))), buffer.data());
            break;
        case 8: {
            uint32_t valid = 0;
            bool ended = false;
            protocol.ReadImageData(buffer.data(), uint32_t(in.range(0, int32_t(buffer.size()))), &valid, &ended);
            if (valid > buffer.size()) std::abort();
            break;
        }
        case 9: {
            uint8_t status = 0;
            protocol.WaitSheetEndStatus(4, 0, &status);
            break;
        }
        case 10: {
            static const uint32_t kErrors[] = {0x1000, 0x100000, 0x2000, 0};
            uint32_t sense = 0, residue = 0;
            protocol.DecodeFailure(kErrors[in.byte() % std::size(kErrors)], &sense, &residue);
            break;
        }
        case 11: {
            bool supported = false;
            protocol.CheckDevice(&supported);
            break;
        }
        case 12:
            protocol.ExecErrorClear();
            break;
        default:
            (void)CKestZQProtocol::DecodeSense(in.u32());
            break;
        }
    }
    protocol.CloseSession();
    return 0;
}

std::vector<std::vector<uint8_t>> kdFuzzSeeds() {
    // Every operation once against a device that answers every transfer well: with 4-byte
    // answers, and with answers of a full block.
    std::vector<std::vector<uint8_t>> seeds;
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<uint8_t> s(kd::proto::kSenseSize + 1, 0);
        s.push_back(14);
        for (uint8_t op = 0; op < 14; ++op) s.push_back(op);
        for (int t = 0; t < 200; ++t) {
            s.push_back(0);  // a write succeeds
            s.push_back(0);  // the read succeeds...
            if (kind == 0) {
                s.push_back(0);  // ...with 4 bytes
                for (int i = 0; i < 4; ++i) s.push_back(0);
            } else {
                s.push_back(200);  // ...with 64 bytes
                s.push_back(64);
                s.push_back(0);
                for (int i = 0; i < 64; ++i) s.push_back(uint8_t(i == 0 ? 0 : 'K'));
            }
        }
        seeds.push_back(std::move(s));
    }
    return seeds;
}
