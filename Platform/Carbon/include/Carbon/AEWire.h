// The byte form of one event message on the socket. Every field is big-endian:
//
//   u32 length of what follows (the frame), at most kMaxFrameBytes
//   frame:
//     u32 magic 'KDAE'      u16 version (1)      u16 kind (1 event, 2 reply)
//     u32 event class       u32 event id         i32 return id   i32 transaction id
//     i32 send mode         i32 time-out (ticks)
//     u32 target type       u32 target length    target bytes
//     u32 parameter count, then per parameter:
//       u32 keyword   u32 type   u32 length   bytes
//
// Reading refuses a wrong magic, version or kind, lengths that overrun the frame, bytes
// left over after the last parameter, more than kMaxParams parameters and a keyword that
// appears twice.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

#include "Carbon/AEDesc.h"

namespace kd::carbon::wire {

inline constexpr std::uint32_t kMagic = fourCC("KDAE");
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint32_t kMaxFrameBytes = 4u << 20;
inline constexpr std::uint32_t kMaxParams = 1024;
inline constexpr std::size_t kFixedHeaderBytes = 32;

enum class Kind : std::uint16_t { Event = 1, Reply = 2 };

// The frame without its length prefix. Empty when the message exceeds kMaxFrameBytes.
KD_CARBON_EXPORT QByteArray encodeFrame(const AppleEvent& event, Kind kind);
// The frame with its length prefix, as written to the socket.
KD_CARBON_EXPORT QByteArray encodeMessage(const AppleEvent& event, Kind kind);

struct Decoded {
    Kind kind;
    AppleEvent event;
};
// Parses a frame (without the length prefix). Nothing on malformed input.
KD_CARBON_EXPORT std::optional<Decoded> decodeFrame(const QByteArray& frame);

}  // namespace kd::carbon::wire
