// The protocol operations against the virtual scanner, found through the transport as the
// data source finds the real one.
#include <gtest/gtest.h>

#include <memory>

#include "CKestZQProtocol.h"
#include "VirtualUsbTransport.h"
#include "kd/ScannerErrors.h"

using namespace kd::proto;
namespace se = kd::scanerr;
using VirtualScanner::DeviceEvent;
using VirtualScanner::Fault;
using VirtualScanner::FaultKind;
using VirtualScanner::VirtualDevice;
using VirtualScanner::VirtualSheet;

namespace {

// Drives the scanner protocol against a virtual device that sits behind the USB transport and
// records each command it receives. A test usually loads a sheet, sets the windows, starts a scan
// and reads, injecting a fault before the command that should meet it. The Exec calls return the
// raw outcome, and DecodeFailure turns a check condition or a stall into a specific error by
// asking the device for its sense data. The derived struct makes ExecCommand public, so that a
// test can send a command block of its own.
struct ExposedProtocol : CKestZQProtocol {
    using CKestZQProtocol::CKestZQProtocol;
    using CKestZQProtocol::ExecCommand;
};

class VirtualScannerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_shared<VirtualDevice>();
        // The transport must be in place before Connect, because the scanner list is built by
        // searching it.
        kd::usb::SetTransport(std::make_shared<VirtualScanner::VirtualUsbTransport>(device));
        scanner = Connect();
        ASSERT_TRUE(scanner);
        ASSERT_EQ(scanner->OpenSession(), 0u);
    }
    // The transport is global, so it is taken down here to keep this test's device from being
    // found by the next one.
    void TearDown() override { kd::usb::SetTransport(nullptr); }

    static std::unique_ptr<ExposedProtocol> Connect() {
        SScannerDesc pattern;
        pattern.transportType = kd::usb::kTransportUSB;
        pattern.vendorId = kd::usb::kScannerVendorId;
        pattern.productId = kd::usb::kScannerProductId;
        std::vector<SScannerDesc> list = CDocUSBScanner::CreateScannerList(&pattern);
        // An empty list is an expected result: after an unplug the tests rely on getting null
        // here.
        if (list.empty()) return nullptr;
        auto s = std::make_unique<ExposedProtocol>(list.front());
        // Released only after the protocol object has been built from the list's first entry.
        CDocUSBScanner::ReleaseScannerList(list);
        return s;
    }

    // A short sheet keeps the tests fast: the window decides how much is delivered.
    void SetWindows(uint32_t length, int32_t top = 0, uint8_t composition = kCompositionGrey) {
        // Both sides get the same window even when only one is scanned, so a test can choose one
        // or two ids afterwards.
        for (uint8_t id = 0; id < 2; ++id) {
            SWindowInfo w;
            w.windowId = id;
            w.xResolution = w.yResolution = 300;
            w.upperLeftY = top;
            // Window measures are in 1/1200 inch: 10208 * 300 / 1200 = 2552 pixels per line.
            w.width = 10208;
            w.length = length;
            w.composition = composition;
            w.bitsPerPixel = 8;
            ASSERT_EQ(scanner->ExecSetWindow(w), 0u);
        }
    }

    uint32_t Scan(uint8_t id = 0) { return scanner->ExecScan(1, &id); }

    std::shared_ptr<VirtualDevice> device;
    // Declared after the device, so it is destroyed first, while the fixture still holds the
    // device.
    std::unique_ptr<ExposedProtocol> scanner;
};

// With 8-bit grey it is also the number of bytes in a line of one side.
constexpr uint32_t kGreyLine = 2552;  // pixels of one side at 300 dpi

}  // namespace

TEST_F(VirtualScannerFixture, InquiryIdentifiesTheScannerAndItsGeometry) {
    // Room for fields of 8, 16 and 4 characters, each with the terminator that the string
    // comparison needs.
    char vendor[9], product[17], revision[5];
    uint8_t type = 0;
    ASSERT_EQ(scanner->ExecInquiry(vendor, product, revision, &type), 0u);
    EXPECT_STREQ(vendor, kScannerVendor);
    EXPECT_EQ(type, kDeviceTypeScanner);
    SVitalProductData v;
    ASSERT_EQ(scanner->ExecInquiryEx(&v), 0u);
    // Scaled from the scanner's own base resolution to 1200 dpi, so it can be compared with the
    // window width used above.
    EXPECT_EQ(v.maxWidthDots * 1200 / v.xBaseResolution, 10208u);
    EXPECT_TRUE(v.UltrasoundDoubleFeed());
    EXPECT_EQ(scanner->GetLocationID(), device->locationId());
}

