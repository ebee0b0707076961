// Wire bytes of every command against golden vectors, and the driver's handling of what the
// device answers (response, sense, short and empty data, transfer failures).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "CKestZQProtocol.h"
#include "ScriptedUsbDevice.h"
#include "kd/ScannerErrors.h"

using namespace kd::proto;
namespace se = kd::scanerr;
using Bytes = std::vector<uint8_t>;

namespace {

// Tokens are split at whitespace, so adjacent string literals need a space at the join. Each token
// is read as base 16 and cut to one byte, and a token that is not hex makes std::stoul throw.
Bytes Hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) out.push_back(uint8_t(std::stoul(token, nullptr, 16)));
    return out;
}

// Builds the 24 bytes a command must put on the wire: a 12-byte header, then the CDB padded with
// zeros to 12. The leading length 0x14 is 20, which counts all that follows the 4-byte length
// field itself.
Bytes CommandContainer(const std::string& cdb) {
    Bytes c = Hex("00 00 00 14 00 01 90 00 00 00 00 00");
    Bytes b = Hex(cdb);
    b.resize(12, 0);
    c.insert(c.end(), b.begin(), b.end());
    return c;
}

// The length counts the 8 header bytes after the length field plus the payload, so 52 data bytes
// give 60 (0x3C). All fields are big-endian.
Bytes DataContainer(const Bytes& data) {
    Bytes c(12, 0);
    PutBE32(c.data(), uint32_t(data.size() + 8));
    PutBE16(c.data() + 4, 0x0002);
    PutBE16(c.data() + 6, 0xB000);
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

// Opens a session on a scripted device and keeps a shared handle to that device, so a test can add
// replies afterwards and inspect the traffic. Tests index writes and readSizes from zero, which
// holds only while OpenSession itself transfers nothing.
struct Fixture {
    std::shared_ptr<ScriptedUsbDevice> device = std::make_shared<ScriptedUsbDevice>();
    std::unique_ptr<CKestZQProtocol> scanner;
    Fixture() {
        SScannerDesc desc;
        desc.transportType = kd::usb::kTransportUSB;
        desc.device = device;
        scanner = std::make_unique<CKestZQProtocol>(desc);
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(scanner->OpenSession(), 0u);
    }
};

}  // namespace

TEST(ProtocolContainers, CommandAndDataContainersHaveTheFixedLayout) {
    uint8_t c[kContainerBufferSize];
    // The 0xAA fill makes a stale byte visible: the loops below pass only if the setup call clears
    // the whole buffer, not just the header it fills in.
    std::memset(c, 0xAA, sizeof c);
    CKestZQProtocol::SetupCommandContainer(0x28, c);
    EXPECT_EQ(Bytes(c, c + 24), CommandContainer("28"));
    for (size_t i = 24; i < sizeof c; ++i) ASSERT_EQ(c[i], 0) << i;

    std::memset(c, 0xAA, sizeof c);
    CKestZQProtocol::SetupDataContainer(52, c);
    // 52 data bytes plus the 8 header bytes after the length field make 60, or 0x3C. The call
    // writes only the header; the payload area stays zero.
    EXPECT_EQ(Bytes(c, c + 12), Hex("00 00 00 3C 00 02 B0 00 00 00 00 00"));
    for (size_t i = 12; i < sizeof c; ++i) ASSERT_EQ(c[i], 0) << i;
}

// Every command: its container, the data container it sends, and what it reads.
struct CommandCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    // Issues one command and returns the driver's error code. Buffers live inside the lambda, so
    // decoded values are not checked here, only the traffic.
    std::function<uint32_t(CKestZQProtocol&)> run;
    // Trailing zero bytes may be left out, since CommandContainer pads to 12.
    std::string cdb;
    Bytes dataOut;            // empty: no data container
    uint32_t dataInLength;    // bytes asked for in the data phase; 0: none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase; otherwise a failure may print the parameter as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class ProtocolCommands : public ::testing::TestWithParam<CommandCase> {};

