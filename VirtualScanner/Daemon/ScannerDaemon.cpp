/*
 * Serves one VirtualDevice to other processes over a Unix stream socket and holds the command line
 * around it. start() claims the socket, run() polls the listener and the connections in a single
 * thread, and serve() handles one frame, returning false when run() has to drop the connection. A
 * hello fixes the connection's role: a session passes transfers on to the device, a control
 * connection passes its argument list to control(). RunVirtualScannerProgram picks serveMain,
 * which builds device and daemon, or ctlMain, which sends its arguments to a running daemon
 * through SendControl.
 */
#include "ScannerDaemon.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "DaemonProtocol.h"
#include "VirtualScannerClient.h"

namespace VirtualScanner {

using kd::usb::Status;
using namespace ipc;

namespace {
// Bounds the blocking frame I/O on an accepted connection. One thread serves all peers, so a
// client that stalls in mid-frame holds up the others until this runs out.
constexpr uint32_t kPeerTimeoutMs = 2000;
// With no socket ready, this is the longest run() waits before it looks at the stop flag again.
constexpr int kPollMs = 100;

// Eight bytes: vendor at 0, product at 2, location at 4. FindDaemonScanner checks that size and
// decodes the same offsets, so both must change together.
std::vector<uint8_t> identity(const VirtualDevice& d) {
    std::vector<uint8_t> out;
    PutLE16(out, d.vendorId());
    PutLE16(out, d.productId());
    PutLE32(out, d.locationId());
    return out;
}

// False means the answer could not be sent, which callers pass on so that the connection is
// dropped. The bytes are copied into the frame; bulk reads go through SendReply to avoid that.
bool reply(int fd, int32_t status, const std::vector<uint8_t>& bytes = {}) {
    return SendFrame(fd, kReply, EncodeReply(status, bytes.data(), uint32_t(bytes.size())));
}
}  // namespace

ScannerDaemon::ScannerDaemon(std::shared_ptr<VirtualDevice> device) : m_device(std::move(device)) {}

// Cleans up after a daemon that was started but did not get through run(); after run() the list is
// empty and m_listen is -1, so nothing happens twice. The test of m_listen also matters when
// start() failed because another daemon answered: m_path then names that daemon's socket and must
// stay.
ScannerDaemon::~ScannerDaemon() {
    for (Connection& c : m_connections) drop(c);
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink(m_path.c_str());
    }
}

// Checks the folder, then the path length, then for a live daemon, and only then replaces the
// socket file. m_listen is set to a valid descriptor on success and is -1 after each failure.
bool ScannerDaemon::start(std::string* error) {
    const std::string folder = SocketFolder();
    if (!PrepareSocketFolder(folder, true, error)) return false;
    m_path = SocketPath();
    struct sockaddr_un addr {};
    // The path needs room for its terminator too: with a 108-byte sun_path the longest path
    // accepted is 107 characters.
    if (m_path.size() >= sizeof addr.sun_path) {
        if (error) *error = m_path + ": path too long for a socket";
        return false;
    }
    // A socket file left behind by a daemon that died accepts no connection, so only a live daemon
    // stops the start. The test must precede the unlink below, which would otherwise take a
    // running daemon's path away; the unlink itself is needed because bind() fails on an existing
    // file.
    int probe = ConnectToDaemon(kPeerTimeoutMs);
    if (probe >= 0) {
        ::close(probe);
        if (error) *error = "a virtual scanner is already running at " + m_path;
        return false;
    }
    ::unlink(m_path.c_str());
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is narrowed between bind() and listen(): until listen() succeeds no client can
    // connect, so none gets in under the wider mode.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(m_path.c_str(), 0600) != 0 || ::listen(m_listen, 16) != 0) {
        if (error) *error = m_path + ": " + std::strerror(errno);
        if (m_listen >= 0) ::close(m_listen);
        // Keeps the destructor from closing the descriptor a second time.
        m_listen = -1;
        return false;
    }
    return true;
}

