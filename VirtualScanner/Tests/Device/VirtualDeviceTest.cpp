// The device side of the protocol: what the virtual scanner answers to the driver's
// commands, driven through the driver's own protocol operations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "CKestZQProtocol.h"
#include "KdTestEnv.h"
#include "VirtualUsbTransport.h"
#include "kd/ScannerErrors.h"

using namespace kd::proto;
using namespace VirtualScanner;
namespace se = kd::scanerr;

namespace {

constexpr int32_t kPixels300 = 2552;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Plug(DeviceConfig{}); }
    void TearDown() override {
        scanner.reset();
        kd::usb::SetTransport(nullptr);
    }

    void Plug(DeviceConfig config) {
        scanner.reset();
        device = std::make_shared<VirtualDevice>(std::move(config));
        kd::usb::SetTransport(std::make_shared<VirtualUsbTransport>(device));
        Reconnect();
    }
    void Reconnect() {
        scanner.reset();
        SScannerDesc pattern;
        pattern.transportType = kd::usb::kTransportUSB;
        pattern.vendorId = kd::usb::kScannerVendorId;
        pattern.productId = kd::usb::kScannerProductId;
        auto list = CDocUSBScanner::CreateScannerList(&pattern);
        ASSERT_EQ(list.size(), 1u);
        scanner = std::make_unique<CKestZQProtocol>(list[0]);
        ASSERT_EQ(scanner->OpenSession(), 0u);
    }

    void SetWindows(uint32_t length, int32_t top = 0, uint8_t composition = kCompositionGrey,
                    uint8_t bits = 8, uint16_t res = 300) {
        for (uint8_t id = 0; id < 2; ++id) {
            SWindowInfo w;
            w.windowId = id;
            w.xResolution = w.yResolution = res;
            w.upperLeftY = top;
            w.width = 10208;
            w.length = length;
            w.composition = composition;
            w.bitsPerPixel = bits;
            ASSERT_EQ(scanner->ExecSetWindow(w), 0u);
        }
    }
    void Batch(bool on, bool pageSize = false) {
        SScanModeParam p;
        p.selector = 1;
        p.p5 = on ? 1 : 0;
        p.p6 = pageSize ? 1 : 0;
        ASSERT_EQ(scanner->ExecDefineScanMode(p), 0u);
    }
    // Reads one sheet to its end; the bytes delivered.
    uint64_t ReadSheet(uint32_t* error = nullptr) {
        std::vector<uint8_t> buffer(1 << 20);
        uint64_t total = 0;
        for (int i = 0; i < 1000; ++i) {
            uint32_t valid = 0;
            bool ended = false;
            uint32_t err = scanner->ReadImageData(buffer.data(), uint32_t(buffer.size()), &valid, &ended);
            total += valid;
            if (err) {
                if (error) *error = err;
                return total;
            }
            if (ended) break;
        }
        if (error) *error = 0;
        return total;
    }
    std::vector<uint8_t> Read(uint32_t kind, uint32_t length) {
        std::vector<uint8_t> out(length);
        uint32_t n = length;
        EXPECT_EQ(scanner->ExecRead(&n, out.data(), kind), 0u) << "kind " << kind;
        out.resize(n);
        return out;
    }
    uint32_t Decoded(uint32_t err) { return scanner->DecodeFailure(err); }

    std::shared_ptr<VirtualDevice> device;
    std::unique_ptr<CKestZQProtocol> scanner;
};

}  // namespace

TEST_F(DeviceTest, ABatchScansEverySheetThenReportsNoPaper) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Blank));
    SetWindows(80);  // 20 lines
    Batch(true);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    uint32_t err = 1;
    EXPECT_EQ(ReadSheet(&err), 20u * kPixels300);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(ReadSheet(&err), 20u * kPixels300);
    EXPECT_EQ(err, 0u);
    ReadSheet(&err);
    EXPECT_EQ(err, se::NoPaper);
    EXPECT_EQ(device->sheetsScanned(), 2u);
    EXPECT_EQ(GetBE32(device->counterBlock().data() + 4), 2u);
}

