/*
 * Speaks the scanner's command protocol on top of the base class's USB transfers. An Exec method
 * fills a command block and hands it to ExecCommand, which sends the command, moves data in one
 * direction at most and then reads the device's response. That response only tells good from not
 * good. The cause takes a further exchange, REQUEST SENSE, which DecodeFailure and ReadImageData
 * make and the Exec methods leave to their caller, before any other command is sent. No lock is
 * taken here, so callers on several threads must keep whole exchanges apart.
 */
#include "CKestZQProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "kd/ScannerErrors.h"

using namespace kd::proto;
namespace se = kd::scanerr;

namespace {
constexpr uint32_t kSenseKeyAborted = 11;

// Starts out all zero, so a command builder sets just the bytes that differ from zero.
struct Cdb {
    uint8_t b[kCdbSize] = {};
    explicit Cdb(uint8_t opcode) { b[0] = opcode; }
};
}  // namespace

CKestZQProtocol::CKestZQProtocol(const SScannerDesc& desc) : CDocUSBScanner(desc) {}

CKestZQProtocol::~CKestZQProtocol() = default;

// Clears kContainerBufferSize bytes, so the container must be that large even though fewer are
// sent. The length field leaves out its own four bytes, hence the size less 4.
void CKestZQProtocol::SetupCommandContainer(uint8_t opcode, uint8_t* container) {
    std::memset(container, 0, kContainerBufferSize);
    PutBE32(container, kCommandContainerSize - 4);
    PutBE16(container + 4, kContainerCommand);
    PutBE16(container + 6, kContainerCommandTag);
    container[kCdbOffset] = opcode;
}

// Writes the header only; the caller puts the n payload bytes behind it. The length field counts
// the payload plus eight header bytes: n = 10 stores 18.
void CKestZQProtocol::SetupDataContainer(uint32_t n, uint8_t* container) {
    std::memset(container, 0, kContainerBufferSize);
    PutBE32(container, n + 8);
    PutBE16(container + 4, kContainerData);
    PutBE16(container + 6, kContainerDataTag);
}

// The key sits above bit 15 and the code in the low 16 bits: 0x033A00 splits into key 3 and code
// 0x3A00 and gives NoPaper. Key 0 gives None, so a check condition can decode to "no error", and
// callers have to expect that.
uint32_t CKestZQProtocol::DecodeSense(uint32_t sense) {
    const uint32_t key = sense >> 16;
    const uint32_t code = sense & 0xFFFF;
    switch (key) {
    case 0: return se::None;
    case 2: return se::NotReady;
    case 3:
        if (code == 0x8000) return se::PaperJam;
        if (code == 0x8001) return se::CoverOpen;
        if (code == 0x8101) return se::DoubleFeed;
        if (code > 0x8000) return se::OtherDeviceError;
        if (code == 0x3A00) return se::NoPaper;
        if (code == 0x6000) return se::LampError;
        return se::OtherDeviceError;
    case 4: return se::HardwareError;
    case 5:
        if (code == 0x3A00) return se::NoPaper;
        if (code == 0x5500) return se::SystemResourceFailure;
        if (code == 0x2C00) return se::CommandSequenceError;
        return se::IllegalRequest;
    case 6: return code == 0x2900 ? se::NotReady : se::OtherDeviceError;
    // Besides the time-out code, this key falls into OtherDeviceError, which DecodeStallSense
    // relies on to recognise a broken-off exchange.
    case 11: return code == 0x8000 ? se::TimeOut : se::OtherDeviceError;
    default: return se::OtherDeviceError;
    }
}

