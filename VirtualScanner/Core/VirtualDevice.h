// The virtual scanner's device core: the device side of the scanner's USB block-command
// protocol. It answers bulk transfers exactly as the scanner does (command container, data
// container or data-in bytes, 4-byte response, sense kept for REQUEST SENSE), feeds sheets
// from its feeder or card path, produces raw sensor data through the sensor model, keeps
// windows, mode pages, registers, the light-curve block and the counter and parameter blocks
// (across connections, and across runs with a state folder), and shows injected faults.
//
// One connection at a time: a second open answers busy. Thread-safe; standard library only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceFault.h"
#include "IUsbTransport.h"
#include "KestZQProtocolRecords.h"
#include "VirtualSheet.h"
#include "VirtualSensor.h"

namespace VirtualScanner {

// The long-document limit that a new parameter block holds, in 1/25400 inch as the driver
// reads and writes it: 14 inches.
inline constexpr uint32_t kMaxScanLength25400 = 14u * 25400u;

struct DeviceConfig {
    uint16_t vendorId = 0;     // 0: the scanner model's ids
    uint16_t productId = 0;
    uint32_t locationId = 0x7E100000u;
    std::string stateDir;      // counter and parameter blocks persist here when set
    SensorConfig sensor;
    uint32_t offsetWord = 254; // front-to-back sensor offset, 1/25400 inch
    uint32_t maxLengthDots = 8400;  // at 600 dpi: 14 inches
    bool reportTotalLength = true;  // else kind 1 reports 0xFFFFFFFF
    uint32_t sheetEndZeroPolls = 2; // kind 8 reads 0 this often before it reports the end
    // Reflectance of the backing around the sheet: duller than paper but well above the
    // shadow line a sheet's edges cast, so that the front's trailing edge shows as that dark
    // line followed by brighter backing, which is how the size detection finds it.
    double backing = 0.7;
    // Device memory holds light curves (neutral ones, for both sides at 300 and 600 dpi, in
    // colour and grey, plain and for drop-out and colour-enhance scans) instead of the
    // erased block.
    bool lightCurves = false;
    // The bulk pipe's rate in bytes per second; 0: as fast as the host takes the data. With a
    // rate, a command whose data phase carries n bytes completes (its response comes) no
    // sooner than n / rate seconds after that phase began (a data-in phase begins with its
    // command, while the scanner makes the data), as on a USB 2.0 bulk pipe, which carries
    // about 35 MB/s. The data itself may reach the host earlier, as it would in pieces.
    double linkBytesPerSecond = 0;
};

// Bytes that crossed the bulk pipe in data phases since the device was made.
struct LinkCounts {
    uint64_t bytesIn = 0;       // to the host
    uint64_t imageBytesIn = 0;  // of them, image data (READ of kind 0)
    uint64_t bytesOut = 0;      // from the host
    // When the first and the last data phase of image data ended on the pipe.
    std::chrono::steady_clock::time_point firstImageAt, lastImageAt;
    // When the last image byte of each scanned sheet ended on the pipe, sheet by sheet.
    std::vector<std::chrono::steady_clock::time_point> sheetImageEndsAt;
};

// What happened at the device, for tests.
struct DeviceEvent {
    enum Type { Command, ClearHalt, Open, Close } type = Command;
    uint8_t opcode = 0;       // Command
    int32_t readKind = -1;    // Command READ/SEND
    kd::usb::Endpoint endpoint = kd::usb::Endpoint::BulkIn;  // ClearHalt
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
};

class VirtualDevice {
public:
    explicit VirtualDevice(DeviceConfig config = {});
    ~VirtualDevice();

    uint16_t vendorId() const;
    uint16_t productId() const;
    uint32_t locationId() const { return m_config.locationId; }

    // --- USB side -------------------------------------------------------------------------
    // A connection id (> 0), or 0 with Busy / NoDevice.
    kd::usb::Status open(uint64_t* connection);
    void close(uint64_t connection);
    kd::usb::Status write(uint64_t connection, const uint8_t* data, uint32_t length);
    kd::usb::Status read(uint64_t connection, uint8_t* data, uint32_t* length);
    kd::usb::Status clearHalt(uint64_t connection, kd::usb::Endpoint endpoint);

    // --- Operator side --------------------------------------------------------------------
    bool plugged() const;
    void plug();
    void unplug();   // every transfer of an open connection then answers NoDevice
    void loadSheet(std::shared_ptr<VirtualSheet> sheet);
    size_t sheetsInFeeder() const;
    void setCard(bool present);
    bool cardPresent() const;
    // The count of sheets fed since the scanner was new (the counter block's total); the
    // roller and pad counts the driver reports follow it from their last reset.
    void setTotalCount(uint32_t total);
    // Key status as the driver reports it (bit 0 start, bit 1 stop, bit 2); held until the
    // driver reads the panel keys.
    void pressKeys(uint32_t keyStatus);
    void injectFault(const Fault& fault);
    void clearFaults();
    // Device memory at the light-curve address (exactly 0x80000 bytes).
    bool setLightCurveBlock(std::vector<uint8_t> block);
    std::string statusText() const;
    // Light curves that change nothing, for every kind of scan the driver makes.
    static std::vector<uint8_t> NeutralLightCurves(const SensorConfig& sensor);

