/*
 * Puts the driver class CKestZQ on an in-process virtual scanner and lets a test watch the
 * commands it sends. HookedTransport wraps each device it lists in a HookedDevice, which forwards
 * the calls and reports command containers to onCommand. SetUp finds the scanner through that
 * transport, then gives the driver short waits, a counting run-loop pump and an adjustable clock.
 * The page helpers drive ScanPage and ReadLines, while CountCommands looks through the device's
 * own event list.
 */
#include "DriverTestSupport.h"

#include <chrono>
#include <thread>

#include "CDocUSBScanner.h"
#include "KestZQProtocolRecords.h"
#include "VirtualUsbTransport.h"

namespace drivertest {

namespace {

// Holds its transport by raw pointer, so the transport must outlive the device. The hook is looked
// up at each write, so a test may set or change onCommand after SetUp.
class HookedDevice : public kd::usb::IUsbDevice {
public:
    HookedDevice(std::shared_ptr<kd::usb::IUsbDevice> inner, HookedTransport* owner)
        : m_inner(std::move(inner)), m_owner(owner) {}
    uint16_t vendorId() const override { return m_inner->vendorId(); }
    uint16_t productId() const override { return m_inner->productId(); }
    uint32_t locationId() const override { return m_inner->locationId(); }
    kd::usb::Status open() override { return m_inner->open(); }
    void close() override { m_inner->close(); }
    kd::usb::Status bulkRead(void* b, uint32_t* n, uint32_t t1, uint32_t t2) override {
        return m_inner->bulkRead(b, n, t1, t2);
    }
    kd::usb::Status bulkWrite(const void* b, uint32_t n, uint32_t t1, uint32_t t2) override {
        const auto* bytes = static_cast<const uint8_t*>(b);
        // A write counts as a command only if its length and bytes 4 and 5 all match. The length
        // is compared first, so a shorter buffer is not indexed.
        if (n == kd::proto::kCommandContainerSize && bytes[4] == 0x00 && bytes[5] == 0x01 &&
            m_owner->onCommand) {
            const uint8_t* cdb = bytes + kd::proto::kCdbOffset;
            int32_t kind = -1;
            if (cdb[0] == kd::proto::kOpRead10) kind = kd::proto::DataKindFromCode(cdb[2], cdb[4], cdb[5]);
            // Runs before the write is forwarded, so a change the hook makes to the device already
            // applies to this command.
            m_owner->onCommand(cdb[0], kind);
        }
        return m_inner->bulkWrite(b, n, t1, t2);
    }
    kd::usb::Status clearHalt(kd::usb::Endpoint e) override { return m_inner->clearHalt(e); }

private:
    std::shared_ptr<kd::usb::IUsbDevice> m_inner;
    HookedTransport* m_owner;
};

}  // namespace

std::vector<std::shared_ptr<kd::usb::IUsbDevice>> HookedTransport::enumerate(uint16_t vendorId,
                                                                             uint16_t productId) {
    std::vector<std::shared_ptr<kd::usb::IUsbDevice>> out;
    for (auto& d : VirtualScanner::VirtualUsbTransport(m_device).enumerate(vendorId, productId))
        out.push_back(std::make_shared<HookedDevice>(d, this));
    return out;
}

void DriverTest::SetUp() {
    device = std::make_shared<VirtualScanner::VirtualDevice>();
    transport = std::make_shared<HookedTransport>(device);
    // Must precede CreateScannerList, otherwise the driver would not be built on a hooked device.
    kd::usb::SetTransport(transport);
    SScannerDesc pattern;
    pattern.transportType = kd::usb::kTransportUSB;
    pattern.vendorId = kd::usb::kScannerVendorId;
    pattern.productId = kd::usb::kScannerProductId;
    auto list = CDocUSBScanner::CreateScannerList(&pattern);
    // A failed assertion leaves SetUp with driver still null, which is why TearDown tests it.
    ASSERT_EQ(list.size(), 1u);
    driver = std::make_unique<CKestZQ>(list[0]);
    SDriverTuning tuning;
    tuning.hostSleepMs = 1;
    tuning.runLoopSlice = 0.001;
    tuning.pausePollMs = 2;
    tuning.pauseTestUnitReadyMs = 20;
    tuning.zapKeyPollMs = 0;
    tuning.imagePollMs = 1;
    driver->SetTuning(tuning);
    driver->SetRunLoopPump([this](double) { ++pumpCalls; });
    // Seconds of the steady clock plus an offset: storing 60 in clockOffset makes the driver see a
    // minute pass without waiting. The offset is atomic, so it can be moved while another thread
    // reads the clock.
    driver->SetClock([this] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count() + clockOffset.load();
    });
}

void DriverTest::TearDown() {
    if (driver) {
        // The scan is stopped and finished before the session closes, and the driver is destroyed
        // while its transport and the fixture its lambdas point to still exist.
        driver->AbortScan();
        driver->FinishScan();
        driver->CloseSession();
    }
    driver.reset();
    kd::usb::SetTransport(nullptr);
}

tagScanParam DriverTest::GreyParam() {
    tagScanParam p;
    p.resolution = 300;
    p.left = 0;
    p.top = 0;
    // Lengths count 1200 to the inch: 2400 is two inches, or 600 lines at 300 dpi, and 10208 comes
    // to 2552 pixels.
    p.width = 10208;
    p.length = 2400;
    p.pixelType = kPixelTypeGray;
    p.orientation = 1;
    // Neutral tone: the middle brightness index and contrast index.
    p.brightnessFront = p.brightnessBack = 128;
    p.contrastFront = p.contrastBack = 4;
    return p;
}

void DriverTest::LoadSheets(int count, VirtualScanner::VirtualSheet::Kind kind) {
    // Sheets are numbered from 1 in each call, so two calls with a count of 2 load numbers 1, 2,
    // 1, 2.
    for (int i = 0; i < count; ++i) device->loadSheet(VirtualScanner::VirtualSheet::Generate(kind, uint32_t(i + 1)));
}

uint32_t DriverTest::ScanAndReadPage(tagScanParam* page, uint32_t dstBytesPerLine) {
    const uint32_t error = driver->ScanPage(page);
    return error != 0 ? error : ReadPage(dstBytesPerLine).error;
}

PageRead DriverTest::ReadPage(uint32_t dstBytesPerLine) {
    PageRead page;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<uint8_t> chunk(size_t(dstBytesPerLine) * 256);
    while (std::chrono::steady_clock::now() < deadline) {
        // ReadLines takes the room in the chunk and overwrites it with the lines delivered, so the
        // 256 is set anew each time. Only delivered lines are appended, as the last chunk may be
        // partly filled.
        uint32_t lines = 256;
        page.error = driver->ReadLines(chunk.data(), dstBytesPerLine, &lines);
        if (page.error != 0 || lines == 0) return page;
        page.data.insert(page.data.end(), chunk.begin(), chunk.begin() + long(size_t(lines) * dstBytesPerLine));
        page.lines += lines;
    }
    // Marks the test as failed but carries on: the caller gets the lines read so far.
    ADD_FAILURE() << "page not finished in 30 s";
    return page;
}

size_t DriverTest::CountCommands(uint8_t opcode, int32_t readKind) const {
    size_t n = 0;
    for (const auto& e : device->events())
        if (e.type == VirtualScanner::DeviceEvent::Command && e.opcode == opcode &&
            (readKind < 0 || e.readKind == readKind))
            ++n;
    return n;
}

bool DriverTest::WaitFor(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look catches a condition that came true during the final sleep, and checks it once
    // when seconds is 0.
    return condition();
}

}  // namespace drivertest
