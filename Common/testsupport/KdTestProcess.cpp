/*
 * Starts child programs by fork and exec and ends them with a bounded wait; the pid from spawn is
 * handed to reap.
 */
#include "KdTestProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kdtest {

pid_t spawn(const std::vector<std::string>& args) {
    // A failed exec shows only as exit status 127; the caller still gets a pid.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void reap(pid_t pid, int signal) {
    // Stops spawn's -1, which kill would take as every process it may signal.
    if (pid <= 0) return;
    if (signal != 0) ::kill(pid, signal);
    int status = 0;
    // 100 polls with 50 ms sleeps make up the 5 s.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

}  // namespace kdtest