// A fault set for a later sheet of the batch waits until the sheets before it are scanned
// whole, whether it waits for a command or for a sheet's end.
TEST_F(DeviceTest, AFaultSetForALaterSheetWaitsForTheSheetsBeforeIt) {
    for (int i = 0; i < 3; ++i) device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(80);  // 20 lines
    Batch(true);
    FaultTarget jam = *ParseFaultTarget("READ_IMAGE");
    jam.afterSheets = 2;
    device->injectFault({FaultKind::Jam, jam});
    FaultTarget sheetEnd = DefaultFaultTarget(FaultKind::OversizedResidue);
    sheetEnd.afterSheets = 1;
    device->injectFault({FaultKind::OversizedResidue, sheetEnd});
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    uint32_t err = 1;
    EXPECT_EQ(ReadSheet(&err), 20u * kPixels300);
    EXPECT_EQ(err, 0u);
    // The second sheet's end reports more missing than was asked for.
    ReadSheet(&err);
    EXPECT_EQ(err, se::UsbIoError);
    EXPECT_EQ(device->sheetsScanned(), 2u);
    // The third sheet meets the jam at its first read.
    EXPECT_EQ(ReadSheet(&err), 0u);
    EXPECT_EQ(err, se::PaperJam);
    EXPECT_NE(device->statusText().find("faults: none"), std::string::npos) << device->statusText();
}

// With a pipe rate the device takes as long for the data as the bus would (never less), and
// it counts what crossed the pipe either way.
TEST_F(DeviceTest, APipeWithARateTakesItsTimeForEveryByteAndCountsThem) {
    for (double rate : {0.0, 2e6}) {
        SCOPED_TRACE(rate);
        DeviceConfig config;
        config.linkBytesPerSecond = rate;
        Plug(config);
        device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
        SetWindows(1200);  // 300 lines of grey
        Batch(false);
        const uint8_t id = 0;
        ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
        const auto start = std::chrono::steady_clock::now();
        uint32_t err = 1;
        const uint64_t bytes = ReadSheet(&err);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(err, 0u);
        EXPECT_EQ(bytes, 300u * kPixels300);
        const LinkCounts counts = device->linkCounts();
        EXPECT_EQ(counts.imageBytesIn, bytes);
        EXPECT_GE(counts.bytesIn, counts.imageBytesIn);
        EXPECT_GT(counts.bytesOut, 0u);  // the windows and the scan mode
        if (rate > 0) {
            EXPECT_GE(seconds, double(bytes) / rate);
        }
        EXPECT_NE(device->statusText().find(rate > 0 ? "pipe: 2 MB/s" : "pipe: unlimited"), std::string::npos)
            << device->statusText();
    }
}

TEST_F(DeviceTest, WithoutBatchFeedingEachSheetNeedsItsOwnScan) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(40);
    Batch(false);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    uint32_t err = 1;
    ReadSheet(&err);
    ASSERT_EQ(err, 0u);
    ReadSheet(&err);
    EXPECT_EQ(err, se::CommandSequenceError);
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    ReadSheet(&err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(Decoded(scanner->ExecScan(1, &id)), se::NoPaper);
}

TEST_F(DeviceTest, ASheetShorterThanTheWindowEndsAtItsTrailingEdgeWithItsInformation) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Card));
    // The window starts 472 before the card and would run far past it.
    SetWindows(14031, -472);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    const uint64_t bytes = ReadSheet();
    // Card length 2551 plus 472 before and 472 after, at 300 dpi, rounded up: 874 lines.
    EXPECT_EQ(bytes, uint64_t((2551 + 944 + 3) / 4) * kPixels300);
    // Total = top margin + document + bottom margin = everything fed.
    EXPECT_EQ(GetBE32(Read(kKindSheetInfo, 16).data() + 12), 874u * 4);
    EXPECT_EQ(GetBE32(Read(kKindDocumentLength, 16).data() + 12), 2551u);
    auto margins = Read(kKindMargins, 16);
    EXPECT_EQ(GetBE32(margins.data() + 4), 472u);
    EXPECT_EQ(GetBE32(margins.data() + 12), 874u * 4 - 472 - 2551);
    // The end-of-sheet status reads 0 a few times, then non-zero.
    EXPECT_EQ(Read(kKindSheetEndStatus, 1).at(0), 0);
    EXPECT_EQ(Read(kKindSheetEndStatus, 1).at(0), 0);
    EXPECT_NE(Read(kKindSheetEndStatus, 1).at(0), 0);
}