// Ends the device session, if one is open, and closes the socket. The entry stays in m_connections
// with fd -1 until run() erases it, so indexes remain valid while run() walks the list; a second
// call does nothing.
void ScannerDaemon::drop(Connection& c) {
    if (c.session) m_device->close(c.session);
    c.session = 0;
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
}

// A null stop is allowed and leaves a control request, or a failing poll(), as the way out.
void ScannerDaemon::run(const volatile std::sig_atomic_t* stop) {
    while (!(stop && *stop) && !m_unplugRequested) {
        std::vector<struct pollfd> fds;
        fds.push_back({m_listen, POLLIN, 0});
        // The list is rebuilt on each pass, since connections come and go. Entry 0 is the
        // listener, which shifts each connection's index by one.
        for (const Connection& c : m_connections) fds.push_back({c.fd, POLLIN, 0});
        int n = ::poll(fds.data(), fds.size(), kPollMs);
        if (n < 0) {
            // A signal interrupts poll(); going back to the loop condition is what lets the stop
            // flag take effect at once.
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) continue;
        // Connections first: fds[i + 1] belongs to m_connections[i].
        for (size_t i = 0; i < m_connections.size(); ++i) {
            // Any event counts, hang-ups and errors included, so that a vanished peer reaches
            // ReceiveFrame, fails there and is dropped.
            if (fds[i + 1].revents == 0) continue;
            if (!serve(m_connections[i])) drop(m_connections[i]);
            if (m_unplugRequested) break;
        }
        // Accepting comes after the loop above because a new connection has no entry in fds: with
        // two connections fds holds three entries, and a third added earlier would make the loop
        // read fds[3].
        if (!m_unplugRequested && (fds[0].revents & POLLIN)) {
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                if (PeerIsSameUser(fd)) {
                    // ReceiveFrame blocks, so the time-outs must be in place before the first
                    // frame is read.
                    SetTimeouts(fd, kPeerTimeoutMs);
                    // Role 0 means that no hello has arrived yet; serve() accepts nothing else
                    // from such a connection.
                    m_connections.push_back({fd, 0, 0});
                } else {
                    ::close(fd);
                }
            }
        }
        // Erasing waits until the indexes shared with fds are no longer used.
        std::erase_if(m_connections, [](const Connection& c) { return c.fd < 0; });
    }
    // Every way out of the loop comes through here, a poll() failure included. The device is
    // unplugged before its sessions are closed.
    m_device->unplug();
    for (Connection& c : m_connections) drop(c);
    m_connections.clear();
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink(m_path.c_str());
        // Tells the destructor that the socket and its file are already gone.
        m_listen = -1;
    }
}

