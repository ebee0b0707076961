// The virtual scanner as a daemon: one device core served over a Unix socket in the user's
// runtime folder, so several processes reach the scanner in turn (one USB session at a time;
// a second concurrent open answers busy) and `virtual-scanner ctl` drives it. Peers must run
// as the same user. POSIX only.
#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "VirtualDevice.h"

namespace VirtualScanner {

class ScannerDaemon {
public:
    explicit ScannerDaemon(std::shared_ptr<VirtualDevice> device);
    ~ScannerDaemon();

    // Creates the socket folder and binds the socket. False, with a message, when another
    // daemon already answers there or the folder is not private.
    bool start(std::string* error);
    // Serves until *stop becomes non-zero or a control request unplugs the scanner; then the
    // device is unplugged, every connection closed and the socket removed.
    void run(const volatile std::sig_atomic_t* stop);

    // One control request; the answer text, ok false when refused.
    std::string control(const std::vector<std::string>& args, bool& ok);

private:
    struct Connection {
        int fd = -1;
        uint8_t role = 0;
        uint64_t session = 0;
    };
    bool serve(Connection& c);
    void drop(Connection& c);

    std::shared_ptr<VirtualDevice> m_device;
    int m_listen = -1;
    std::string m_path;
    std::vector<Connection> m_connections;
    bool m_unplugRequested = false;
    std::vector<uint8_t> m_readBuffer;
};

// Usage text of the virtual-scanner program.
const char* UsageText();
// The program: `serve` and `ctl` (see UsageText). Returns the exit status.
int RunVirtualScannerProgram(int argc, char** argv);

}  // namespace VirtualScanner
