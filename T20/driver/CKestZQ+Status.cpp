// CKestZQ: status queries by key and the scanner's maintenance counters.
//
// Keys and values:
//   "BatchTransferCount"          uint32_t  sheets of the batch held by the driver (no command)
//   "OperationpanelZapKeyStatus"  uint32_t  bit 0 start key, bit 1 stop key, bit 2
//   "DocumentReadyStatus"         uint32_t  bit 0 documents in the feeder, bit 3 a card
//   "DocumentBatchStatus"         uint32_t  1 when another sheet can be fed
//   "ScannerInfo"                 SScannerInfo (97 bytes)
//   "ServiceData"                 SServiceData (four words)
//   "MaxScanLength"               uint32_t  long-document limit, 1/25400 inch
//   "MaxScanWidth"                uint32_t  1/1200 inch (no command)
//   "VerticalScalingControlValue" double
//   "ScannerErrorStatus"          nothing; the result is the error
//   "AbortState"                  uint32_t  0, 1 or 2
#include <cstring>
#include <string_view>

#include "CKestZQ.h"
#include "EntryPoints.h"
#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;
using namespace kd::proto;

namespace {

// The offsets down to kOffsetCardCount belong to the counter block, the last two to the parameter
// block. Numbers in both are big-endian. The serial number ends where the card count begins, 108 +
// 16 = 124, so writing more than 16 bytes of it would spoil that count.
constexpr uint32_t kOffsetTotal = 4;
constexpr uint32_t kOffsetRollerBase = 68;
constexpr uint32_t kOffsetPadBase = 76;
constexpr uint32_t kOffsetSerial = 108;
constexpr uint32_t kSerialSize = 16;
constexpr uint32_t kOffsetCardCount = 124;
constexpr uint32_t kOffsetMaxLength = 16;
constexpr uint32_t kOffsetVerticalScaling = 44;
// Fixed-point scale of the 16-bit scaling word: 32768 stands for 1.0, 16384 for 0.5, and 65535 for
// just under 2.0.
constexpr double kVerticalScalingUnit = 32768.0;

}  // namespace

// Returns once the reader has ended or stands paused. The loop tests the flags again after each
// HostWait, which can come back before its condition holds.
void CKestZQ::WaitForReader() {
    // A reader paused for the host takes no lines of its own accord: waiting for it to end
    // would never return. It sends nothing while paused, so the query may go ahead under
    // the device lock instead.
    while (m_readerRunning.load() && !m_readerPaused.load())
        HostWait([this] { return !m_readerRunning.load() || m_readerPaused.load(); });
    if (!m_readerRunning.load() && m_reader.joinable()) m_reader.join();
}

uint32_t CKestZQ::GetStatus(const char* key, void* value) {
    if (!key) return se::None;
    // This count sends no command, so it is answered before the wait and without m_deviceLock, and
    // can be polled while the reader works.
    if (std::string_view(key) == "BatchTransferCount")
        return BatchTransferCount(static_cast<uint32_t*>(value));
    WaitForReader();
    uint32_t result;
    {
        std::lock_guard<std::mutex> device(m_deviceLock);
        result = QueryStatus(key, value);
    }
    SetScannerError(result);
    return result;
}

// Reads a block in up to tries attempts. On entry *length is the room in block, on return what the
// last ExecRead left there. After a stall or check condition the error comes from the sense data;
// other failures are simply retried, and the last one is returned as it is.
uint32_t CKestZQ::ReadBlock(uint32_t kind, uint8_t* block, uint32_t* length, int tries) {
    uint32_t err = se::None;
    const uint32_t wanted = *length;
    for (int attempt = 0; attempt < tries; ++attempt) {
        *length = wanted;
        err = ExecRead(length, block, kind);
        if (err == se::None) return se::None;
        if (err != se::PipeStall && err != se::CheckCondition) continue;
        if (err == se::PipeStall && ClearIO() != se::None) continue;
        uint32_t sense = 0, residue = 0;
        uint8_t eom = 0;
        if (ExecRequestSense(&sense, &eom, &residue) != se::None) continue;
        // Nothing from bit 16 up means the device has no error to report, and the read counts as
        // good with whatever arrived. Callers therefore zero their buffer and test the length.
        if ((sense >> 16) == 0) return se::None;
        err = err == se::PipeStall ? DecodeStallSense(sense) : DecodeSense(sense);
    }
    return err;
}

