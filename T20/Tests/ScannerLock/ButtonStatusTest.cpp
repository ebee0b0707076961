// The panel-key status under the scanner lock, against the in-process virtual scanner.
#include <gtest/gtest.h>

#include <memory>

#include "Lock/CExclusiveLock.h"
#include "Core/GetZQButtonStatus.h"
#include "VirtualDevice.h"
#include "VirtualSheet.h"
#include "VirtualUsbTransport.h"

namespace {

// Checks the status, key value and location that GetZQButtonStatus gives for idle, key, card,
// missing-scanner, held-lock and I/O-error states. SetUp puts a fresh virtual device behind the
// USB transport, and TearDown takes the transport away so that the next test does not inherit it.
// Each test arranges the device, the transport or the scanner lock before the query, then reads
// the out values and the device's connection state or event log.
class ButtonStatus : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_shared<VirtualScanner::VirtualDevice>();
        kd::usb::SetTransport(std::make_shared<VirtualScanner::VirtualUsbTransport>(device));
    }
    void TearDown() override { kd::usb::SetTransport(nullptr); }
    std::shared_ptr<VirtualScanner::VirtualDevice> device;
};

struct KeyCase {
    const char* name;
    uint32_t keys;
    bool card;
    bool sheet;
    int expected;
};

}  // namespace

TEST_F(ButtonStatus, ReportsKeysAndTheCardOnlyBit) {
    // The card adds 0x10000 to the key value, so card plus start key gives 0x10000 | 1 = 0x10001.
    // A loaded sheet suppresses that bit.
    const KeyCase cases[] = {
        {"nothing", 0, false, false, 0},
        {"start key", 1, false, false, 1},
        {"stop key", 2, false, false, 2},
        {"card, empty feeder", 0, true, false, 0x10000},
        {"card and start key", 1, true, false, 0x10001},
        {"card with documents in the feeder", 0, true, true, 0},
        {"documents only", 0, false, true, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each row keeps the card, sheet and keys of one row out of the next.
        device = std::make_shared<VirtualScanner::VirtualDevice>();
        kd::usb::SetTransport(std::make_shared<VirtualScanner::VirtualUsbTransport>(device));
        device->setCard(c.card);
        if (c.sheet) device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Blank));
        if (c.keys != 0) device->pressKeys(c.keys);
        // Starting from -1 shows that an expected 0 was really written by the call.
        int keys = -1;
        int location = -1;
        EXPECT_EQ(GetZQButtonStatus(&keys, &location), kButtonStatusOK);
        EXPECT_EQ(keys, c.expected);
        EXPECT_EQ(static_cast<uint32_t>(location), device->locationId());
        EXPECT_FALSE(device->connected()) << "the session is closed after the query";
    }
}

TEST_F(ButtonStatus, NoScannerGivesMinusOneAndLocationZero) {
    kd::usb::SetTransport(nullptr);
    int keys = 7;
    int location = 7;
    EXPECT_EQ(GetZQButtonStatus(&keys, &location), kButtonStatusNoScanner);
    EXPECT_EQ(location, 0);
}

TEST_F(ButtonStatus, HeldLockGivesMinusTwoWithoutTouchingTheScanner) {
    SExclusiveLock* holder = CreateExclusiveLockObject(kScannerLockName);
    ASSERT_EQ(LockObject(holder, 1), 1);
    // Clearing the log here means that later events could only come from the refused query.
    device->clearEvents();
    int keys = 0;
    int location = 5;
    EXPECT_EQ(GetZQButtonStatus(&keys, &location), kButtonStatusLockUnavailable);
    EXPECT_EQ(location, 0);
    EXPECT_TRUE(device->events().empty()) << "no command reached the scanner";
    DestroyExclusiveLockObject(holder);
    EXPECT_EQ(GetZQButtonStatus(&keys, nullptr), kButtonStatusOK);
}

TEST_F(ButtonStatus, DeviceErrorGivesMinusThreeAndReleasesTheLock) {
    device->injectFault({VirtualScanner::FaultKind::IoError, VirtualScanner::FaultTarget{}});
    int keys = 0;
    EXPECT_EQ(GetZQButtonStatus(&keys, nullptr), kButtonStatusDeviceError);
    // A second lock object can take the lock only if the failed query let it go.
    SExclusiveLock* lock = CreateExclusiveLockObject(kScannerLockName);
    EXPECT_EQ(LockObject(lock, 0), 1);
    DestroyExclusiveLockObject(lock);
    EXPECT_FALSE(device->connected());
}
