// What the end-to-end bench programs share: a private folder for one run (a runtime folder
// for the virtual scanner's socket, a fresh home for the settings and the output), the
// environment a child program runs in there, starting that child, and the virtual scanner's
// daemon serving a device on a thread of the bench.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScannerDaemon.h"
#include "VirtualDevice.h"

namespace kdbench {

// The run's folders: root holds them (and whatever the run keeps beside them).
struct RunFolders {
    std::filesystem::path root, runtime, home;
};

// Makes /tmp/<name>-XXXXXX with a private runtime folder (0700) and a home in it, and points
// this process's XDG_RUNTIME_DIR at the runtime folder (where the daemon listens). False
// with a message on the standard error when the folder cannot be made.
bool MakeRunFolders(const char* name, RunFolders* out);

// The environment a child runs in the folders: its home, XDG folders and TMPDIR there, no
// display (offscreen).
std::map<std::string, std::string> ChildEnvironment(const RunFolders& folders);

// Starts args[0] with args, this process's environment changed by `env` and the file actions
// given (may be null). The child's pid, or -1 (the reason on the standard error).
pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const posix_spawn_file_actions_t* actions);

// Ends the processes of `program` that run with `runtime` as their runtime folder (the agent
// Pellora starts beside itself in a bench's run), and no others.
void EndOwnCopies(const std::filesystem::path& program, const std::filesystem::path& runtime);

// The virtual scanner's daemon serving `device` until the object goes.
class DaemonThread {
public:
    explicit DaemonThread(std::shared_ptr<VirtualScanner::VirtualDevice> device);
    ~DaemonThread();
    // False with the reason when the daemon could not listen.
    bool start(std::string* error);
    // Unplugs the scanner and waits for the daemon to end.
    void stop();

private:
    VirtualScanner::ScannerDaemon mDaemon;
    volatile std::sig_atomic_t mStop = 0;
    std::thread mServing;
};

}  // namespace kdbench
