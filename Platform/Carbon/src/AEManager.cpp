/*
 * Moves events between two threads and two programs. The reader thread gathers each accepted
 * connection's bytes, queues the finished connection in `ready` and bumps the wake descriptor;
 * processIncoming empties that queue and runs handlers, writing replies on the same connection.
 * Sending opens a connection of its own and, while it waits for the reply, also watches the wake
 * descriptor and processes incoming events. The mutex guards the handler table, the queue and the
 * published listener fields, and is released before a handler runs. Stopping ends and joins the
 * reader before the descriptors it uses are closed.
 */
#include "Carbon/AEManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>
#include <vector>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Carbon/AEWire.h"

namespace kd::carbon {

namespace {

// How long one side gives the other to finish writing a message it has started.
constexpr int kMessageIoMs = 5000;
// How long a listener gives a sender to take its reply; a reply is small, so a sender that
// does not read it in this time is not waiting for it.
constexpr int kReplyWriteMs = 1000;
// Connections whose messages are still arriving; past this, the oldest is dropped, so a
// crowd of stalled senders cannot keep a new one out.
constexpr std::size_t kMaxPartialConnections = 32;
// Bytes read from one connection before the others get their turn.
constexpr std::size_t kReadSliceBytes = 64 * 1024;

// Negative means no override, so the process's own effective user id is expected.
std::atomic<long> gExpectedPeerUid{-1};

uid_t expectedPeerUid() {
    const long forced = gExpectedPeerUid.load();
    return forced >= 0 ? uid_t(forced) : ::geteuid();
}

// The kernel supplies these credentials, so the peer cannot state them itself. A failed or short
// answer counts as a refusal. The reader thread calls this for each accepted connection, and
// send() calls it before writing a byte.
bool peerIsTrusted(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == expectedPeerUid();
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline; -1 for none; 0 once it has passed.
int remainingMs(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    // The cap keeps the value within the int that poll takes; 1 << 30 ms is about 12 days.
    return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

std::optional<Clock::time_point> deadlineAfterMs(int ms) {
    if (ms < 0) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(ms);
}

// An interrupted poll is repeated with the time left worked out anew, so signals do not lengthen
// the wait. True can also mean an error or hang-up on the descriptor; the send or recv that
// follows finds that out.
bool waitFor(int fd, short events, const std::optional<Clock::time_point>& deadline) {
    for (;;) {
        struct pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The descriptor has to be non-blocking, otherwise send could block past the deadline without ever
// reaching waitFor. An empty array counts as written.
bool writeAll(int fd, const QByteArray& bytes, const std::optional<Clock::time_point>& deadline) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Without MSG_NOSIGNAL, a peer that has closed its end would raise SIGPIPE, which ends the
        // process by default; with it the call just fails.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

enum class ReadResult { Ok, Closed, TimedOut, Failed };

// Fills exactly `size` bytes or says why not. On any result but Ok, `out` may hold a part of the
// data.
ReadResult readExact(int fd, char* out, size_t size, const std::optional<Clock::time_point>& deadline) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, out + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n == 0) return ReadResult::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // waitFor answers false for both a time-out and a poll error, so the time left decides
            // which one to report.
            if (!waitFor(fd, POLLIN, deadline)) return remainingMs(deadline) == 0 ? ReadResult::TimedOut
                                                                                   : ReadResult::Failed;
            continue;
        }
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

// One length-prefixed frame.
ReadResult readFrame(int fd, QByteArray& frame, const std::optional<Clock::time_point>& deadline) {
    unsigned char prefix[4];
    if (auto r = readExact(fd, reinterpret_cast<char*>(prefix), 4, deadline); r != ReadResult::Ok) return r;
    const std::uint32_t length = (std::uint32_t(prefix[0]) << 24) | (std::uint32_t(prefix[1]) << 16) |
                                 (std::uint32_t(prefix[2]) << 8) | std::uint32_t(prefix[3]);
    // The length is checked before the buffer grows, so a bad prefix cannot demand up to 4 GiB of
    // memory, and a frame too short for the fixed header is not waited for.
    if (length < wire::kFixedHeaderBytes || length > wire::kMaxFrameBytes) return ReadResult::Failed;
    frame.resize(qsizetype(length));
    return readExact(fd, frame.data(), length, deadline);
}

// Closes the descriptor on every way out of the scope, and ignores a negative one.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// With '/' excluded and no leading '.', the name cannot lead out of the socket folder or collide
// with the hidden starting names.
bool isPlainIdentifier(const QString& identifier) {
    if (identifier.isEmpty() || identifier.size() > 80 || identifier.startsWith(QLatin1Char('.'))) return false;
    for (QChar c : identifier) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '-' || u == '_';
        if (!ok) return false;
    }
    return true;
}

bool fillAddress(const QString& path, sockaddr_un& addr) {
    const QByteArray encoded = QFile::encodeName(path);
    // The strict limit leaves room for the ending zero that memset provides: with Linux's 108-byte
    // sun_path, the longest path is 107 encoded bytes.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof addr.sun_path) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Connecting succeeds: a program listens there now.
bool answersAt(const sockaddr_un& addr) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool alive = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    return alive;
}

}  // namespace

// A connection the reader thread has finished with: a whole event frame to hand to the
// handlers, or (an empty frame) one that was refused, broke off or stalled and is closed.
struct Incoming {
    // Nothing closes this by itself: whoever takes the entry from the queue must. processIncoming
    // does so after handling, and stopListening does so for entries still queued.
    int fd = -1;
    QByteArray frame;
};

struct AEManager::Private {
    // Guards the handler table, the queue and the listener fields. It is not recursive, so it must
    // not be held when calling code that locks it again, handlers included.
    mutable std::mutex lock;
    std::map<std::pair<OSType, OSType>, AEEventHandler> handlers;
    int listenFd = -1;
    // Written by the reader thread whenever `ready` grows; what processIncoming and the
    // event loop wait on.
    int wakeFd = -1;
    // Written by stopListening to end the reader thread.
    int stopFd = -1;
    // Joinable exactly while a listener is set up; stopListening relies on that to decide whether
    // there is a thread to end.
    std::thread reader;
    std::deque<Incoming> ready;  // under lock
    QString identifier;
    QString socketPath;
    // Inode of the socket file we made. It tells our file from one that another program has since
    // put under the same name.
    ino_t socketInode = 0;
    // Remembers that attachToEventLoop was called, so a later startListening makes a new notifier
    // for its new wake descriptor.
    bool onEventLoop = false;
    // Becomes null when the notifier is deleted, which lets makeNotifier tell whether one still
    // exists.
    QPointer<QSocketNotifier> notifier;
    std::atomic<std::int32_t> nextReturnID{1};