// An error in the command or data phase returns at once, without reading the response. dataOut
// takes precedence over dataIn; with neither, or with *inLength at 0, the response follows the
// command directly. *inLength goes in as the buffer's size and comes back as the number of bytes
// received, which stays valid when the response then reports a check condition.
uint32_t CKestZQProtocol::ExecCommand(const uint8_t* cdb, const uint8_t* dataOut, uint32_t outLength,
                                      uint8_t* dataIn, uint32_t* inLength) {
    uint8_t container[kContainerBufferSize];
    SetupCommandContainer(cdb[0], container);
    // Replaces the lone opcode set above with the complete command block, parameters included.
    std::memcpy(container + kCdbOffset, cdb, kCdbSize);
    uint32_t err = WriteData(container, kCommandContainerSize, m_timeoutMs, m_timeoutMs);
    if (err != se::None) return err;

    if (dataOut) {
        // Header and payload leave in a single transfer, so they are joined in one buffer first.
        // An outLength of 0 still sends the header.
        std::vector<uint8_t> data(kDataContainerHeaderSize + outLength);
        SetupDataContainer(outLength, container);
        std::memcpy(data.data(), container, kDataContainerHeaderSize);
        if (outLength) std::memcpy(data.data() + kDataContainerHeaderSize, dataOut, outLength);
        err = WriteData(data.data(), uint32_t(data.size()), m_timeoutMs, m_timeoutMs);
        if (err != se::None) return err;
    } else if (dataIn && inLength && *inLength) {
        const uint32_t wanted = *inLength;
        err = ReadData(dataIn, inLength, m_timeoutMs, m_timeoutMs);
        // Tested before the transfer's own error, so that a caller using *inLength as a byte count
        // stays inside its buffer on either path.
        if (*inLength > wanted) {
            *inLength = wanted;
            return se::OtherDeviceError;
        }
        if (err != se::None) return err;
    }
    return GetResponse();
}

// Any status word other than zero becomes CheckCondition, whatever its value; the details have to
// come from the sense data. A response of another size counts as a device error, as its status
// word may be incomplete.
uint32_t CKestZQProtocol::GetResponse() {
    uint8_t response[kResponseSize] = {};
    uint32_t length = kResponseSize;
    uint32_t err = ReadData(response, &length, m_timeoutMs, m_timeoutMs);
    if (err != se::None) return err;
    if (length != kResponseSize) return se::OtherDeviceError;
    return GetBE32(response) == 0 ? se::None : se::CheckCondition;
}

uint32_t CKestZQProtocol::ExecTestUnitReady() {
    Cdb cdb(kOpTestUnitReady);
    return ExecCommand(cdb.b, nullptr, 0, nullptr, nullptr);
}

// Returns the raw error of its own exchange and does not decode it, which keeps DecodeFailure from
// calling itself without end. The outputs are optional and are written only on success.
uint32_t CKestZQProtocol::ExecRequestSense(uint32_t* sense, uint8_t* endOfMedium, uint32_t* residue) {
    Cdb cdb(kOpRequestSense);
    cdb.b[4] = kSenseSize;
    uint8_t data[kSenseSize] = {};
    uint32_t length = kSenseSize;
    uint32_t err = ExecCommand(cdb.b, nullptr, 0, data, &length);
    if (err != se::None) return err;
    if (length < kSenseSize) return se::OtherDeviceError;
    SSenseData s = DecodeSenseData(data);
    if (sense) *sense = s.Combined();
    if (endOfMedium) *endOfMedium = s.endOfMedium ? 1 : 0;
    if (residue) *residue = s.Residue();
    return se::None;
}

// Copies each field at its full size and adds no terminator, so the caller's buffers must hold at
// least that much and be zeroed beforehand if they are to be used as strings.
uint32_t CKestZQProtocol::ExecInquiry(char* vendor, char* product, char* revision, uint8_t* deviceType) {
    Cdb cdb(kOpInquiry);
    cdb.b[4] = kInquirySize;
    uint8_t data[kInquirySize] = {};
    uint32_t length = kInquirySize;
    uint32_t err = ExecCommand(cdb.b, nullptr, 0, data, &length);
    if (err != se::None) return err;
    SInquiryData d = DecodeInquiry(data);
    if (vendor) std::memcpy(vendor, d.vendor, sizeof d.vendor);
    if (product) std::memcpy(product, d.product, sizeof d.product);
    if (revision) std::memcpy(revision, d.revision, sizeof d.revision);
    if (deviceType) *deviceType = d.deviceType;
    return se::None;
}

uint32_t CKestZQProtocol::ExecInquiryEx(SVitalProductData* out) {
    Cdb cdb(kOpInquiry);
    // Bit 0 asks for the page named in byte 2 instead of the standard inquiry data.
    cdb.b[1] = 0x01;
    cdb.b[2] = kVitalProductPage;
    cdb.b[4] = kVitalProductDataSize;
    uint8_t data[kVitalProductDataSize] = {};
    uint32_t length = kVitalProductDataSize;
    uint32_t err = ExecCommand(cdb.b, nullptr, 0, data, &length);
    if (err != se::None) return err;
    if (out) *out = DecodeVitalProductData(data);
    return se::None;
}

