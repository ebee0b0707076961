// Memory of the scanning application's window-less job over a long batch: `Pellora --job 2`
// (the factory "Save as File" job: both sides, a PDF with a text layer) scans a batch of
// generated A4 text sheets from the virtual scanner, whose USB pipe is either unlimited (a
// scanner faster than the writing) or limited to a rate. The resident size of the program is
// sampled while it runs; printed are its peak, its size at each tenth of the run, the pages
// written and the wall time. What should not grow with the batch is the size. A bench program
// run by hand (see the README beside it), not a test.
//
//   job-memory-bench [--sheets N] [--rate MB/S] [--program PATH] [--keep]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchRun.h"
#include "VirtualDevice.h"
#include "VirtualSheet.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int sheets = 50;
    double rate = 0;  // MB/s; 0: as fast as the host takes the data
    bool keep = false;
    std::string program = KD_PELLORA;  // another build's staged Pellora, to compare builds
};

void Usage() {
    std::fprintf(stderr,
                 "usage: job-memory-bench [--sheets N] [--rate MB/S] [--program PATH] [--keep]\n"
                 "  --sheets N     sheets in the batch (default 50), A4 text printed on both sides\n"
                 "  --rate MB/S    the scanner's USB pipe, megabytes (10^6 bytes) a second\n"
                 "                 (default: unlimited, a scanner faster than the writing)\n"
                 "  --program PATH another build's staged Pellora (default: this build's)\n"
                 "  --keep         keep the run's folder (the PDF and the program's log)\n");
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--keep") {
            o.keep = true;
            continue;
        }
        if (a == "--sheets" && v) {
            o.sheets = std::atoi(v);
            if (o.sheets < 1 || o.sheets > 1000) return false;
        } else if (a == "--program" && v) {
            o.program = v;
        } else if (a == "--rate" && v) {
            o.rate = std::atof(v);
            if (!(o.rate > 0.01 && o.rate < 100000)) return false;
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

// The resident size of a process in MiB; negative once it is gone.
double ResidentMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

// Set by SIGINT or SIGTERM: the job is stopped too, not left running on its own.
volatile std::sig_atomic_t gInterrupted = 0;

void Interrupt(int) { gInterrupted = 1; }

struct Sample {
    double at;   // seconds after the start
    double mib;  // resident size
};

struct Run {
    int exitCode = -1;
    double seconds = 0;
    double peakMiB = 0;  // the kernel's high-water mark of the resident size
    std::vector<Sample> samples;
};

// Runs the program to its end with the given environment, its output into `log`, sampling
// its resident size every 50 ms; stops it (and only it) after the time-out.
Run RunJob(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
           const std::string& log, double timeoutSeconds) {
    Run run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const Clock::time_point start = Clock::now();
    const pid_t pid = kdbench::Spawn(args, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    bool ended = false;
    while (!ended) {
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        if (at > timeoutSeconds || gInterrupted) {
            std::fprintf(stderr, "job-memory-bench: %s; the job is stopped\n",
                         gInterrupted ? "interrupted" : "the job did not end in time");
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        const double mib = ResidentMiB(pid);
        if (mib > 0) run.samples.push_back({at, mib});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = ::wait4(pid, &status, WNOHANG, &usage) == pid;
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Pages of the PDF files under a folder: the page tree's count of each.
int PdfPages(const fs::path& folder, int* files) {
    int pages = 0;
    *files = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
        ++*files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = bytes.find("/Type /Pages");
        const size_t count = at == std::string::npos ? at : bytes.find("/Count ", at);
        if (count != std::string::npos) pages += std::atoi(bytes.c_str() + count + 7);
    }
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        Usage();
        return 2;
    }
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    kdbench::RunFolders folders;
    if (!kdbench::MakeRunFolders("job-memory-bench", &folders)) return 1;
    const fs::path root = folders.root;

    VirtualScanner::DeviceConfig config;
    config.linkBytesPerSecond = o.rate * 1e6;
    auto device = std::make_shared<VirtualScanner::VirtualDevice>(config);
    for (int i = 0; i < o.sheets; ++i)
        device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Text, uint32_t(i + 1)));
    kdbench::DaemonThread daemon(device);
    std::string error;
    if (!daemon.start(&error)) {
        std::fprintf(stderr, "job-memory-bench: %s\n", error.c_str());
        return 1;
    }
    std::map<std::string, std::string> env = kdbench::ChildEnvironment(folders);
    // As the main job runs it: the text recognizer's worker threads spin while they wait.
    env["OMP_THREAD_LIMIT"] = "1";
    const Run run = RunJob({o.program, "--job", "2", "--timeout", "3600"}, env, (root / "pellora.log").string(), 3700);
    daemon.stop();
    // The agent Pellora started beside itself goes with the run.
    kdbench::EndOwnCopies(fs::path(o.program).parent_path() / "PerchApp", folders.runtime);

    int files = 0;
    const int pages = PdfPages(folders.home, &files);
    std::printf("batch               %d sheets, both sides, pipe %s\n", o.sheets,
                o.rate > 0 ? (std::to_string(o.rate) + " MB/s").c_str() : "unlimited");
    std::printf("exit status         %d\n", run.exitCode);
    std::printf("written             %d page(s) in %d PDF file(s)\n", pages, files);
    std::printf("wall time           %.1f s\n", run.seconds);
    std::printf("peak resident size  %.0f MiB\n", run.peakMiB);
    std::printf("resident size at each tenth of the run (MiB):");
    for (int tenth = 1; tenth <= 10; ++tenth) {
        double most = 0;
        for (const Sample& s : run.samples)
            if (s.at <= run.seconds * tenth / 10.0 && s.at > run.seconds * (tenth - 1) / 10.0) most = std::max(most, s.mib);
        std::printf(" %.0f", most);
    }
    std::printf("\n");
    std::error_code ignored;
    if (o.keep)
        std::printf("kept                %s\n", root.c_str());
    else
        fs::remove_all(root, ignored);
    return run.exitCode == 0 && pages > 0 ? 0 : 1;
}
