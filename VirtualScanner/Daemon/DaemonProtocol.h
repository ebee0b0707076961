// Messages between the virtual scanner daemon and its clients over a Unix stream socket.
// Every message is a frame: a 32-bit little-endian length of what follows, an operation
// byte, then the operation's payload (integers little-endian). The daemon answers every
// request with one Reply frame: 32-bit status, 32-bit byte count, the bytes.
//
//   Hello      u8 role (1 probe, 2 USB session, 3 control)
//              reply bytes for probe and session: u16 vendor, u16 product, u32 location
//   Write      u32 n, n bytes                       reply: status
//   Read       u32 wanted                           reply: status, the bytes read
//   ClearHalt  u8 endpoint (0 bulk in, 1 bulk out)  reply: status
//   Control    u32 count, then count strings (u32 length, bytes)
//                                                   reply: 0 done / 1 refused, message text
// Statuses are kd::usb::Status values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VirtualScanner::ipc {

enum Op : uint8_t { kHello = 1, kWrite = 2, kRead = 3, kClearHalt = 4, kControl = 5, kReply = 0x80 };
enum Role : uint8_t { kRoleProbe = 1, kRoleSession = 2, kRoleControl = 3 };

// Largest frame either side accepts (a 2 MiB READ and then some).
constexpr uint32_t kMaxFrame = 8u * 1024 * 1024;

struct Frame {
    uint8_t op = 0;
    std::vector<uint8_t> payload;
};

std::vector<uint8_t> EncodeFrame(uint8_t op, const std::vector<uint8_t>& payload);
std::vector<uint8_t> EncodeReply(int32_t status, const uint8_t* bytes, uint32_t n);
// A reply's status and bytes; false when the payload is malformed.
bool DecodeReply(const std::vector<uint8_t>& payload, int32_t& status, std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeStrings(const std::vector<std::string>& strings);
bool DecodeStrings(const std::vector<uint8_t>& payload, std::vector<std::string>& strings);

void PutLE16(std::vector<uint8_t>& out, uint16_t v);
void PutLE32(std::vector<uint8_t>& out, uint32_t v);
uint16_t GetLE16(const uint8_t* p);
uint32_t GetLE32(const uint8_t* p);

// Blocking frame I/O on a socket whose time-outs are set. False on error, end of stream,
// time-out or an oversized frame.
bool SendFrame(int fd, uint8_t op, const std::vector<uint8_t>& payload);
bool ReceiveFrame(int fd, Frame& frame);
// A Reply frame sent without copying its bytes (one gathered write).
bool SendReply(int fd, int32_t status, const uint8_t* bytes, uint32_t n);
// Receives a Reply frame, its bytes straight into dst (at most capacity of them; a larger
// reply is read and dropped, and false returned with n set to its size).
bool ReceiveReplyInto(int fd, int32_t& status, uint8_t* dst, uint32_t capacity, uint32_t& n);

// The daemon's socket: kesto-virtual-scanner/scanner.sock in the user's private runtime
// folder (kd/RuntimeFolder.h: $XDG_RUNTIME_DIR, else a folder in the home, the one the
// data source's scanner lock uses too); empty without one.
std::string SocketFolder();
std::string SocketPath();
// Creates the folder (mode 0700) when missing. False, with a message, when it exists but is
// not a folder owned by this user with no access for others.
bool PrepareSocketFolder(const std::string& folder, bool create, std::string* error);
// True when the peer of a connected Unix socket runs as this user.
bool PeerIsSameUser(int fd);
// Sets receive and send time-outs.
void SetTimeouts(int fd, uint32_t milliseconds);
// A connected client socket to the daemon, checked for the same user; -1 when none answers.
int ConnectToDaemon(uint32_t timeoutMs);

}  // namespace VirtualScanner::ipc