TEST_F(VirtualScannerFixture, InquiryFromAnotherVendorIsNotThisScanner) {
    device->injectFault({FaultKind::WrongVendor, VirtualScanner::DefaultFaultTarget(FaultKind::WrongVendor)});
    // Starts as true so that the false below must come from the call, which returns 0 even for a
    // foreign device: the verdict is in the flag alone.
    bool supported = true;
    ASSERT_EQ(scanner->CheckDevice(&supported), 0u);
    EXPECT_FALSE(supported);
    // Nothing was configured on the device: only INQUIRY went out.
    auto events = device->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().opcode, kOpInquiry);
    // The fault was used up by the first check, so the same device is now recognised.
    ASSERT_EQ(scanner->CheckDevice(&supported), 0u);
    EXPECT_TRUE(supported);
}

TEST_F(VirtualScannerFixture, ReadAtTheEndOfASheetGivesCheckConditionAndTheValidLength) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(40);  // 10 lines at 300 dpi
    ASSERT_EQ(Scan(), 0u);
    std::vector<uint8_t> buffer(kMaxImageRead);
    // Both input and output: the size asked for goes in, the valid length comes out. The request
    // is larger than the 10 * 2552 = 25520 bytes the window yields, so the read runs into the end
    // of the sheet.
    uint32_t length = kMaxImageRead;
    ASSERT_EQ(scanner->ExecRead(&length, buffer.data(), kKindImage), se::CheckCondition);
    EXPECT_EQ(length, 10 * kGreyLine);
    uint32_t sense = 1, residue = 0;
    uint8_t eom = 0;
    ASSERT_EQ(scanner->ExecRequestSense(&sense, &eom, &residue), 0u);
    // The sense key sits above bit 16; 0 means that the check condition reported no error, only
    // the end of the data.
    EXPECT_EQ(sense >> 16, 0u);
    // The residue is the part of the request that was not delivered, so subtracting it must give
    // the same 25520 bytes as the length above.
    EXPECT_EQ(kMaxImageRead - residue, 10 * kGreyLine);

    // The sheet information follows, then the end-of-sheet status turns non-zero.
    uint8_t info[16];
    uint32_t n = 16;
    ASSERT_EQ(scanner->ExecRead(&n, info, kKindDocumentLength), 0u);
    // A big-endian number in the last four bytes; it describes the sheet and is not cut down to
    // the window's length of 40.
    EXPECT_EQ(GetBE32(info + 12), 14031u);
    uint8_t status = 0;
    ASSERT_EQ(scanner->WaitSheetEndStatus(10, 0, &status), 0u);
    EXPECT_NE(status, 0);
}

TEST_F(VirtualScannerFixture, ReadImageDataDeliversAWholeDuplexSheetInPieces) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(400, -472, kCompositionColour);  // 100 lines, starting before the sheet
    const uint8_t ids[2] = {0, 1};
    ASSERT_EQ(scanner->ExecScan(2, ids), 0u);
    // Three colour bytes for each pixel on two sides: 3 * 2 * 2552 = 15312 bytes per scan line.
    const uint32_t lineBytes = 3 * 2 * kGreyLine;
    // Holds about six and a half lines, so the pieces end in the middle of a line and the data
    // must still add up.
    std::vector<uint8_t> buffer(100000);
    uint64_t total = 0;
    bool ended = false;
    // The 103 lines come to 1577136 bytes, at least 16 pieces; the limit of 100 makes a scan that
    // never ends fail instead of hang.
    for (int i = 0; i < 100 && !ended; ++i) {
        uint32_t valid = 0;
        ASSERT_EQ(scanner->ReadImageData(buffer.data(), uint32_t(buffer.size()), &valid, &ended), 0u);
        total += valid;
    }
    EXPECT_TRUE(ended);
    // Duplex: the sheet feeds on by the back sensor's delay (3 lines at 300 dpi) so the back
    // side gets the whole window.
    EXPECT_EQ(total, uint64_t(100 + 3) * lineBytes);
}

TEST_F(VirtualScannerFixture, OversizedResidueFromTheDeviceIsRefused) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Blank));
    device->injectFault({FaultKind::OversizedResidue, VirtualScanner::DefaultFaultTarget(FaultKind::OversizedResidue)});
    SetWindows(8);
    ASSERT_EQ(Scan(), 0u);
    std::vector<uint8_t> buffer(65536);
    // Starts at 1 to prove that the call itself sets it to 0. A residue larger than the request
    // would wrap round when subtracted from it and give a huge valid length.
    uint32_t valid = 1;
    bool ended = false;
    EXPECT_EQ(scanner->ReadImageData(buffer.data(), uint32_t(buffer.size()), &valid, &ended), se::UsbIoError);
    EXPECT_EQ(valid, 0u);
}