// Read, change, write back: change edits its own field in the block just read, so the other fields
// go back as they were. The caller holds m_deviceLock across both transfers. An error from change,
// such as a block too short for its field, ends the call before anything is sent.
uint32_t CKestZQ::WriteBlock(uint32_t kind, const std::function<uint32_t(uint8_t*, uint32_t)>& change) {
    uint8_t block[kParameterBlockSize] = {};
    uint32_t length = kParameterBlockSize;
    uint32_t err = ExecRead(&length, block, kind);
    if (err != se::None) return DecodeFailure(err);
    err = change(block, length);
    if (err != se::None) return err;
    err = ExecSend(length, block, kind);
    return err == se::None ? err : DecodeFailure(err);
}

uint32_t CKestZQ::FillScannerInfo() {
    if (m_infoValid) return se::None;
    uint32_t err = se::None;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SInquiryData inquiry;
        uint8_t type = 0;
        err = ExecInquiry(inquiry.vendor, inquiry.product, inquiry.revision, &type);
        if (err == se::None) {
            SVitalProductData vpd;
            err = ExecInquiryEx(&vpd);
            if (err == se::None) {
                // m_info is touched after both inquiries have succeeded, so a failed attempt
                // leaves no half-filled record. The copies have fixed widths and do not look for a
                // terminator.
                std::memset(&m_info, 0, sizeof m_info);
                std::memcpy(m_info.product, inquiry.product, 16);
                std::memcpy(m_info.vendor, inquiry.vendor, 8);
                std::memcpy(m_info.revision, inquiry.revision, 4);
                m_info.ultrasonic = vpd.UltrasoundDoubleFeed() ? 1 : 0;
                m_infoValid = true;
                return se::None;
            }
        }
        err = DecodeFailure(err);
    }
    return err;
}

