/*
 * Plays the scanner's side of the USB command protocol in memory. write() takes command and data
 * containers, read() hands back the data and then the response, and m_phase says which of them is
 * due. A command runs inside write(), so its data and check condition already wait in m_pending
 * when the host reads. SCAN takes a sheet from the feeder and image READs render it a block of
 * lines at a time, leaving sense, residue and sheet-end status for later commands to fetch. One
 * mutex guards this state: host transfers and operator calls take it, and the helpers they call
 * run with it held.
 */
#include "VirtualDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "KestZQUsbIds.h"

namespace VirtualScanner {

using namespace kd::proto;
using kd::usb::Endpoint;
using kd::usb::Status;

namespace {
constexpr char kStateFile[] = "virtual-scanner-blocks.bin";
constexpr uint8_t kResponseCheckCondition = 0x02;
// 15 characters and the terminating zero make up the 16 bytes that the constructor copies to byte
// 108 of the counter block.
constexpr char kSerialNumber[] = "VS-000000000001";

// Sense keys and codes the device reports.
// Scan-mode page 0x32, byte 10: the driver asks for page-size detection (or for the sheet's
// shadow and feeding-direction processing), which need the whole sheet.
constexpr uint8_t kPageSizeDetectionBit = 0x20;

constexpr uint8_t kKeyNone = 0, kKeyMedium = 3, kKeyIllegal = 5, kKeyAborted = 11;

// Whether a command has a data-in phase: it sends data and asks for at least one byte.
bool hasDataIn(const uint8_t* cdb) {
    // The requested length is one byte at offset 4 or three bytes at offset 6, depending on the
    // command. When it is 0 there is no data phase, and the host's next read gets the response.
    switch (cdb[0]) {
    case kOpRequestSense:
    case kOpInquiry:
    case kOpGetScannerStatus: return cdb[4] != 0;
    case kOpGetWindow:
    case kOpRead10:
    case kOpReadBuffer: return GetBE24(cdb + 6) != 0;
    default: return false;
    }
}
}  // namespace

// The parameter is moved into m_config, so the sensor is built from the member and not from the
// emptied parameter. That needs m_config to be declared before m_sensor in the class, since
// members are initialised in declaration order.
VirtualDevice::VirtualDevice(DeviceConfig config) : m_config(std::move(config)), m_sensor(m_config.sensor) {
    PutBE32(m_counter.data(), m_config.offsetWord);
    std::memcpy(m_counter.data() + 108, kSerialNumber, 16);
    PutBE32(m_parameter.data() + 16, kMaxScanLength25400);
    PutBE16(m_parameter.data() + 44, 32768);
    for (int id = 0; id < 2; ++id) {
        SWindowInfo& w = m_windows[size_t(id)];
        w.windowId = uint8_t(id);
        w.xResolution = w.yResolution = 300;
        w.width = uint32_t(m_config.sensor.maxWidth1200);
        w.length = 14031;
        w.composition = kCompositionColour;
        w.bitsPerPixel = 8;
    }
    if (m_config.lightCurves) m_sensor.setLightCurveBlock(NeutralLightCurves(m_config.sensor));
    // This comes last so that saved blocks replace the defaults written above, the offset word and
    // the serial number included.
    loadState();
}

// Builds one curve for each side, resolution and processing variant. Three planes have three
// variants and one plane has two, because the drop-out curve exists with three planes only. That
// makes 5 curves for each side and resolution, 20 in all. A sensor width of 10208 gives 2552
// entries per plane at 300 dpi and 5104 at 600.
std::vector<uint8_t> VirtualDevice::NeutralLightCurves(const SensorConfig& sensor) {
    std::vector<LightCurveSpec> curves;
    for (uint16_t side = 0; side < 2; ++side)
        for (uint16_t res : {300, 600}) {
            const uint32_t n = uint32_t(sensor.maxWidth1200) * res / 1200;
            for (uint16_t planes : {3, 1}) {
                for (int variant = 0; variant < 3; ++variant) {
                    LightCurveSpec c;
                    c.side = side;
                    c.planes = variant == 1 ? 3 : planes;  // drop-out curves carry three planes
                    c.resolution = res;
                    c.divisor = 1024;
                    c.dropout = variant == 1 ? 1 : 0;
                    c.emphasis = variant == 2 ? 1 : 0;
                    if (variant == 1 && planes == 1) continue;
                    // Every entry equals the divisor, so the ratio of the two is 1.
                    c.entries.assign(size_t(n) * c.planes, c.divisor);
                    curves.push_back(std::move(c));
                }
            }
        }
    return BuildLightCurveBlock(0x20261217u, curves);
}

VirtualDevice::~VirtualDevice() = default;

uint16_t VirtualDevice::vendorId() const {
    return m_config.vendorId ? m_config.vendorId : kd::usb::kScannerVendorId;
}
uint16_t VirtualDevice::productId() const {
    return m_config.productId ? m_config.productId : kd::usb::kScannerProductId;
}

// ---------------------------------------------------------------------------------------
// Connections and bulk transfers

Status VirtualDevice::open(uint64_t* connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (connection) *connection = 0;
    if (!m_plugged) return Status::NoDevice;
    // One host at a time: a second open is refused until the first connection closes or the device
    // is unplugged.
    if (m_connection) return Status::Busy;
    // Numbers are handed out in rising order and not reused, so a handle kept from an earlier
    // connection no longer matches and its transfers get NoDevice. 0 stands for no connection.
    m_connection = m_nextConnection++;
    m_phase = Phase::Idle;
    m_haltIn = m_haltOut = false;
    m_events.push_back({DeviceEvent::Open});
    if (connection) *connection = m_connection;
    return Status::Success;
}

// A stale or zero handle is ignored, so a late close cannot end the connection of a host that
// opened afterwards.
void VirtualDevice::close(uint64_t connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (connection == 0 || connection != m_connection) return;
    m_events.push_back({DeviceEvent::Close});
    dropConnection();
}

// Resets what belongs to the connection: phase, halts and reservation. The scan in progress, the
// sense data and the waiting faults are left as they are; unplug() drops the scan itself.
void VirtualDevice::dropConnection() {
    m_connection = 0;
    m_phase = Phase::Idle;
    m_haltIn = m_haltOut = false;
    m_reserved = false;
}

// Returns the moment at which the last byte would leave a pipe of the configured rate. At 40 MB/s,
// 2097152 bytes started at time t end at t + 52.4 ms. The default time point means there is
// nothing to wait for, and read() tests for that value.
VirtualDevice::Clock::time_point VirtualDevice::pipeEnd(Clock::time_point start, uint64_t bytes) const {
    if (m_config.linkBytesPerSecond <= 0 || bytes == 0) return {};
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(double(bytes) / m_config.linkBytesPerSecond));
}