TEST_F(VirtualScannerFixture, StallDuringReadClearsBothPipesBeforeRequestSense) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(40);
    ASSERT_EQ(Scan(), 0u);
    device->injectFault({FaultKind::Stall, *VirtualScanner::ParseFaultTarget("READ_IMAGE")});
    // Drops the events of the set-up.
    device->clearEvents();
    std::vector<uint8_t> buffer(4096);
    uint32_t length = 4096;
    const uint32_t err = scanner->ExecRead(&length, buffer.data(), kKindImage);
    ASSERT_EQ(err, se::PipeStall);
    // Without clearing, the device keeps the pipe halted.
    uint32_t sense = 0;
    EXPECT_EQ(scanner->ExecRequestSense(&sense, nullptr, nullptr), se::PipeStall);
    // Cleared again so that the three events checked below come from DecodeFailure alone.
    device->clearEvents();
    // The halted pipe's sense says only that the command was aborted: the exchange broke off.
    EXPECT_EQ(scanner->DecodeFailure(err), se::UsbIoError);
    auto events = device->events();
    ASSERT_EQ(events.size(), 3u);
    // Order matters: both pipes are cleared first, as a REQUEST SENSE sent to a halted pipe only
    // stalls again, as seen above.
    EXPECT_EQ(events[0].type, DeviceEvent::ClearHalt);
    EXPECT_EQ(events[0].endpoint, kd::usb::Endpoint::BulkIn);
    EXPECT_EQ(events[1].type, DeviceEvent::ClearHalt);
    EXPECT_EQ(events[1].endpoint, kd::usb::Endpoint::BulkOut);
    EXPECT_EQ(events[2].type, DeviceEvent::Command);
    EXPECT_EQ(events[2].opcode, kOpRequestSense);
    // The device answers normally afterwards.
    EXPECT_EQ(scanner->ExecTestUnitReady(), 0u);
}

TEST_F(VirtualScannerFixture, UnplugDuringAScanGivesScannerNotFound) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(400);
    ASSERT_EQ(Scan(), 0u);
    // Ten of the window's 100 lines, so the first read succeeds and the scan is still under way
    // when the device goes.
    std::vector<uint8_t> buffer(kGreyLine * 10);
    uint32_t length = uint32_t(buffer.size());
    ASSERT_EQ(scanner->ExecRead(&length, buffer.data(), kKindImage), 0u);
    device->unplug();
    // Set again because the previous read wrote its valid length here.
    length = uint32_t(buffer.size());
    EXPECT_EQ(scanner->ExecRead(&length, buffer.data(), kKindImage), se::ScannerNotFound);
    EXPECT_EQ(scanner->ExecTestUnitReady(), se::ScannerNotFound);
    EXPECT_FALSE(Connect());
}

TEST_F(VirtualScannerFixture, UnplugInjectedAtTheImageReadGivesScannerNotFound) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(400);
    ASSERT_EQ(Scan(), 0u);
    // The device disappears while the image read is being handled, not between two commands as in
    // the previous test, and ReadImageData must report the same error.
    device->injectFault({FaultKind::Unplug, *VirtualScanner::ParseFaultTarget("READ_IMAGE")});
    std::vector<uint8_t> buffer(4096);
    uint32_t valid = 0;
    bool ended = false;
    EXPECT_EQ(scanner->ReadImageData(buffer.data(), 4096, &valid, &ended), se::ScannerNotFound);
}

TEST_F(VirtualScannerFixture, ReadBufferOfTheLightCurveBlockTakes64FullPieces) {
    std::vector<uint8_t> block(kLightCurveSize);
    // The first term repeats every 256 bytes, and the second adds one every 8192, so a piece that
    // is repeated or misplaced changes the data: offset 0 holds 0 and offset 8192 holds 1.
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + (i >> 13));
    ASSERT_TRUE(device->setLightCurveBlock(block));
    // Leaves only the commands of the transfer below to be counted.
    device->clearEvents();
    std::vector<uint8_t> out(kLightCurveSize, 0);
    ASSERT_EQ(scanner->ExecGetMemory(kLightCurveAddress, kLightCurveSize, out.data()), 0u);
    EXPECT_EQ(out, block);
    size_t commands = 0;
    for (const auto& e : device->events()) commands += e.opcode == kOpReadBuffer ? 1 : 0;
    EXPECT_EQ(commands, 64u);
}

TEST_F(VirtualScannerFixture, EmptyReadBufferPieceEndsInAnError) {
    device->injectFault({FaultKind::EmptyPiece, VirtualScanner::DefaultFaultTarget(FaultKind::EmptyPiece)});
    std::vector<uint8_t> out(kLightCurveSize);
    // An empty piece brings the transfer no further, so it has to end in an error rather than be
    // asked for again without end.
    EXPECT_EQ(scanner->ExecGetMemory(kLightCurveAddress, kLightCurveSize, out.data()), se::UsbIoError);
}