// Handles exactly one frame. False asks run() to drop the connection, which covers malformed
// frames and broken sockets as well as exchanges that are simply finished; a failing device status
// is a normal answer and keeps the session open.
bool ScannerDaemon::serve(Connection& c) {
    Frame f;
    if (!ReceiveFrame(c.fd, f)) return false;
    if (f.op == kHello) {
        // A second hello is refused because it could open another session over c.session, and the
        // first would then never be closed.
        if (c.role || f.payload.size() != 1) return false;
        c.role = f.payload[0];
        switch (c.role) {
        case kRoleProbe:
            // A probe opens no session, so it is answered while another client holds the scanner.
            // Returning false ends the connection after that one answer.
            reply(c.fd, int32_t(m_device->plugged() ? Status::Success : Status::NoDevice), identity(*m_device));
            return false;
        case kRoleSession: {
            // The status is sent even when the open is refused, so the client learns why before
            // the connection is dropped. If the sending fails, drop() closes the session just
            // opened.
            Status s = m_device->open(&c.session);
            if (!reply(c.fd, int32_t(s), identity(*m_device))) return false;
            return s == Status::Success;
        }
        case kRoleControl: return reply(c.fd, 0);
        default: return false;
        }
    }
    if (c.role == kRoleSession) {
        switch (f.op) {
        case kWrite: {
            // The payload is a 4-byte count and then the data, and both must agree: a 12-byte
            // payload has to announce 8. The size test comes first so that GetLE32 has four bytes
            // to read and the subtraction cannot wrap.
            if (f.payload.size() < 4 || f.payload.size() - 4 != GetLE32(f.payload.data())) return false;
            Status s = m_device->write(c.session, f.payload.data() + 4, uint32_t(f.payload.size() - 4));
            return reply(c.fd, int32_t(s));
        }
        case kRead: {
            if (f.payload.size() != 4) return false;
            // The 64 bytes leave room for the operation byte, status and count, 9 bytes in all, so
            // that the reply stays within kMaxFrame. A request for 16 MiB is cut to 8388544 bytes.
            uint32_t wanted = std::min<uint32_t>(GetLE32(f.payload.data()), kMaxFrame - 64);
            // One buffer for every read: image READs come 2 MiB at a time.
            if (m_readBuffer.size() < wanted) m_readBuffer.resize(wanted);
            // Passed in as the room available and read back as the bytes received. The buffer does
            // not shrink and may be larger than this request, so its own size cannot serve as the
            // limit.
            uint32_t length = wanted;
            Status s = m_device->read(c.session, m_readBuffer.data(), &length);
            return SendReply(c.fd, int32_t(s), m_readBuffer.data(), std::min(length, wanted));
        }
        case kClearHalt: {
            // The value is checked before the cast, as only 0 and 1 name an endpoint.
            if (f.payload.size() != 1 || f.payload[0] > 1) return false;
            Status s = m_device->clearHalt(c.session, kd::usb::Endpoint(f.payload[0]));
            return reply(c.fd, int32_t(s));
        }
        default: return false;
        }
    }
    if (c.role == kRoleControl && f.op == kControl) {
        std::vector<std::string> args;
        if (!DecodeStrings(f.payload, args)) return false;
        bool ok = false;
        std::string text = control(args, ok);
        // One command per connection: the answer goes out, then false closes it. For an unplug the
        // answer is sent before run() sees the flag, so the caller still gets it.
        reply(c.fd, ok ? 0 : 1, std::vector<uint8_t>(text.begin(), text.end()));
        return false;
    }
    // Reached by a frame sent before the hello and by an operation that does not belong to a
    // control connection; both end the connection.
    return false;
}

