// Wire records of the scanner's block-command protocol and their serializers. Every field is
// written and read byte by byte, big-endian unless noted, so the layouts hold on any host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kd::proto {

// Opcodes (first CDB byte).
enum Opcode : uint8_t {
    kOpTestUnitReady = 0x00,
    kOpRequestSense = 0x03,
    kOpInquiry = 0x12,
    kOpReserveUnit = 0x16,
    kOpReleaseUnit = 0x17,
    kOpScan = 0x1B,
    kOpSetWindow = 0x24,
    kOpGetWindow = 0x25,
    kOpRead10 = 0x28,
    kOpSend10 = 0x2A,
    kOpObjectPosition = 0x31,
    kOpReadBuffer = 0x3B,
    kOpGetScannerStatus = 0xC5,
    kOpErrorClear = 0xC7,
    kOpDefineScanMode = 0xD6,
    kOpStopBatch = 0xD8,
    kOpSetAdjustData = 0xE1,
};

constexpr uint32_t kContainerBufferSize = 256;
constexpr uint32_t kCommandContainerSize = 24;
constexpr uint32_t kDataContainerHeaderSize = 12;
constexpr uint32_t kCdbOffset = 12;
constexpr uint32_t kCdbSize = 12;
constexpr uint32_t kResponseSize = 4;
constexpr uint32_t kSenseSize = 14;
constexpr uint32_t kInquirySize = 64;
constexpr uint32_t kVitalProductDataSize = 48;
constexpr uint8_t kVitalProductPage = 0xF0;
constexpr uint32_t kWindowDataSize = 52;
constexpr uint32_t kWindowDescriptorLength = 44;
constexpr uint32_t kScanModeDataSize = 20;
constexpr uint32_t kAdjustBlockSize = 20;
constexpr uint32_t kAdjustDataSize = 40;
constexpr uint32_t kScannerStatusSize = 8;
constexpr uint32_t kMaxImageRead = 0x200000;
constexpr uint32_t kReadBufferPiece = 8192;
constexpr uint32_t kLightCurveAddress = 0x10080000u;
constexpr uint32_t kLightCurveSize = 0x80000;
constexpr uint32_t kParameterBlockSize = 128;
constexpr uint32_t kTransferTimeoutMs = 90000;

constexpr uint16_t kContainerCommand = 0x0001;
constexpr uint16_t kContainerData = 0x0002;
constexpr uint16_t kContainerCommandTag = 0x9000;
constexpr uint16_t kContainerDataTag = 0xB000;

// Scan codes that take the place of window ids during light calibration.
constexpr uint8_t kScanCodeWhite = 0xFE;
constexpr uint8_t kScanCodeBlack = 0xFF;

// READ(10) and SEND(10) data kinds.
enum DataKind : uint32_t {
    kKindImage = 0,
    kKindSheetInfo = 1,        // word at byte 12: total length, 0xFFFFFFFF not reported
    kKindDocumentLength = 2,   // word at byte 12
    kKindMargins = 3,          // four words; second top, fourth bottom margin
    kKindPanelKeys = 4,        // byte 0: bit 7 start, bit 6 stop, bit 2
    kKindDocumentSensor = 5,   // bit 0 documents in the feeder, bit 3 card
    kKindCounterBlock = 6,
    kKindParameterBlock = 7,
    kKindSheetEndStatus = 8,
};
// Bits of the document sensor byte.
constexpr uint8_t kSensorDocumentsInFeeder = 0x01;
constexpr uint8_t kSensorCardInPath = 0x08;

struct DataKindCode {
    uint8_t type;
    uint8_t qualifierHigh;   // CDB byte 4
    uint8_t qualifierLow;    // CDB byte 5
};
// Type code and qualifier of a kind; a kind above 15 sends type 0 and qualifier 0.
DataKindCode DataKindToCode(uint32_t kind);
// The kind a device sees from a CDB's type and qualifier; -1 when no kind matches.
int32_t DataKindFromCode(uint8_t type, uint8_t qualifierHigh, uint8_t qualifierLow);