TEST_F(VirtualScannerFixture, SheetEndStatusThatNeverTurnsNonZeroEndsInTimeOut) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Blank));
    device->injectFault({FaultKind::NoSheetEnd, VirtualScanner::DefaultFaultTarget(FaultKind::NoSheetEnd)});
    // Two lines of 2552 bytes fit in the buffer, so a single ReadImageData reaches the end of the
    // sheet.
    SetWindows(8);
    ASSERT_EQ(Scan(), 0u);
    std::vector<uint8_t> buffer(65536);
    uint32_t valid = 0;
    bool ended = false;
    ASSERT_EQ(scanner->ReadImageData(buffer.data(), uint32_t(buffer.size()), &valid, &ended), 0u);
    ASSERT_TRUE(ended);
    // The image itself arrived complete; only the status that should follow stays at 0, so the
    // wait has to give up by itself.
    EXPECT_EQ(scanner->WaitSheetEndStatus(20, 0), se::TimeOut);
}

TEST_F(VirtualScannerFixture, SenseFaultsDecodeToTheirErrors) {
    struct Case {
        FaultKind kind;
        const char* command;
        uint32_t error;
    } cases[] = {{FaultKind::CoverOpen, "TEST_UNIT_READY", se::CoverOpen},
                 {FaultKind::NoPaper, "TEST_UNIT_READY", se::NoPaper},
                 {FaultKind::Jam, "TEST_UNIT_READY", se::PaperJam},
                 {FaultKind::DoubleFeed, "TEST_UNIT_READY", se::DoubleFeed}};
    // These four arrive as the same check condition, so only the sense data tells them apart, and
    // it must be fetched by DecodeFailure before another command is sent.
    for (const Case& c : cases) {
        device->injectFault({c.kind, *VirtualScanner::ParseFaultTarget(c.command)});
        const uint32_t err = scanner->ExecTestUnitReady();
        ASSERT_EQ(err, se::CheckCondition) << VirtualScanner::FaultKindName(c.kind);
        EXPECT_EQ(scanner->DecodeFailure(err), c.error) << VirtualScanner::FaultKindName(c.kind);
    }
    // Faults of the connection, by contrast, are returned directly and need no decoding. No target
    // is named, and the next command meets the fault.
    device->injectFault({FaultKind::Timeout, {}});
    EXPECT_EQ(scanner->ExecTestUnitReady(), se::TimeOut);
    device->injectFault({FaultKind::Busy, {}});
    EXPECT_EQ(scanner->ExecTestUnitReady(), se::UsbBusy);
    device->injectFault({FaultKind::IoError, {}});
    EXPECT_EQ(scanner->ExecTestUnitReady(), se::UsbIoError);
    // Each injected fault strikes once, so with none left the device answers normally.
    EXPECT_EQ(scanner->ExecTestUnitReady(), 0u);
}

TEST_F(VirtualScannerFixture, DoubleFeedAtTheEndOfASheetKeepsTheValidLength) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Blank));
    device->injectFault({FaultKind::DoubleFeed, VirtualScanner::DefaultFaultTarget(FaultKind::DoubleFeed)});
    SetWindows(20);
    ASSERT_EQ(Scan(), 0u);
    std::vector<uint8_t> buffer(65536);
    uint32_t valid = 0;
    // Starts as true so that the false expected below must have been written: a sheet that stops
    // with an error is not reported as ended.
    bool ended = true;
    EXPECT_EQ(scanner->ReadImageData(buffer.data(), uint32_t(buffer.size()), &valid, &ended), se::DoubleFeed);
    EXPECT_FALSE(ended);
    // All five lines (20 * 300 / 1200), 12760 bytes, count as valid despite the error, so a caller
    // can still keep the image.
    EXPECT_EQ(valid, 5 * kGreyLine);
}

TEST_F(VirtualScannerFixture, UnknownOpcodeIsAnIllegalRequest) {
    // Only the opcode is given; the other eleven bytes of the block are zero.
    const uint8_t cdb[12] = {0xEE};
    const uint32_t err = scanner->ExecCommand(cdb, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(err, se::CheckCondition);
    uint32_t sense = 0;
    EXPECT_EQ(scanner->DecodeFailure(err, &sense), se::IllegalRequest);
    // Sense key 5 is ILLEGAL REQUEST in the SCSI standard, and the raw sense word is handed out
    // beside the decoded error.
    EXPECT_EQ(sense >> 16, 5u);
}

TEST_F(VirtualScannerFixture, ImageReadWithoutAScanIsACommandSequenceError) {
    std::vector<uint8_t> buffer(4);
    uint32_t length = 4;
    // The session is open but no scan was started, so the device refuses the read; the reason is
    // known only after decoding.
    const uint32_t err = scanner->ExecRead(&length, buffer.data(), kKindImage);
    ASSERT_EQ(err, se::CheckCondition);
    EXPECT_EQ(scanner->DecodeFailure(err), se::CommandSequenceError);
}
