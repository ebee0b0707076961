// The device side of the protocol: what the virtual scanner answers to the driver's
// commands, driven through the driver's own protocol operations.
#include <gtest/gtest.h>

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
    void Batch(bool on) {
        SScanModeParam p;
        p.selector = 1;
        p.p5 = on ? 1 : 0;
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
    // Card length 2551 plus 472 before and 472 after, at 300 dpi, rounded up.
    EXPECT_EQ(bytes, uint64_t((2551 + 944 + 3) / 4) * kPixels300);
    EXPECT_EQ(GetBE32(Read(kKindSheetInfo, 16).data() + 12), 2551u);
    EXPECT_EQ(GetBE32(Read(kKindDocumentLength, 16).data() + 12), 2551u);
    auto margins = Read(kKindMargins, 16);
    EXPECT_EQ(GetBE32(margins.data() + 4), 472u);
    EXPECT_GE(GetBE32(margins.data() + 12), 470u);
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
    EXPECT_EQ(ReadSheet(), 10u * 3 * 2 * kPixels300);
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
    EXPECT_EQ(GetBE32(Read(kKindParameterBlock, 128).data() + 16), 16800u);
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