// Takes no device lock itself: GetStatus holds it already, and ConfigureScan calls here directly
// once StartScan has joined the threads. A null value drops the answer but still runs the
// commands; key must not be null.
uint32_t CKestZQ::QueryStatus(const char* key, void* value) {
    const std::string_view k(key);
    auto put32 = [value](uint32_t v) {
        if (value) std::memcpy(value, &v, sizeof v);
    };
    if (k == "OperationpanelZapKeyStatus") {
        uint8_t keys[8] = {};
        uint32_t length = sizeof keys;
        uint32_t err = ReadBlock(kKindPanelKeys, keys, &length, 1);
        if (err != se::None) return err;
        const uint8_t b = length > 0 ? keys[0] : 0;
        // Bits 7 and 6 move down to bits 0 and 1, while bit 2 keeps its place: 0x80 gives 1, 0x44
        // gives 6, 0xC4 gives 7.
        put32(((b & 0x80) ? 1u : 0u) | ((b & 0x40) ? 2u : 0u) | (b & 0x04));
        return se::None;
    }
    if (k == "DocumentReadyStatus") {
        uint8_t byte = 0;
        uint32_t length = 1;
        uint32_t err = ReadBlock(kKindDocumentSensor, &byte, &length, 1);
        if (err != se::None) return err;
        put32(length > 0 ? byte : 0);
        return se::None;
    }
    if (k == "DocumentBatchStatus") {
        // A failure here is an answer, not an error: it becomes 0 and the call returns None. While
        // the state is kStateScanStarted, a sheet waiting in m_pages still makes it 1.
        uint32_t err = ExecObjectPosition(1);
        if (err != se::None) err = DecodeFailure(err);
        uint32_t ready = err == se::None ? 1 : 0;
        if (!ready && m_state == kStateScanStarted) {
            std::lock_guard<std::mutex> lock(m_driverLock);
            if (!m_pages.empty()) ready = 1;
        }
        put32(ready);
        return se::None;
    }
    if (k == "ScannerInfo") {
        uint32_t err = FillScannerInfo();
        if (err != se::None) return err;
        if (value) std::memcpy(value, &m_info, sizeof m_info);
        return se::None;
    }
    if (k == "ServiceData") {
        uint8_t block[kParameterBlockSize] = {};
        uint32_t length = sizeof block;
        uint32_t err = ReadBlock(kKindCounterBlock, block, &length, 3);
        if (err != se::None) return err;
        if (length < kParameterBlockSize) return se::OtherDeviceError;
        const uint32_t total = GetBE32(block + kOffsetTotal);
        const uint32_t card = GetBE32(block + kOffsetCardCount);
        SServiceData data;
        data.totalCount = total;
        // ClearRollerCounter stores the total less cards as the base, so the count is the growth
        // since then. Total 1000, cards 50 and base 900 give 50.
        data.rollerCount = total - card - GetBE32(block + kOffsetRollerBase);
        data.padCount = total - card - GetBE32(block + kOffsetPadBase);
        data.cardCount = card;
        if (value) std::memcpy(value, &data, sizeof data);
        return se::None;
    }
    if (k == "MaxScanLength" || k == "VerticalScalingControlValue") {
        uint8_t block[kParameterBlockSize] = {};
        uint32_t length = sizeof block;
        uint32_t err = ReadBlock(kKindParameterBlock, block, &length, 3);
        if (err != se::None) return err;
        if (k == "MaxScanLength") {
            if (length < kOffsetMaxLength + 4) return se::OtherDeviceError;
            put32(GetBE32(block + kOffsetMaxLength));
        } else {
            if (length < kOffsetVerticalScaling + 2) return se::OtherDeviceError;
            const double v = GetBE16(block + kOffsetVerticalScaling) / kVerticalScalingUnit;
            if (value) std::memcpy(value, &v, sizeof v);
        }
        return se::None;
    }
    if (k == "MaxScanWidth") {
        // Before the scanner's geometry is known the width is 0, never a wrapped-around value.
        const int64_t dummy = 2 * int64_t(Kdi::Ipvex::ZQNimbo::getDummyPixelCount(600));
        // The count for 600 pixels per inch is doubled above to match the 1/1200 inch of
        // m_maxWidth: 30 pixels would take off 60.
        const int64_t width = int64_t(m_maxWidth) - dummy;
        put32(width > 0 ? uint32_t(width) : 0);
        return se::None;
    }
    if (k == "ScannerErrorStatus") {
        // Once the image thread has let go of the sheet, the driver's page error still
        // holds the sheet's first error.
        uint32_t err = GetScannerError();
        if (err == se::None) err = GetPageError();
        if (err == se::None) err = m_pageError.load();
        return err;
    }
    if (k == "AbortState") {
        put32(uint32_t(m_abort.load()));
        return se::None;
    }
    return se::None;
}

