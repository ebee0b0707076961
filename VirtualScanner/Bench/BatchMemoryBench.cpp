// Peak memory of a duplex colour batch through the real driver and image library, on the
// in-process virtual scanner: A4 text sheets at 600 dpi with page-size detection and deskew
// (the usual automatic setting). The host reads every line of every page into a page of its
// own and keeps the pages as a job does until it has written them: by default all of them (a
// job that writes its document at the end), with --hold N only the last N (a job whose writer
// keeps up but for N pages), with --hold 0 none. Each batch length runs in a process of its
// own, so that its peak resident size (VmHWM) is its own. What should stay flat in the batch
// length is what the driver and library hold beyond the host's pages, reported in finished
// sides of a sheet.
//
//   batch-memory-bench [--hold N] [RES [SHEETS...]]     default: every page held, 600 1 6
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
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

// One batch of `sheets` sheets, the host keeping the last `hold` pages (all when negative);
// prints one line, returns the process's exit status.
int runBatch(int res, int sheets, int hold) {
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

    // The resident size beyond the host's pages, sampled every 10 ms; with KD_BENCH_TRACE=1
    // also the resident size, the host's pages, raw data waiting and pooled bytes every 100 ms.
    std::atomic<bool> done{false};
    std::atomic<uint64_t> heldBytes{0};
    double beyondPeak = 0;
    const bool tracing = std::getenv("KD_BENCH_TRACE") != nullptr;
    std::thread sampler([&] {
        for (int tick = 0; !done.load(); ++tick) {
            const double rss = statusMiB("VmRSS");
            const double pages = double(heldBytes.load()) / 1048576.0;
            beyondPeak = std::max(beyondPeak, rss - pages);
            if (tracing && tick % 10 == 0)
                std::fprintf(stderr, "rss %7.1f pages %7.1f raw %7.1f pool %7.1f\n", rss, pages,
                             double(driver->BufferedBytes()) / 1048576.0,
                             double(Kdi::Ipvex::ImgAlloc::pooledBytes()) / 1048576.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    if (driver->OpenSession() != 0 || driver->StartScan(&p) != 0) {
        std::fprintf(stderr, "the scan did not start\n");
        return 2;
    }
    int pages = 0;
    uint64_t pageBytes = 0, largestPage = 0;
    std::deque<std::vector<uint8_t>> held;
    for (int i = 0; i < 2 * sheets; ++i) {
        tagScanParam page{};
        const uint32_t err = driver->ScanPage(&page);
        if (err != 0) {
            std::fprintf(stderr, "page %d: error 0x%x\n", i, err);
            done = true;
            sampler.join();
            return 2;
        }
        // The page as the host keeps it: every line read straight into its place.
        const uint32_t bpl = page.imageWidth * 3;
        std::vector<uint8_t> kept(size_t(bpl) * page.imageHeight);
        size_t at = 0;
        for (;;) {
            uint32_t lines = std::min<uint32_t>(256, uint32_t((kept.size() - at) / std::max<uint32_t>(bpl, 1)));
            if (lines == 0 || driver->ReadLines(kept.data() + at, bpl, &lines) != 0 || lines == 0) break;
            at += size_t(lines) * bpl;
        }
        driver->ScanComplete();
        kept.resize(at);
        pageBytes += at;
        largestPage = std::max<uint64_t>(largestPage, at);
        ++pages;
        if (hold != 0) {
            heldBytes += kept.size();
            held.push_back(std::move(kept));
        }
        while (hold >= 0 && int(held.size()) > hold) {
            heldBytes -= held.front().size();
            held.pop_front();
        }
    }
    driver->FinishScan();
    done = true;
    sampler.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    const double peak = statusMiB("VmHWM");
    const double after = statusMiB("VmRSS");
    // One finished side of the sheet: an A4 page in colour at the batch's resolution.
    const double side = 3.0 * (8.27 * res) * (11.69 * res) / 1048576.0;
    const double heldMiB = double(heldBytes.load()) / 1048576.0;
    std::printf("%4d dpi %2d sheets, %s: %3d pages, %7.1f MiB out (largest %.1f MiB); peak RSS %7.1f MiB "
                "(%.2f sides), beyond the host's pages at most %7.1f MiB (%.2f sides; one side %.1f MiB); "
                "RSS after the batch %6.1f MiB (host's pages %.1f MiB), pool %5.1f MiB; %.1f s wall, %.1f s CPU\n",
                res, sheets,
                hold < 0 ? "every page held" : hold == 0 ? "no page held" : ("last " + std::to_string(hold) + " held").c_str(),
                pages, double(pageBytes) / 1048576.0, double(largestPage) / 1048576.0, peak, peak / side, beyondPeak,
                beyondPeak / side, side, after, heldMiB, double(Kdi::Ipvex::ImgAlloc::pooledBytes()) / 1048576.0, wall,
                cpu);
    std::fflush(stdout);
    driver->CloseSession();
    driver.reset();
    kd::usb::SetTransport(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int hold = -1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--hold") == 0) {
        hold = std::atoi(argv[2]);
        first = 3;
    }
    const int res = argc > first ? std::atoi(argv[first]) : 600;
    std::vector<int> batches;
    for (int i = first + 1; i < argc; ++i) batches.push_back(std::atoi(argv[i]));
    if (batches.empty()) batches = {1, 6};
    int status = 0;
    for (int sheets : batches) {
        // Forked before any thread starts, so the child is a plain copy of this process.
        const pid_t child = fork();
        if (child < 0) return 2;
        if (child == 0) _exit(runBatch(res, sheets, hold));
        int rc = 0;
        if (waitpid(child, &rc, 0) != child || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) status = 1;
    }
    return status;
}
