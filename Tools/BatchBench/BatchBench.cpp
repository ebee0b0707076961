// End-to-end cost of scanning: a batch of A4 sheets scanned in colour at 300 dpi, both sides,
// with deskew and automatic size, by twain-scan through the T20 data source from the virtual
// scanner, whose USB pipe carries at most the given rate (35 MB/s, a USB 2.0 bulk pipe, by
// default). Prints the raw image data, the time that data alone needs at that rate, the wall
// time of the batch, the overhead of everything else over the raw time, and how soon the first
// page was written. A bench program run by hand (see the README beside it), not a test.
//
//   scan-batch-bench [--sheets N] [--rate MB/S] [--transfer memory|file|native] [--keep DIR]
//                    [--sheet SHEET] [--sources DIR]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchRun.h"
#include "VirtualDevice.h"
#include "VirtualSheet.h"
#include "kd/Twain.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Slants the sheets lie at on the feed, in turn: deskew has real work on most of them.
constexpr double kSlants[] = {0.0, 1.5, -2.5, 0.8, -1.2};
// An A4 page at 300 dpi is 2480 x 3508 pixels; a finished page may differ by the edge the
// size detection keeps, but by no more than 2 mm.
constexpr int kA4Width = 2480, kA4Length = 3508, kSizeTolerance = 24;