TEST_F(DeviceTest, TotalLengthCanBeUnreported) {
    DeviceConfig config;
    config.reportTotalLength = false;
    Plug(config);
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Card));
    SetWindows(4000);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    ReadSheet();
    EXPECT_EQ(GetBE32(Read(kKindSheetInfo, 16).data() + 12), 0xFFFFFFFFu);
}

TEST_F(DeviceTest, DuplexColourSheetsInterleaveBothSidesInEveryRow) {
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    SetWindows(40, 0, kCompositionColour);
    const uint8_t ids[2] = {0, 1};
    ASSERT_EQ(scanner->ExecScan(2, ids), 0u);
    // 10 window lines and the 3 lines the back sensor trails by (254/25400 inch at 300 dpi).
    EXPECT_EQ(ReadSheet(), 13u * 3 * 2 * kPixels300);
}

// The back sensor sits the offset word's distance behind the front one, so a duplex sheet
// feeds on until the back has delivered the window's full length; the driver expects the
// window's lines plus that delay and cuts the extra lines off each side.
TEST_F(DeviceTest, DuplexSheetsFeedOnUntilTheBackHasTheWholeWindow) {
    struct Case {
        uint32_t offsetWord;
        uint16_t resolution;
        uint32_t delay;  // offset word * resolution / 25400, truncated
    };
    const Case cases[] = {{254, 300, 3}, {508, 300, 6}, {254, 600, 6}, {300, 300, 3}, {0, 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offsetWord << " at " << c.resolution);
        Plug(DeviceConfig{});
        auto counter = Read(kKindCounterBlock, 128);
        PutBE32(counter.data(), c.offsetWord);
        ASSERT_EQ(scanner->ExecSend(128, counter.data(), kKindCounterBlock), 0u);
        const uint32_t pixels = uint32_t(kPixels300) * c.resolution / 300;
        const uint32_t windowLines = 400u * c.resolution / 1200;

        device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
        device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
        SetWindows(400, 0, kCompositionGrey, 8, c.resolution);
        const uint8_t ids[2] = {0, 1};
        ASSERT_EQ(scanner->ExecScan(2, ids), 0u);
        EXPECT_EQ(ReadSheet(), uint64_t(windowLines + c.delay) * 2 * pixels);
        const uint32_t total = GetBE32(Read(kKindSheetInfo, 16).data() + 12);
        EXPECT_EQ(total, (windowLines + c.delay) * 1200 / c.resolution);
        // The sheet runs on past the window: no margins, the document is the whole sheet.
        EXPECT_EQ(GetBE32(Read(kKindDocumentLength, 16).data() + 12),
                  VirtualSheet::Generate(VirtualSheet::Kind::Text)->feedLength());
        auto margins = Read(kKindMargins, 16);
        EXPECT_EQ(GetBE32(margins.data() + 4), 0u);
        EXPECT_EQ(GetBE32(margins.data() + 12), 0u);

        // One side alone has no second sensor to wait for.
        const uint8_t front = 0;
        ASSERT_EQ(scanner->ExecScan(1, &front), 0u);
        EXPECT_EQ(ReadSheet(), uint64_t(windowLines) * pixels);
        EXPECT_EQ(GetBE32(Read(kKindSheetInfo, 16).data() + 12), 400u);
    }
}

