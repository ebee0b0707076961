// End-to-end cost of scanning: a batch of A4 sheets printed on both sides, scanned from the
// virtual scanner, whose USB pipe carries at most the given rate (35 MB/s, a USB 2.0 bulk pipe,
// by default). By default the user's job runs: `Pellora --job 2`, the "Save as File" job of a
// fresh home (automatic colour, resolution and size, both sides, deskew, blank backs left out,
// one PDF with a text layer). `--host twain-scan` scans colour at 300 dpi with deskew and
// automatic size into raw image files instead. Prints the raw image data, the time that data
// alone needs at that rate (the bound no host can beat), the wall time of the batch, the
// overhead of everything else over the raw time, and when each page was written against the
// last raw byte of its sheet. A bench program run by hand (see the README beside it), not a test.
//
//   scan-batch-bench [--host pellora|twain-scan] [--sheets N] [--rate MB/S]
//                    [--transfer memory|file|native] [--keep DIR] [--sheet SHEET] [--sources DIR]
//                    [--program PATH]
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
#include "ScannerDaemon.h"
#include "VirtualDevice.h"
#include "VirtualSheet.h"
#include "kd/Twain.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Slants the sheets lie at on the feed, in turn: deskew has real work on most of them.
constexpr double kSlants[] = {0.0, 1.5, -2.5, 0.8, -1.2};
// An A4 page at 300 dpi is 2480 x 3508 pixels; a finished page may differ by the edge the
// size detection keeps, but by no more than 2 mm.
constexpr int kA4Width = 2480, kA4Length = 3508, kSizeTolerance = 24;

struct Options {
    std::string host = "pellora";
    int sheets = 10;
    double rate = 35.0;  // MB/s
    std::string transfer = "memory";
    std::string keep;
    std::string sheet;   // empty: generated text pages
    std::string sources = KD_STAGE_TWAIN;
    std::string program = KD_STAGE_BIN "/Pellora";  // another build's staged Pellora, to compare builds
};

