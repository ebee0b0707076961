/*
 * Gives a bench run its own surroundings: a temporary folder tree, a child process whose
 * environment points into it, and a scanner daemon on a thread. MakeRunFolders comes first, since
 * it sets the XDG_RUNTIME_DIR of this process and fills the paths that ChildEnvironment turns into
 * variables for Spawn. After the run, EndOwnCopies uses the same runtime path to tell this run's
 * processes from others.
 */
#include "BenchRun.h"

#include <signal.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace fs = std::filesystem;

namespace kdbench {

bool MakeRunFolders(const char* name, RunFolders* out) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "%s: cannot make a folder in /tmp: %s\n", name, std::strerror(errno));
        return false;
    }
    out->root = pattern;
    out->runtime = out->root / "runtime";
    out->home = out->root / "home";
    std::error_code ec;
    fs::create_directories(out->runtime, ec);
    fs::create_directories(out->home, ec);
    ::chmod(out->runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", out->runtime.c_str(), 1);
    return true;
}

std::map<std::string, std::string> ChildEnvironment(const RunFolders& folders) {
    return {
        {"HOME", folders.home.string()},
        {"XDG_CONFIG_HOME", (folders.home / ".config").string()},
        {"XDG_DATA_HOME", (folders.home / ".local/share").string()},
        {"XDG_CACHE_HOME", (folders.home / ".cache").string()},
        {"XDG_RUNTIME_DIR", folders.runtime.string()},
        {"TMPDIR", folders.root.string()},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
}

pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Inherited entries that env overrides are left out, so no name appears twice: with HOME
        // in env, "HOME=/x" is dropped and the new value added below.
        if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    // These pointers lead into envText's strings, so envText must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = args;
    std::vector<char*> argvp;
    for (std::string& a : argText) argvp.push_back(a.data());
    argvp.push_back(nullptr);
    pid_t pid = -1;
    // There is no PATH search, so args[0] must be a path. The error number is the return value,
    // not errno.
    const int spawned = ::posix_spawn(&pid, argvp[0], actions, nullptr, argvp.data(), envp.data());
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argvp[0], std::strerror(spawned));
        return -1;
    }
    return pid;
}

void EndOwnCopies(const fs::path& program, const fs::path& runtime) {
    std::error_code ec;
    // The exe links in /proc hold resolved paths, so the program's path is resolved too before
    // comparing.
    const fs::path target = fs::canonical(program, ec);
    if (ec) return;
    const std::string marker = "XDG_RUNTIME_DIR=" + runtime.string();
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Process folders have purely numeric names: "1234" goes on, "self" is skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code e2;
        if (fs::read_symlink(entry.path() / "exe", e2) != target) continue;
        std::FILE* f = std::fopen((entry.path() / "environ").c_str(), "r");
        if (!f) continue;
        std::string environ_;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) environ_.append(buf, n);
        std::fclose(f);
        bool ours = false;
        // Entries are separated by NUL bytes. In "A=1\0B=2\0" the first ends at 3 and the next
        // starts at 4. Whole entries are compared, so a longer path that merely begins with
        // runtime does not match.
        for (size_t at = 0; at < environ_.size();) {
            const size_t z = environ_.find('\0', at);
            const std::string var = environ_.substr(at, z == std::string::npos ? std::string::npos : z - at);
            if (var == marker) ours = true;
            if (z == std::string::npos) break;
            at = z + 1;
        }
        if (ours) ::kill(pid_t(std::atoi(name.c_str())), SIGTERM);
    }
}

DaemonThread::DaemonThread(std::shared_ptr<VirtualScanner::VirtualDevice> device) : mDaemon(std::move(device)) {}

// Destroying a std::thread that is still joinable would terminate the program, so the thread is
// joined first.
DaemonThread::~DaemonThread() { stop(); }

void DaemonThread::stop() {
    mStop = 1;
    // After a failed start or an earlier stop there is nothing to join, so repeated calls do no
    // harm.
    if (mServing.joinable()) mServing.join();
}

bool DaemonThread::start(std::string* error) {
    // Listening begins on the caller's thread, so a failure is reported before a thread exists.
    if (!mDaemon.start(error)) return false;
    mServing = std::thread([this] { mDaemon.run(&mStop); });
    return true;
}

}  // namespace kdbench