// Runs one table row against a device that answers with success, then compares the whole
// conversation: command container, optional data container, and the sizes of the reads in order.
TEST_P(ProtocolCommands, WritesGoldenBytesAndReadsTheResponse) {
    const CommandCase& c = GetParam();
    Fixture f;
    // The data reply must be queued before the response, because the device hands out replies in
    // the order they were pushed. Zeros are enough, as only lengths matter in this test.
    if (c.dataInLength) f.device->replies.push_back(Data(Bytes(c.dataInLength, 0)));
    f.device->replies.push_back(Good());

    EXPECT_EQ(c.run(*f.scanner), 0u);

    // Fatal, so that writes[0] is not read from an empty vector.
    ASSERT_GE(f.device->writes.size(), 1u);
    EXPECT_EQ(f.device->writes[0], CommandContainer(c.cdb));
    if (c.dataOut.empty()) {
        EXPECT_EQ(f.device->writes.size(), 1u);
    } else {
        ASSERT_EQ(f.device->writes.size(), 2u);
        EXPECT_EQ(f.device->writes[1], DataContainer(c.dataOut));
    }
    // A command with input reads its data first and then the 4-byte response: Inquiry gives {64,
    // 4}. One without input reads the response alone, {4}.
    std::vector<uint32_t> reads;
    if (c.dataInLength) reads.push_back(c.dataInLength);
    reads.push_back(4);
    EXPECT_EQ(f.device->readSizes, reads);
}