// The request counts as refused until a branch has done its work and sets ok. A known command with
// a wrong number of arguments matches no branch and ends at the last line, except for load, which
// has its own message.
std::string ScannerDaemon::control(const std::vector<std::string>& args, bool& ok) {
    ok = false;
    if (args.empty()) return "no command";
    const std::string& cmd = args[0];
    if (cmd == "load") {
        if (args.size() < 2) return "load needs at least one sheet";
        // All sheets are parsed before any is loaded, so one bad sheet in the list leaves the
        // feeder as it was.
        std::vector<std::shared_ptr<VirtualSheet>> sheets;
        for (size_t i = 1; i < args.size(); ++i) {
            std::string error;
            auto sheet = VirtualSheet::Parse(args[i], &error);
            if (!sheet) return error;
            sheets.push_back(std::move(sheet));
        }
        for (auto& s : sheets) m_device->loadSheet(std::move(s));
        ok = true;
        return "loaded " + std::to_string(sheets.size()) + " sheet(s); " +
               std::to_string(m_device->sheetsInFeeder()) + " in the feeder";
    }
    if (cmd == "key" && args.size() == 2) {
        char* end = nullptr;
        // Base 0 takes decimal, 0x and octal forms. Text after the number, as in 3x, is caught
        // through end; the empty string needs its own test because it parses as 0 with nothing
        // left over. -1 wraps to the largest value and fails the range test.
        unsigned long n = std::strtoul(args[1].c_str(), &end, 0);
        if (args[1].empty() || *end || n > 7) return "key needs a key status from 0 to 7";
        m_device->pressKeys(uint32_t(n));
        ok = true;
        return "key status " + std::to_string(n) + " until the driver reads the panel keys";
    }
    if (cmd == "card" && args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
        m_device->setCard(args[1] == "on");
        ok = true;
        return std::string("card ") + args[1];
    }
    if (cmd == "count" && args.size() == 2) {
        char* end = nullptr;
        // strtoull accepts a minus sign and wraps, so -18446744073709551615 would come out as 1;
        // the test of the first character refuses it. A number too large for the type yields the
        // maximum and fails the range test.
        const unsigned long long n = std::strtoull(args[1].c_str(), &end, 10);
        if (args[1].empty() || *end || args[1][0] == '-' || n > 0xFFFFFFFFull)
            return "count needs a number of sheets from 0 to 4294967295";
        m_device->setTotalCount(uint32_t(n));
        ok = true;
        return "total count " + std::to_string(n);
    }
    // Has to stand before the general fault branch, which would look up "clear" as a fault kind.
    if (cmd == "fault" && args.size() == 2 && args[1] == "clear") {
        m_device->clearFaults();
        ok = true;
        return "faults cleared";
    }
    // Five arguments is the longest form: fault, kind, command, after, count.
    if (cmd == "fault" && args.size() >= 2 && args.size() <= 5) {
        auto kind = ParseFaultKind(args[1]);
        if (!kind) return "unknown fault " + args[1];
        std::vector<std::string> rest(args.begin() + 2, args.end());
        uint32_t afterSheets = 0;
        // The optional tail is taken off from the end, so the command before it may be missing.
        // "fault jam READ after 2" leaves READ in rest, while "fault jam after 2" leaves rest
        // empty and the kind's default target applies.
        if (rest.size() >= 2 && rest[rest.size() - 2] == "after") {
            char* end = nullptr;
            const std::string& count = rest.back();
            const unsigned long n = std::strtoul(count.c_str(), &end, 10);
            if (count.empty() || *end || n > 100000) return "bad sheet count " + count;
            afterSheets = uint32_t(n);
            rest.resize(rest.size() - 2);
        }
        if (rest.size() > 1) return "usage: fault KIND [COMMAND] [after N]";
        FaultTarget target = DefaultFaultTarget(*kind);
        if (rest.size() == 1) {
            auto t = ParseFaultTarget(rest[0]);
            if (!t) return "unknown command " + rest[0];
            target = *t;
        }
        // Set last, because a named command replaces the whole target, sheet count included.
        target.afterSheets = afterSheets;
        m_device->injectFault({*kind, target});
        ok = true;
        return std::string("fault ") + FaultKindName(*kind) + " armed";
    }
    if (cmd == "unplug" && args.size() == 1) {
        // Only raises the flag; run() does the unplugging once the answer has been sent.
        m_unplugRequested = true;
        ok = true;
        return "unplugged";
    }
    if (cmd == "status" && args.size() == 1) {
        ok = true;
        return m_device->statusText();
    }
    return "unknown control request " + cmd;
}

// ---------------------------------------------------------------------------------------