// Counts the queued sheets in order, then the one in m_currentPage. Within a sheet the first
// record that is not data decides: status 0 is a good end, another status an error, an abort a
// stop. Sheets behind an error or abort are not counted. Page locks are taken inside m_driverLock,
// the order ScanPage uses too.
uint32_t CKestZQ::BatchTransferCount(uint32_t* count) {
    uint32_t sheets = 0;
    uint32_t error = se::None;
    double errorStamp = 0;
    {
        std::lock_guard<std::mutex> lock(m_driverLock);
        for (const PagePtr& page : m_pages) {
            std::lock_guard<std::mutex> pageLock(page->lock);
            if (page->blocks.empty()) continue;
            bool ended = false;
            bool stop = false;
            for (const SScanData& b : page->blocks) {
                if (b.kind == SScanData::kData) continue;
                ended = true;
                if (b.kind == SScanData::kError) {
                    if (b.status == 0) ++sheets;
                    else {
                        error = b.status;
                        errorStamp = page->stamp;
                    }
                } else {
                    stop = true;
                    // With two or more good sheets before it, an abort merely ends the count; with
                    // none or one it is returned as the error along with the count.
                    if (sheets <= 1) {
                        error = se::OperatorAbort;
                        errorStamp = page->stamp;
                    }
                }
                break;
            }
            if (error != se::None || stop) break;
            if (!ended || page->blocks.back().kind == SScanData::kData) {
                // A sheet whose end record is an empty data block, or one still being read.
                ++sheets;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_currentPageLock);
        if (m_currentPage) ++sheets;
    }
    // An error with no sheet to carry it counts as one sheet, unless the host's current image has
    // the same stamp and so belongs to that sheet already.
    if (sheets == 0 && error != se::None) {
        bool inBuffer = false;
        if (m_current) {
            std::lock_guard<std::mutex> lock(m_current->lock);
            inBuffer = m_current->stamp == errorStamp;
        }
        if (!inBuffer) ++sheets;
    }
    if (count) *count = sheets;
    return error;
}

// ---- maintenance ------------------------------------------------------------------------

uint32_t CKestZQ::SetMaxScanLength(uint32_t length) {
    // The wait comes before the lock because it pumps the host's run loop: a status query made
    // from there would otherwise lock a mutex its own thread holds.
    WaitForReader();
    std::lock_guard<std::mutex> device(m_deviceLock);
    return WriteBlock(kKindParameterBlock, [length](uint8_t* b, uint32_t n) -> uint32_t {
        if (n < kOffsetMaxLength + 4) return se::OtherDeviceError;
        PutBE32(b + kOffsetMaxLength, length);
        return se::None;
    });
}

uint32_t CKestZQ::SetVerticalScalingControlValue(double value) {
    WaitForReader();
    std::lock_guard<std::mutex> device(m_deviceLock);
    const double scaled = value * kVerticalScalingUnit;
    // Written as a negated range so that NaN fails as well. 1.5 becomes 49152; 2.0 would need
    // 65536 and is refused.
    if (!(scaled >= 0.0 && scaled <= 65535.0)) return se::IllegalRequest;
    const uint16_t word = uint16_t(scaled);
    return WriteBlock(kKindParameterBlock, [word](uint8_t* b, uint32_t n) -> uint32_t {
        if (n < kOffsetVerticalScaling + 2) return se::OtherDeviceError;
        PutBE16(b + kOffsetVerticalScaling, word);
        return se::None;
    });
}

uint32_t CKestZQ::SetSerialNumber(const char* serial) {
    if (!serial) return se::IllegalRequest;
    WaitForReader();
    std::lock_guard<std::mutex> device(m_deviceLock);
    uint8_t bytes[kSerialSize] = {};
    // The caller's string may be shorter than the field: copy up to its end, pad with zeros.
    std::memcpy(bytes, serial, strnlen(serial, kSerialSize));
    // bytes may be captured by reference because WriteBlock calls the function before it returns.
    return WriteBlock(kKindCounterBlock, [&bytes](uint8_t* b, uint32_t n) -> uint32_t {
        if (n < kOffsetSerial + kSerialSize) return se::OtherDeviceError;
        std::memcpy(b + kOffsetSerial, bytes, kSerialSize);
        return se::None;
    });
}

// Clearing leaves the total alone and moves the base up to it: with total 1000 and 50 cards the
// base becomes 950, and ServiceData then reports 1000 - 50 - 950 = 0. A pad other than 0 picks the
// pad base.
uint32_t CKestZQ::ClearRollerCounter(uint8_t pad) {
    WaitForReader();
    std::lock_guard<std::mutex> device(m_deviceLock);
    return WriteBlock(kKindCounterBlock, [pad](uint8_t* b, uint32_t n) -> uint32_t {
        if (n < kParameterBlockSize) return se::OtherDeviceError;
        const uint32_t base = GetBE32(b + kOffsetTotal) - GetBE32(b + kOffsetCardCount);
        PutBE32(b + (pad ? kOffsetPadBase : kOffsetRollerBase), base);
        return se::None;
    });
}

uint32_t CKestZQ::SetScanCounter(const uint32_t counts[3]) {
    if (!counts) return se::IllegalRequest;
    const uint32_t total = counts[0], roller = counts[1], pad = counts[2];
    // Both differences below are unsigned: total 100 with roller 120 would wrap round, so it is
    // refused before the device is touched.
    if (total < roller || total < pad) return se::ImageCreateFailed;
    WaitForReader();
    std::lock_guard<std::mutex> device(m_deviceLock);
    return WriteBlock(kKindCounterBlock, [=](uint8_t* b, uint32_t n) -> uint32_t {
        if (n < kOffsetPadBase + 4) return se::OtherDeviceError;
        PutBE32(b + kOffsetTotal, total);
        PutBE32(b + kOffsetRollerBase, total - roller);
        PutBE32(b + kOffsetPadBase, total - pad);
        return se::None;
    });
}