inline void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutBE24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
inline uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Window data of SET WINDOW and GET WINDOW. Distances in 1/1200 inch.
struct SWindowInfo {
    uint8_t windowId = 0;         // 0 front, 1 back
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    int32_t upperLeftX = 0;
    int32_t upperLeftY = 0;       // negative: the window starts before the sheet's edge
    uint32_t width = 0;
    uint32_t length = 0;
    uint8_t composition = 0;      // 2 grey, 5 colour
    uint8_t bitsPerPixel = 8;     // 8 for scans, 12 for calibration strips
    bool operator==(const SWindowInfo&) const = default;
};
constexpr uint8_t kCompositionGrey = 2;
constexpr uint8_t kCompositionColour = 5;

void EncodeWindow(const SWindowInfo& w, uint8_t out[kWindowDataSize]);
// False when the length or the descriptor length is wrong.
bool DecodeWindow(const uint8_t* data, uint32_t size, SWindowInfo& w);

// DEFINE SCAN MODE record: which page and its values.
struct SScanModeParam {
    uint32_t selector = 0;    // 0 page 0x30, 1 page 0x32, 2 page 0x36
    uint8_t p4 = 0, p5 = 0, p6 = 0, p7 = 0;
    uint16_t value8 = 0;
    uint8_t p10 = 0;
};
void EncodeScanMode(const SScanModeParam& p, uint8_t out[kScanModeDataSize]);

// REQUEST SENSE data.
struct SSenseData {
    uint8_t key = 0;
    bool endOfMedium = false;
    bool incorrectLength = false;
    uint32_t information = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    // key * 65536 + ASC * 256 + ASCQ
    uint32_t Combined() const { return (uint32_t(key) << 16) | (uint32_t(asc) << 8) | ascq; }
    // The information field when the incorrect-length bit is set, else 0.
    uint32_t Residue() const { return incorrectLength ? information : 0; }
};
void EncodeSense(const SSenseData& s, uint8_t out[kSenseSize]);
SSenseData DecodeSenseData(const uint8_t data[kSenseSize]);

// INQUIRY data, strings with their terminating zero.
struct SInquiryData {
    uint8_t deviceType = 0;       // 6 scanner
    char vendor[9] = {};
    char product[17] = {};
    char revision[5] = {};
};
SInquiryData DecodeInquiry(const uint8_t data[kInquirySize]);
constexpr uint8_t kDeviceTypeScanner = 6;
constexpr char kScannerVendor[] = "KESTO   ";

// Vital product data page 0xF0. Fields the system does not use are kept as they came.
struct SVitalProductData {
    uint16_t xBaseResolution = 0;
    uint16_t yBaseResolution = 0;
    uint8_t byte9High = 0, byte9Low = 0;
    std::array<uint16_t, 5> words10{};
    uint32_t maxWidthDots = 0;    // at the X base resolution
    uint32_t maxLengthDots = 0;   // at the Y base resolution
    uint8_t byte28 = 0;
    uint32_t flags = 0;           // 24-bit
    uint16_t word34 = 0;
    uint8_t byte38 = 0;
    uint32_t word40 = 0;
    uint32_t word44 = 0;
    bool UltrasoundDoubleFeed() const { return (flags & 0x40u) != 0; }
};
SVitalProductData DecodeVitalProductData(const uint8_t data[kVitalProductDataSize]);
void EncodeVitalProductData(const SVitalProductData& v, uint8_t out[kVitalProductDataSize]);

// SET ADJUST DATA payload from the library's two 20-byte register blocks (gains 0-2, offsets
// 4-6, LED levels as host-order 16-bit words at 8, 10 and 12).
void EncodeAdjustData(const uint8_t front[kAdjustBlockSize], const uint8_t back[kAdjustBlockSize],
                      uint8_t out[kAdjustDataSize]);

}  // namespace kd::proto