const char* UsageText() {
    return R"(usage: virtual-scanner serve [--state-dir DIR] [--light-curves] [--rate MB/S] [SHEET...]
       virtual-scanner ctl COMMAND [ARGUMENT...]
       virtual-scanner --help | --version

A stand-in for the document scanner. `serve` plugs it in: it answers the scanner's USB
protocol on a socket in $XDG_RUNTIME_DIR/kesto-virtual-scanner/ until it is stopped
(SIGINT, SIGTERM or `ctl unplug`), which unplugs it. The driver lists it beside real USB
scanners. One program holds the scanner at a time; a second open answers busy.

serve options:
  --state-dir DIR   keep the counter and parameter blocks in DIR across runs
  --light-curves    device memory holds neutral light curves instead of an erased block
  --rate MB/S       the USB pipe carries at most this many megabytes (10^6 bytes) a second,
                    as a real bus does (35 for USB 2.0); default: as fast as it can
  SHEET...          sheets to put in the feeder at start

SHEET:
  gen:text | gen:blank | gen:card | gen:long   generated sheets (optionally :SEED)
  gen:slant | gen:slant:DEGREES   slanted by 3 or DEGREES degrees (optionally :SEED after them)
  FILE              a PNM image (P2, P3, P5, P6) taken at 300 dpi for the front, back blank
  FRONT,BACK        two PNM images for the two sides
  SHEET@DEGREES     any of these slanted by DEGREES (-45 to 45; positive turns the sheet
                    clockwise as its front is seen), e.g. gen:text@-7.5, page.pnm@3

ctl commands:
  load SHEET...           put sheets in the feeder
  key N                   press panel keys until the driver next reads them; N is the key
                          status the driver then reports (1 start key, 2 stop key)
  card on|off             put a card in the card path or take it out
  count N                 set the count of sheets fed since new (the roller and pad counts
                          the driver reports follow it)
  fault KIND [COMMAND] [after N]
                          show a fault once, at the next COMMAND (default depends on KIND);
                          with "after N" only once N sheets have been scanned whole
  fault clear             drop faults that have not happened yet
  unplug                  unplug the scanner (the daemon stops)
  status                  feeder, card, keys, pending faults, counts

fault KIND: jam, doublefeed, cover, nopaper, stall, timeout, unplug, vendor, busy, ioerror,
  residue (oversized residue at the next sheet end), emptypiece (READ BUFFER piece of 0
  bytes), nosheetend (end-of-sheet status never set)
COMMAND: ANY, TEST_UNIT_READY, REQUEST_SENSE, INQUIRY, RESERVE_UNIT, RELEASE_UNIT, SCAN,
  SET_WINDOW, GET_WINDOW, READ, READ_IMAGE, READ.<kind>, SEND, OBJECT_POSITION, READ_BUFFER,
  GET_SCANNER_STATUS, ERROR_CLEAR, DEFINE_SCAN_MODE, STOP_BATCH, SET_ADJUST_DATA or an
  opcode such as 0x28
)";
}

