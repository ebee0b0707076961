// The USB transport layer of the driver: finding the scanner, opening it, mapping transfer
// results to scanner errors.
#include <gtest/gtest.h>

#include "CDocUSBScanner.h"
#include "VirtualUsbTransport.h"
#include "kd/ScannerErrors.h"

using kd::usb::Status;
namespace se = kd::scanerr;

namespace {

// A search pattern sets only the transport type and the two ids. The device member is left alone,
// so a scanner built straight from a pattern has nothing to open, which TransfersNeedAnOpenSession
// relies on.
SScannerDesc Pattern(uint32_t transport = kd::usb::kTransportUSB) {
    SScannerDesc p;
    p.transportType = transport;
    p.vendorId = kd::usb::kScannerVendorId;
    p.productId = kd::usb::kScannerProductId;
    return p;
}

// Gives each test a fresh virtual device behind the process-wide transport. The test and the
// transport share the device, so a test can unplug it or read its events while a scanner is using
// it.
class WithVirtualScanner : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_shared<VirtualScanner::VirtualDevice>();
        kd::usb::SetTransport(std::make_shared<VirtualScanner::VirtualUsbTransport>(device));
    }
    // The transport outlives a single test, so it is taken out again here; otherwise the next test
    // would still find this device.
    void TearDown() override { kd::usb::SetTransport(nullptr); }
    std::shared_ptr<VirtualScanner::VirtualDevice> device;
};

}  // namespace

struct StatusCase {
    Status status;
    uint32_t error;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. A failing row then shows the status name instead of raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << kd::usb::name(c.status); }
class DecodeIOResultTable : public ::testing::TestWithParam<StatusCase> {};

// Checks the static mapping and the member that takes the raw 32-bit result against the same row,
// so the two cannot drift apart. The scanner is never opened: decoding needs no session.
TEST_P(DecodeIOResultTable, MapsTransferStatusToScannerError) {
    EXPECT_EQ(CDocUSBScanner::MapStatus(GetParam().status), GetParam().error);
    CDocUSBScanner scanner(Pattern());
    EXPECT_EQ(scanner.DecodeIOResult(uint32_t(GetParam().status)), GetParam().error);
}

// Several statuses share one error: NoDevice, NotFound, NotResponding and NoPower all become
// ScannerNotFound, while Overflow, Access and Other become OtherDeviceError. The rows are written
// by hand, so a new status is untested until it gets one.
INSTANTIATE_TEST_SUITE_P(
    EveryStatus, DecodeIOResultTable,
    ::testing::Values(StatusCase{Status::Success, 0}, StatusCase{Status::NoDevice, se::ScannerNotFound},
                      StatusCase{Status::NotFound, se::ScannerNotFound},
                      StatusCase{Status::NotResponding, se::ScannerNotFound},
                      StatusCase{Status::NoPower, se::ScannerNotFound}, StatusCase{Status::Busy, se::UsbBusy},
                      StatusCase{Status::IoError, se::UsbIoError}, StatusCase{Status::PipeStalled, se::PipeStall},
                      StatusCase{Status::Timeout, se::TimeOut}, StatusCase{Status::Overflow, se::OtherDeviceError},
                      StatusCase{Status::Access, se::OtherDeviceError}, StatusCase{Status::Other, se::OtherDeviceError}));

TEST(ScannerErrors, EveryCodeHasAName) {
    EXPECT_STREQ(se::name(se::PaperJam), "paper jam");
    EXPECT_STREQ(se::name(se::ScannerNotFound), "scanner not found");
    // A code just above the ImageProcessing base must still get the family's name, so the lookup
    // cannot be an exact match on the base alone.
    EXPECT_STREQ(se::name(se::ImageProcessing + 1), "image processing failure");
    EXPECT_STREQ(se::name(0x12345), "unknown");
    for (uint32_t code : {se::NotReady, se::NoPaper, se::CoverOpen, se::DoubleFeed, se::LampError,
                          se::HardwareError, se::IllegalRequest, se::TimeOut, se::CommandSequenceError,
                          se::SystemResourceFailure, se::OtherDeviceError, se::CheckCondition, se::PipeStall,
                          se::UsbBusy, se::UsbIoError, se::OperatorAbort, se::NoDocumentFed,
                          se::StopWithoutMessage, se::EndOfBatch, se::OutOfMemory})
        EXPECT_STRNE(se::name(code), "unknown") << std::hex << code;
}

// Uses no fixture and clears the transport itself, so the result does not depend on which test ran
// before.
TEST(ScannerList, NothingWithoutATransportOrForAnotherTransportType) {
    kd::usb::SetTransport(nullptr);
    SScannerDesc pattern = Pattern();
    EXPECT_TRUE(CDocUSBScanner::CreateScannerList(&pattern).empty());
    EXPECT_TRUE(CDocUSBScanner::CreateScannerList(nullptr).empty());
}