uint32_t CKestZQProtocol::ExecReserveUnit() {
    Cdb cdb(kOpReserveUnit);
    return ExecCommand(cdb.b, nullptr, 0, nullptr, nullptr);
}

uint32_t CKestZQProtocol::ExecReleaseUnit() {
    Cdb cdb(kOpReleaseUnit);
    return ExecCommand(cdb.b, nullptr, 0, nullptr, nullptr);
}

uint32_t CKestZQProtocol::ExecScan(uint32_t count, const uint8_t* ids) {
    // The count travels in one byte of the command, so 256 would wrap to 0.
    if (!ids || count == 0 || count > 255) return se::IllegalRequest;
    Cdb cdb(kOpScan);
    cdb.b[4] = uint8_t(count);
    return ExecCommand(cdb.b, ids, count, nullptr, nullptr);
}

uint32_t CKestZQProtocol::ExecSetWindow(const SWindowInfo& window) {
    Cdb cdb(kOpSetWindow);
    PutBE24(cdb.b + 6, kWindowDataSize);
    uint8_t data[kWindowDataSize];
    EncodeWindow(window, data);
    return ExecCommand(cdb.b, data, kWindowDataSize, nullptr, nullptr);
}

// Without a window the exchange still runs and only its success is reported. The received length
// goes to the decoder, which can refuse the answer.
uint32_t CKestZQProtocol::ExecGetWindow(SWindowInfo* window) {
    Cdb cdb(kOpGetWindow);
    PutBE24(cdb.b + 6, kWindowDataSize);
    uint8_t data[kWindowDataSize] = {};
    uint32_t length = kWindowDataSize;
    uint32_t err = ExecCommand(cdb.b, nullptr, 0, data, &length);
    if (err != se::None) return err;
    if (window && !DecodeWindow(data, length, *window)) return se::OtherDeviceError;
    return se::None;
}

// The length field has 24 bits, hence the limit of 0xFFFFFF. On return *length holds what arrived,
// also next to a CheckCondition; ReadImageData needs that to recognise a short block.
uint32_t CKestZQProtocol::ExecRead(uint32_t* length, uint8_t* buffer, uint32_t kind) {
    if (!length || !buffer || *length > 0xFFFFFF) return se::IllegalRequest;
    Cdb cdb(kOpRead10);
    DataKindCode code = DataKindToCode(kind);
    cdb.b[2] = code.type;
    cdb.b[4] = code.qualifierHigh;
    cdb.b[5] = code.qualifierLow;
    PutBE24(cdb.b + 6, *length);
    return ExecCommand(cdb.b, nullptr, 0, buffer, length);
}

uint32_t CKestZQProtocol::ExecSend(uint32_t length, const uint8_t* buffer, uint32_t kind) {
    if (!buffer || length > 0xFFFFFF) return se::IllegalRequest;
    Cdb cdb(kOpSend10);
    // Only these two kinds are named in the command; with any other kind the type and qualifier
    // bytes stay zero.
    if (kind == kKindCounterBlock || kind == kKindParameterBlock) {
        DataKindCode code = DataKindToCode(kind);
        cdb.b[2] = code.type;
        cdb.b[4] = code.qualifierHigh;
        cdb.b[5] = code.qualifierLow;
    }
    PutBE24(cdb.b + 6, length);
    return ExecCommand(cdb.b, buffer, length, nullptr, nullptr);
}

uint32_t CKestZQProtocol::ExecDefineScanMode(const SScanModeParam& param) {
    Cdb cdb(kOpDefineScanMode);
    cdb.b[1] = 0x10;
    cdb.b[4] = kScanModeDataSize;
    uint8_t data[kScanModeDataSize];
    EncodeScanMode(param, data);
    return ExecCommand(cdb.b, data, kScanModeDataSize, nullptr, nullptr);
}

uint32_t CKestZQProtocol::ExecObjectPosition(uint32_t position) {
    Cdb cdb(kOpObjectPosition);
    // Position 2 is sent as 4; other values go out unchanged in their low byte.
    cdb.b[1] = position == 2 ? 4 : uint8_t(position);
    return ExecCommand(cdb.b, nullptr, 0, nullptr, nullptr);
}

uint32_t CKestZQProtocol::ExecStopBatch() {
    Cdb cdb(kOpStopBatch);
    return ExecCommand(cdb.b, nullptr, 0, nullptr, nullptr);
}