    // --- For tests ------------------------------------------------------------------------
    std::vector<DeviceEvent> events() const;
    void clearEvents();
    std::array<uint8_t, 128> counterBlock() const;
    std::array<uint8_t, 128> parameterBlock() const;
    kd::proto::SWindowInfo window(int id) const;
    uint32_t sheetsScanned() const;
    bool connected() const;
    LinkCounts linkCounts() const;

private:
    enum class Phase { Idle, DataOut, DataIn, Response };
    using Clock = std::chrono::steady_clock;
    struct Pending {
        uint8_t cdb[kd::proto::kCdbSize] = {};
        uint32_t dataOutLength = 0;
        std::vector<uint8_t> dataIn;
        bool checkCondition = false;
        bool stallData = false;     // halt the bulk-in pipe at the data or response phase
        bool timeout = false;       // the data and response never come
        bool senseDelivered = false; // REQUEST SENSE: the sense is cleared once it was sent
        bool endsSheet = false;     // READ: its data is a scanned sheet's last image bytes
        Clock::time_point commandAt; // when the command arrived
        // When its data phase ends on a pipe with a rate: the command completes (its response
        // comes) no sooner, while its data may already have reached the host.
        Clock::time_point pipeEndAt;
    };
    struct ActiveScan {
        bool calibration = false;
        int windows = 1;
        int firstSide = 0;          // one window: 0 front, 1 back
        std::array<uint8_t, 2> codes{};
        std::shared_ptr<VirtualSheet> sheet;
        kd::proto::SWindowInfo window;
        uint32_t linesTotal = 0;    // lines the scanner delivers for this sheet
        uint32_t linesMade = 0;
        uint32_t lineBytes = 0;
        std::vector<uint8_t> buffered;  // lines made and not yet sent: [bufferedAt, bufferedEnd)
        size_t bufferedAt = 0;
        size_t bufferedEnd = 0;
        uint64_t bytesLeft = 0;
        bool doubleFeed = false;
        bool oversizedResidue = false;
        bool noSheetEnd = false;
    };

    kd::usb::Status readLocked(uint64_t connection, uint8_t* data, uint32_t* length, Clock::time_point& until);
    // When a data phase of `bytes` that began at `start` ends on the pipe.
    Clock::time_point pipeEnd(Clock::time_point start, uint64_t bytes) const;
    void setSense(uint8_t key, uint8_t asc, uint8_t ascq, uint32_t residue = 0, bool eom = false);
    bool takeFault(FaultKind kind, uint8_t opcode, int32_t readKind, bool sheetEnd);
    std::optional<Fault> takeCommandFault(uint8_t opcode, int32_t readKind);
    uint32_t dataOutLengthOf(const uint8_t* cdb) const;
    void execute(Pending& p, const uint8_t* dataOut, uint32_t dataOutLength);
    void execRead(Pending& p, uint32_t length, int32_t kind);
    void execScan(Pending& p, const uint8_t* ids, uint32_t count);
    bool startSheet(ActiveScan scan);
    void forcedSense(Pending& p, FaultKind kind);
    void fillImage(std::vector<uint8_t>& out, uint32_t want);
    // Makes the next `count` lines of the sheet into the scan's buffer.
    void renderLines(ActiveScan& scan, uint32_t count);
    static constexpr uint32_t kLinesPerRender = 32;
    // Lines the back sensor trails the front one at a line resolution.
    uint32_t backDelayLines(uint32_t yResolution) const;
    void endSheet();
    void loadState();
    void saveState() const;
    void dropConnection();

    DeviceConfig m_config;
    mutable std::mutex m_mutex;
    bool m_plugged = true;
    uint64_t m_connection = 0;
    uint64_t m_nextConnection = 1;
    Phase m_phase = Phase::Idle;
    Pending m_pending;
    bool m_haltIn = false, m_haltOut = false;
    kd::proto::SSenseData m_sense;

    VirtualSensor m_sensor;
    std::deque<std::shared_ptr<VirtualSheet>> m_feeder;
    std::shared_ptr<VirtualSheet> m_card;
    uint8_t m_keys = 0;
    std::deque<Fault> m_faults;
    std::vector<DeviceEvent> m_events;

    std::array<kd::proto::SWindowInfo, 2> m_windows{};
    std::array<uint8_t, 20> m_page30{}, m_page32{}, m_page36{};
    std::array<uint8_t, 128> m_counter{}, m_parameter{};
    bool m_reserved = false;

    std::optional<ActiveScan> m_scan;
    std::optional<ActiveScan> m_batchTemplate;  // how the next sheet of a batch is scanned
    bool m_batch = false;           // the scan feeds sheets until the feeder is empty
    bool m_batchScan = false;       // a batch SCAN is running
    uint32_t m_sheetEndPolls = 0;   // kind 8 reads since the last sheet ended
    bool m_sheetEndPending = false; // a sheet ended; kind 8 not yet non-zero
    bool m_sheetEndStuck = false;
    uint32_t m_lastTotalLength = 0, m_lastDocumentLength = 0, m_lastTopMargin = 0;
    uint32_t m_sheetsScanned = 0;
    LinkCounts m_link;
};

}  // namespace VirtualScanner