namespace {
// Written by the signal handler and read by run(); volatile sig_atomic_t is the type a handler may
// store to. The handler does nothing else, and the clean-up happens in run().
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// Paths of file sheets relative to the caller's folder, since the daemon runs elsewhere.
std::string absoluteSheet(const std::string& source) {
    // Generated sheets name no file and pass unchanged, a slant at their end included.
    if (source.rfind("gen:", 0) == 0) return source;
    std::string suffix;
    double degrees = 0;
    // The tail is split off only when it parses as a slant; otherwise the @ stays part of the file
    // name. page.pnm@3 has page.pnm resolved and @3 put back behind it.
    if (size_t at = source.rfind('@'); at != std::string::npos && VirtualSheet::ParseSlant(source.substr(at + 1), degrees)) {
        suffix = source.substr(at);
        return absoluteSheet(source.substr(0, at)) + suffix;
    }
    std::string out;
    size_t start = 0;
    // The test includes the end itself so that a trailing comma survives: "a.pnm," yields a
    // second, empty part and keeps its comma.
    while (start <= source.size()) {
        size_t comma = source.find(',', start);
        std::string part = source.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char resolved[PATH_MAX];
        // When realpath() fails, for instance on a missing file, the part stays as typed and the
        // daemon's parser judges it.
        if (!part.empty() && part[0] != '/' && ::realpath(part.c_str(), resolved)) part = resolved;
        // The test of start keeps the comma after an empty front, as in ",back.pnm".
        if (!out.empty() || start > 0) out += ",";
        out += part;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Exit status 2 stands for wrong usage, 1 for a set-up that failed, 0 for an orderly stop. Sheets
// are parsed before the socket is created, so a bad one ends the program before any client can see
// the scanner.
int serveMain(int argc, char** argv) {
    DeviceConfig config;
    std::vector<std::string> sheets;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--state-dir") {
            if (i + 1 >= argc) {
                std::cerr << "virtual-scanner: --state-dir needs a folder\n";
                return 2;
            }
            config.stateDir = argv[++i];
        } else if (a == "--light-curves") {
            config.lightCurves = true;
        } else if (a == "--rate") {
            char* end = nullptr;
            const double rate = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0.0;
            // The missing argument is tested first because end is then still null. The range is
            // written as a negation so that "nan", which strtod accepts, fails it as well.
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || !(rate >= 0.01 && rate <= 100000)) {
                std::cerr << "virtual-scanner: --rate needs megabytes a second, from 0.01 to 100000\n";
                return 2;
            }
            ++i;
            config.linkBytesPerSecond = rate * 1e6;
        } else if (a.rfind("--", 0) == 0) {
            std::cerr << "virtual-scanner: unknown option " << a << " (virtual-scanner --help lists them)\n";
            return 2;
        } else {
            sheets.push_back(a);
        }
    }
    // The result of mkdir() is not looked at, since the folder may already exist; stat() decides
    // whether there is a folder to use.
    if (!config.stateDir.empty()) {
        ::mkdir(config.stateDir.c_str(), 0700);
        struct stat st {};
        if (::stat(config.stateDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::cerr << "virtual-scanner: " << config.stateDir << " is not a folder\n";
            return 1;
        }
    }
    auto device = std::make_shared<VirtualDevice>(config);
    for (const std::string& source : sheets) {
        std::string error;
        auto sheet = VirtualSheet::Parse(source, &error);
        if (!sheet) {
            std::cerr << "virtual-scanner: " << error << "\n";
            return 1;
        }
        device->loadSheet(sheet);
    }
    ScannerDaemon daemon(device);
    std::string error;
    if (!daemon.start(&error)) {
        std::cerr << "virtual-scanner: " << error << "\n";
        return 1;
    }
    // Installed once start() has succeeded; until then both signals keep their default action and
    // end the process.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // Printed after the socket is listening and flushed by endl, so a program reading this output
    // can take the line as the sign that clients may connect.
    std::cout << "virtual-scanner: plugged in at " << SocketPath() << " with " << sheets.size()
              << " sheet(s)" << std::endl;
    daemon.run(&g_stop);
    std::cout << "virtual-scanner: unplugged" << std::endl;
    return 0;
}

// The caller has made sure of argc >= 2, which keeps argv + 2 within argv's bounds; with exactly 2
// the list is empty. Exit status 1 covers both a refused command and a daemon that cannot be
// reached.
int ctlMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 2, argv + argc);
    if (args.empty()) {
        std::cerr << "virtual-scanner: ctl needs a command (virtual-scanner --help lists them)\n";
        return 2;
    }
    // Only load takes file names; the arguments of other commands must reach the daemon as typed.
    if (args[0] == "load")
        for (size_t i = 1; i < args.size(); ++i) args[i] = absoluteSheet(args[i]);
    std::string message;
    const bool ok = SendControl(args, &message);
    // A failure is one line, named as the program's.
    (ok ? std::cout : std::cerr) << (ok ? "" : "virtual-scanner: ") << message
                                 << (message.empty() || message.back() == '\n' ? "" : "\n");
    return ok ? 0 : 1;
}
}  // namespace

int RunVirtualScannerProgram(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "virtual-scanner: no command (virtual-scanner --help lists them)\n";
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << UsageText();
        return 0;
    }
    if (command == "serve") return serveMain(argc, argv);
    if (command == "ctl") return ctlMain(argc, argv);
    std::cerr << "virtual-scanner: unknown command " << command << " (virtual-scanner --help lists them)\n";
    return 2;
}

}  // namespace VirtualScanner