uint32_t CKestZQProtocol::ExecGetScannerStatus(uint8_t* a, uint8_t* b) {
    Cdb cdb(kOpGetScannerStatus);
    cdb.b[4] = kScannerStatusSize;
    uint8_t data[kScannerStatusSize] = {};
    uint32_t length = kScannerStatusSize;
    uint32_t err = ExecCommand(cdb.b, nullptr, 0, data, &length);
    if (err != se::None) return err;
    // The two flags are bits 2 and 0 of the first byte: 0x04 gives a = 1 and b = 0, 0x05 gives 1
    // for both.
    if (a) *a = (data[0] >> 2) & 1;
    if (b) *b = data[0] & 1;
    return se::None;
}

uint32_t CKestZQProtocol::ExecSetAdjustData(const uint8_t* front, const uint8_t* back) {
    if (!front || !back) return se::IllegalRequest;
    Cdb cdb(kOpSetAdjustData);
    cdb.b[5] = 0x03;
    PutBE24(cdb.b + 6, kAdjustDataSize);
    uint8_t data[kAdjustDataSize];
    EncodeAdjustData(front, back, data);
    return ExecCommand(cdb.b, data, kAdjustDataSize, nullptr, nullptr);
}

// Reads in pieces of at most kReadBufferPiece bytes. A total of 0 succeeds without sending a
// command, even with a null buffer. After a failure the pieces already read remain in the buffer.
uint32_t CKestZQProtocol::ExecGetMemory(uint32_t address, uint32_t total, uint8_t* buffer) {
    if (!buffer && total) return se::IllegalRequest;
    uint32_t done = 0;
    while (done < total) {
        const uint32_t piece = std::min<uint32_t>(kReadBufferPiece, total - done);
        Cdb cdb(kOpReadBuffer);
        PutBE32(cdb.b + 2, address + done);
        PutBE24(cdb.b + 6, piece);
        uint32_t length = piece;
        uint32_t err = ExecCommand(cdb.b, nullptr, 0, buffer + done, &length);
        if (err != se::None) return err;
        // An empty piece: the device answered without the data it was asked for.
        if (length == 0) return se::UsbIoError;
        // Advances by what arrived, not by what was asked for: if a read at 0x1000 brings 100
        // bytes, the next one starts at 0x1064 and no gap is left.
        done += length;
    }
    return se::None;
}

uint32_t CKestZQProtocol::ExecErrorClear() {
    Cdb cdb(kOpErrorClear);
    return ExecCommand(cdb.b, nullptr, 0, nullptr, nullptr);
}

// Compares exactly 8 bytes without looking for a terminator, so vendor must have that many
// readable bytes.
bool CKestZQProtocol::IsSupportedDevice(const char* vendor, uint8_t deviceType) {
    return vendor && std::memcmp(vendor, kScannerVendor, 8) == 0 && deviceType == kDeviceTypeScanner;
}

// The return value tells whether the inquiry worked, *supported whether the device fits. A device
// that answers but does not fit still returns None, so callers need both.
uint32_t CKestZQProtocol::CheckDevice(bool* supported) {
    char vendor[9] = {}, product[17] = {}, revision[5] = {};
    uint8_t type = 0;
    if (supported) *supported = false;
    uint32_t err = ExecInquiry(vendor, product, revision, &type);
    if (err != se::None) return err;
    if (supported) *supported = IsSupportedDevice(vendor, type);
    return se::None;
}

// Only a stall or a check condition has sense data behind it; other errors pass through unchanged.
// The result can be None when the sense key is 0, so a caller that must report a failure has to
// substitute its own code. sense and residue are written only once the sense has been read.
uint32_t CKestZQProtocol::DecodeFailure(uint32_t error, uint32_t* sense, uint32_t* residue) {
    if (error != se::PipeStall && error != se::CheckCondition) return error;
    // A halted pipe carries no further transfer until it is cleared, so this must come before the
    // sense request.
    if (error == se::PipeStall) {
        uint32_t err = ClearIO();
        if (err != se::None) return err;
    }
    uint32_t s = 0, r = 0;
    uint8_t eom = 0;
    uint32_t err = ExecRequestSense(&s, &eom, &r);
    if (err != se::None) return err;
    if (sense) *sense = s;
    if (residue) *residue = r;
    return error == se::PipeStall ? DecodeStallSense(s) : DecodeSense(s);
}