// The pipe's pace is kept at the response, outside the device's lock, so the operator's side
// (status, sheets) answers while a transfer is on the wire.
Status VirtualDevice::read(uint64_t connection, uint8_t* data, uint32_t* length) {
    // Only the response phase fills this in, so a data phase returns at once and the whole wait
    // falls on the read that fetches the response.
    Clock::time_point until{};
    Status status;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        status = readLocked(connection, data, length, until);
    }
    // An absolute time is used so that the host's own delay between command and response counts
    // towards the transfer time instead of being added to it.
    if (until != Clock::time_point{}) std::this_thread::sleep_until(until);
    return status;
}

// Accepts a command container, or the data container that a previous command announced. Success
// means only that the container was taken: a command the device refuses shows up as a check
// condition in the response. The start time is read before the lock, so waiting for the mutex
// counts as time on the wire.
Status VirtualDevice::write(uint64_t connection, const uint8_t* data, uint32_t length) {
    const Clock::time_point start = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_plugged || connection == 0 || connection != m_connection) return Status::NoDevice;
    if (m_haltOut) return Status::PipeStalled;
    if (!data && length) return Status::InvalidParam;

    if (m_phase == Phase::DataOut) {
        const uint32_t n = m_pending.dataOutLength;
        // The exact length is tested first, so the header fields are read only from a buffer that
        // holds them. A mismatch halts the out pipe and drops the command, and further writes get
        // PipeStalled until clearHalt().
        if (length != kDataContainerHeaderSize + n || GetBE32(data) != n + 8 ||
            GetBE16(data + 4) != kContainerData || GetBE16(data + 6) != kContainerDataTag) {
            m_haltOut = true;
            m_phase = Phase::Idle;
            return Status::PipeStalled;
        }
        // The command was kept in m_pending when it arrived and runs only now that its data is
        // here. All results go to the response phase, since none of the commands with a data-out
        // phase sends data back.
        execute(m_pending, data + kDataContainerHeaderSize, n);
        m_phase = Phase::Response;
        m_link.bytesOut += n;
        m_pending.pipeEndAt = pipeEnd(start, n);
        return Status::Success;
    }

    // The container's length field leaves out its own four bytes, hence the 4 taken off the size.
    // A malformed command halts the pipe just as malformed data does.
    if (length != kCommandContainerSize || GetBE32(data) != kCommandContainerSize - 4 ||
        GetBE16(data + 4) != kContainerCommand || GetBE16(data + 6) != kContainerCommandTag) {
        m_haltOut = true;
        m_phase = Phase::Idle;
        return Status::PipeStalled;
    }
    {
        // Keep the data-in buffer's memory: image READs ask for 2 MiB each.
        std::vector<uint8_t> keep = std::move(m_pending.dataIn);
        keep.clear();
        m_pending = Pending{};
        m_pending.dataIn = std::move(keep);
    }
    m_pending.commandAt = start;
    std::memcpy(m_pending.cdb, data + kCdbOffset, kCdbSize);
    const uint8_t opcode = m_pending.cdb[0];
    int32_t readKind = -1;
    if (opcode == kOpRead10 || opcode == kOpSend10)
        readKind = DataKindFromCode(m_pending.cdb[2], m_pending.cdb[4], m_pending.cdb[5]);
    // Recorded before the faults are looked up, so the event list also shows commands that a fault
    // then refuses.
    m_events.push_back({DeviceEvent::Command, opcode, readKind});

    std::optional<Fault> fault = takeCommandFault(opcode, readKind);
    if (fault) {
        // Busy, I/O error and unplug end the command before it runs, and the device state it would
        // have changed stays as it was. Stall and time-out are only noted here: the command still
        // runs, and the failure appears when the host reads. An image READ that times out has
        // therefore used up its bytes of the sheet.
        switch (fault->kind) {
        case FaultKind::Busy: m_phase = Phase::Idle; return Status::Busy;
        case FaultKind::IoError: m_phase = Phase::Idle; return Status::IoError;
        case FaultKind::Unplug:
            m_plugged = false;
            dropConnection();
            return Status::NoDevice;
        case FaultKind::Stall: m_pending.stallData = true; break;
        case FaultKind::Timeout: m_pending.timeout = true; break;
        default: break;
        }
    }

    m_pending.dataOutLength = dataOutLengthOf(m_pending.cdb);
    // These kinds replace the command with a check condition, so it is not executed at all.
    // DoubleFeed comes through here only when it was set for a command; set for a sheet's end, it
    // is handled in startSheet() and execRead().
    const bool forced = fault && (fault->kind == FaultKind::Jam || fault->kind == FaultKind::CoverOpen ||
                                  fault->kind == FaultKind::NoPaper || fault->kind == FaultKind::DoubleFeed);
    if (m_pending.dataOutLength && !forced) {
        m_phase = Phase::DataOut;
        return Status::Success;
    }
    if (forced) {
        forcedSense(m_pending, fault->kind);
        // A command that sends data still sends it; the device just refuses it afterwards.
        if (m_pending.dataOutLength) {
            m_phase = Phase::DataOut;
            // The check condition set by forcedSense() stays in m_pending, so the response after
            // the data still reports the failure.
            m_pending.cdb[0] = 0xFF;  // nothing to execute once the data arrives
            return Status::Success;
        }
    } else {
        execute(m_pending, nullptr, 0);
    }
    // A failed command keeps its data phase too. Its buffer is empty, so the host reads 0 bytes
    // first and then the response with the check condition.
    m_phase = hasDataIn(m_pending.cdb) ? Phase::DataIn : Phase::Response;
    return Status::Success;
}