namespace {
// X and Y resolution differ so that a swap would show in the bytes, and the top is negative to
// exercise the sign. EncodeWindow must turn this into exactly WindowBytes(), so the two have to be
// changed together.
SWindowInfo WindowWithNegativeTop() {
    SWindowInfo w;
    w.windowId = 1;
    w.xResolution = 300;
    w.yResolution = 600;
    w.upperLeftX = 0;
    w.upperLeftY = -472;
    w.width = 10208;
    w.length = 14975;
    w.composition = kCompositionColour;
    w.bitsPerPixel = 8;
    return w;
}

// 8 header bytes plus a 44-byte descriptor make 52, the 0x34 found as transfer length in the
// SetWindow and GetWindow CDBs. -472 is 0xFFFFFE28 as a 32-bit two's complement number.
Bytes WindowBytes() {
    return Hex(
        "00 00 00 00 00 00 00 2C"     // header, descriptor length 44
        " 01 00 01 2C 02 58"          // window 1, 300 x 600 dpi
        " 00 00 00 00 FF FF FE 28"    // upper-left X 0, Y -472
        " 00 00 27 E0 00 00 3A 7F"    // width 10208, length 14975
        " 00 00 00 05 08 00 00 10"    // composition 5, 8 bits, 0x10 at 37
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

// ExecRead takes the wanted size through n and returns the received size in it. Both n and the
// buffer are dropped here, so a caller learns only the error code.
uint32_t ReadKind(CKestZQProtocol& s, uint32_t kind, uint32_t length) {
    Bytes buffer(length);
    uint32_t n = length;
    return s.ExecRead(&n, buffer.data(), kind);
}

SScanModeParam Mode(uint32_t selector, uint8_t p4, uint8_t p5, uint8_t p6, uint8_t p7, uint16_t v8,
                    uint8_t p10) {
    SScanModeParam p;
    p.selector = selector;
    p.p4 = p4;
    p.p5 = p5;
    p.p6 = p6;
    p.p7 = p7;
    p.value8 = v8;
    p.p10 = p10;
    return p;
}

// The first eight bytes reach the wire unchanged. The next words are little-endian here and
// big-endian there: 0x34, 0x12 is sent as 12 34, and 0xCD, 0xAB as AB CD.
const uint8_t kAdjustFront[20] = {10, 11, 12, 0, 128, 129, 130, 0,
                                  0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00, 0, 0, 0, 0, 0, 0};
// Differs from the front block so that swapped sides would be noticed; 0xFF, 0x1F goes out as 1F
// FF and 0xC8, 0x00 as 00 C8.
const uint8_t kAdjustBack[20] = {1, 2, 3, 0, 4, 5, 6, 0, 0xFF, 0x1F, 0x00, 0x00, 0xC8, 0x00, 0, 0, 0, 0, 0, 0};
}  // namespace

// Each row pairs a call with its exact CDB. Multi-byte CDB fields are big-endian; in the read and
// send rows bytes 6 to 8 hold the length, so 0x200000 bytes appear as 20 00 00.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, ProtocolCommands,
    ::testing::Values(
        CommandCase{"TestUnitReady", [](CKestZQProtocol& s) { return s.ExecTestUnitReady(); }, "00", {}, 0},
        CommandCase{"RequestSense", [](CKestZQProtocol& s) {
                        uint32_t sense, residue;
                        uint8_t eom;
                        return s.ExecRequestSense(&sense, &eom, &residue);
                    }, "03 00 00 00 0E", {}, 14},
        CommandCase{"Inquiry", [](CKestZQProtocol& s) {
                        // Room for 8, 16 and 4 characters plus a terminating zero each.
                        char v[9], p[17], r[5];
                        uint8_t t;
                        return s.ExecInquiry(v, p, r, &t);
                    }, "12 00 00 00 40", {}, 64},
        CommandCase{"InquiryVitalProductData", [](CKestZQProtocol& s) {
                        // Shares opcode 0x12 with the plain Inquiry; byte 1 set to 1 and page 0xF0
                        // tell them apart, and 48 bytes (0x30) are asked for instead of 64.
                        SVitalProductData v;
                        return s.ExecInquiryEx(&v);
                    }, "12 01 F0 00 30", {}, 48},
        CommandCase{"ReserveUnit", [](CKestZQProtocol& s) { return s.ExecReserveUnit(); }, "16", {}, 0},
        CommandCase{"ReleaseUnit", [](CKestZQProtocol& s) { return s.ExecReleaseUnit(); }, "17", {}, 0},
        CommandCase{"ScanOneWindow", [](CKestZQProtocol& s) {
                        // The CDB carries only the number of windows; the ids follow in the data
                        // container, one byte each.
                        const uint8_t ids[1] = {0};
                        return s.ExecScan(1, ids);
                    }, "1B 00 00 00 01", Hex("00"), 0},
        CommandCase{"ScanCalibrationCodes", [](CKestZQProtocol& s) {
                        const uint8_t ids[2] = {0xFE, 0xFE};
                        return s.ExecScan(2, ids);
                    }, "1B 00 00 00 02", Hex("FE FE"), 0},
        CommandCase{"SetWindowNegativeTop", [](CKestZQProtocol& s) {
                        return s.ExecSetWindow(WindowWithNegativeTop());
                    }, "24 00 00 00 00 00 00 00 34", WindowBytes(), 0},
        CommandCase{"GetWindow", [](CKestZQProtocol& s) {
                        // A null output must be accepted: the 52 bytes are still read and the call
                        // succeeds, although the all-zero reply is not a window that matches the
                        // descriptor length of 44.
                        return s.ExecGetWindow(nullptr);
                    }, "25 00 00 00 00 00 00 00 34", {}, 52},
        CommandCase{"ReadImage", [](CKestZQProtocol& s) { return ReadKind(s, 0, 0x200000); },
                    "28 00 00 00 00 00 20 00 00", {}, 0x200000},
        CommandCase{"ReadSheetInfo", [](CKestZQProtocol& s) { return ReadKind(s, 1, 16); },
                    "28 00 80 00 00 00 00 00 10", {}, 16},
        CommandCase{"ReadDocumentLength", [](CKestZQProtocol& s) { return ReadKind(s, 2, 16); },
                    "28 00 80 00 00 04 00 00 10", {}, 16},
        CommandCase{"ReadMargins", [](CKestZQProtocol& s) { return ReadKind(s, 3, 16); },
                    "28 00 80 00 00 01 00 00 10", {}, 16},
        CommandCase{"ReadPanelKeys", [](CKestZQProtocol& s) { return ReadKind(s, 4, 8); },
                    "28 00 84 00 00 00 00 00 08", {}, 8},
        CommandCase{"ReadDocumentSensor", [](CKestZQProtocol& s) { return ReadKind(s, 5, 1); },
                    "28 00 8B 00 00 00 00 00 01", {}, 1},
        CommandCase{"ReadCounterBlock", [](CKestZQProtocol& s) { return ReadKind(s, 6, 128); },
                    "28 00 8C 00 00 00 00 00 80", {}, 128},
        CommandCase{"ReadParameterBlock", [](CKestZQProtocol& s) { return ReadKind(s, 7, 128); },
                    "28 00 8C 00 00 01 00 00 80", {}, 128},
        CommandCase{"ReadSheetEndStatus", [](CKestZQProtocol& s) { return ReadKind(s, 8, 1); },
                    "28 00 A1 00 00 00 00 00 01", {}, 1},
        CommandCase{"ReadKind9", [](CKestZQProtocol& s) { return ReadKind(s, 9, 4); },
                    "28 00 91 00 07 00 00 00 04", {}, 4},
        CommandCase{"ReadKind12", [](CKestZQProtocol& s) { return ReadKind(s, 12, 4); },
                    "28 00 91 00 0C 00 00 00 04", {}, 4},
        CommandCase{"ReadKind15", [](CKestZQProtocol& s) { return ReadKind(s, 15, 4); },
                    "28 00 91 00 26 00 00 00 04", {}, 4},
        CommandCase{"ReadKindAbove15SendsTypeZero", [](CKestZQProtocol& s) { return ReadKind(s, 16, 4); },
                    "28 00 00 00 00 00 00 00 04", {}, 4},
        CommandCase{"SendCounterBlock", [](CKestZQProtocol& s) {
                        // Kinds 6 and 7 share type 0x8C and differ only in CDB byte 5, for sending
                        // as for reading.
                        Bytes b(128, 0x5A);
                        return s.ExecSend(128, b.data(), 6);
                    }, "2A 00 8C 00 00 00 00 00 80", Bytes(128, 0x5A), 0},
        CommandCase{"SendParameterBlock", [](CKestZQProtocol& s) {
                        Bytes b(128, 0x11);
                        return s.ExecSend(128, b.data(), 7);
                    }, "2A 00 8C 00 00 01 00 00 80", Bytes(128, 0x11), 0},
        CommandCase{"SendOtherKindSendsTypeZero", [](CKestZQProtocol& s) {
                        // Sending knows fewer kinds than reading. Kind 3 has its own type when
                        // read, but here it goes out with type zero, and the call still succeeds.
                        Bytes b(16, 0x22);
                        return s.ExecSend(16, b.data(), 3);
                    }, "2A 00 00 00 00 00 00 00 10", Bytes(16, 0x22), 0},
        CommandCase{"ObjectPositionUnload", [](CKestZQProtocol& s) { return s.ExecObjectPosition(0); }, "31 00", {}, 0},
        CommandCase{"ObjectPositionLoad", [](CKestZQProtocol& s) { return s.ExecObjectPosition(1); }, "31 01", {}, 0},
        CommandCase{"ObjectPositionTwoSendsFour", [](CKestZQProtocol& s) { return s.ExecObjectPosition(2); }, "31 04", {}, 0},
        CommandCase{"ReadBufferOnePiece", [](CKestZQProtocol& s) {
                        // CDB bytes 2 to 5 hold the address and 6 to 8 the length, 0x64 for 100.
                        // That is small enough for a single piece, hence one data read.
                        Bytes b(100);
                        return s.ExecGetMemory(0x10080000, 100, b.data());
                    }, "3B 00 10 08 00 00 00 00 64", {}, 100},
        CommandCase{"GetScannerStatus", [](CKestZQProtocol& s) {
                        uint8_t a, b;
                        return s.ExecGetScannerStatus(&a, &b);
                    }, "C5 00 00 00 08", {}, 8},
        CommandCase{"ErrorClear", [](CKestZQProtocol& s) { return s.ExecErrorClear(); }, "C7", {}, 0},
        CommandCase{"DefineScanModePage30", [](CKestZQProtocol& s) {
                        // The selector picks the page code at byte 4 of the 20-byte block. The
                        // 0x0E after it is 14, the number of bytes that remain.
                        return s.ExecDefineScanMode(Mode(0, 1, 1, 1, 0, 0, 0));
                    }, "D6 10 00 00 14",
                    Hex("00 00 00 00 30 0E 00 05 00 10 00 00 00 00 00 00 00 00 00 00"), 0},
        CommandCase{"DefineScanModePage32", [](CKestZQProtocol& s) {
                        return s.ExecDefineScanMode(Mode(1, 2, 1, 1, 0, 1, 1));
                    }, "D6 10 00 00 14",
                    Hex("00 00 00 00 32 0E 02 01 00 00 68 00 00 01 00 00 00 00 00 00"), 0},
        CommandCase{"DefineScanModePage36", [](CKestZQProtocol& s) {
                        // The distinct values 1, 2 and 3 show where p4, p5 and p6 land: bytes 11,
                        // 12 and 13, in that order.
                        return s.ExecDefineScanMode(Mode(2, 1, 2, 3, 0, 0, 0));
                    }, "D6 10 00 00 14",
                    Hex("00 00 00 00 36 0E 00 00 00 00 00 01 02 03 00 00 00 00 00 00"), 0},
        CommandCase{"DefineScanModeOtherSelectorLeavesPageZero", [](CKestZQProtocol& s) {
                        // An unlisted selector drops every parameter, although all are 1 here, and
                        // the zeroed block is still sent and reported as a success.
                        return s.ExecDefineScanMode(Mode(7, 1, 1, 1, 1, 1, 1));
                    }, "D6 10 00 00 14", Bytes(20, 0), 0},
        CommandCase{"StopBatch", [](CKestZQProtocol& s) { return s.ExecStopBatch(); }, "D8", {}, 0},
        CommandCase{"SetAdjustData", [](CKestZQProtocol& s) {
                        // Both 20-byte blocks go out in one data container, front first, which
                        // gives the length 0x28 (40) in the CDB.
                        return s.ExecSetAdjustData(kAdjustFront, kAdjustBack);
                    }, "E1 00 00 00 00 03 00 00 28",
                    Hex("0A 0B 0C 00 80 81 82 00 12 34 AB CD 00 01 00 00 00 00 00 00"
                        " 01 02 03 00 04 05 06 00 1F FF 00 00 00 C8 00 00 00 00 00 00"), 0}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(ProtocolWindow, NegativeTopIsTwosComplementAndDecodesBack) {
    uint8_t data[kWindowDataSize];
    EncodeWindow(WindowWithNegativeTop(), data);
    EXPECT_EQ(Bytes(data, data + 52), WindowBytes());
    SWindowInfo back;
    ASSERT_TRUE(DecodeWindow(data, sizeof data, back));
    EXPECT_EQ(back, WindowWithNegativeTop());
    // Byte 7 is the low byte of the descriptor length. With 43 instead of 44 the decoder must
    // refuse the block even though all 52 bytes are present.
    data[7] = 43;
    EXPECT_FALSE(DecodeWindow(data, sizeof data, back));
}

TEST(ProtocolReplies, SenseInquiryAndVitalProductDataAreDecoded) {
    Fixture f;
    // Sense: key 0, end of medium and incorrect length, information 0x1234, ASC/ASCQ 0x12/0x34.
    f.device->replies = {Data(Hex("70 00 60 00 00 12 34 06 00 00 00 00 12 34")), Good()};
    // The odd starting values prove that the call writes its outputs. Sense is packed as key, ASC,
    // ASCQ from bytes 2, 12 and 13, while the residue comes from bytes 3 to 6; both happen to be
    // 0x1234 in this reply.
    uint32_t sense = 99, residue = 99;
    uint8_t eom = 0;
    ASSERT_EQ(f.scanner->ExecRequestSense(&sense, &eom, &residue), 0u);
    EXPECT_EQ(sense, 0x1234u);
    EXPECT_EQ(eom, 1);
    EXPECT_EQ(residue, 0x1234u);

    // Without the incorrect-length bit the information is not a residue.
    f.device->replies = {Data(Hex("70 00 03 00 00 00 10 06 00 00 00 00 80 01")), Good()};
    ASSERT_EQ(f.scanner->ExecRequestSense(&sense, &eom, &residue), 0u);
    // Key 3 with 0x80 and 0x01 packs to 0x038001. The information field holds 0x10, yet the
    // residue is 0, and eom falls back from 1 to 0, so nothing lingers from the previous call.
    EXPECT_EQ(sense, 0x38001u);
    EXPECT_EQ(residue, 0u);
    EXPECT_EQ(eom, 0);

    Bytes inquiry(64, 0);
    inquiry[0] = 0xE6;  // qualifier bits above the 5-bit type
    // 28 bytes from offset 8: vendor 8, product 16, revision 4. The padding spaces are part of the
    // decoded strings and are not trimmed.
    std::memcpy(inquiry.data() + 8, "KESTO   T20 VIRTUAL     1.00", 28);
    f.device->replies = {Data(inquiry), Good()};
    char vendor[9], product[17], revision[5];
    uint8_t type = 0;
    ASSERT_EQ(f.scanner->ExecInquiry(vendor, product, revision, &type), 0u);
    EXPECT_STREQ(vendor, "KESTO   ");
    EXPECT_STREQ(product, "T20 VIRTUAL     ");
    EXPECT_STREQ(revision, "1.00");
    // 0xE6 masked to its low five bits is 6.
    EXPECT_EQ(type, 6);

    Bytes vpd(48, 0);
    PutBE16(vpd.data() + 5, 600);
    PutBE16(vpd.data() + 7, 1200);
    PutBE32(vpd.data() + 20, 5104);
    PutBE32(vpd.data() + 24, 8400);
    // A big-endian 24-bit value at 29 puts 0x40 into byte 31, the single bit that makes
    // UltrasoundDoubleFeed() true.
    PutBE24(vpd.data() + 29, 0x000040);
    f.device->replies = {Data(vpd), Good()};
    SVitalProductData v;
    ASSERT_EQ(f.scanner->ExecInquiryEx(&v), 0u);
    EXPECT_EQ(v.xBaseResolution, 600);
    EXPECT_EQ(v.yBaseResolution, 1200);
    EXPECT_EQ(v.maxWidthDots, 5104u);
    EXPECT_EQ(v.maxLengthDots, 8400u);
    EXPECT_TRUE(v.UltrasoundDoubleFeed());
}

// The data phase succeeds with 10 of 16 bytes and the response is non-zero. The caller gets the
// error and still the true byte count, so partial data stays usable.
TEST(ProtocolReplies, NonZeroResponseIsCheckConditionWithTheDataTransferred) {
    Fixture f;
    f.device->replies = {Data(Bytes(10, 7)), CheckCondition()};
    Bytes buffer(16, 0);
    uint32_t length = 16;
    EXPECT_EQ(f.scanner->ExecRead(&length, buffer.data(), 3), se::CheckCondition);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(buffer[9], 7);
}

TEST(ProtocolReplies, TransferFailureEndsTheCommandWithoutReadingAResponse) {
    Fixture f;
    f.device->replies = {{kd::usb::Status::Timeout, {}}};
    Bytes buffer(8);
    uint32_t length = 8;
    EXPECT_EQ(f.scanner->ExecRead(&length, buffer.data(), 4), se::TimeOut);
    // One read means the driver did not go on to the 4-byte response after the data phase failed.
    EXPECT_EQ(f.device->readSizes.size(), 1u);

    // A refused command container sends no data container.
    f.device->writes.clear();
    // Only the first write is refused; a second would succeed because the queue is then empty. The
    // single recorded write therefore shows that the driver itself stopped.
    f.device->writeStatus = {kd::usb::Status::Busy};
    EXPECT_EQ(f.scanner->ExecSetWindow(WindowWithNegativeTop()), se::UsbBusy);
    EXPECT_EQ(f.device->writes.size(), 1u);
}

// TestUnitReady has no data phase, so the first reply is already the response. Two bytes instead
// of four is an error even with a successful transfer, and a stall keeps its own code.
TEST(ProtocolReplies, ShortOrMissingResponseIsAnError) {
    Fixture f;
    f.device->replies = {Data(Hex("00 00"))};
    EXPECT_EQ(f.scanner->ExecTestUnitReady(), se::OtherDeviceError);
    f.device->replies = {{kd::usb::Status::PipeStalled, {}}};
    EXPECT_EQ(f.scanner->ExecTestUnitReady(), se::PipeStall);
}

TEST(ProtocolReadBuffer, StopsAtAnEmptyPieceInsteadOfLoopingForever) {
    Fixture f;
    uint32_t pieces = 0;
    f.device->responder = [&](const Bytes& command, uint32_t wanted) {
        // The responder sees no phase, only a size, so a 4-byte read is taken for the response.
        if (wanted == 4) return Good();
        ++pieces;
        (void)command;
        // Two full pieces, then a successful transfer of zero bytes. As the address advances by
        // what was received, an accepted empty piece would make the loop ask for the same range
        // again without end.
        return pieces == 3 ? Data({}) : Data(Bytes(wanted, 1));
    };
    Bytes buffer(0x80000);
    EXPECT_EQ(f.scanner->ExecGetMemory(kLightCurveAddress, 0x80000, buffer.data()), se::UsbIoError);
    EXPECT_EQ(pieces, 3u);
}

TEST(ProtocolReadBuffer, AdvancesByTheBytesActuallyReceived) {
    Fixture f;
    std::vector<uint32_t> addresses;
    // Every data reply is filled with its own ordinal, which lets the buffer show which piece
    // landed where. The fallback to 1 byte keeps a reply from being empty, which would end the
    // command with an error.
    f.device->responder = [&](const Bytes& command, uint32_t wanted) {
        if (wanted == 4) return Good();
        // Offset 14 is the 12-byte container header plus CDB byte 2, where the address starts.
        addresses.push_back(GetBE32(command.data() + 14));
        // Half pieces: the loop must ask for the rest at the right address.
        return Data(Bytes(wanted / 2 ? wanted / 2 : 1, uint8_t(addresses.size())));
    };
    Bytes buffer(20000);
    ASSERT_EQ(f.scanner->ExecGetMemory(0x1000, 20000, buffer.data()), 0u);
    ASSERT_GE(addresses.size(), 3u);
    EXPECT_EQ(addresses[0], 0x1000u);
    // The first piece asks for 8192 bytes and gets 4096, so the next address moves by 4096 and not
    // by the size requested.
    EXPECT_EQ(addresses[1], 0x1000u + 4096);
    EXPECT_EQ(addresses[2], 0x1000u + 8192);
    // The second reply is filled with 2, so it must start right after the first 4096 bytes.
    EXPECT_EQ(buffer[4096], 2);
}

// Sense is packed as key, ASC and ASCQ, one byte each: 0x038101 is key 3, ASC 0x81, ASCQ 0x01.
struct SenseCase {
    uint32_t sense;
    uint32_t error;
};
void PrintTo(const SenseCase& c, std::ostream* os) { *os << std::hex << "sense 0x" << c.sense; }
class DecodeSenseTable : public ::testing::TestWithParam<SenseCase> {};
TEST_P(DecodeSenseTable, MapsSenseToScannerError) {
    EXPECT_EQ(CKestZQProtocol::DecodeSense(GetParam().sense), GetParam().error)
        << std::hex << GetParam().sense;
}
// Mapped codes stand beside neighbours that fall back to the general error: 0x038001 is CoverOpen
// but 0x038002 is OtherDeviceError. The key matters too, since ASC 0x80 gives PaperJam under key 3
// and TimeOut under key 0x0B.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, DecodeSenseTable,
    ::testing::Values(SenseCase{0x000000, se::None}, SenseCase{0x008101, se::None},
                      SenseCase{0x010000, se::OtherDeviceError}, SenseCase{0x020401, se::NotReady},
                      SenseCase{0x038000, se::PaperJam}, SenseCase{0x038001, se::CoverOpen},
                      SenseCase{0x038101, se::DoubleFeed}, SenseCase{0x038002, se::OtherDeviceError},
                      SenseCase{0x033A00, se::NoPaper}, SenseCase{0x036000, se::LampError},
                      SenseCase{0x031100, se::OtherDeviceError}, SenseCase{0x044400, se::HardwareError},
                      SenseCase{0x053A00, se::NoPaper}, SenseCase{0x055500, se::SystemResourceFailure},
                      SenseCase{0x052C00, se::CommandSequenceError}, SenseCase{0x052400, se::IllegalRequest},
                      SenseCase{0x062900, se::NotReady}, SenseCase{0x062800, se::OtherDeviceError},
                      SenseCase{0x078000, se::OtherDeviceError}, SenseCase{0x0A0000, se::OtherDeviceError},
                      SenseCase{0x0B8000, se::TimeOut}, SenseCase{0x0B4B00, se::OtherDeviceError},
                      SenseCase{0x0C0000, se::OtherDeviceError}, SenseCase{0x0F8000, se::OtherDeviceError}));

// ReadImageData fetches the sense itself after the check condition, so four replies are needed.
// Key 0 with end of medium and incorrect length counts as success. The valid length is the request
// minus the residue, 1800 - 792 = 1008, and not the 1000 bytes transferred.
TEST(ProtocolSense, EndOfSheetGivesValidLengthFromResidue) {
    Fixture f;
    f.device->replies = {Data(Bytes(1000, 9)), CheckCondition(),
                         Data(Hex("70 00 60 00 00 03 18 06 00 00 00 00 00 00")), Good()};
    Bytes buffer(1800);
    uint32_t valid = 0;
    bool ended = false;
    EXPECT_EQ(f.scanner->ReadImageData(buffer.data(), 1800, &valid, &ended), 0u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(valid, 1800u - 0x318u);
}

// The residue is 0x10000, or 65536, for a request of 100; an unsigned subtraction would wrap to a
// huge length. The outputs start at 77 and true to show that both are reset on this error.
TEST(ProtocolSense, ResidueLargerThanTheRequestIsAnError) {
    Fixture f;
    f.device->replies = {Data(Bytes(10, 9)), CheckCondition(),
                         Data(Hex("70 00 20 00 01 00 00 06 00 00 00 00 00 00")), Good()};
    Bytes buffer(100);
    uint32_t valid = 77;
    bool ended = true;
    EXPECT_EQ(f.scanner->ReadImageData(buffer.data(), 100, &valid, &ended), se::UsbIoError);
    EXPECT_EQ(valid, 0u);
    EXPECT_FALSE(ended);
}

// ExecRead only reports the stall; the recovery happens in DecodeFailure, which clears both pipes
// and then requests the sense. Key 4 in that sense turns the stall into HardwareError.
TEST(ProtocolSense, StallClearsReadThenWritePipeBeforeRequestSense) {
    Fixture f;
    f.device->replies = {{kd::usb::Status::PipeStalled, {}},
                         Data(Hex("70 00 04 00 00 00 00 06 00 00 00 00 44 00")), Good()};
    Bytes buffer(64);
    uint32_t length = 64;
    uint32_t err = f.scanner->ExecRead(&length, buffer.data(), 0);
    ASSERT_EQ(err, se::PipeStall);
    EXPECT_EQ(f.scanner->DecodeFailure(err), se::HardwareError);
    EXPECT_EQ(f.device->clears, (std::vector<kd::usb::Endpoint>{kd::usb::Endpoint::BulkIn,
                                                                kd::usb::Endpoint::BulkOut}));
    auto commands = f.device->commands();
    ASSERT_EQ(commands.size(), 2u);
    // Index 12 is the opcode, the first byte after the container header.
    EXPECT_EQ(commands[1][12], kOpRequestSense);

    // A failed clear of the read pipe leaves the write pipe alone and skips the sense.
    f.device->clears.clear();
    // Only the first clear fails, so a second would have succeeded. One recorded clear and an
    // unchanged command count prove that the driver gave up at once.
    f.device->clearStatus = {kd::usb::Status::NoDevice};
    EXPECT_EQ(f.scanner->DecodeFailure(se::PipeStall), se::ScannerNotFound);
    EXPECT_EQ(f.device->clears.size(), 1u);
    EXPECT_EQ(f.device->commands().size(), 2u);
}

// Each poll is a 1-byte read followed by its response. The first argument bounds the number of
// polls, and a status that stays zero through all of them becomes TimeOut.
TEST(ProtocolSense, SheetEndStatusThatNeverTurnsNonZeroTimesOut) {
    Fixture f;
    uint32_t polls = 0;
    f.device->responder = [&](const Bytes&, uint32_t wanted) {
        if (wanted == 4) return Good();
        ++polls;
        return Data({0});
    };
    uint8_t status = 0;
    EXPECT_EQ(f.scanner->WaitSheetEndStatus(5, 0, &status), se::TimeOut);
    EXPECT_EQ(polls, 5u);

    polls = 0;
    f.device->responder = [&](const Bytes&, uint32_t wanted) {
        if (wanted == 4) return Good();
        // Polls 1 and 2 answer 0 and poll 3 answers 1. The wait must stop there, with two of its
        // five polls left, and hand the value back.
        return Data({uint8_t(++polls >= 3 ? 1 : 0)});
    };
    EXPECT_EQ(f.scanner->WaitSheetEndStatus(5, 0, &status), 0u);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(polls, 3u);
}