    void handleFrame(int fd, const QByteArray& frame);
    void makeNotifier();
    void deliver(Incoming incoming);
    void readConnections(int listenFd, int stopFd);
};

namespace {

// A connection whose message is still arriving.
struct Partial {
    int fd;
    Clock::time_point deadline;
    QByteArray bytes;     // the length prefix, then the frame
    std::size_t need = 4;  // bytes wanted in all: 4 until the prefix is read
};

enum class Progress { Waiting, Whole, Dropped };

// Reads what the connection has now, at most one slice, without waiting.
Progress readSome(Partial& p) {
    // A message is collected in two stages. For a frame of 100 bytes `need` is first 4; once the
    // prefix is read it becomes 104, and the loop goes on with the same budget until 104 bytes are
    // there.
    std::size_t budget = kReadSliceBytes;
    while (budget > 0) {
        const std::size_t have = std::size_t(p.bytes.size());
        // Asking for no more than the message still lacks leaves any bytes after it unread in the
        // socket.
        const std::size_t want = std::min(p.need - have, budget);
        p.bytes.resize(qsizetype(have + want));
        const ssize_t n = ::recv(p.fd, p.bytes.data() + have, want, MSG_DONTWAIT);
        if (n < 0) {
            // The buffer was enlarged for the read, so it is cut back on failure; its size is the
            // count of bytes received.
            p.bytes.resize(qsizetype(have));
            if (errno == EINTR) continue;
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? Progress::Waiting : Progress::Dropped;
        }
        if (n == 0) return Progress::Dropped;  // closed before the message was whole
        p.bytes.resize(qsizetype(have + std::size_t(n)));
        budget -= std::size_t(n);
        if (std::size_t(p.bytes.size()) < p.need) continue;
        if (p.need == 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(p.bytes.constData());
            const std::uint32_t length = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                         (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
            if (length < wire::kFixedHeaderBytes || length > wire::kMaxFrameBytes) return Progress::Dropped;
            p.need = 4 + std::size_t(length);
            continue;
        }
        return Progress::Whole;
    }
    // The slice is used up but the message is not whole. Data left in the socket makes the next
    // poll report this connection again at once.
    return Progress::Waiting;
}

}  // namespace

// The entry is queued before the wake descriptor is written, so a thread that wakes finds it
// there. Refused and stalled connections pass through here too, which is how processIncoming comes
// to close and count them.
void AEManager::Private::deliver(Incoming incoming) {
    {
        std::lock_guard guard(lock);
        ready.push_back(std::move(incoming));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

// The reader thread: accepts connections and collects each one's message without ever
// waiting on a single sender, so a sender that stalls halfway delays nobody. Only whole
// messages reach the thread that runs the handlers; a connection that has not finished
// its message within kMessageIoMs is closed.
void AEManager::Private::readConnections(int listen, int stop) {
    std::vector<Partial> partial;
    std::vector<struct pollfd> polls;
    for (;;) {
        const auto now = Clock::now();
        for (auto it = partial.begin(); it != partial.end();) {
            if (it->deadline <= now) {
                deliver({it->fd, {}});
                it = partial.erase(it);
            } else {
                ++it;
            }
        }
        // The poll sleeps until the nearest deadline, or without end when no message is under way.
        int timeout = -1;
        for (const Partial& p : partial) {
            const int left = remainingMs(p.deadline);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        // Slots 0 and 1 are fixed, so connection i sits at 2 + i. That holds only until `partial`
        // changes, hence the order of the steps below.
        polls.assign({{stop, POLLIN, 0}, {listen, POLLIN, 0}});
        for (const Partial& p : partial) polls.push_back({p.fd, POLLIN, 0});
        const int n = ::poll(polls.data(), nfds_t(polls.size()), timeout);
        if (n < 0 && errno != EINTR) break;
        // After a time-out or a signal the results hold nothing to act on; going back to the top
        // drops the connections whose deadline has passed.
        if (n <= 0) continue;
        if (polls[0].revents != 0) break;
        // Connections first, by the poll's indexes, before new ones shift them.
        for (std::size_t i = partial.size(); i-- > 0;) {
            if (polls[2 + i].revents == 0) continue;
            const Progress progress = readSome(partial[i]);
            if (progress == Progress::Waiting) continue;
            Incoming done{partial[i].fd, {}};
            // Strips the four length bytes, as decodeFrame expects the bare frame.
            if (progress == Progress::Whole) done.frame = partial[i].bytes.mid(4);
            partial.erase(partial.begin() + std::ptrdiff_t(i));
            deliver(std::move(done));
        }
        if (polls[1].revents & POLLIN) {
            // Takes all waiting connections in one go. The loop ends because the listening socket
            // is non-blocking and accept4 fails when none is left.
            for (;;) {
                const int conn = ::accept4(listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (conn < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                if (!peerIsTrusted(conn)) {
                    deliver({conn, {}});
                    continue;
                }
                if (partial.size() >= kMaxPartialConnections) {
                    // New entries go to the back and erasing keeps the order, so the front is the
                    // connection accepted first.
                    deliver({partial.front().fd, {}});
                    partial.erase(partial.begin());
                }
                partial.push_back({conn, Clock::now() + std::chrono::milliseconds(kMessageIoMs), {}, 4});
            }
        }
    }
    // Only connections still being collected are closed here; those already delivered belong to
    // the queue.
    for (const Partial& p : partial) ::close(p.fd);
}

AEManager& AEManager::shared() {
    static AEManager* manager = new AEManager;  // lives as long as the process
    return *manager;
}

AEManager::AEManager() : d(std::make_unique<Private>()) {
    // Gives processes with different low 15 bits of their id separate starting ranges, 65536
    // apart. Process 4242 starts at 4242 * 65536 + 1 = 278003713.
    d->nextReturnID = std::int32_t((::getpid() & 0x7FFF) << 16) + 1;
}

AEManager::~AEManager() { stopListening(); }

QString AEManager::socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith(QLatin1Char('/'))) return {};
    const QString folder = runtime + QStringLiteral("/kd-events");
    const QByteArray encoded = QFile::encodeName(folder);
    // A folder that already exists is accepted at this point and has to pass the checks below like
    // a new one.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat does not follow a symbolic link, so a link under this name is refused as not being a
    // directory.
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    // Any permission bit for group or others refuses the folder: mode 0750 leaves 0050 after the
    // mask.
    if (st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) return {};
    return folder;
}

QString AEManager::socketPathForIdentifier(const QString& identifier) {
    if (!isPlainIdentifier(identifier)) return {};
    const QString folder = socketFolder();
    if (folder.isEmpty()) return {};
    const QString path = folder + QLatin1Char('/') + identifier + QStringLiteral(".sock");
    sockaddr_un addr;
    return fillAddress(path, addr) ? path : QString();
}

bool AEManager::isPeerListening(const QString& identifier) {
    const QString path = socketPathForIdentifier(identifier);
    sockaddr_un addr;
    if (path.isEmpty() || !fillAddress(path, addr)) return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return answersAt(addr);
}

bool AEManager::waitForPeer(const QString& identifier, int timeoutMs) {
    const auto deadline = deadlineAfterMs(timeoutMs);
    for (;;) {
        if (isPeerListening(identifier)) return true;
        const int left = remainingMs(deadline);
        if (left == 0) return false;
        // Looks again every 10 ms, or sooner when less time is left: with 4 ms to go it sleeps 4.
        // A time-out of 0 still gets one look, since the check comes before the deadline test.
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 0 ? 10 : std::min(left, 10)));
    }
}

void AEManager::installEventHandler(OSType eventClass, OSType eventID, AEEventHandler handler) {
    std::lock_guard guard(d->lock);
    if (handler)
        d->handlers[{eventClass, eventID}] = std::move(handler);
    else
        d->handlers.erase({eventClass, eventID});
}

void AEManager::removeEventHandler(OSType eventClass, OSType eventID) {
    installEventHandler(eventClass, eventID, {});
}

bool AEManager::hasEventHandler(OSType eventClass, OSType eventID) const {
    std::lock_guard guard(d->lock);
    return d->handlers.count({eventClass, eventID}) != 0;
}

namespace {

// A listening socket under a hidden name of the folder (names of identifiers never start
// with '.'), made private; -1 when none could be made. *inode is the file's inode.
int listenUnderHiddenName(const QString& folder, QByteArray* name, ino_t* inode) {
    // Process id and counter together keep the hidden names of running processes apart, and each
    // attempt takes a new number.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString path = folder + QStringLiteral("/.starting-%1-%2").arg(::getpid()).arg(counter++);
        sockaddr_un addr;
        if (!fillAddress(path, addr)) return -1;
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            // Left by a program of an earlier process id that died while starting.
            if (errno == EADDRINUSE && ::unlink(encoded.constData()) == 0) continue;
            return -1;
        }
        struct stat st {};
        // The mode is set before listen, so the file is already private when the first connection
        // becomes possible.
        if (::chmod(encoded.constData(), 0600) != 0 || ::listen(fd, 32) != 0 ||
            ::lstat(encoded.constData(), &st) != 0) {
            ::close(fd);
            ::unlink(encoded.constData());
            return -1;
        }
        *name = encoded;
        *inode = st.st_ino;
        return fd;
    }
    return -1;
}

}  // namespace

// Listening under another identifier first ends the current listener, and a failure after that
// leaves the process not listening at all. Each failing step undoes what was made before it.
OSErr AEManager::startListening(const QString& identifier) {
    if (!isPlainIdentifier(identifier)) return paramErr;
    {
        std::lock_guard guard(d->lock);
        if (d->listenFd >= 0 && d->identifier == identifier) return noErr;
    }
    stopListening();
    const QString path = socketPathForIdentifier(identifier);
    sockaddr_un addr;
    if (path.isEmpty() || !fillAddress(path, addr)) return connectionInvalid;

    // The socket listens before it takes its name, so whoever finds the name can connect
    // (a sender that waits for the name to appear is never refused by a starting program).
    QByteArray hidden;
    ino_t inode = 0;
    const int fd = listenUnderHiddenName(socketFolder(), &hidden, &inode);
    if (fd < 0) return connectionInvalid;
    const QByteArray encoded = QFile::encodeName(path);
    // A hard link takes the name only while it is free, so of two programs starting at
    // once under a free name only one gets it.
    bool placed = ::link(hidden.constData(), encoded.constData()) == 0;
    if (!placed && errno == EEXIST) {
        // Somebody's socket file: replace it only when nobody answers there any more.
        struct stat st {};
        // Only a socket file is replaced, never a folder or a plain file. The rename swaps the
        // file in one step, so the name is not absent in between.
        if (!answersAt(addr) && ::lstat(encoded.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            placed = ::rename(hidden.constData(), encoded.constData()) == 0;
    }
    ::unlink(hidden.constData());
    // After a successful link the unlink above removed the spare hidden name; after a rename that
    // name had already moved, and the unlink found nothing.
    if (!placed) {
        ::close(fd);
        return connectionInvalid;
    }
    // Non-blocking matters for the wake descriptor: processIncoming may read it while its counter
    // is zero and must not hang there.
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0 || stop < 0) {
        for (int e : {wake, stop, fd})
            if (e >= 0) ::close(e);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) == 0 && st.st_ino == inode) ::unlink(encoded.constData());
        return connectionInvalid;
    }
    {
        // The fields are set before the reader starts, because deliver() writes to wakeFd as soon
        // as a connection is finished.
        std::lock_guard guard(d->lock);
        d->listenFd = fd;
        d->wakeFd = wake;
        d->stopFd = stop;
        d->identifier = identifier;
        d->socketPath = path;
        d->socketInode = inode;
    }
    // The thread gets its two descriptors by value, so it need not take the lock to read them. The
    // pointer stays valid because the destructor joins the thread before Private goes away.
    d->reader = std::thread([p = d.get(), fd, stop] { p->readConnections(fd, stop); });
    if (d->onEventLoop) d->makeNotifier();
    return noErr;
}

void AEManager::stopListening() {
    // The notifier goes first, since it watches the wake descriptor that is closed further down.
    delete d->notifier.data();
    if (d->reader.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(d->stopFd, &one, sizeof one);
        // The join comes before the lock is taken: the reader may be inside deliver(), which needs
        // that lock, and the two would wait for each other forever.
        d->reader.join();
    }
    std::lock_guard guard(d->lock);
    // Events that were collected but not handled are closed here without a reply, so a sender
    // waiting on one sees its connection end.
    for (const Incoming& incoming : d->ready) ::close(incoming.fd);
    d->ready.clear();
    for (int* e : {&d->wakeFd, &d->stopFd}) {
        if (*e >= 0) ::close(*e);
        *e = -1;
    }
    if (d->listenFd < 0) return;
    const QByteArray encoded = QFile::encodeName(d->socketPath);
    struct stat st {};
    // Remove the socket file only while it is still ours.
    if (::lstat(encoded.constData(), &st) == 0 && st.st_ino == d->socketInode) ::unlink(encoded.constData());
    ::close(d->listenFd);
    d->listenFd = -1;
    d->identifier.clear();
    d->socketPath.clear();
}

bool AEManager::isListening() const {
    std::lock_guard guard(d->lock);
    return d->listenFd >= 0;
}

QString AEManager::listeningIdentifier() const {
    std::lock_guard guard(d->lock);
    return d->identifier;
}

// May come before startListening: there is no wake descriptor yet, so makeNotifier does nothing,
// and startListening calls it again because of the flag.
void AEManager::attachToEventLoop() {
    d->onEventLoop = true;
    d->makeNotifier();
}

void AEManager::Private::makeNotifier() {
    if (!QCoreApplication::instance() || notifier) return;
    int fd;
    {
        std::lock_guard guard(lock);
        fd = wakeFd;
    }
    if (fd < 0) return;
    // The notifier belongs to the thread that creates it, and that thread's event loop then runs
    // the handlers.
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier.data(), &QSocketNotifier::activated, notifier.data(),
                     [] { AEManager::shared().processIncoming(0); });
}