TEST_F(DeviceTest, TheBackSideReachesTheSheetTheDelayLaterAndEndsTheDelayLater) {
    // A dark backing and lit lamps, so the sheet stands out from the backing in raw samples.
    DeviceConfig dark;
    dark.backing = 0.1;
    Plug(dark);
    uint8_t adjust[20] = {0, 0, 0, 0, 100, 100, 100, 0};
    for (int c = 0; c < 3; ++c) {
        const uint16_t led = 1500;
        std::memcpy(adjust + 8 + 2 * c, &led, 2);
    }
    ASSERT_EQ(scanner->ExecSetAdjustData(adjust, adjust), 0u);
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Card));
    // From 472 before the card to far past it: 118 lines of backing, the card's 638 lines
    // (2551 at 300 dpi, rounded up), then 118 lines of backing, then the back's 3 lines.
    SetWindows(14031, -472);
    const uint8_t ids[2] = {0, 1};
    ASSERT_EQ(scanner->ExecScan(2, ids), 0u);
    std::vector<uint8_t> data;
    std::vector<uint8_t> piece(1 << 20);
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        uint32_t valid = 0;
        ASSERT_EQ(scanner->ReadImageData(piece.data(), uint32_t(piece.size()), &valid, &ended), 0u);
        data.insert(data.end(), piece.begin(), piece.begin() + valid);
    }
    EXPECT_TRUE(ended);
    const uint32_t row = 2 * kPixels300;
    const uint32_t delay = 3, lines = 874 + delay;
    ASSERT_EQ(data.size(), size_t(lines) * row);
    // Mean of one side over the middle half of a row (raw samples: 2k front, 2k+1 back).
    auto mean = [&](uint32_t line, int side) {
        uint64_t sum = 0;
        uint32_t n = 0;
        for (uint32_t k = kPixels300 / 4; k < 3 * kPixels300 / 4; ++k, ++n)
            sum += data[size_t(line) * row + 2 * k + uint32_t(side)];
        return double(sum) / n;
    };
    const double backing = mean(0, 0);
    const double card = mean(400, 0);
    ASSERT_GT(card, backing + 40);
    const double cut = (card + backing) / 2;
    // The card's leading edge: the front at line 118, the back 3 lines later.
    EXPECT_LT(mean(117, 0), cut);
    EXPECT_GT(mean(118, 0), cut);
    EXPECT_LT(mean(118 + delay - 1, 1), cut);
    EXPECT_GT(mean(118 + delay, 1), cut);
    // The trailing edge likewise, and the back sees the card for as many lines as the front.
    const uint32_t last = 118 + 638 - 1;
    EXPECT_GT(mean(last, 0), cut);
    EXPECT_LT(mean(last + 1, 0), cut);
    EXPECT_GT(mean(last + delay, 1), cut);
    EXPECT_LT(mean(last + delay + 1, 1), cut);
    EXPECT_LT(mean(lines - 1, 1), cut);
    // Total fed = 877 lines; the document is still the card, the bottom margin takes the rest.
    EXPECT_EQ(GetBE32(Read(kKindSheetInfo, 16).data() + 12), lines * 4);
    EXPECT_EQ(GetBE32(Read(kKindDocumentLength, 16).data() + 12), 2551u);
    auto margins = Read(kKindMargins, 16);
    EXPECT_EQ(GetBE32(margins.data() + 4), 472u);
    EXPECT_EQ(GetBE32(margins.data() + 12), lines * 4 - 472 - 2551);
}

TEST_F(DeviceTest, PanelKeysAreHeldUntilReadAndDocumentSensorShowsFeederAndCard) {
    device->pressKeys(1 | 2 | 4);
    EXPECT_EQ(Read(kKindPanelKeys, 8).at(0), 0x80 | 0x40 | 0x04);
    EXPECT_EQ(Read(kKindPanelKeys, 8).at(0), 0);
    device->pressKeys(2);
    EXPECT_EQ(Read(kKindPanelKeys, 8).at(0), 0x40);

    EXPECT_EQ(Read(kKindDocumentSensor, 1).at(0), 0);
    device->setCard(true);
    EXPECT_EQ(Read(kKindDocumentSensor, 1).at(0), 0x08);
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Blank));
    EXPECT_EQ(Read(kKindDocumentSensor, 1).at(0), 0x09);
}