struct Options {
    int sheets = 10;
    double rate = 35.0;  // MB/s
    std::string transfer = "memory";
    std::string keep;
    std::string sheet;   // empty: generated text pages
    std::string sources = KD_STAGE_TWAIN;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: scan-batch-bench [--sheets N] [--rate MB/S] [--transfer memory|file|native]\n"
                 "                        [--keep DIR] [--sheet SHEET] [--sources DIR]\n"
                 "  --sheets N      sheets in the batch (default 10)\n"
                 "  --rate MB/S     the scanner's USB pipe, megabytes (10^6 bytes) a second (default 35)\n"
                 "  --transfer      how twain-scan takes the pages (default memory, written as PNM)\n"
                 "  --keep DIR      keep the pages in DIR (default: a temporary folder, removed)\n"
                 "  --sheet SHEET   a virtual-scanner sheet for every sheet of the batch (default:\n"
                 "                  generated A4 text pages, printed on both sides, fed at slants\n"
                 "                  from -2.5 to 1.5 degrees)\n"
                 "  --sources DIR   the data sources' folder (default: the build's stage), to compare\n"
                 "                  another build of the data source\n");
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--sheets" && v) {
            o.sheets = std::atoi(v);
            if (o.sheets < 1 || o.sheets > 500) return false;
        } else if (a == "--rate" && v) {
            o.rate = std::atof(v);
            if (!(o.rate > 0.01 && o.rate < 100000)) return false;
        } else if (a == "--transfer" && v) {
            o.transfer = v;
            if (o.transfer != "memory" && o.transfer != "file" && o.transfer != "native") return false;
        } else if (a == "--keep" && v) {
            o.keep = v;
        } else if (a == "--sheet" && v) {
            o.sheet = v;
        } else if (a == "--sources" && v) {
            o.sources = v;
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

struct PageLine {
    int page = 0;
    int width = 0, height = 0;
    double at = 0;  // seconds after twain-scan started
};

// "twain-scan: page 3: /path/page-003.ppm (2480x3508)" or "... (2480x3508, 123 bytes)".
bool ParsePageLine(const std::string& line, PageLine& out) {
    static const char prefix[] = "twain-scan: page ";
    if (line.rfind(prefix, 0) != 0) return false;
    out.page = std::atoi(line.c_str() + sizeof prefix - 1);
    const size_t open = line.rfind('(');
    if (open == std::string::npos || std::sscanf(line.c_str() + open, "(%dx%d", &out.width, &out.height) != 2)
        return false;
    return out.page > 0;
}

struct Run {
    int exitCode = -1;
    double seconds = 0;
    double userCpu = 0, systemCpu = 0;
    std::vector<PageLine> pages;
    std::string err;
    Clock::time_point start;
};

// Runs twain-scan to its end with the given environment; stops it (and only it) after the
// time-out.
Run RunTwainScan(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                 const std::string& errorFile, double timeoutSeconds) {
    Run run;
    // Standard output comes through a pipe, line by line, so each page is timed as it is
    // written; standard error goes to a file beside the pages.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    run.start = Clock::now();
    const pid_t pid = kdbench::Spawn(args, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        run.err = "cannot start " + args.front();
        return run;
    }
    std::string pending;
    const auto deadline = run.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    bool ended = false;
    pollfd fd{out[0], POLLIN, 0};
    while (!ended && Clock::now() < deadline) {
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        ended = n <= 0;
        if (ended) break;
        const double now = std::chrono::duration<double>(Clock::now() - run.start).count();
        pending.append(buf, size_t(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            PageLine page;
            if (!ParsePageLine(pending.substr(0, nl), page)) continue;
            page.at = now;
            run.pages.push_back(page);
        }
    }
    ::close(out[0]);
    if (!ended) {
        run.err += "scan-batch-bench: twain-scan did not end in time; stopped\n";
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
    run.userCpu = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
    run.systemCpu = double(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* f = std::fopen(errorFile.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) run.err.append(buf, n);
        std::fclose(f);
    }
    return run;
}

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        Usage();
        return 2;
    }
    kdbench::RunFolders folders;
    if (!kdbench::MakeRunFolders("scan-batch-bench", &folders)) return 1;
    const fs::path root = folders.root;
    const fs::path output = o.keep.empty() ? root / "pages" : fs::absolute(o.keep);
    std::error_code ec;
    fs::create_directories(output, ec);

    VirtualScanner::DeviceConfig config;
    config.linkBytesPerSecond = o.rate * 1e6;
    auto device = std::make_shared<VirtualScanner::VirtualDevice>(config);
    for (int i = 0; i < o.sheets; ++i) {
        char sheetName[64];
        std::snprintf(sheetName, sizeof sheetName, "gen:text:%d@%g", i + 1, kSlants[size_t(i) % std::size(kSlants)]);
        std::string error;
        auto sheet = VirtualScanner::VirtualSheet::Parse(o.sheet.empty() ? sheetName : o.sheet, &error);
        if (!sheet) {
            std::fprintf(stderr, "scan-batch-bench: %s\n", error.c_str());
            return 2;
        }
        device->loadSheet(sheet);
    }
    kdbench::DaemonThread daemon(device);
    std::string error;
    if (!daemon.start(&error)) {
        std::fprintf(stderr, "scan-batch-bench: %s\n", error.c_str());
        return 1;
    }
    const std::map<std::string, std::string> env = kdbench::ChildEnvironment(folders);
    const std::vector<std::string> args = {KD_TWAIN_SCAN, "--source-folder", o.sources, "--color",
                                           "--resolution", "300", "--duplex", "--deskew", "--auto-size",
                                           "--transfer", o.transfer, "--output", output.string(),
                                           "--timeout", "600"};
    const Run run = RunTwainScan(args, env, (root / "twain-scan.err").string(), 900);

    daemon.stop();
    const VirtualScanner::LinkCounts link = device->linkCounts();
    const std::vector<VirtualScanner::DeviceEvent> events = device->events();
    // The pages kept with --keep live outside this folder.
    fs::remove_all(root, ec);

    const int expectedPages = 2 * o.sheets;
    int offSize = 0;
    for (const PageLine& p : run.pages)
        if (std::abs(p.width - kA4Width) > kSizeTolerance || std::abs(p.height - kA4Length) > kSizeTolerance) ++offSize;

    Clock::time_point firstScan{};
    for (const auto& e : events)
        if (e.type == VirtualScanner::DeviceEvent::Command && e.opcode == kd::proto::kOpScan) {
            firstScan = e.at;
            break;
        }
    const double rate = o.rate * 1e6;
    const double raw = double(link.imageBytesIn) / rate;
    const double overhead = raw > 0 ? (run.seconds - raw) / raw * 100.0 : 0.0;
    const double firstPage = run.pages.empty() ? 0.0 : run.pages.front().at;
    const bool scanned = link.imageBytesIn > 0;
    const double startUp = scanned ? Seconds(run.start, link.firstImageAt) : 0.0;
    const double scanning = scanned ? Seconds(link.firstImageAt, link.lastImageAt) : 0.0;
    const double tail = scanned ? run.seconds - Seconds(run.start, link.lastImageAt) : 0.0;
    const double firstSheetRaw = raw / o.sheets;

    std::printf("scan-batch-bench: %d sheets (%s), colour, 300 dpi, both sides, deskew, automatic size,\n"
                "  %s transfer; the scanner's pipe carries %.1f MB/s\n",
                o.sheets, o.sheet.empty() ? "A4 text printed on both sides, fed at -2.5 to 1.5 degrees" : o.sheet.c_str(),
                o.transfer.c_str(), o.rate);
    std::printf("raw image data          %9.1f MB (all data to the host %.1f MB, from it %.1f MB)\n",
                link.imageBytesIn / 1e6, link.bytesIn / 1e6, link.bytesOut / 1e6);
    std::printf("raw time at %5.1f MB/s  %9.2f s\n", o.rate, raw);
    std::printf("wall time of the batch  %9.2f s (twain-scan's start to its end)\n", run.seconds);
    std::printf("overhead                %9.1f %%\n", overhead);
    if (!run.pages.empty()) {
        std::printf("first page              %9.2f s after the start", firstPage);
        if (scanned)
            std::printf(", %.2f s after the scanner's first image byte (a sheet's raw data alone: %.2f s)",
                        firstPage - startUp, firstSheetRaw);
        std::printf("\n");
    }
    if (scanned) {
        std::printf("  start-up              %9.2f s (start to the first image byte%s)\n", startUp,
                    firstScan != Clock::time_point{} ? "" : "; no SCAN seen");
        std::printf("  scanning              %9.2f s (first to last image byte: %.1f MB/s)\n", scanning,
                    scanning > 0 ? link.imageBytesIn / 1e6 / scanning : 0.0);
        std::printf("  tail                  %9.2f s (last image byte to the end)\n", tail);
    }
    std::printf("twain-scan CPU          %9.2f s user, %.2f s system (%.2f s a sheet)\n", run.userCpu, run.systemCpu,
                (run.userCpu + run.systemCpu) / o.sheets);
    std::printf("pages                   %9d of %d written", int(run.pages.size()), expectedPages);
    if (offSize) std::printf(", %d not A4 within 2 mm", offSize);
    std::printf("\n  written at (s after the first image byte):");
    for (const PageLine& p : run.pages) std::printf(" %.2f", p.at - startUp);
    std::printf("\n  raw data of each sheet over the pipe ends at about:");
    for (int i = 1; i <= o.sheets; ++i) std::printf(" %.2f", raw * i / o.sheets);
    std::printf("\n");

    if (run.exitCode != 0) {
        std::fprintf(stderr, "scan-batch-bench: twain-scan ended with %d\n%s", run.exitCode, run.err.c_str());
        return 1;
    }
    if (int(run.pages.size()) != expectedPages || (o.sheet.empty() && offSize > 0)) {
        std::fprintf(stderr, "scan-batch-bench: the batch did not give %d A4 pages\n%s", expectedPages, run.err.c_str());
        return 1;
    }
    return 0;
}