int AEManager::processIncoming(int timeoutMs) {
    int wake;
    {
        std::lock_guard guard(d->lock);
        wake = d->wakeFd;
        if (wake < 0) return 0;
        // Entries can already be queued before their wake-up has been written, so there is no need
        // to wait for it.
        if (!d->ready.empty()) timeoutMs = 0;
    }
    if (timeoutMs != 0 && !waitFor(wake, POLLIN, deadlineAfterMs(timeoutMs))) return 0;
    std::uint64_t count = 0;
    // One read resets the counter whatever its value. Doing it before taking the queue means a
    // delivery in between leaves the counter set: at worst a later call finds the queue empty, but
    // no entry is left without a wake-up.
    [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof count);
    std::deque<Incoming> batch;
    {
        std::lock_guard guard(d->lock);
        // Taking the whole queue at once frees the lock before handlers run, so they can install
        // handlers or send events themselves, and the reader can go on delivering.
        batch.swap(d->ready);
    }
    int handled = 0;
    for (Incoming& incoming : batch) {
        // Closes at the end of each round, after the reply has been written. Refused connections
        // have an empty frame and are only closed and counted.
        FdCloser closer{incoming.fd};
        if (!incoming.frame.isEmpty()) d->handleFrame(incoming.fd, incoming.frame);
        ++handled;
    }
    return handled;
}