TEST_F(DeviceTest, ACardIsScannedWhenTheFeederIsEmptyAndCounted) {
    device->setCard(true);
    SetWindows(4000);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    ReadSheet();
    EXPECT_FALSE(device->cardPresent());
    auto counter = device->counterBlock();
    EXPECT_EQ(GetBE32(counter.data() + 4), 1u);
    EXPECT_EQ(GetBE32(counter.data() + 124), 1u);
}

TEST_F(DeviceTest, ObjectPositionLoadsAndEjects) {
    EXPECT_EQ(Decoded(scanner->ExecObjectPosition(1)), se::NoPaper);
    device->loadSheet(VirtualSheet::Generate(VirtualSheet::Kind::Text));
    EXPECT_EQ(scanner->ExecObjectPosition(1), 0u);
    SetWindows(400);
    const uint8_t id = 0;
    ASSERT_EQ(scanner->ExecScan(1, &id), 0u);
    EXPECT_EQ(scanner->ExecObjectPosition(0), 0u);
    uint32_t err = 0;
    ReadSheet(&err);
    EXPECT_EQ(err, se::CommandSequenceError);
}

TEST_F(DeviceTest, CounterAndParameterBlocksOutliveConnections) {
    auto counter = Read(kKindCounterBlock, 128);
    ASSERT_EQ(counter.size(), 128u);
    EXPECT_EQ(GetBE32(counter.data()), 254u);  // device offset word
    auto params = Read(kKindParameterBlock, 128);
    EXPECT_EQ(GetBE16(params.data() + 44), 32768u);

    PutBE32(params.data() + 16, 123456);
    ASSERT_EQ(scanner->ExecSend(128, params.data(), kKindParameterBlock), 0u);
    std::memcpy(counter.data() + 108, "SERIAL-0123456789", 16);
    ASSERT_EQ(scanner->ExecSend(128, counter.data(), kKindCounterBlock), 0u);
    scanner->CloseSession();
    Reconnect();
    EXPECT_EQ(GetBE32(Read(kKindParameterBlock, 128).data() + 16), 123456u);
    EXPECT_EQ(std::memcmp(Read(kKindCounterBlock, 128).data() + 108, "SERIAL-012345678", 16), 0);
}

TEST_F(DeviceTest, AStateFolderKeepsTheBlocksAcrossRuns) {
    const std::string dir = kdtest::privateHome() + "/state";
    std::filesystem::create_directories(dir);
    DeviceConfig config;
    config.stateDir = dir;
    Plug(config);
    auto params = Read(kKindParameterBlock, 128);
    PutBE32(params.data() + 16, 777);
    ASSERT_EQ(scanner->ExecSend(128, params.data(), kKindParameterBlock), 0u);
    Plug(config);
    EXPECT_EQ(GetBE32(Read(kKindParameterBlock, 128).data() + 16), 777u);
    Plug(DeviceConfig{});
    EXPECT_EQ(GetBE32(Read(kKindParameterBlock, 128).data() + 16), 355600u) << "14 inches in 1/25400 inch";
}

TEST_F(DeviceTest, CalibrationStripsFollowTheRegisters) {
    SetWindows(9600 / 300, 0, kCompositionColour, 12);
    auto strip = [&](uint8_t code) {
        const uint8_t ids[2] = {code, code};
        EXPECT_EQ(scanner->ExecScan(2, ids), 0u);
        const uint32_t size = 8 * 3 * uint32_t(VirtualSensor::packedRowBytes(2 * kPixels300));
        std::vector<uint8_t> data(size);
        uint32_t n = size;
        EXPECT_EQ(scanner->ExecRead(&n, data.data(), kKindImage), 0u);
        EXPECT_EQ(n, size);
        EXPECT_EQ(scanner->ExecObjectPosition(0), 0u);
        uint64_t sum = 0;  // of the unpacked 12-bit samples
        for (size_t i = 0; i + 2 < data.size(); i += 3)
            sum += data[i] + 256u * (data[i + 1] & 15u) + (data[i + 1] >> 4) + 16u * data[i + 2];
        return sum;
    };
    uint8_t front[20] = {0, 0, 0, 0, 100, 100, 100, 0};
    uint8_t back[20] = {0, 0, 0, 0, 100, 100, 100, 0};
    ASSERT_EQ(scanner->ExecSetAdjustData(front, back), 0u);
    const uint64_t dark = strip(kd::proto::kScanCodeBlack);
    const uint64_t unlit = strip(kd::proto::kScanCodeWhite);
    for (uint8_t* block : {front, back})
        for (int c = 0; c < 3; ++c) {
            const uint16_t led = 1500;
            std::memcpy(block + 8 + 2 * c, &led, 2);
        }
    ASSERT_EQ(scanner->ExecSetAdjustData(front, back), 0u);
    const uint64_t lit = strip(kd::proto::kScanCodeWhite);
    EXPECT_GT(lit, unlit * 3);
    EXPECT_GT(lit, strip(kd::proto::kScanCodeBlack) * 3);
    EXPECT_GT(dark, 0u);
}