Status VirtualDevice::readLocked(uint64_t connection, uint8_t* data, uint32_t* length, Clock::time_point& until) {
    if (!length) return Status::InvalidParam;
    const uint32_t wanted = *length;
    *length = 0;
    if (!m_plugged || connection == 0 || connection != m_connection) return Status::NoDevice;
    if (m_haltIn) return Status::PipeStalled;
    if (m_phase == Phase::DataIn || m_phase == Phase::Response) {
        // Returns at once instead of waiting out a time-out. The command is forgotten, so the next
        // write may start a new one.
        if (m_pending.timeout) {
            m_phase = Phase::Idle;
            return Status::Timeout;
        }
        // The halt lasts until clearHalt() on the in pipe. The sense data is replaced, so a
        // REQUEST SENSE sent after that reports the aborted command.
        if (m_pending.stallData) {
            m_haltIn = true;
            m_phase = Phase::Idle;
            setSense(kKeyAborted, 0x4B, 0x00);
            return Status::PipeStalled;
        }
    }
    switch (m_phase) {
    case Phase::DataIn: {
        // Data beyond what the host asked for in this read is dropped, because the phase moves on
        // to the response and nothing offers the rest again.
        const uint32_t n = std::min<uint32_t>(wanted, uint32_t(m_pending.dataIn.size()));
        if (n) std::memcpy(data, m_pending.dataIn.data(), n);
        *length = n;
        m_link.bytesIn += n;
        // Timed from the arrival of the command and not from this read, so a host that is slow to
        // collect the data is not made to wait for it twice.
        m_pending.pipeEndAt = pipeEnd(m_pending.commandAt, n);
        if (n && m_pending.cdb[0] == kOpRead10 &&
            DataKindFromCode(m_pending.cdb[2], m_pending.cdb[4], m_pending.cdb[5]) == kKindImage) {
            // The block counts as delivered when the pipe would have finished it, or now if the
            // host came later than that. With no rate set, pipeEndAt is the clock's default value
            // and now is chosen.
            const Clock::time_point ended = std::max(m_pending.pipeEndAt, Clock::now());
            if (m_link.imageBytesIn == 0) m_link.firstImageAt = ended;
            m_link.lastImageAt = ended;
            m_link.imageBytesIn += n;
            if (m_pending.endsSheet) m_link.sheetImageEndsAt.push_back(ended);
        }
        // Sense is cleared once it has really been handed over, not when REQUEST SENSE runs. If
        // that read times out, the sense is still there for the next try.
        if (m_pending.senseDelivered) m_sense = SSenseData{};
        m_phase = Phase::Response;
        return Status::Success;
    }
    case Phase::Response: {
        // The phase is left alone, so the host can ask again with a large enough buffer and still
        // get the response.
        if (wanted < kResponseSize) return Status::Overflow;
        std::memset(data, 0, kResponseSize);
        if (m_pending.checkCondition) data[3] = kResponseCheckCondition;
        *length = kResponseSize;
        until = m_pending.pipeEndAt;
        m_phase = Phase::Idle;
        return Status::Success;
    }
    default:
        // Nothing to send: the host would wait until its time-out.
        return Status::Timeout;
    }
}

Status VirtualDevice::clearHalt(uint64_t connection, Endpoint endpoint) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_plugged || connection == 0 || connection != m_connection) return Status::NoDevice;
    DeviceEvent e{DeviceEvent::ClearHalt};
    e.endpoint = endpoint;
    m_events.push_back(e);
    if (endpoint == Endpoint::BulkIn) m_haltIn = false;
    else m_haltOut = false;
    // Clearing a halt also abandons the command in progress, whichever pipe is named. Data or a
    // response not yet read is lost, and the device expects a new command container.
    m_phase = Phase::Idle;
    return Status::Success;
}

// ---------------------------------------------------------------------------------------
// Faults

std::optional<Fault> VirtualDevice::takeCommandFault(uint8_t opcode, int32_t readKind) {
    // Gives the oldest waiting fault that fits the command and removes it, so that each strikes
    // once. Faults for a sheet's end, and those handled inside their own command, stay in the list
    // for takeFault(). A fault with afterSheets 2 is passed over until two sheets have been read
    // to their end.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        const Fault& f = *it;
        if (f.target.atSheetEnd || m_sheetsScanned < f.target.afterSheets) continue;
        bool match = (f.target.opcode < 0 || f.target.opcode == opcode) &&
                     (f.target.readKind < 0 || f.target.readKind == readKind);
        // These two only make sense on their own command.
        if (f.kind == FaultKind::WrongVendor || f.kind == FaultKind::EmptyPiece ||
            f.kind == FaultKind::OversizedResidue || f.kind == FaultKind::NoSheetEnd)
            continue;
        if (match) {
            // Copied first, because the erase destroys the element that f refers to.
            Fault taken = f;
            m_faults.erase(it);
            return taken;
        }
    }
    return std::nullopt;
}

// Looks for one kind of fault at the place in the code that can act it out. With sheetEnd set,
// only faults meant for a sheet's end match, and opcode and readKind are ignored; without it,
// those faults are skipped.
bool VirtualDevice::takeFault(FaultKind kind, uint8_t opcode, int32_t readKind, bool sheetEnd) {
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->kind != kind || m_sheetsScanned < it->target.afterSheets) continue;
        const FaultTarget& t = it->target;
        bool match = sheetEnd ? t.atSheetEnd
                              : (!t.atSheetEnd && (t.opcode < 0 || t.opcode == opcode) &&
                                 (t.readKind < 0 || t.readKind == readKind));
        if (match) {
            m_faults.erase(it);
            return true;
        }
    }
    return false;
}

void VirtualDevice::forcedSense(Pending& p, FaultKind kind) {
    p.checkCondition = true;
    switch (kind) {
    case FaultKind::Jam:
        setSense(kKeyMedium, 0x80, 0x00);
        // A jam costs the sheet and ends the batch, so the next image READ is refused until a new
        // SCAN. A calibration strip involves no paper and survives.
        if (m_scan && !m_scan->calibration) {
            m_scan.reset();
            m_batchScan = false;
        }
        break;
    case FaultKind::CoverOpen: setSense(kKeyMedium, 0x80, 0x01); break;
    case FaultKind::NoPaper: setSense(kKeyMedium, 0x3A, 0x00); break;
    case FaultKind::DoubleFeed: setSense(kKeyMedium, 0x81, 0x01); break;
    default: break;
    }
}

// Replaces the earlier sense as a whole, so only the latest failure can be fetched. A residue of 0
// leaves the incorrect-length flag off.
void VirtualDevice::setSense(uint8_t key, uint8_t asc, uint8_t ascq, uint32_t residue, bool eom) {
    m_sense = SSenseData{};
    m_sense.key = key;
    m_sense.asc = asc;
    m_sense.ascq = ascq;
    m_sense.endOfMedium = eom;
    m_sense.incorrectLength = residue != 0;
    m_sense.information = residue;
}