TEST_F(WithVirtualScanner, ListsTheMatchingDeviceOnly) {
    SScannerDesc pattern = Pattern();
    auto list = CDocUSBScanner::CreateScannerList(&pattern);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].device);
    EXPECT_EQ(list[0].transportType, kd::usb::kTransportUSB);
    CDocUSBScanner::ReleaseScannerList(list);
    EXPECT_TRUE(list.empty());

    SScannerDesc other = Pattern(0x46495245);  // not 'iUSB'
    EXPECT_TRUE(CDocUSBScanner::CreateScannerList(&other).empty());
    // Flipping the lowest bit gives a product id that is sure to differ, whatever the constant is,
    // while vendor and transport still match.
    pattern.productId ^= 1;
    EXPECT_TRUE(CDocUSBScanner::CreateScannerList(&pattern).empty());
}

TEST_F(WithVirtualScanner, NoMatchingDeviceWhenUnplugged) {
    device->unplug();
    SScannerDesc pattern = Pattern();
    EXPECT_TRUE(CDocUSBScanner::CreateScannerList(&pattern).empty());
}

// Two scanner objects stand for the same physical device. The list is released before either
// opens, so a scanner must hold what it needs from its entry. The refused open must also leave the
// second object usable: it succeeds once the first has closed.
TEST_F(WithVirtualScanner, OpenSessionTakesTheLocationAndASecondOpenIsBusy) {
    SScannerDesc pattern = Pattern();
    auto list = CDocUSBScanner::CreateScannerList(&pattern);
    ASSERT_EQ(list.size(), 1u);
    CDocUSBScanner first(list[0]);
    CDocUSBScanner second(CDocUSBScanner::CreateScannerList(&pattern).at(0));
    CDocUSBScanner::ReleaseScannerList(list);

    ASSERT_EQ(first.OpenSession(), 0u);
    EXPECT_EQ(first.GetState(), uint32_t(CDocScanner::kStateOpen));
    EXPECT_EQ(first.GetLocationID(), device->locationId());
    EXPECT_EQ(second.OpenSession(), se::UsbBusy);
    EXPECT_EQ(first.CloseSession(), 0u);
    EXPECT_EQ(first.GetState(), uint32_t(CDocScanner::kStateClosed));
    EXPECT_EQ(second.OpenSession(), 0u);
}

TEST_F(WithVirtualScanner, TransfersNeedAnOpenSession) {
    CDocUSBScanner noDevice(Pattern());
    EXPECT_EQ(noDevice.OpenSession(), se::ScannerNotFound);

    SScannerDesc pattern = Pattern();
    CDocUSBScanner scanner(CDocUSBScanner::CreateScannerList(&pattern).at(0));
    uint8_t buffer[4];
    uint32_t length = 4;
    // A failed read must also set the length to 0, here from 4, so that a caller looking at the
    // length alone does not take stale buffer bytes for data.
    EXPECT_EQ(scanner.ReadData(buffer, &length, 10, 10), se::ScannerNotFound);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(scanner.WriteData(buffer, 4, 10, 10), se::ScannerNotFound);
    EXPECT_EQ(scanner.ClearIO(), se::ScannerNotFound);
}

TEST_F(WithVirtualScanner, ClearIOClearsTheReadPipeThenTheWritePipe) {
    SScannerDesc pattern = Pattern();
    CDocUSBScanner scanner(CDocUSBScanner::CreateScannerList(&pattern).at(0));
    ASSERT_EQ(scanner.OpenSession(), 0u);
    // Drops whatever opening the session recorded, so the two events counted below come from
    // ClearIO alone.
    device->clearEvents();
    EXPECT_EQ(scanner.ClearIO(), 0u);
    auto events = device->events();
    // An assertion that stops the test, because the lines below index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].endpoint, kd::usb::Endpoint::BulkIn);
    EXPECT_EQ(events[1].endpoint, kd::usb::Endpoint::BulkOut);
}

// The session is opened while the device is present, so the loss first shows up in the transfer
// itself and must give the same error as a scanner that was never found.
TEST_F(WithVirtualScanner, DeviceGoneWhileOpenGivesScannerNotFound) {
    SScannerDesc pattern = Pattern();
    CDocUSBScanner scanner(CDocUSBScanner::CreateScannerList(&pattern).at(0));
    ASSERT_EQ(scanner.OpenSession(), 0u);
    device->unplug();
    const uint8_t junk[24] = {};
    EXPECT_EQ(scanner.WriteData(junk, sizeof junk, 90000, 90000), se::ScannerNotFound);
    device->plug();
    // The old connection stays dead after the device returns.
    EXPECT_EQ(scanner.WriteData(junk, sizeof junk, 90000, 90000), se::ScannerNotFound);
}
