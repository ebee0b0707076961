// Event messages between our own programs: an event has a class and an id (four-character
// codes), a target (the peer's bundle identifier in a 'bund' descriptor), a return id and a
// transaction id, and parameters keyed by four-character codes whose values are typed
// descriptors. A reply is an event of class 'aevt', id 'ansr' with the same return id.
//
// Numbers inside descriptors are big-endian: 'shor' two bytes, 'long' four bytes, 'bool'
// one byte. Text ('utf8', 'bund') is UTF-8 without a terminator. Any other type carries its
// bytes as given (an 'appa' descriptor holding an XML property list, for instance).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Carbon/Export.h"

namespace kd::carbon {

using OSType = std::uint32_t;
using OSErr = std::int32_t;

// 'abcd' as a 32-bit code, first character in the high byte.
constexpr OSType fourCC(const char (&code)[5]) {
    return (OSType(std::uint8_t(code[0])) << 24) | (OSType(std::uint8_t(code[1])) << 16) |
           (OSType(std::uint8_t(code[2])) << 8) | OSType(std::uint8_t(code[3]));
}
// The four characters of a code, for logs and tests ("\x01" style bytes stay as they are).
KD_CARBON_EXPORT QString fourCCString(OSType code);

// Result codes, with the values the events' peers have always used.
enum : OSErr {
    noErr = 0,
    paramErr = -50,
    memFullErr = -108,
    procNotFound = -600,           // no peer listens under that bundle identifier
    connectionInvalid = -609,      // the peer is gone, refused us, or the link broke
    errAECoercionFail = -1700,     // a descriptor cannot be read as the type asked for
    errAEDescNotFound = -1701,     // no parameter under that keyword
    errAECorruptData = -1702,      // a message that does not parse
    errAEEventNotHandled = -1708,  // the peer has no handler for the event
    errAETimeout = -1712,          // no reply within the time-out
    errAEPeerNotTrusted = -1760,   // the peer runs as another user
};

// Descriptor types and keywords used across the system.
inline constexpr OSType typeNull = fourCC("null");
inline constexpr OSType typeSInt16 = fourCC("shor");
inline constexpr OSType typeSInt32 = fourCC("long");
inline constexpr OSType typeBoolean = fourCC("bool");
inline constexpr OSType typeUTF8Text = fourCC("utf8");
inline constexpr OSType typeApplicationBundleID = fourCC("bund");
inline constexpr OSType typeAppParameters = fourCC("appa");
inline constexpr OSType keyDirectObject = fourCC("----");
inline constexpr OSType keyErrorNumber = fourCC("errn");
inline constexpr OSType kCoreEventClass = fourCC("aevt");
inline constexpr OSType kAEQuitApplication = fourCC("quit");
inline constexpr OSType kAEAnswer = fourCC("ansr");

// Send modes (bit set) and time-outs in ticks of 1/60 s.
enum : std::int32_t {
    kAENoReply = 0x01,
    kAEQueueReply = 0x02,
    kAEWaitReply = 0x03,  // the low two bits both set: wait for the reply
    kAECanInteract = 0x20,
};
inline constexpr std::int32_t kAEDefaultTimeout = -1;  // kDefaultTimeoutTicks
inline constexpr std::int32_t kNoTimeOut = -2;         // wait as long as it takes
inline constexpr std::int32_t kDefaultTimeoutTicks = 60 * 60;  // one minute
inline constexpr std::int32_t kAutoGenerateReturnID = -1;
inline constexpr std::int32_t kAnyTransactionID = 0;

// A typed value.
class KD_CARBON_EXPORT AEDesc {
public:
    AEDesc() = default;  // the null descriptor
    AEDesc(OSType type, QByteArray data) : mType(type), mData(std::move(data)) {}

    static AEDesc int16(std::int16_t value);
    static AEDesc int32(std::int32_t value);
    static AEDesc boolean(bool value);
    static AEDesc utf8(const QString& text);
    static AEDesc bundleID(const QString& identifier);

    OSType type() const { return mType; }
    const QByteArray& data() const { return mData; }
    bool isNull() const { return mType == typeNull && mData.isEmpty(); }

    // The value read as a 32-bit signed integer: 'shor' (sign-extended), 'long' of four
    // bytes (or two, read as a 16-bit value), 'bool'. Anything else: errAECoercionFail.
    std::optional<std::int32_t> toInt32() const;
    // The text of a 'utf8' or 'bund' descriptor.
    std::optional<QString> toText() const;

    bool operator==(const AEDesc&) const = default;

private:
    OSType mType = typeNull;
    QByteArray mData;
};

// One event or reply.
class KD_CARBON_EXPORT AppleEvent {
public:
    AppleEvent() = default;
    AppleEvent(OSType eventClass, OSType eventID, AEDesc target = {},
               std::int32_t returnID = kAutoGenerateReturnID, std::int32_t transactionID = kAnyTransactionID)
        : mEventClass(eventClass), mEventID(eventID), mTarget(std::move(target)), mReturnID(returnID),
          mTransactionID(transactionID) {}

    OSType eventClass() const { return mEventClass; }
    OSType eventID() const { return mEventID; }
    const AEDesc& target() const { return mTarget; }
    std::int32_t returnID() const { return mReturnID; }
    std::int32_t transactionID() const { return mTransactionID; }
    void setReturnID(std::int32_t id) { mReturnID = id; }
    // Filled by the sender; readable by the handler.
    std::int32_t sendMode() const { return mSendMode; }
    std::int32_t timeout() const { return mTimeout; }
    void setSendMode(std::int32_t mode) { mSendMode = mode; }
    void setTimeout(std::int32_t ticks) { mTimeout = ticks; }
    bool wantsReply() const { return (mSendMode & kAEWaitReply) == kAEWaitReply; }

    // Parameters keep the order in which they were first put; putting a keyword again
    // replaces its value in place.
    void putParam(OSType keyword, AEDesc value);
    const AEDesc* param(OSType keyword) const;
    // errAEDescNotFound / errAECoercionFail through *error.
    std::optional<std::int32_t> paramInt32(OSType keyword, OSErr* error = nullptr) const;
    const std::vector<std::pair<OSType, AEDesc>>& params() const { return mParams; }

    bool operator==(const AppleEvent&) const = default;

private:
    OSType mEventClass = 0;
    OSType mEventID = 0;
    AEDesc mTarget;
    std::int32_t mReturnID = kAutoGenerateReturnID;
    std::int32_t mTransactionID = kAnyTransactionID;
    std::int32_t mSendMode = 0;
    std::int32_t mTimeout = kAEDefaultTimeout;
    std::vector<std::pair<OSType, AEDesc>> mParams;
};

}  // namespace kd::carbon