void AEManager::Private::handleFrame(int fd, const QByteArray& frame) {
    auto decoded = wire::decodeFrame(frame);
    if (!decoded || decoded->kind != wire::Kind::Event) return;
    const AppleEvent& event = decoded->event;

    // A copy is called, outside the lock, so a handler may remove or replace itself while it runs.
    AEEventHandler handler;
    {
        std::lock_guard guard(lock);
        auto it = handlers.find({event.eventClass(), event.eventID()});
        if (it != handlers.end()) handler = it->second;
    }
    AppleEvent reply(kCoreEventClass, kAEAnswer, AEDesc(), event.returnID(), event.transactionID());
    const OSErr result = handler ? handler(event, reply) : errAEEventNotHandled;
    // An error number the handler put into the reply itself is kept; otherwise its result is
    // added, and send() reads it back from there.
    if (result != noErr && !reply.param(keyErrorNumber)) reply.putParam(keyErrorNumber, AEDesc::int32(result));
    // The accepted connection is non-blocking, so the deadline really limits how long a sender
    // that does not read can hold up this thread.
    if (event.wantsReply()) writeAll(fd, wire::encodeMessage(reply, wire::Kind::Reply), deadlineAfterMs(kReplyWriteMs));
}

// The caller's event stays unchanged: return id, send mode and time-out go into a copy. *reply is
// written only when a matching reply has been decoded, including one that carries an error.
OSErr AEManager::send(const AppleEvent& event, AppleEvent* reply, std::int32_t sendMode, std::int32_t timeoutTicks) {
    if (event.target().type() != typeApplicationBundleID) return procNotFound;
    const QString path = socketPathForIdentifier(QString::fromUtf8(event.target().data()));
    sockaddr_un addr;
    if (path.isEmpty() || !fillAddress(path, addr)) return procNotFound;

    AppleEvent message = event;
    if (message.returnID() == kAutoGenerateReturnID) {
        std::int32_t id = d->nextReturnID++;
        // Skips 0 and the value that asks for an automatic id, should the counter reach them.
        if (id == kAutoGenerateReturnID || id == 0) id = d->nextReturnID++;
        message.setReturnID(id);
    }
    message.setSendMode(sendMode);
    message.setTimeout(timeoutTicks);
    const QByteArray bytes = wire::encodeMessage(message, wire::Kind::Event);
    if (bytes.isEmpty()) return paramErr;

    std::optional<Clock::time_point> deadline;
    if (timeoutTicks != kNoTimeOut) {
        // Negative values other than kNoTimeOut use the default. 120 ticks become 120 * 1000 / 60
        // = 2000 ms, and the 64-bit product cannot overflow for large tick counts.
        const std::int32_t ticks = timeoutTicks < 0 ? kDefaultTimeoutTicks : timeoutTicks;
        deadline = Clock::now() + std::chrono::milliseconds(std::int64_t(ticks) * 1000 / 60);
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return connectionInvalid;
    FdCloser closer{fd};
    // A missing file, or a file with no listener behind it, means there is no such peer; other
    // failures count as connection trouble.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return (errno == ENOENT || errno == ECONNREFUSED) ? procNotFound : connectionInvalid;
    if (!peerIsTrusted(fd)) return errAEPeerNotTrusted;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    const bool waitReply = message.wantsReply();
    // Without a reply to wait for, the caller's time-out is not used and the fixed limit for
    // writing a message applies.
    const auto writeDeadline = waitReply ? deadline : deadlineAfterMs(kMessageIoMs);
    if (!writeAll(fd, bytes, writeDeadline)) return remainingMs(writeDeadline) == 0 ? errAETimeout : connectionInvalid;
    if (!waitReply) return noErr;

    // Wait for the reply, handling whatever arrives for our own listener meanwhile.
    for (;;) {
        // Read anew each round, because a handler run by processIncoming below may stop or restart
        // listening and so change the descriptor.
        int wake;
        {
            std::lock_guard guard(d->lock);
            wake = d->wakeFd;
        }
        struct pollfd polls[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        // With no listener only the first slot is polled, and the deadline covers the whole
        // exchange, including time spent in handlers.
        const int n = ::poll(polls, wake >= 0 ? 2 : 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return connectionInvalid;
        if (n == 0) return errAETimeout;
        if (wake >= 0 && (polls[1].revents & POLLIN)) processIncoming(0);
        // A hang-up or error also ends the wait; readFrame then returns whatever reply had
        // arrived, or reports that the connection closed.
        if (polls[0].revents & (POLLIN | POLLHUP | POLLERR)) break;
    }
    QByteArray frame;
    switch (readFrame(fd, frame, deadline)) {
    case ReadResult::Ok:
        break;
    case ReadResult::TimedOut:
        return errAETimeout;
    case ReadResult::Closed:
        return connectionInvalid;
    case ReadResult::Failed:
        return errAECorruptData;
    }
    auto decoded = wire::decodeFrame(frame);
    // The reply has to carry the return id that was sent, the generated one included, or it is not
    // taken as the answer.
    if (!decoded || decoded->kind != wire::Kind::Reply || decoded->event.returnID() != message.returnID())
        return errAECorruptData;
    OSErr result = noErr;
    // A reply without a readable error number counts as success.
    if (auto err = decoded->event.paramInt32(keyErrorNumber)) result = *err;
    if (reply) *reply = std::move(decoded->event);
    return result;
}

namespace testing {
// Every negative value is stored as -1, so the value returned can be passed back later to restore
// the earlier state.
long setExpectedPeerUid(long uid) { return gExpectedPeerUid.exchange(uid < 0 ? -1 : uid); }
}  // namespace testing

}  // namespace kd::carbon