// ---------------------------------------------------------------------------------------
// Commands

uint32_t VirtualDevice::dataOutLengthOf(const uint8_t* cdb) const {
    // Tells how many data bytes the host must send after the command. With 0 the command is
    // executed at once with a null data pointer, so handlers have to check the count before they
    // touch the data.
    switch (cdb[0]) {
    case kOpScan:
    case kOpDefineScanMode: return cdb[4];
    case kOpSetWindow:
    case kOpSend10:
    case kOpSetAdjustData: return GetBE24(cdb + 6);
    default: return 0;
    }
}

// Runs one command against the device state. It reports through p: bytes for the data phase in
// dataIn, failure in checkCondition with the reason in m_sense. Answers are cut to the length the
// host asked for.
void VirtualDevice::execute(Pending& p, const uint8_t* out, uint32_t n) {
    const uint8_t* cdb = p.cdb;
    auto illegal = [&](uint8_t asc) {
        p.checkCondition = true;
        setSense(kKeyIllegal, asc, 0x00);
    };
    switch (cdb[0]) {
    case 0xFF: return;  // data of a refused command
    case kOpTestUnitReady: return;
    case kOpRequestSense: {
        uint8_t data[kSenseSize];
        EncodeSense(m_sense, data);
        p.dataIn.assign(data, data + std::min<uint32_t>(cdb[4], kSenseSize));
        p.senseDelivered = true;
        return;
    }
    case kOpInquiry: {
        // This bit asks for the vital product page, and only that one page exists. The sensor's
        // width is kept in 1/1200 inch and reported at 600 dpi, so 10208 becomes 5104.
        if (cdb[1] & 0x01) {
            if (cdb[2] != kVitalProductPage) return illegal(0x24);
            SVitalProductData v;
            v.xBaseResolution = 600;
            v.yBaseResolution = 600;
            v.maxWidthDots = uint32_t(m_config.sensor.maxWidth1200) * 600 / 1200;
            v.maxLengthDots = m_config.maxLengthDots;
            v.flags = 0x40;
            uint8_t data[kVitalProductDataSize];
            EncodeVitalProductData(v, data);
            p.dataIn.assign(data, data + std::min<uint32_t>(cdb[4], kVitalProductDataSize));
            return;
        }
        uint8_t data[kInquirySize] = {};
        data[0] = kDeviceTypeScanner;
        data[2] = 0x02;
        // The additional length of a SCSI INQUIRY counts the bytes after byte 4, which makes it
        // the full size less 5.
        data[4] = kInquirySize - 5;
        // The fault is taken only on this path, so a vital product request in between does not use
        // it up. Both vendor strings must have 8 characters, since 8 bytes are copied.
        const bool other = takeFault(FaultKind::WrongVendor, kOpInquiry, -1, false);
        std::memcpy(data + 8, other ? "NOTKESTO" : kScannerVendor, 8);
        std::memcpy(data + 16, "T20 VIRTUAL     ", 16);
        std::memcpy(data + 32, "1.00", 4);
        p.dataIn.assign(data, data + std::min<uint32_t>(cdb[4], kInquirySize));
        return;
    }
    case kOpReserveUnit: m_reserved = true; return;
    case kOpReleaseUnit: m_reserved = false; return;
    case kOpScan: return execScan(p, out, n);
    case kOpSetWindow: {
        SWindowInfo w;
        // The order of the tests matters: w is valid only after decoding, and the id must be 0 or
        // 1 before it indexes m_windows. The zero tests keep later divisions by the resolution
        // possible. A refused window leaves the stored one unchanged.
        if (!DecodeWindow(out, n, w) || w.windowId > 1 || w.xResolution == 0 || w.yResolution == 0 ||
            (w.bitsPerPixel != 8 && w.bitsPerPixel != 12) ||
            (w.composition != kCompositionGrey && w.composition != kCompositionColour))
            return illegal(0x26);
        m_windows[w.windowId] = w;
        return;
    }
    case kOpGetWindow: {
        uint8_t data[kWindowDataSize];
        // Window 0 is returned whichever one the host set last.
        EncodeWindow(m_windows[0], data);
        p.dataIn.assign(data, data + std::min<uint32_t>(GetBE24(cdb + 6), kWindowDataSize));
        return;
    }
    case kOpRead10: {
        const int32_t kind = DataKindFromCode(cdb[2], cdb[4], cdb[5]);
        return execRead(p, GetBE24(cdb + 6), kind);
    }
    case kOpSend10: {
        const int32_t kind = DataKindFromCode(cdb[2], cdb[4], cdb[5]);
        // The size limit keeps the copy inside the block. A shorter block replaces its first n
        // bytes and the rest keep their values. The first word of the counter block is also the
        // back sensor's offset, so writing it changes the length of the next duplex sheet.
        if ((kind != kKindCounterBlock && kind != kKindParameterBlock) || n > kParameterBlockSize)
            return illegal(0x24);
        std::array<uint8_t, 128>& block = kind == kKindCounterBlock ? m_counter : m_parameter;
        std::memcpy(block.data(), out, n);
        saveState();
        return;
    }
    case kOpObjectPosition:
        // Position 0 discards the sheet being scanned and ends the batch; sheets still in the
        // feeder stay there. Position 1 only checks that there is paper and moves nothing, because
        // the sheet is taken when its scan starts.
        if (cdb[1] == 0) {
            if (m_scan) m_scan.reset();
            m_batchScan = false;
            m_batchTemplate.reset();
        } else if (cdb[1] == 1) {
            if (m_feeder.empty() && !m_card) {
                p.checkCondition = true;
                setSense(kKeyMedium, 0x3A, 0x00);
            }
        }
        return;
    case kOpReadBuffer: {
        const uint32_t address = GetBE32(cdb + 2);
        const uint32_t length = GetBE24(cdb + 6);
        // The empty answer carries no check condition, so the host sees 0 bytes followed by a good
        // response.
        if (takeFault(FaultKind::EmptyPiece, kOpReadBuffer, -1, false)) return;
        const std::vector<uint8_t>& block = m_sensor.lightCurveBlock();
        // The sums are made in 64 bits so that an address near the top of the range cannot wrap
        // round and pass. A piece may end exactly at the end of the block.
        if (address < kLightCurveAddress || uint64_t(address) + length > uint64_t(kLightCurveAddress) + block.size())
            return illegal(0x21);
        const size_t at = address - kLightCurveAddress;
        p.dataIn.assign(block.begin() + long(at), block.begin() + long(at + length));
        return;
    }
    case kOpGetScannerStatus: {
        p.dataIn.assign(std::min<uint32_t>(cdb[4], kScannerStatusSize), 0);
        if (!p.dataIn.empty()) p.dataIn[0] = m_feeder.empty() ? 0 : 0x01;
        return;
    }
    case kOpErrorClear: m_sense = SSenseData{}; return;
    case kOpDefineScanMode: {
        if (n < kScanModeDataSize) return illegal(0x26);
        std::array<uint8_t, 20> page{};
        std::memcpy(page.data(), out, kScanModeDataSize);
        // Byte 4 of the data is the page code, and the whole record is kept under it. Page 0x32 is
        // consulted again at each sheet's start, so a change of page-size detection during a batch
        // applies from the next sheet on.
        switch (out[4]) {
        case 0x30: m_page30 = page; break;
        case 0x32: m_page32 = page; break;
        case 0x36:
            m_page36 = page;
            m_sensor.setLampSelection(0, out[11], out[13]);
            m_sensor.setLampSelection(1, out[12], out[14]);
            break;
        default: return illegal(0x26);
        }
        return;
    }
    // The sheet in progress is not dropped: the host can read it to its end, and the image READ
    // after that is refused because no scan is active.
    case kOpStopBatch:
        m_batchScan = false;
        m_batchTemplate.reset();
        return;
    case kOpSetAdjustData:
        if (n != kAdjustDataSize || !m_sensor.setAdjustData(out, n)) return illegal(0x26);
        return;
    default: return illegal(0x20);
    }
}