void Usage() {
    std::fprintf(stderr,
                 "usage: scan-batch-bench [--host pellora|twain-scan] [--sheets N] [--rate MB/S]\n"
                 "                        [--transfer memory|file|native] [--keep DIR] [--sheet SHEET]\n"
                 "                        [--sources DIR] [--program PATH]\n"
                 "  --host          pellora (default): the user's \"Save as File\" job, one PDF with a\n"
                 "                  text layer; twain-scan: colour 300 dpi raw image files\n"
                 "  --sheets N      sheets in the batch (default 10)\n"
                 "  --rate MB/S     the scanner's USB pipe, megabytes (10^6 bytes) a second (default 35)\n"
                 "  --transfer      twain-scan: how it takes the pages (default memory, written as PNM)\n"
                 "  --keep DIR      keep the pages in DIR (default: a temporary folder, removed)\n"
                 "  --sheet SHEET   a virtual-scanner sheet for every sheet of the batch (default:\n"
                 "                  generated A4 text pages, printed on both sides, fed at slants\n"
                 "                  from -2.5 to 1.5 degrees)\n"
                 "  --sources DIR   twain-scan: the data sources' folder (default: the build's stage),\n"
                 "                  to compare another build of the data source\n"
                 "  --program PATH  pellora: another build's staged Pellora (it runs with that\n"
                 "                  build's data source), to compare builds\n");
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--host" && v) {
            o.host = v;
            if (o.host != "pellora" && o.host != "twain-scan") return false;
        } else if (a == "--sheets" && v) {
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
        } else if (a == "--program" && v) {
            o.program = v;
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

struct PageLine {
    int page = 0;
    int width = 0, height = 0;  // 0 when the host does not say
    double at = 0;  // seconds after the host started
};

// twain-scan: "twain-scan: page 3: /path/page-003.ppm (2480x3508)" or "... (2480x3508, 123 bytes)".
bool ParseTwainScanPage(const std::string& line, PageLine& out) {
    static const char prefix[] = "twain-scan: page ";
    if (line.rfind(prefix, 0) != 0) return false;
    out.page = std::atoi(line.c_str() + sizeof prefix - 1);
    const size_t open = line.rfind('(');
    if (open == std::string::npos || std::sscanf(line.c_str() + open, "(%dx%d", &out.width, &out.height) != 2)
        return false;
    return out.page > 0;
}

// Pellora without a window says what it does on its standard error, one line each: "Pages
// scanned: N" as a page arrives from the data source, "Page K of N: recognising text…" and
// "Page K of N: writing…" as the writer takes page K, and its states ("scan finished (state
// 5)"). Page K is written when the next line after its "writing" line comes.
class PelloraProgress {
public:
    void line(const std::string& text, double at) {
        static const char prefix[] = "Pellora: ";
        if (text.rfind(prefix, 0) != 0) return;
        const std::string said = text.substr(sizeof prefix - 1);
        int n = 0, of = 0;
        const bool page = std::sscanf(said.c_str(), "Page %d of %d", &n, &of) == 2;
        // The count of pages in a line grows while the scan goes on: "Page 2 of 2: writing…"
        // then "Page 2 of 3: writing…" is the same page.
        if (m_writing > 0 && !(page && n == m_writing)) {
            written.push_back({m_writing, 0, 0, at});
            m_writing = 0;
        }
        if (std::sscanf(said.c_str(), "Pages scanned: %d", &n) == 1) {
            while (int(scanned.size()) < n) scanned.push_back(at);
        } else if (page && said.find("writing") != std::string::npos) {
            m_writing = n;
        }
    }
    void end(double at) {
        if (m_writing > 0) written.push_back({m_writing, 0, 0, at});
        m_writing = 0;
    }

    std::vector<double> scanned;    // when page k + 1 reached the application
    std::vector<PageLine> written;  // in the order written

private:
    int m_writing = 0;
};

struct Run {
    int exitCode = -1;
    double seconds = 0;
    double userCpu = 0, systemCpu = 0;
    std::vector<PageLine> pages;    // written pages, in order
    std::vector<double> scanned;    // pages reaching the host (Pellora only)
    std::string output;             // everything the host said
    Clock::time_point start;
};

// Runs the host to its end with the given environment, its standard output and error read
// line by line as they come, so each page is timed as it is written; stops it (and only it)
// after the time-out.
Run RunHost(const Options& o, const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            double timeoutSeconds) {
    Run run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    run.start = Clock::now();
    const pid_t pid = kdbench::Spawn(args, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        run.output = "cannot start " + args.front() + "\n";
        return run;
    }
    PelloraProgress progress;
    const bool pellora = o.host == "pellora";
    std::string pending;
    const auto deadline = run.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    // The host has ended when it is reaped, not when the pipe closes: the agent Pellora
    // starts beside it keeps the pipe open.
    bool ended = false, reaped = false;
    int status = 0;
    rusage usage{};
    pollfd fd{out[0], POLLIN, 0};
    while (!ended && Clock::now() < deadline) {
        if (!reaped && ::wait4(pid, &status, WNOHANG, &usage) == pid) {
            reaped = true;
            run.seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
        }
        if (::poll(&fd, 1, reaped ? 0 : 20) <= 0) {
            ended = reaped;
            continue;
        }
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        ended = n <= 0;
        if (ended) break;
        const double now = std::chrono::duration<double>(Clock::now() - run.start).count();
        pending.append(buf, size_t(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            run.output += line + "\n";
            PageLine page;
            if (pellora) {
                progress.line(line, now);
            } else if (ParseTwainScanPage(line, page)) {
                page.at = now;
                run.pages.push_back(page);
            }
        }
    }
    ::close(out[0]);
    if (!reaped) {
        if (!ended) {
            run.output += "scan-batch-bench: the host did not end in time; stopped\n";
            ::kill(pid, SIGKILL);
        }
        ::wait4(pid, &status, 0, &usage);
        run.seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
    }
    if (pellora) {
        progress.end(run.seconds);
        run.pages = progress.written;
        run.scanned = progress.scanned;
    }
    run.userCpu = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
    run.systemCpu = double(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The PDF files under a folder.
std::vector<fs::path> PdfFilesUnder(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".pdf") found.push_back(it->path());
    return found;
}

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        Usage();
        return 2;
    }
    const bool pellora = o.host == "pellora";
    kdbench::RunFolders folders;
    if (!kdbench::MakeRunFolders("scan-batch-bench", &folders)) return 1;
    // The scanner and the host's settings are this run's own: a private runtime folder for
    // the scanner's socket, a fresh home for the settings (the default job list).
    const fs::path root = folders.root, runtime = folders.runtime, home = folders.home;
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

    std::map<std::string, std::string> env = kdbench::ChildEnvironment(folders);
    std::vector<std::string> args;
    if (pellora) {
        // As scripts/main-job runs it: the text recognizer's worker threads spin while they
        // wait, so on a shared machine one thread each (a caller's own setting wins).
        if (!std::getenv("OMP_THREAD_LIMIT")) env["OMP_THREAD_LIMIT"] = "1";
        args = {o.program, "--job", "2", "--timeout", "600"};
    } else {
        args = {KD_TWAIN_SCAN, "--source-folder", o.sources, "--color", "--resolution", "300", "--duplex",
                "--deskew", "--auto-size", "--transfer", o.transfer, "--output", output.string(), "--timeout", "600"};
    }
    const Run run = RunHost(o, args, env, 900);

    daemon.stop();
    if (pellora) kdbench::EndOwnCopies(fs::path(o.program).parent_path() / "PerchApp", runtime);
    const VirtualScanner::LinkCounts link = device->linkCounts();
    const std::vector<VirtualScanner::DeviceEvent> events = device->events();
    std::vector<fs::path> documents;
    if (pellora) {
        documents = PdfFilesUnder(home);
        if (!o.keep.empty())
            for (fs::path& d : documents) {
                fs::rename(d, output / d.filename(), ec);
                d = output / d.filename();
            }
    }
    // The pages kept with --keep live outside this folder.
    fs::remove_all(root, ec);

    const int expectedPages = 2 * o.sheets;
    int offSize = 0;
    for (const PageLine& p : run.pages)
        if (p.width && (std::abs(p.width - kA4Width) > kSizeTolerance || std::abs(p.height - kA4Length) > kSizeTolerance))
            ++offSize;

    Clock::time_point firstScan{};
    for (const auto& e : events)
        if (e.type == VirtualScanner::DeviceEvent::Command && e.opcode == kd::proto::kOpScan) {
            firstScan = e.at;
            break;
        }
    const double rate = o.rate * 1e6;
    const double raw = double(link.imageBytesIn) / rate;
    const double overhead = raw > 0 ? (run.seconds - raw) / raw * 100.0 : 0.0;
    const bool scanned = link.imageBytesIn > 0;
    const double startUp = scanned ? Seconds(run.start, link.firstImageAt) : 0.0;
    const double scanning = scanned ? Seconds(link.firstImageAt, link.lastImageAt) : 0.0;
    const double tail = scanned ? run.seconds - Seconds(run.start, link.lastImageAt) : 0.0;
    const double firstSheetRaw = raw / o.sheets;
    // Each sheet's last raw byte, in seconds after the host started.
    std::vector<double> sheetEnds;
    for (const auto& t : link.sheetImageEndsAt) sheetEnds.push_back(Seconds(run.start, t));
    // Written pages by page number; with two pages a sheet, page k belongs to sheet (k - 1) / 2.
    std::map<int, double> writtenAt;
    for (const PageLine& p : run.pages) writtenAt.emplace(p.page, p.at);
    const bool twoASheet = int(writtenAt.size()) == expectedPages && int(sheetEnds.size()) == o.sheets;

    std::printf("scan-batch-bench: %s, %d sheets (%s), both sides; the scanner's pipe carries %.1f MB/s\n",
                pellora ? "Pellora --job 2 (\"Save as File\": automatic colour, resolution and size, deskew, "
                          "blank backs left out, one PDF with a text layer)"
                        : ("twain-scan, colour, 300 dpi, deskew, automatic size, " + o.transfer + " transfer").c_str(),
                o.sheets, o.sheet.empty() ? "A4 text printed on both sides, fed at -2.5 to 1.5 degrees" : o.sheet.c_str(),
                o.rate);
    std::printf("raw image data          %9.1f MB (all data to the host %.1f MB, from it %.1f MB)\n",
                link.imageBytesIn / 1e6, link.bytesIn / 1e6, link.bytesOut / 1e6);
    std::printf("raw time at %5.1f MB/s  %9.2f s (the bound: no host ends before its last byte)\n", o.rate, raw);
    std::printf("wall time of the batch  %9.2f s (the host's start to its end)\n", run.seconds);
    std::printf("overhead                %9.1f %% over the raw time (target <= 5 %%)\n", overhead);
    if (scanned) {
        std::printf("  start-up              %9.2f s (start to the first image byte%s)\n", startUp,
                    firstScan != Clock::time_point{} ? "" : "; no SCAN seen");
        std::printf("  scanning              %9.2f s (first to last image byte: %.1f MB/s)\n", scanning,
                    scanning > 0 ? link.imageBytesIn / 1e6 / scanning : 0.0);
        std::printf("  tail                  %9.2f s (last image byte to the end)\n", tail);
    }
    if (!run.pages.empty()) {
        const double first = run.pages.front().at;
        std::printf("first page written      %9.2f s after the start", first);
        if (!sheetEnds.empty())
            std::printf(", %.2f s after its sheet's last raw byte (target <= 0.5 s)", first - sheetEnds.front());
        else if (scanned)
            std::printf(", %.2f s after the first image byte (a sheet's raw data alone: %.2f s)", first - startUp,
                        firstSheetRaw);
        std::printf("\n");
    }
    if (twoASheet) {
        std::printf("per sheet (s after the start): last raw byte -> its two pages written (lag after the byte)\n");
        double worst = 0, sum = 0;
        for (int i = 0; i < o.sheets; ++i) {
            const double a = writtenAt[2 * i + 1], b = writtenAt[2 * i + 2];
            const double lag = std::max(a, b) - sheetEnds[size_t(i)];
            worst = std::max(worst, lag);
            sum += lag;
            std::printf("  sheet %2d  %7.2f -> %7.2f %7.2f  (%+.2f)", i + 1, sheetEnds[size_t(i)], a, b, lag);
            if (size_t(2 * i + 1) < run.scanned.size())
                std::printf("   sides reached the host at %.2f and %.2f", run.scanned[size_t(2 * i)],
                            run.scanned[size_t(2 * i + 1)]);
            std::printf("\n");
        }
        std::printf("  lag after the sheet's last raw byte: mean %.2f s, worst %.2f s\n", sum / o.sheets, worst);
    } else {
        std::printf("  written at (s after the start):");
        for (const PageLine& p : run.pages) std::printf(" %.2f", p.at);
        std::printf("\n  sheets' last raw bytes at:");
        for (double t : sheetEnds) std::printf(" %.2f", t);
        std::printf("\n");
    }
    std::printf("host CPU                %9.2f s user, %.2f s system (%.2f s a sheet)\n", run.userCpu, run.systemCpu,
                (run.userCpu + run.systemCpu) / o.sheets);
    std::printf("pages                   %9d of %d written", int(run.pages.size()), expectedPages);
    if (offSize) std::printf(", %d not A4 within 2 mm", offSize);
    if (pellora) std::printf(" into %d PDF file%s", int(documents.size()), documents.size() == 1 ? "" : "s");
    std::printf("\n");

    if (run.exitCode != 0) {
        std::fprintf(stderr, "scan-batch-bench: the host ended with %d\n%s", run.exitCode, run.output.c_str());
        return 1;
    }
    const bool allPages = int(run.pages.size()) == expectedPages && (!o.sheet.empty() || offSize == 0);
    if (!allPages || (pellora && documents.size() != 1)) {
        std::fprintf(stderr, "scan-batch-bench: the batch did not give %d A4 pages%s\n%s", expectedPages,
                     pellora ? " in one PDF file" : "", run.output.c_str());
        return 1;
    }
    return 0;
}
