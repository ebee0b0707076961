/*
 * Carries framed messages between the daemon and its clients over a Unix stream socket, and finds
 * and checks the folder that socket lives in. A frame is a 32-bit little-endian length, an
 * operation byte and a payload; the length counts the operation byte. A reply's payload is a
 * status, a byte count and the bytes. SendReply and ReceiveReplyInto use the same layout but move
 * the bytes directly from and to the caller's buffer.
 */
#include "DaemonProtocol.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include "kd/RuntimeFolder.h"

namespace VirtualScanner::ipc {

void PutLE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::vector<uint8_t> EncodeFrame(uint8_t op, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(5 + payload.size());
    // A payload of 3 bytes gives the length 4 and a frame of 8 bytes in all.
    PutLE32(out, uint32_t(payload.size() + 1));
    out.push_back(op);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> EncodeReply(int32_t status, const uint8_t* bytes, uint32_t n) {
    std::vector<uint8_t> out;
    out.reserve(8 + n);
    PutLE32(out, uint32_t(status));
    PutLE32(out, n);
    if (n) out.insert(out.end(), bytes, bytes + n);
    return out;
}

bool DecodeReply(const std::vector<uint8_t>& payload, int32_t& status, std::vector<uint8_t>& bytes) {
    if (payload.size() < 8) return false;
    const uint32_t n = GetLE32(payload.data() + 4);
    // The count must match exactly, neither short nor with bytes left over. The outputs are
    // untouched on failure.
    if (payload.size() - 8 != n) return false;
    status = int32_t(GetLE32(payload.data()));
    bytes.assign(payload.begin() + 8, payload.end());
    return true;
}

std::vector<uint8_t> EncodeStrings(const std::vector<std::string>& strings) {
    std::vector<uint8_t> out;
    PutLE32(out, uint32_t(strings.size()));
    for (const std::string& s : strings) {
        PutLE32(out, uint32_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// `at` never passes the payload's size, so comparing with what remains cannot wrap, whatever
// length is claimed. The claimed count reserves no memory. On failure `strings` may hold those
// decoded so far.
bool DecodeStrings(const std::vector<uint8_t>& payload, std::vector<std::string>& strings) {
    strings.clear();
    if (payload.size() < 4) return false;
    const uint32_t count = GetLE32(payload.data());
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (payload.size() - at < 4) return false;
        const uint32_t n = GetLE32(payload.data() + at);
        at += 4;
        if (payload.size() - at < n) return false;
        strings.emplace_back(reinterpret_cast<const char*>(payload.data() + at), n);
        at += n;
    }
    return at == payload.size();
}

namespace {
bool sendAll(int fd, const uint8_t* data, size_t n) {
    while (n) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        n -= size_t(sent);
    }
    return true;
}
bool receiveAll(int fd, uint8_t* data, size_t n) {
    while (n) {
        ssize_t got = ::recv(fd, data, n, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the peer closed. That and a timeout both fail, even when part of the data has
        // arrived.
        if (got <= 0) return false;
        data += got;
        n -= size_t(got);
    }
    return true;
}
}  // namespace

bool SendFrame(int fd, uint8_t op, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame = EncodeFrame(op, payload);
    return sendAll(fd, frame.data(), frame.size());
}

bool ReceiveFrame(int fd, Frame& frame) {
    uint8_t header[5];
    if (!receiveAll(fd, header, 4)) return false;
    const uint32_t length = GetLE32(header);
    // Checked before the resize: a zero length would wrap in length - 1, and the upper limit
    // bounds the allocation.
    if (length == 0 || length > kMaxFrame) return false;
    if (!receiveAll(fd, header + 4, 1)) return false;
    frame.op = header[4];
    frame.payload.resize(length - 1);
    return frame.payload.empty() || receiveAll(fd, frame.payload.data(), frame.payload.size());
}

bool SendReply(int fd, int32_t status, const uint8_t* bytes, uint32_t n) {
    std::vector<uint8_t> header;
    // Nine is the operation byte plus the status and the count, four bytes each.
    PutLE32(header, n + 9);
    header.push_back(kReply);
    PutLE32(header, uint32_t(status));
    PutLE32(header, n);
    // Header and bytes go out together without being copied into one buffer. iovec has no const
    // form, but sendmsg only reads from it.
    struct iovec parts[2] = {{header.data(), header.size()}, {const_cast<uint8_t*>(bytes), n}};
    size_t left = header.size() + n;
    int first = 0;
    while (left) {
        struct msghdr m {};
        m.msg_iov = parts + first;
        m.msg_iovlen = size_t(2 - first);
        const ssize_t sent = ::sendmsg(fd, &m, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        left -= size_t(sent);
        // After a partial send, finished parts are skipped and the current one is moved on. With a
        // 13-byte header and n = 100, sending 50 finishes the header and leaves 63 bytes from
        // offset 37.
        size_t done = size_t(sent);
        while (first < 2 && done >= parts[first].iov_len) done -= parts[first++].iov_len;
        if (first < 2) {
            parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + done;
            parts[first].iov_len -= done;
        }
    }
    return true;
}

bool ReceiveReplyInto(int fd, int32_t& status, uint8_t* dst, uint32_t capacity, uint32_t& n) {
    uint8_t header[13];
    if (!receiveAll(fd, header, sizeof header)) return false;
    const uint32_t length = GetLE32(header);
    n = GetLE32(header + 9);
    if (header[4] != kReply || length > kMaxFrame || length != n + 9) return false;
    status = int32_t(GetLE32(header + 5));
    if (n <= capacity) return n == 0 || receiveAll(fd, dst, n);
    // A reply too big for the caller is read and thrown away, so the stream stands at the next
    // frame, and the call still fails.
    std::vector<uint8_t> drop(n);
    receiveAll(fd, drop.data(), n);
    return false;
}

std::string SocketFolder() {
    const std::string runtime = kd::userRuntimeFolder();
    return runtime.empty() ? std::string() : runtime + "/kesto-virtual-scanner";
}

std::string SocketPath() {
    const std::string folder = SocketFolder();
    return folder.empty() ? std::string() : folder + "/scanner.sock";
}

bool PrepareSocketFolder(const std::string& folder, bool create, std::string* error) {
    if (folder.empty()) {
        if (error) *error = "no private runtime folder: XDG_RUNTIME_DIR is not a private folder and the home has none";
        return false;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test below.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || !create) {
            if (error) *error = folder + ": " + std::strerror(errno);
            return false;
        }
        // EEXIST is accepted because another process may create the folder in between; the second
        // lstat and the checks below then judge what is there.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = folder + ": " + std::strerror(errno);
            return false;
        }
        if (::lstat(folder.c_str(), &st) != 0) {
            if (error) *error = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    // Any permission for group or others is refused: 0700 passes, 0750 does not.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        if (error) *error = folder + ": not a private folder of this user";
        return false;
    }
    return true;
}

bool PeerIsSameUser(int fd) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    // The kernel supplies these credentials for a Unix socket, so the peer does not state them
    // itself.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
    return cred.uid == ::getuid();
}

void SetTimeouts(int fd, uint32_t milliseconds) {
    struct timeval tv {};
    // 1500 ms becomes 1 s and 500000 µs. Zero turns the timeouts off, so calls may wait without
    // limit.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Returns a connected descriptor that the caller must close, or -1. The folder is checked but not
// created, since only a running daemon would have a socket in it.
int ConnectToDaemon(uint32_t timeoutMs) {
    const std::string folder = SocketFolder();
    if (!PrepareSocketFolder(folder, false, nullptr)) return -1;
    const std::string path = SocketPath();
    struct sockaddr_un addr {};
    // An equal size is refused too, as the terminating null copied below needs a place.
    if (path.size() >= sizeof addr.sun_path) return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 || !PeerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    SetTimeouts(fd, timeoutMs);
    return fd;
}

}  // namespace VirtualScanner::ipc