// Starts a scan from one or two window ids. Ids above 1 ask for a calibration strip, which needs
// no paper. The window is copied, so a later SET WINDOW does not disturb a running scan, and with
// two ids window 0 describes both sides. A valid request ends the scan before it, even if this one
// then fails for lack of paper.
void VirtualDevice::execScan(Pending& p, const uint8_t* ids, uint32_t count) {
    if (count == 0 || count > 2) {
        p.checkCondition = true;
        setSense(kKeyIllegal, 0x26, 0x00);
        return;
    }
    ActiveScan scan;
    scan.windows = int(count);
    scan.codes[0] = ids[0];
    scan.codes[1] = count > 1 ? ids[1] : ids[0];
    scan.calibration = ids[0] > 1;
    scan.firstSide = (count == 1 && ids[0] == 1) ? 1 : 0;
    scan.window = m_windows[size_t(scan.firstSide)];
    m_scan.reset();
    m_batchTemplate.reset();
    m_batchScan = false;

    // The strip is produced whole here and fillImage() only hands it out. The window length is in
    // 1/1200 inch, so 1200 at 300 dpi gives 300 lines.
    if (scan.calibration) {
        ScanRequest req;
        req.windows = scan.windows;
        req.xResolution = scan.window.xResolution;
        req.lines = int32_t(uint64_t(scan.window.length) * scan.window.yResolution / 1200);
        req.colour = scan.window.composition == kCompositionColour;
        req.scanCode = {scan.codes[0], scan.codes[1]};
        scan.buffered = m_sensor.calibrationStrip(req);
        scan.bufferedEnd = scan.buffered.size();
        scan.bytesLeft = scan.buffered.size();
        m_scan = std::move(scan);
        m_sheetEndPending = false;
        return;
    }
    if (m_feeder.empty() && !m_card) {
        p.checkCondition = true;
        setSense(kKeyMedium, 0x3A, 0x00);
        return;
    }
    // In batch mode a copy is kept before the scan is moved away. execRead() starts each following
    // sheet from that copy, without another SCAN.
    m_batchScan = (m_page32[10] & 0x40) != 0;
    if (m_batchScan) m_batchTemplate = scan;
    startSheet(std::move(scan));
}