TEST_F(DeviceTest, MalformedPagesAndWindowsAreIllegalRequests) {
    SWindowInfo w;
    w.windowId = 2;
    w.xResolution = w.yResolution = 300;
    w.composition = kCompositionGrey;
    EXPECT_EQ(Decoded(scanner->ExecSetWindow(w)), se::IllegalRequest);
    SScanModeParam p;
    p.selector = 9;  // page code 0: no such page
    EXPECT_EQ(Decoded(scanner->ExecDefineScanMode(p)), se::IllegalRequest);
    std::vector<uint8_t> block(16);
    EXPECT_EQ(Decoded(scanner->ExecSend(16, block.data(), kKindMargins)), se::IllegalRequest);
    std::vector<uint8_t> memory(16);
    EXPECT_EQ(Decoded(scanner->ExecGetMemory(0x1000, 16, memory.data())), se::IllegalRequest);
    // The device is still in step afterwards.
    EXPECT_EQ(scanner->ExecTestUnitReady(), 0u);
}

TEST_F(DeviceTest, OneConnectionAtATime) {
    uint64_t second = 0;
    EXPECT_EQ(device->open(&second), kd::usb::Status::Busy);
    EXPECT_EQ(second, 0u);
    scanner->CloseSession();
    EXPECT_EQ(device->open(&second), kd::usb::Status::Success);
    device->close(second);
}

TEST_F(DeviceTest, GarbageInsteadOfAContainerStallsTheWritePipe) {
    uint64_t c = 0;
    scanner->CloseSession();
    ASSERT_EQ(device->open(&c), kd::usb::Status::Success);
    const uint8_t junk[24] = {1, 2, 3};
    EXPECT_EQ(device->write(c, junk, sizeof junk), kd::usb::Status::PipeStalled);
    uint8_t tur[24] = {0, 0, 0, 0x14, 0, 1, 0x90, 0};
    EXPECT_EQ(device->write(c, tur, sizeof tur), kd::usb::Status::PipeStalled);
    EXPECT_EQ(device->clearHalt(c, kd::usb::Endpoint::BulkOut), kd::usb::Status::Success);
    EXPECT_EQ(device->write(c, tur, sizeof tur), kd::usb::Status::Success);
    uint8_t response[4];
    uint32_t n = 4;
    EXPECT_EQ(device->read(c, response, &n), kd::usb::Status::Success);
    EXPECT_EQ(n, 4u);
    // Nothing more to send: a read waits until the host gives up.
    n = 4;
    EXPECT_EQ(device->read(c, response, &n), kd::usb::Status::Timeout);
    device->close(c);
}

TEST_F(DeviceTest, LightCurveBlockIsErasedUnlessCurvesAreInstalled) {
    std::vector<uint8_t> block(kLightCurveSize);
    ASSERT_EQ(scanner->ExecGetMemory(kd::proto::kLightCurveAddress, kLightCurveSize, block.data()), 0u);
    EXPECT_EQ(GetBE32(block.data()), 0xFFFFFFFFu);

    DeviceConfig config;
    config.lightCurves = true;
    Plug(config);
    ASSERT_EQ(scanner->ExecGetMemory(kd::proto::kLightCurveAddress, kLightCurveSize, block.data()), 0u);
    // Little-endian: the time stamp is set and 20 curves follow.
    EXPECT_NE(block[0] | block[1] << 8 | block[2] << 16 | uint32_t(block[3]) << 24, 0xFFFFFFFFu);
    EXPECT_EQ(block[8] | block[9] << 8, 20);
    // The first curve: a 36-byte header for the front at 300 dpi with three planes.
    EXPECT_EQ(block[12], 36);
    EXPECT_EQ(block[12 + 2], 0);
    EXPECT_EQ(block[12 + 4], 3);
    EXPECT_EQ(block[12 + 24] | block[12 + 25] << 8, 300);
}

