// The model driver on an in-process virtual scanner, with fast host waits and a clock the
// test can move forward.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CKestZQ.h"
#include "VirtualDevice.h"

namespace drivertest {

// Passes every transfer to the virtual scanner; onCommand sees each command container first.
class HookedTransport : public kd::usb::IUsbTransport {
public:
    explicit HookedTransport(std::shared_ptr<VirtualScanner::VirtualDevice> device) : m_device(std::move(device)) {}
    std::vector<std::shared_ptr<kd::usb::IUsbDevice>> enumerate(uint16_t vendorId, uint16_t productId) override;
    // opcode, READ data kind (-1 for other commands)
    std::function<void(uint8_t, int32_t)> onCommand;

private:
    std::shared_ptr<VirtualScanner::VirtualDevice> m_device;
};

struct PageRead {
    uint32_t error = 0;
    uint32_t lines = 0;
    std::vector<uint8_t> data;   // lines × the destination's bytes per line
};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A grey (pixel type 1) scan of the full width at 300 dpi, two inches long.
    static tagScanParam GreyParam();
    void LoadSheets(int count, VirtualScanner::VirtualSheet::Kind kind = VirtualScanner::VirtualSheet::Kind::Text);
    // Reads the current page until the driver has no more lines, an error or 30 s.
    PageRead ReadPage(uint32_t dstBytesPerLine);
    // Scans the next page and reads it: the scan's error, else the reading's (0: the page
    // came whole).
    uint32_t ScanAndReadPage(tagScanParam* page, uint32_t dstBytesPerLine);
    size_t CountCommands(uint8_t opcode, int32_t readKind = -1) const;
    // Waits up to `seconds` for the condition.
    static bool WaitFor(const std::function<bool()>& condition, double seconds = 10.0);

    std::shared_ptr<VirtualScanner::VirtualDevice> device;
    std::shared_ptr<HookedTransport> transport;
    std::unique_ptr<CKestZQ> driver;
    std::atomic<double> clockOffset{0.0};
    std::atomic<int> pumpCalls{0};
};

}  // namespace drivertest