// Takes the next sheet, from the feeder first and the card slot only when the feeder is empty, and
// fixes how many lines and bytes it will deliver. Returns false with nothing changed when there is
// no paper.
bool VirtualDevice::startSheet(ActiveScan scan) {
    std::shared_ptr<VirtualSheet> sheet;
    if (!m_feeder.empty()) {
        sheet = m_feeder.front();
        m_feeder.pop_front();
    } else if (m_card) {
        sheet = m_card;
        m_card.reset();
    } else {
        return false;
    }
    scan.sheet = sheet;
    const SWindowInfo& w = scan.window;
    const int32_t pixels = m_sensor.pixelsPerSide(w.xResolution);
    const uint32_t rows = w.composition == kCompositionColour ? 3 : 1;
    // One line holds a row per colour plane and side. In colour duplex, 2552 pixels per side make
    // 3 * 2 * 2552 = 15312 bytes.
    scan.lineBytes = rows * uint32_t(scan.windows) * uint32_t(pixels);
    // A window that starts above the sheet has a negative upperLeftY, and top is the backing seen
    // before the leading edge. A window that starts inside the sheet has top 0.
    const int64_t top = w.upperLeftY < 0 ? -int64_t(w.upperLeftY) : 0;
    const int64_t feedLength = int64_t(sheet->feedLength());
    // The back sensor trails the front one: the feed goes on until the back side has seen
    // as many lines as the front, so a duplex sheet is that many lines longer.
    const uint32_t delay = scan.windows == 2 ? backDelayLines(w.yResolution) : 0;
    int64_t span;
    uint64_t limitLines;
    if (m_page32[10] & kPageSizeDetectionBit) {
        // Page-size detection: the scanner follows the sheet, not the window, to its trailing
        // edge, the shadow that edge casts and as much backing as it fed before the sheet,
        // but never past its maximum scan length (every line fed counts, the back's too).
        const int64_t trailing = std::max<int64_t>(top, int64_t(std::ceil(VirtualSheet::kShadowWidth)));
        span = top + feedLength + trailing - std::max<int64_t>(w.upperLeftY, 0);
        const uint64_t maxLines = uint64_t(m_config.maxLengthDots) * w.yResolution / 600;
        // The back sensor's extra lines are taken off here because they are added again below,
        // which keeps the total within the maximum. One line remains even if the delay alone
        // reaches that maximum.
        limitLines = maxLines > delay ? maxLines - delay : 1;
    } else {
        // Otherwise it stops at the trailing edge (plus as much backing as it fed before the
        // sheet) or at the window's end, whichever comes first.
        span = feedLength + top - w.upperLeftY;
        limitLines = uint64_t(w.length) * w.yResolution / 1200;
    }
    // The sheet's lines are rounded up and the window's down. With upperLeftY -472, a feed length
    // of 14031 and a window length of 14975, the span is 14975: at 300 dpi the sheet gives 3744
    // lines, the window 3743, and 3743 are used. A window that starts beyond the sheet still
    // yields one line.
    const uint64_t sheetLines = uint64_t((std::max<int64_t>(span, 1) * w.yResolution + 1199) / 1200);
    const uint32_t frontLines = uint32_t(std::max<uint64_t>(1, std::min(sheetLines, limitLines)));
    scan.linesTotal = frontLines + delay;
    scan.bytesLeft = uint64_t(scan.linesTotal) * scan.lineBytes;
    // Faults for the sheet's end are taken at its start and kept with the scan, so one injected
    // while a sheet is running applies to the next. The three are independent, and one sheet can
    // carry them all.
    scan.doubleFeed = takeFault(FaultKind::DoubleFeed, 0, -1, true);
    scan.oversizedResidue = takeFault(FaultKind::OversizedResidue, 0, -1, true);
    scan.noSheetEnd = takeFault(FaultKind::NoSheetEnd, 0, -1, true);

    // The sheet's information: the total is everything fed (the back's trailing lines
    // included), the document the sheet itself, the margins the backing before and after
    // it, so that a sheet inside the window has total = top margin + document + bottom
    // margin.
    m_lastTotalLength = uint32_t(uint64_t(scan.linesTotal) * 1200 / w.yResolution);
    m_lastTopMargin = uint32_t(top);
    m_lastDocumentLength = uint32_t(feedLength);
    // A sheet cut at the maximum scan length: the document is what each sensor saw of it.
    if (m_page32[10] & kPageSizeDetectionBit) {
        // Feed seen by each sensor, less the backing before the sheet. When the sheet was not cut
        // this exceeds feedLength, and the clamp brings it back to the real length.
        const int64_t seen = int64_t(frontLines) * 1200 / w.yResolution - top;
        m_lastDocumentLength = uint32_t(std::clamp<int64_t>(seen, 0, feedLength));
    }
    m_sheetEndPending = false;

    // The total count rises when a sheet is fed, while m_sheetsScanned rises when it has been read
    // to its end. A jammed sheet therefore counts only in the first. The block is saved at once.
    uint32_t total = GetBE32(m_counter.data() + 4) + 1;
    PutBE32(m_counter.data() + 4, total);
    if (sheet->isCard()) PutBE32(m_counter.data() + 124, GetBE32(m_counter.data() + 124) + 1);
    saveState();
    m_scan = std::move(scan);
    return true;
}

uint32_t VirtualDevice::backDelayLines(uint32_t yResolution) const {
    // The offset word is in 1/25400 inch, which is a micrometre. A value of 10000 at 300 dpi gives
    // 118 lines, rounded down.
    return uint32_t(uint64_t(GetBE32(m_counter.data())) * yResolution / 25400);
}

// Fills out with the next want bytes of the scan, or fewer when the scan has no more. m_scan must
// be set. What is left of a rendered block stays in s.buffered for the next READ, so a READ may
// end in the middle of a line.
void VirtualDevice::fillImage(std::vector<uint8_t>& out, uint32_t want) {
    ActiveScan& s = *m_scan;
    const uint32_t n = uint32_t(std::min<uint64_t>(want, s.bytesLeft));
    out.clear();
    out.reserve(n);
    size_t filled = 0;
    while (filled < n) {
        // Both marks go back to 0 before rendering, because renderLines() writes from the start of
        // the buffer. A calibration strip was buffered whole, so an empty buffer is its end.
        if (s.bufferedAt >= s.bufferedEnd) {
            s.bufferedAt = s.bufferedEnd = 0;
            if (s.calibration || s.linesMade >= s.linesTotal) break;
            renderLines(s, std::min<uint32_t>(s.linesTotal - s.linesMade, kLinesPerRender));
        }
        const size_t take = std::min<size_t>(n - filled, s.bufferedEnd - s.bufferedAt);
        const uint8_t* from = s.buffered.data() + s.bufferedAt;
        out.insert(out.end(), from, from + take);
        s.bufferedAt += take;
        filled += take;
    }
    s.bytesLeft -= filled;
}

// Renders the next count lines into s.buffered and moves linesMade on. The callback tells the
// sensor what lies under each pixel, by turning pixel and line numbers into positions on the sheet
// in 1/1200 inch.
void VirtualDevice::renderLines(ActiveScan& s, uint32_t count) {
    const SWindowInfo& w = s.window;
    ScanRequest req;
    req.windows = s.windows;
    req.xResolution = w.xResolution;
    req.lines = int32_t(count);
    req.colour = w.composition == kCompositionColour;
    const double feedWidth = m_config.sensor.maxWidth1200;
    const double backing = m_config.backing;
    const VirtualSheet& sheet = *s.sheet;
    const int firstSide = s.firstSide;
    const int windows = s.windows;
    const double pitch = 1200.0 / w.xResolution;
    const ReflectanceRowFn fn = [&](int side, int32_t y, int32_t pixels, const std::array<double*, 3>& out) {
        const int physical = windows == 2 ? side : firstSide;
        // The back sensor faces the front one across the feed: its pixel 0 lies at the far
        // side of the feed as the front sensor sees it, so its natural order is the back read
        // the right way round (its left edge behind the front's right edge).
        const double first = w.upperLeftX + 0.5 * pitch;
        // Positions are pixel centres. At 300 dpi the pitch is 4, so with upperLeftX 0 the front
        // starts at 2 and steps by 4. With a feed width of 10208 the back starts at 10206 and
        // steps by -4.
        const double x0 = physical == 1 ? feedWidth - first : first;
        const double dx = physical == 1 ? -pitch : pitch;
        const double fy = w.upperLeftY + (y + 0.5) * 1200.0 / w.yResolution;
        // In a duplex scan each side sees one of the sheet's two shadows, the front the trailing
        // and the back the leading one. A scan with one window shows both, whichever side it
        // reads.
        const VirtualSheet::Shadows shadows = windows == 1 ? VirtualSheet::Shadows::Both
                                              : physical == 0 ? VirtualSheet::Shadows::Trailing
                                                              : VirtualSheet::Shadows::Leading;
        sheet.seenLine(physical, x0, dx, pixels, fy, feedWidth, backing, shadows, out);
    };
    const int32_t delay = windows == 2 ? int32_t(backDelayLines(w.yResolution)) : 0;
    const size_t bytes = size_t(count) * s.lineBytes;
    // The buffer only grows, so a short last block leaves old bytes behind its data. bufferedEnd,
    // not the vector's size, marks where valid data stops.
    if (s.buffered.size() < bytes) s.buffered.resize(bytes);
    m_sensor.pageLines(s.buffered.data(), req, fn, int32_t(s.linesMade), int32_t(count), delay, backing);
    s.bufferedEnd = bytes;
    s.linesMade += count;
}

