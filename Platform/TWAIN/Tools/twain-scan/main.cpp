// twain-scan: scans every page a TWAIN data source delivers into a folder.
#include <QApplication>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "ScanOptions.h"
#include "TwainHost.h"

namespace {

// Ends the process when a call into the source does not come back: a source waiting on
// something that never comes (an alert nobody sees, a scanner that stopped answering) must
// not hang a script. The host's own waits give up earlier, at the time-out itself.
class Watchdog {
public:
    explicit Watchdog(double seconds)
        : m_thread([this, seconds] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_stop; })) {
                  std::fprintf(stderr, "twain-scan: gave up after %.0f s\n", seconds);
                  std::fflush(nullptr);
                  ::_exit(twainscan::kExitTimeout);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    twainscan::ScanOptions options;
    std::string error;
    if (!twainscan::ParseOptions(args, options, &error)) {
        std::fprintf(stderr, "twain-scan: %s (twain-scan --help lists the options)\n", error.c_str());
        return twainscan::kExitUsage;
    }
    if (options.help) {
        std::fputs(twainscan::UsageText(), stdout);
        return twainscan::kExitOk;
    }
    if (options.version) {
        std::printf("%s\n", twainscan::VersionText());
        return twainscan::kExitOk;
    }
    // A command-line host: the source's windows, if it makes any, stay off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int code = twainscan::kExitFailure;
    {
        Watchdog watchdog(options.timeoutSeconds + 10);
        twainscan::TwainHost host(options);
        code = host.run();
    }
    return code;
}
