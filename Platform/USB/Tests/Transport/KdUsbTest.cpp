// The platform transport: libusb results, location ids, the udev rule, and the running
// virtual scanner listed beside real devices.
#include <gtest/gtest.h>

#include <libusb.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include "CDocUSBScanner.h"
#include "KestZQUsbIds.h"
#include "VirtualScannerClient.h"
#include "kd/usb/KdUsb.h"

// posix_spawn takes the child's environment as an argument, and POSIX leaves it to the program to
// declare this variable.
extern char** environ;

using kd::usb::Status;

// Each row goes through two mappings, libusb code to Status and Status to scanner error. NO_DEVICE
// and NOT_FOUND stay apart in the first and meet at 0x100 in the second; -1234 stands for a code
// the switch does not list.
TEST(KdUsb, MapsLibusbResults) {
    struct Case {
        int code;
        Status status;
        uint32_t scannerError;
    } cases[] = {
        {LIBUSB_SUCCESS, Status::Success, 0},
        {LIBUSB_ERROR_PIPE, Status::PipeStalled, 0x1000},
        {LIBUSB_ERROR_TIMEOUT, Status::Timeout, 0xA0000},
        {LIBUSB_ERROR_NO_DEVICE, Status::NoDevice, 0x100},
        {LIBUSB_ERROR_NOT_FOUND, Status::NotFound, 0x100},
        {LIBUSB_ERROR_BUSY, Status::Busy, 0x200},
        {LIBUSB_ERROR_IO, Status::IoError, 0x300},
        {LIBUSB_ERROR_ACCESS, Status::Access, 0xF0000},
        {LIBUSB_ERROR_OVERFLOW, Status::Overflow, 0xF0000},
        {LIBUSB_ERROR_NO_MEM, Status::NoMemory, 0xF0000},
        {LIBUSB_ERROR_OTHER, Status::Other, 0xF0000},
        {-1234, Status::Other, 0xF0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kd::usb::StatusFromLibusb(c.code), c.status) << c.code;
        EXPECT_EQ(CDocUSBScanner::MapStatus(kd::usb::StatusFromLibusb(c.code)), c.scannerError) << c.code;
    }
}

TEST(KdUsb, LocationIdPacksBusAndPortPath) {
    const uint8_t ports[] = {1, 4, 2};
    // Bus 3 goes to the top byte, then 1 << 20, 4 << 16 and 2 << 12 give 0x03142000.
    EXPECT_EQ(kd::usb::LocationIdFromPorts(3, ports, 3), 0x03142000u);
    EXPECT_EQ(kd::usb::LocationIdFromPorts(0xFD, nullptr, 0), 0xFD000000u);
    const uint8_t deep[] = {1, 2, 3, 4, 5, 6, 7};
    // Six nibbles fit under the bus byte, so the seventh port is dropped.
    EXPECT_EQ(kd::usb::LocationIdFromPorts(1, deep, 7), 0x01123456u);
}

// The ids are formatted as four lower-case hex digits, the form the rule must hold. A rule file
// that cannot be read leaves the text empty and fails both searches; the staged copy is only
// checked to open.
TEST(KdUsb, UdevRuleNamesTheScannersIds) {
    std::ifstream in(std::string(KD_SOURCE_DIR) + "/Platform/USB/udev/60-t20-scanner.rules");
    std::stringstream text;
    text << in.rdbuf();
    char vendor[64], product[64];
    std::snprintf(vendor, sizeof vendor, "ATTR{idVendor}==\"%04x\"", kd::usb::kScannerVendorId);
    std::snprintf(product, sizeof product, "ATTR{idProduct}==\"%04x\"", kd::usb::kScannerProductId);
    EXPECT_NE(text.str().find(vendor), std::string::npos);
    EXPECT_NE(text.str().find(product), std::string::npos);
    std::ifstream staged(std::string(KD_STAGE_DIR) + "/share/udev/rules.d/60-t20-scanner.rules");
    EXPECT_TRUE(staged.good());
}

// Needs a machine with no matching scanner attached and no daemon running yet, since the list must
// start empty.
TEST(KdUsb, ListsTheRunningVirtualScannerAndOpensIt) {
    // The daemon's client is one the program hands in; without it the daemon is not listed.
    auto transport = kd::usb::CreateSystemTransport({std::make_shared<VirtualScanner::DaemonUsbTransport>()});
    auto realOnly = kd::usb::CreateSystemTransport();
    EXPECT_TRUE(transport->enumerate(kd::usb::kScannerVendorId, kd::usb::kScannerProductId).empty());

    std::string program = std::string(KD_STAGE_DIR) + "/bin/virtual-scanner";
    std::string serve = "serve";
    char* argv[] = {program.data(), serve.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    std::vector<std::shared_ptr<kd::usb::IUsbDevice>> list;
    // Up to 500 tries with 10 ms between them give the daemon about five seconds to come up.
    for (int i = 0; i < 500 && list.empty(); ++i) {
        list = transport->enumerate(kd::usb::kScannerVendorId, kd::usb::kScannerProductId);
        if (list.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(list.size(), 1u);
    // Flipping the lowest bit of the product id shows that the daemon's device is filtered by id
    // as well.
    EXPECT_TRUE(transport->enumerate(kd::usb::kScannerVendorId, kd::usb::kScannerProductId ^ 1).empty());
    EXPECT_TRUE(realOnly->enumerate(kd::usb::kScannerVendorId, kd::usb::kScannerProductId).empty());

    // CreateScannerList is handed a pattern and no transport, so the transport has to be installed
    // before it.
    kd::usb::SetTransport(transport);
    SScannerDesc pattern;
    pattern.transportType = kd::usb::kTransportUSB;
    pattern.vendorId = kd::usb::kScannerVendorId;
    pattern.productId = kd::usb::kScannerProductId;
    auto descs = CDocUSBScanner::CreateScannerList(&pattern);
    ASSERT_EQ(descs.size(), 1u);
    CDocUSBScanner scanner(descs[0]);
    EXPECT_EQ(scanner.OpenSession(), 0u);
    // Read in the layout of LocationIdFromPorts, this is bus 0x7E and first port 1.
    EXPECT_EQ(scanner.GetLocationID(), 0x7E100000u);
    scanner.CloseSession();
    kd::usb::SetTransport(nullptr);

    kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        // With WNOHANG waitpid returns 0 while the child still runs, and its pid once it has ended
        // and been reaped.
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The blocking wait after SIGKILL reaps the child; `ended` stays false, so a daemon that
    // ignored SIGTERM still fails the test.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(transport->enumerate(kd::usb::kScannerVendorId, kd::usb::kScannerProductId).empty());
}