// Closes the active scan and arms the sheet-end status. The fault flag is read before the scan is
// destroyed. A calibration strip is no sheet and neither counts nor arms anything.
void VirtualDevice::endSheet() {
    const bool calibration = m_scan->calibration;
    m_sheetEndStuck = m_scan->noSheetEnd;
    m_scan.reset();
    if (calibration) return;
    ++m_sheetsScanned;
    m_sheetEndPending = true;
    m_sheetEndPolls = 0;
}

// Answers READ by the kind of data asked for. Only the image kind moves the scan on; the others
// report state, though some of them change it by being read.
void VirtualDevice::execRead(Pending& p, uint32_t length, int32_t kind) {
    auto fail = [&](uint8_t key, uint8_t asc, uint8_t ascq) {
        p.checkCondition = true;
        setSense(key, asc, ascq);
    };
    switch (kind) {
    case kKindImage: {
        if (!m_scan) {
            // In a batch the first image READ after a sheet's end feeds the next sheet. When the
            // feeder has run out, the READ reports no paper and the batch is over. Without a
            // batch, an image READ with no scan is a sequence error.
            if (m_batchScan && m_batchTemplate) {
                if (!startSheet(*m_batchTemplate)) {
                    m_batchScan = false;
                    m_batchTemplate.reset();
                    return fail(kKeyMedium, 0x3A, 0x00);
                }
            } else {
                return fail(kKeyIllegal, 0x2C, 0x00);
            }
        }
        fillImage(p.dataIn, length);
        const uint32_t sent = uint32_t(p.dataIn.size());
        // A READ that comes back short ends the sheet. For 5000000 bytes read in blocks of
        // 2097152, the third READ gets 805696 and reports a residue of 1291456. If the sheet ends
        // exactly with a block, that READ succeeds in full, and the next one brings 0 bytes with
        // the whole length as residue.
        if (m_scan->bytesLeft == 0 && sent < length) {
            const uint32_t residue = m_scan->oversizedResidue ? length + 0x10000 : length - sent;
            const bool doubleFeed = m_scan->doubleFeed;
            p.checkCondition = true;
            setSense(doubleFeed ? kKeyMedium : kKeyNone, doubleFeed ? 0x81 : 0x00,
                     doubleFeed ? 0x01 : 0x00, residue, true);
            p.endsSheet = !m_scan->calibration;
            // A calibration strip ends with its last byte even when the READ was filled, with no
            // check condition and no extra empty READ.
            endSheet();
        } else if (m_scan->bytesLeft == 0 && m_scan->calibration) {
            endSheet();
        }
        return;
    }
    case kKindSheetInfo:
    case kKindDocumentLength:
    case kKindMargins: {
        // These answers share a 16-byte record with the value in its last word; the margins also
        // use the second word for the top. The lengths are in 1/1200 inch and stay those of the
        // last sheet started.
        std::vector<uint8_t> d(16, 0);
        if (kind == kKindSheetInfo)
            PutBE32(d.data() + 12, m_config.reportTotalLength ? m_lastTotalLength : 0xFFFFFFFFu);
        else if (kind == kKindDocumentLength)
            PutBE32(d.data() + 12, m_lastDocumentLength);
        else {
            PutBE32(d.data() + 4, m_lastTopMargin);
            const uint32_t used = m_lastTopMargin + m_lastDocumentLength;
            // When the window ends inside the document there is no backing below it, and the test
            // keeps the unsigned subtraction from wrapping.
            PutBE32(d.data() + 12, m_lastTotalLength > used ? m_lastTotalLength - used : 0);
        }
        d.resize(std::min<size_t>(length, d.size()));
        p.dataIn.assign(d.begin(), d.end());
        return;
    }
    case kKindPanelKeys:
        p.dataIn.assign(std::min<uint32_t>(length, 8), 0);
        if (!p.dataIn.empty()) p.dataIn[0] = m_keys;
        // Reading the keys clears them, so each press is reported once.
        m_keys = 0;
        return;
    case kKindDocumentSensor:
        p.dataIn.assign(std::min<uint32_t>(length, 1), 0);
        if (!p.dataIn.empty())
            p.dataIn[0] = uint8_t((m_feeder.empty() ? 0 : 0x01) | (m_card ? 0x08 : 0));
        return;
    case kKindCounterBlock:
    case kKindParameterBlock: {
        const auto& block = kind == kKindCounterBlock ? m_counter : m_parameter;
        p.dataIn.assign(block.begin(), block.begin() + long(std::min<uint32_t>(length, 128)));
        return;
    }
    case kKindSheetEndStatus: {
        // 0 means the sheet is still under way, 1 that it has ended or that there is none. After
        // the last image byte the device still answers 0 for sheetEndZeroPolls polls: with 2, the
        // host sees 0, 0, 1. The NoSheetEnd fault holds it at 0 until a later scan resets the
        // pending state.
        uint8_t status = 1;
        if (m_scan && !m_scan->calibration) {
            status = 0;
        } else if (m_sheetEndPending) {
            if (m_sheetEndStuck || m_sheetEndPolls < m_config.sheetEndZeroPolls) {
                status = 0;
                ++m_sheetEndPolls;
            } else {
                m_sheetEndPending = false;
            }
        }
        p.dataIn.assign(std::min<uint32_t>(length, 1), status);
        return;
    }
    default:
        // Kinds in this range that have no case of their own answer with zeros of the full length
        // requested.
        if (kind >= 9 && kind <= 15) {
            p.dataIn.assign(length, 0);
            return;
        }
        return fail(kKeyIllegal, 0x24, 0x00);
    }
}

