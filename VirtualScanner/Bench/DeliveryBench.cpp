// Delivery rate of the virtual scanner: A4 sheets at 300 dpi, colour, both sides, read as the
// driver's reader thread reads them (READ of 2 MiB at a time until the sheet ends), first
// straight from the device core, then through the daemon's socket in a private runtime
// folder. Prints megabytes (10^6 bytes) of raw data per second for each. With a RATE (MB/s)
// the device's pipe carries at most that much, as a USB bus would: what a reader that asks
// for the next block at once then gets shows how close to the pipe's rate a host can stay.
//
//   virtual-scanner-bench [SHEETS [RATE]]        (default 6 sheets, no rate)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "CKestZQProtocol.h"
#include "ScannerDaemon.h"
#include "VirtualScannerClient.h"
#include "VirtualUsbTransport.h"

using namespace kd::proto;

namespace {

constexpr uint32_t kReadSize = 0x200000;

// Scans `sheets` sheets in one batch; the raw bytes delivered and the seconds it took.
bool ScanBatch(int sheets, uint64_t& bytes, double& seconds) {
    SScannerDesc pattern;
    pattern.transportType = kd::usb::kTransportUSB;
    pattern.vendorId = kd::usb::kScannerVendorId;
    pattern.productId = kd::usb::kScannerProductId;
    auto list = CDocUSBScanner::CreateScannerList(&pattern);
    if (list.empty()) return false;
    CKestZQProtocol scanner(list[0]);
    if (scanner.OpenSession()) return false;
    for (uint8_t id = 0; id < 2; ++id) {
        SWindowInfo w;
        w.windowId = id;
        w.xResolution = w.yResolution = 300;
        w.upperLeftY = -472;
        w.width = 10208;
        w.length = 14031 + 944;
        w.composition = kCompositionColour;
        w.bitsPerPixel = 8;
        if (scanner.ExecSetWindow(w)) return false;
    }
    SScanModeParam batch;
    batch.selector = 1;
    batch.p4 = 2;
    batch.p5 = 1;
    if (scanner.ExecDefineScanMode(batch)) return false;
    std::vector<uint8_t> buffer(kReadSize);
    const uint8_t ids[2] = {0, 1};
    const auto start = std::chrono::steady_clock::now();
    if (scanner.ExecScan(2, ids)) return false;
    bytes = 0;
    for (int sheet = 0; sheet < sheets; ++sheet) {
        for (;;) {
            uint32_t valid = 0;
            bool ended = false;
            if (scanner.ReadImageData(buffer.data(), kReadSize, &valid, &ended)) return false;
            bytes += valid;
            if (ended) break;
        }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scanner.CloseSession();
    return true;
}

void Report(const char* how, int sheets, uint64_t bytes, double seconds) {
    std::printf("%-10s %d sheets, %.1f MB in %.2f s: %.1f MB/s\n", how, sheets, bytes / 1e6, seconds,
                bytes / 1e6 / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int sheets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    VirtualScanner::DeviceConfig config;
    config.linkBytesPerSecond = argc > 2 ? std::max(0.0, std::atof(argv[2])) * 1e6 : 0.0;
    auto load = [&](VirtualScanner::VirtualDevice& device) {
        for (int i = 0; i < sheets; ++i)
            device.loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Text, uint32_t(i + 1)));
    };
    uint64_t bytes = 0;
    double seconds = 0;

    auto device = std::make_shared<VirtualScanner::VirtualDevice>(config);
    load(*device);
    kd::usb::SetTransport(std::make_shared<VirtualScanner::VirtualUsbTransport>(device));
    if (!ScanBatch(sheets, bytes, seconds)) {
        std::fprintf(stderr, "in-process scan failed\n");
        return 1;
    }
    Report("in process", sheets, bytes, seconds);

    char folder[] = "/tmp/vs-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    auto served = std::make_shared<VirtualScanner::VirtualDevice>(config);
    load(*served);
    VirtualScanner::ScannerDaemon daemon(served);
    std::string error;
    if (!daemon.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    volatile std::sig_atomic_t stop = 0;
    std::thread serving([&] { daemon.run(&stop); });
    kd::usb::SetTransport(std::make_shared<VirtualScanner::DaemonUsbTransport>());
    const bool ok = ScanBatch(sheets, bytes, seconds);
    stop = 1;
    serving.join();
    kd::usb::SetTransport(nullptr);
    std::string cleanup = std::string(folder) + "/kesto-virtual-scanner";
    ::rmdir(cleanup.c_str());
    ::rmdir(folder);
    if (!ok) {
        std::fprintf(stderr, "scan over the socket failed\n");
        return 1;
    }
    Report("socket", sheets, bytes, seconds);
    return 0;
}