TEST_F(DeviceTest, AReadOfNoBytesGoesStraightToTheResponse) {
    uint8_t byte = 0xAA;
    uint32_t n = 0;
    EXPECT_EQ(scanner->ExecRead(&n, &byte, kKindDocumentSensor), 0u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(byte, 0xAA);
    EXPECT_EQ(scanner->ExecTestUnitReady(), 0u);
}

// With page-size detection the scanner follows the sheet to its trailing edge whatever the
// window's length, up to its maximum scan length, and the sheet's information describes
// exactly what it delivered: the total length is every line fed, and top margin, document
// and bottom margin add up to it.
TEST_F(DeviceTest, PageSizeDetectionScansToTheTrailingEdgeUpToTheMaximumLength) {
    struct Case {
        const char* name;
        const char* sheet;
        bool pageSize;
        uint32_t windowLength;   // 1/1200 inch, starting 472 before the sheet
        bool duplex;
        uint32_t lines;          // lines delivered at 300 dpi
        uint32_t document;       // 1/1200 inch
    };
    const uint32_t a4 = 14031, slant3 = VirtualSheet::Parse("gen:slant", nullptr)->feedLength();
    const uint32_t maxLines = 8400 / 2;  // 14 inches at 300 dpi
    const Case cases[] = {
        // An A4 window cuts an A4 sheet slanted by 3 degrees; page-size detection does not.
        {"slanted A4, A4 window", "gen:slant", false, a4 + 944, false, (a4 + 944) / 4, slant3},
        {"slanted A4, page size", "gen:slant", true, a4 + 944, false, (slant3 + 944 + 3) / 4, slant3},
        {"slanted A4, page size, duplex", "gen:slant", true, a4 + 944, true, (slant3 + 944 + 3) / 4 + 3, slant3},
        // A window longer than the sheet ends at the trailing edge either way.
        {"card, page size", "gen:card", true, a4 + 944, false, (2551 + 944 + 3) / 4, 2551},
        {"card, short window, page size", "gen:card", true, 1200, false, (2551 + 944 + 3) / 4, 2551},
        // A sheet longer than the maximum scan length is cut there.
        {"long, page size", "gen:long", true, a4 + 944, false, maxLines, maxLines * 4 - 472},
        {"long, page size, duplex", "gen:long", true, a4 + 944, true, maxLines, (maxLines - 3) * 4 - 472},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = VirtualSheet::Parse(c.sheet, nullptr);
        ASSERT_TRUE(sheet);
        device->loadSheet(sheet);
        SetWindows(c.windowLength, -472);
        Batch(false, c.pageSize);
        const uint8_t ids[2] = {0, 1};
        ASSERT_EQ(scanner->ExecScan(c.duplex ? 2 : 1, ids), 0u);
        const uint64_t row = uint64_t(kPixels300) * (c.duplex ? 2 : 1);
        EXPECT_EQ(ReadSheet(), uint64_t(c.lines) * row);
        const uint32_t total = GetBE32(Read(kKindSheetInfo, 16).data() + 12);
        EXPECT_EQ(total, c.lines * 4);
        const uint32_t document = GetBE32(Read(kKindDocumentLength, 16).data() + 12);
        EXPECT_EQ(document, c.document);
        auto margins = Read(kKindMargins, 16);
        EXPECT_EQ(GetBE32(margins.data() + 4), 472u);
        if (c.pageSize) {
            EXPECT_EQ(472 + document + GetBE32(margins.data() + 12), total);
        }
    }
}