uint32_t CKestZQProtocol::DecodeStallSense(uint32_t sense) {
    // A pipe that halted with nothing more to say than that the command was aborted is the
    // exchange itself breaking off, which the user is told as such.
    const uint32_t decoded = DecodeSense(sense);
    // Sense 0x0B0000 decodes to OtherDeviceError and becomes UsbIoError here, while 0x0B8000 was
    // already decoded as TimeOut and stays so.
    if (decoded == se::OtherDeviceError && (sense >> 16) == kSenseKeyAborted) return se::UsbIoError;
    return decoded;
}

// Reads one block of a sheet. *valid counts the usable bytes from the start of the buffer. The end
// of a sheet is told by *sheetEnded and not by the return value: a normal end returns None, and an
// error can come together with a sheet that is complete.
uint32_t CKestZQProtocol::ReadImageData(uint8_t* buffer, uint32_t requested, uint32_t* valid,
                                        bool* sheetEnded) {
    if (!valid || !sheetEnded) return se::IllegalRequest;
    *sheetEnded = false;
    uint32_t length = requested;
    uint32_t err = ExecRead(&length, buffer, kKindImage);
    *valid = length;
    // A good response means that the sheet goes on; its end arrives as a check condition.
    if (err == se::None) return se::None;
    if (err != se::CheckCondition && err != se::PipeStall) return err;

    if (err == se::PipeStall) {
        uint32_t decoded = DecodeFailure(err);
        // The READ did fail, so a sense without an error must not turn the stall into success.
        return decoded == se::None ? se::PipeStall : decoded;
    }
    // Asked for directly rather than through DecodeFailure, so that a failure of the sense
    // exchange itself stays apart from what the sense says about the READ.
    uint32_t sense = 0, residue = 0;
    uint8_t endOfMedium = 0;
    uint32_t rs = ExecRequestSense(&sense, &endOfMedium, &residue);
    bool stalled = false;
    if (rs == se::PipeStall) {
        // The pipe halted on the sense itself: it is cleared, and what the scanner then says
        // names the failure.
        stalled = true;
        const uint32_t decoded = DecodeFailure(rs);
        rs = decoded == se::None ? se::PipeStall : decoded;
    }
    // With 1000 bytes requested, 400 received and a time-out here, the sheet ends with 400 valid
    // bytes and TimeOut is still returned. With all 1000 received nothing proves an end, and
    // *sheetEnded stays false.
    if (rs != se::None) {
        // Only the end of a sheet makes a READ short; its sense would confirm that and tell
        // the residue the transfer already showed. A scanner that stops answering (or whose
        // pipe breaks off) right after it has sent a sheet's last bytes leaves that sheet
        // whole, and fails after it.
        if (length < requested && (stalled || rs == se::TimeOut || rs == se::ScannerNotFound)) *sheetEnded = true;
        return rs;
    }
    // Also keeps the unsigned subtraction below from wrapping round to a huge byte count.
    if (residue > requested) {
        // More bytes missing than were asked for: the scanner's account of the transfer does
        // not add up, so nothing of it can be trusted. The exchange itself failed.
        *valid = 0;
        return se::UsbIoError;
    }
    const bool endOfSheet = (sense >> 16) == 0;
    // The residue decides the count: 1000 requested with a residue of 600 leaves 400 valid bytes.
    // For a real error with residue 0 the transfer's own count is kept, since the sense says
    // nothing about missing bytes.
    if (residue || endOfSheet) *valid = requested - residue;
    *sheetEnded = endOfSheet;
    return DecodeSense(sense);
}

// Polls until the device returns a non-zero status byte; a zero byte or an empty answer means not
// yet. A failed read ends the wait at once with the decoded error. With maxPolls at 0 the result
// is TimeOut without asking the device.
uint32_t CKestZQProtocol::WaitSheetEndStatus(uint32_t maxPolls, uint32_t pauseMs, uint8_t* status) {
    for (uint32_t i = 0; i < maxPolls; ++i) {
        uint8_t byte = 0;
        uint32_t length = 1;
        uint32_t err = ExecRead(&length, &byte, kKindSheetEndStatus);
        if (err != se::None) return DecodeFailure(err);
        if (length == 1 && byte != 0) {
            if (status) *status = byte;
            return se::None;
        }
        // Sleeps only between polls, not after the last one: 3 polls with a pause of 100 ms sleep
        // for about 200 ms in total.
        if (pauseMs && i + 1 < maxPolls)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return se::TimeOut;
}