// ---------------------------------------------------------------------------------------
// Operator side

bool VirtualDevice::plugged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

void VirtualDevice::plug() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = true;
}

// The sheet being scanned is lost, as it left the feeder when its scan started. Sheets still in
// the feeder stay. After plug() the host has to open a new connection.
void VirtualDevice::unplug() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = false;
    m_scan.reset();
    m_batchScan = false;
    dropConnection();
}

// Sheets are scanned in the order they were loaded. A null pointer is ignored, which lets
// startSheet() use what it takes from the feeder without a test.
void VirtualDevice::loadSheet(std::shared_ptr<VirtualSheet> sheet) {
    if (!sheet) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_feeder.push_back(std::move(sheet));
}

size_t VirtualDevice::sheetsInFeeder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_feeder.size();
}

// A card already in the slot is kept when another is announced. Once a scan has taken the card the
// slot is empty, and a further call puts in a new one.
void VirtualDevice::setCard(bool present) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (present && !m_card) m_card = VirtualSheet::Generate(VirtualSheet::Kind::Card);
    if (!present) m_card.reset();
}

void VirtualDevice::setTotalCount(uint32_t total) {
    std::lock_guard<std::mutex> lock(m_mutex);
    PutBE32(m_counter.data() + 4, total);
    saveState();
}

bool VirtualDevice::cardPresent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_card != nullptr;
}

// Moves the key bits to the places the device reports them in: bit 0 becomes 0x80, bit 1 becomes
// 0x40 and bit 2 stays, so 5 gives 0x84. A new call replaces keys that have not been read yet.
void VirtualDevice::pressKeys(uint32_t keyStatus) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys = uint8_t(((keyStatus & 1) ? 0x80 : 0) | ((keyStatus & 2) ? 0x40 : 0) | (keyStatus & 4));
}

// Faults wait in the order they were added, and the earliest that fits is taken first. The same
// fault added twice strikes twice.
void VirtualDevice::injectFault(const Fault& fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
}

void VirtualDevice::clearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

bool VirtualDevice::setLightCurveBlock(std::vector<uint8_t> block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sensor.setLightCurveBlock(std::move(block));
}

std::string VirtualDevice::statusText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::ostringstream s;
    s << "plugged: " << (m_plugged ? "yes" : "no") << "\n"
      << "connection: " << (m_connection ? "open" : "none") << "\n"
      << "feeder: " << m_feeder.size() << " sheet(s)";
    for (const auto& sheet : m_feeder) s << " " << sheet->name();
    s << "\ncard: " << (m_card ? "yes" : "no") << "\n"
      << "keys: 0x" << std::hex << int(m_keys) << std::dec << "\n"
      << "scanning: " << (m_scan ? (m_scan->calibration ? "calibration strip" : "sheet") : "no") << "\n"
      << "sheets scanned: " << m_sheetsScanned << "\n";
    // The windows of the last SET WINDOW, as the driver asked for them (1/1200 inch).
    for (const auto& w : m_windows)
        if (w.length != 0)
            s << "window " << int(w.windowId) << ": " << w.xResolution << "x" << w.yResolution << " dpi, top "
              << w.upperLeftY << ", length " << w.length << "\n";
    s
      << "total count: " << GetBE32(m_counter.data() + 4) << "\n"
      << "pipe: ";
    if (m_config.linkBytesPerSecond > 0) s << m_config.linkBytesPerSecond / 1e6 << " MB/s";
    else s << "unlimited";
    s << ", " << m_link.bytesIn << " bytes in, " << m_link.bytesOut << " bytes out\n"
      << "faults:";
    if (m_faults.empty()) s << " none";
    for (const auto& f : m_faults) {
        s << " " << FaultKindName(f.kind);
        if (f.target.opcode >= 0) s << "@" << CommandName(uint8_t(f.target.opcode));
        if (f.target.readKind >= 0) s << "." << f.target.readKind;
        if (f.target.afterSheets > 0) s << "/after" << f.target.afterSheets;
    }
    s << "\n";
    return s.str();
}

LinkCounts VirtualDevice::linkCounts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_link;
}

std::vector<DeviceEvent> VirtualDevice::events() const {
    // Callers get a copy made under the lock, so they can go through it while the host's thread
    // adds events.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void VirtualDevice::clearEvents() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

std::array<uint8_t, 128> VirtualDevice::counterBlock() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counter;
}

std::array<uint8_t, 128> VirtualDevice::parameterBlock() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parameter;
}

SWindowInfo VirtualDevice::window(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any id other than 1 gives window 0, so the index cannot leave the array.
    return m_windows[id == 1 ? 1 : 0];
}

uint32_t VirtualDevice::sheetsScanned() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sheetsScanned;
}

bool VirtualDevice::connected() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connection != 0;
}

// ---------------------------------------------------------------------------------------
// State folder

void VirtualDevice::loadState() {
    if (m_config.stateDir.empty()) return;
    std::ifstream in(m_config.stateDir + "/" + kStateFile, std::ios::binary);
    if (!in) return;
    std::array<uint8_t, 256> data{};
    in.read(reinterpret_cast<char*>(data.data()), data.size());
    // The file holds the counter block and then the parameter block, 128 bytes each. A shorter
    // file is ignored as a whole, which leaves both blocks at their defaults instead of half
    // loaded.
    if (in.gcount() != std::streamsize(data.size())) return;
    std::memcpy(m_counter.data(), data.data(), 128);
    std::memcpy(m_parameter.data(), data.data() + 128, 128);
}

// Writes both blocks to a temporary file and renames it over the real one. A write that fails
// part-way therefore leaves the earlier state file in place. Errors are not reported, and the
// blocks in memory stay valid.
void VirtualDevice::saveState() const {
    if (m_config.stateDir.empty()) return;
    const std::string path = m_config.stateDir + "/" + kStateFile;
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(m_counter.data()), 128);
        out.write(reinterpret_cast<const char*>(m_parameter.data()), 128);
        if (!out) return;
    }
    // The stream went out of scope above, so its buffered bytes have been written out before the
    // file gets its final name.
    std::rename(temp.c_str(), path.c_str());
}

}  // namespace VirtualScanner
