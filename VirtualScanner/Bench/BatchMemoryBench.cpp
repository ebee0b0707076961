// Peak memory of a duplex colour batch through the real driver and image library, on the
// in-process virtual scanner: A4 text sheets at 600 dpi with page-size detection and deskew
// (the usual automatic setting), every line of every page read by a host that keeps nothing.
// Each batch length runs in a process of its own, so that its peak resident size (VmHWM) is
// its own; what should not grow with the batch length is the peak.
//
//   batch-memory-bench [RES [SHEETS...]]     default: 600 1 6
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CDocUSBScanner.h"
#include "CKestZQ.h"
#include "Core/ImgAlloc.h"
#include "KestZQUsbIds.h"
#include "VirtualDevice.h"
#include "VirtualUsbTransport.h"

namespace {

// A field of /proc/self/status in MiB ("VmHWM", "VmRSS").
double statusMiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    return -1;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One batch of `sheets` sheets; prints one line, returns the process's exit status.
int runBatch(int res, int sheets) {
    auto device = std::make_shared<VirtualScanner::VirtualDevice>();
    kd::usb::SetTransport(std::make_shared<VirtualScanner::VirtualUsbTransport>(device));
    SScannerDesc pattern;
    pattern.transportType = kd::usb::kTransportUSB;
    pattern.vendorId = kd::usb::kScannerVendorId;
    pattern.productId = kd::usb::kScannerProductId;
    auto list = CDocUSBScanner::CreateScannerList(&pattern);
    if (list.size() != 1) {
        std::fprintf(stderr, "no virtual scanner\n");
        return 2;
    }
    auto driver = std::make_unique<CKestZQ>(list[0]);
    SDriverTuning tuning;
    tuning.hostSleepMs = 1;
    tuning.imagePollMs = 1;
    tuning.runLoopSlice = 0.001;
    tuning.pausePollMs = 10;  // the buffering limits themselves stay the driver's
    driver->SetTuning(tuning);
    for (int i = 0; i < sheets; ++i)
        device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Text, uint32_t(i + 1)));

    tagScanParam p;
    p.resolution = uint32_t(res);
    p.width = 10208;
    p.length = 14031;  // an A4 window; the device follows the sheet
    p.pixelType = kPixelTypeRGB;
    p.orientation = 1;
    p.brightnessFront = p.brightnessBack = 128;
    p.contrastFront = p.contrastBack = 4;
    p.sides = 2;
    p.batchFeeding = 1;
    p.detectPageSize = 1;
    p.deskew = 1;

    // KD_BENCH_TRACE=1: resident size, raw data waiting and pooled bytes every 100 ms.
    std::atomic<bool> done{false};
    std::thread trace;
    if (std::getenv("KD_BENCH_TRACE"))
        trace = std::thread([&] {
            while (!done.load()) {
                std::fprintf(stderr, "rss %7.1f raw %7.1f pool %7.1f\n", statusMiB("VmRSS"),
                             double(driver->BufferedBytes()) / 1048576.0,
                             double(Kdi::Ipvex::ImgAlloc::pooledBytes()) / 1048576.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    if (driver->OpenSession() != 0 || driver->StartScan(&p) != 0) {
        std::fprintf(stderr, "the scan did not start\n");
        return 2;
    }
    int pages = 0;
    uint64_t pageBytes = 0;
    std::vector<uint8_t> chunk;
    for (int i = 0; i < 2 * sheets; ++i) {
        tagScanParam page{};
        const uint32_t err = driver->ScanPage(&page);
        if (err != 0) {
            std::fprintf(stderr, "page %d: error 0x%x\n", i, err);
            return 2;
        }
        const uint32_t bpl = page.imageWidth * 3;
        chunk.resize(size_t(bpl) * 256);
        for (;;) {
            uint32_t lines = 256;
            if (driver->ReadLines(chunk.data(), bpl, &lines) != 0 || lines == 0) break;
            pageBytes += uint64_t(lines) * bpl;
        }
        driver->ScanComplete();
        ++pages;
    }
    driver->FinishScan();
    done = true;
    if (trace.joinable()) trace.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    const double peak = statusMiB("VmHWM");
    const double after = statusMiB("VmRSS");
    // One sheet's raw data as the scanner sends it: both sides, 3 samples, the full feed width.
    const double rawSheet = 2.0 * 3.0 * (10208.0 * res / 1200) * (14031.0 * res / 1200) / 1048576.0;
    std::printf("%4d dpi %2d sheets: %3d pages, %7.1f MiB out; peak RSS %7.1f MiB (%.2f x one sheet's raw "
                "%.1f MiB); RSS after the batch %6.1f MiB, pool %5.1f MiB; %.1f s wall, %.1f s CPU\n",
                res, sheets, pages, double(pageBytes) / 1048576.0, peak, peak / rawSheet, rawSheet, after,
                double(Kdi::Ipvex::ImgAlloc::pooledBytes()) / 1048576.0, wall, cpu);
    std::fflush(stdout);
    driver->CloseSession();
    driver.reset();
    kd::usb::SetTransport(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int res = argc > 1 ? std::atoi(argv[1]) : 600;
    std::vector<int> batches;
    for (int i = 2; i < argc; ++i) batches.push_back(std::atoi(argv[i]));
    if (batches.empty()) batches = {1, 6};
    int status = 0;
    for (int sheets : batches) {
        // Forked before any thread starts, so the child is a plain copy of this process.
        const pid_t child = fork();
        if (child < 0) return 2;
        if (child == 0) _exit(runBatch(res, sheets));
        int rc = 0;
        if (waitpid(child, &rc, 0) != child || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) status = 1;
    }
    return status;
}
