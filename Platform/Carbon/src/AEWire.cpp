/*
 * Turns an event into a flat frame with its integers in big-endian order, and back. encodeFrame
 * writes the header fields, the target descriptor, the parameter count and then keyword/descriptor
 * pairs; decodeFrame reads the same fields in the same order through Reader, so the two must
 * change together. encodeMessage adds a length prefix, which decodeFrame does not expect: a caller
 * strips it first. Encoding reports failure as an empty array, decoding as nullopt.
 */
#include "Carbon/AEWire.h"

#include <set>

namespace kd::carbon::wire {

namespace {

void putU16(QByteArray& out, std::uint16_t v) {
    out.append(char(v >> 8)).append(char(v & 0xFF));
}

void putU32(QByteArray& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
}

// Layout is type, byte count, then the raw bytes with no padding; Reader::desc relies on it.
void putDesc(QByteArray& out, OSType type, const QByteArray& data) {
    putU32(out, type);
    putU32(out, std::uint32_t(data.size()));
    out.append(data);
}

// Cursor over a borrowed array, which must outlive it. A failed integer or bytes read moves
// nothing.
class Reader {
public:
    explicit Reader(const QByteArray& data) : mData(data) {}
    bool u16(std::uint16_t& v) {
        if (remaining() < 2) return false;
        v = std::uint16_t((byte(0) << 8) | byte(1));
        mPos += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (remaining() < 4) return false;
        // byte() yields an unsigned 32-bit value, so shifting a top byte of 0x80 or more by 24 is
        // well defined.
        v = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        mPos += 4;
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u;
        if (!u32(u)) return false;
        v = std::int32_t(u);
        return true;
    }
    bool bytes(std::uint32_t n, QByteArray& out) {
        // Comparing with what is left, instead of adding n to mPos, keeps a length such as
        // 0xFFFFFFFF from overflowing.
        if (std::size_t(remaining()) < n) return false;
        out = mData.mid(mPos, qsizetype(n));
        mPos += qsizetype(n);
        return true;
    }
    bool desc(OSType& type, QByteArray& data) {
        std::uint32_t length;
        return u32(type) && u32(length) && bytes(length, data);
    }
    qsizetype remaining() const { return mData.size() - mPos; }

private:
    // Without the unsigned cast, 0xFF could sign-extend to 0xFFFFFFFF. There is no bounds check
    // here: callers test remaining() first.
    std::uint32_t byte(int i) const { return std::uint8_t(mData[mPos + i]); }
    const QByteArray& mData;
    qsizetype mPos = 0;
};

}  // namespace

QByteArray encodeFrame(const AppleEvent& event, Kind kind) {
    QByteArray out;
    putU32(out, kMagic);
    putU16(out, kVersion);
    putU16(out, std::uint16_t(kind));
    putU32(out, event.eventClass());
    putU32(out, event.eventID());
    putU32(out, std::uint32_t(event.returnID()));
    putU32(out, std::uint32_t(event.transactionID()));
    putU32(out, std::uint32_t(event.sendMode()));
    putU32(out, std::uint32_t(event.timeout()));
    putDesc(out, event.target().type(), event.target().data());
    if (event.params().size() > kMaxParams) return {};
    putU32(out, std::uint32_t(event.params().size()));
    for (const auto& [keyword, desc] : event.params()) {
        putU32(out, keyword);
        putDesc(out, desc.type(), desc.data());
        // Checking inside the loop stops the buffer from growing far past the limit; the check
        // after it covers an event without parameters.
        if (std::size_t(out.size()) > kMaxFrameBytes) return {};
    }
    if (std::size_t(out.size()) > kMaxFrameBytes) return {};
    return out;
}

QByteArray encodeMessage(const AppleEvent& event, Kind kind) {
    const QByteArray frame = encodeFrame(event, kind);
    if (frame.isEmpty()) return {};
    QByteArray out;
    putU32(out, std::uint32_t(frame.size()));
    out.append(frame);
    return out;
}

std::optional<Decoded> decodeFrame(const QByteArray& frame) {
    if (std::size_t(frame.size()) > kMaxFrameBytes) return std::nullopt;
    Reader r(frame);
    std::uint32_t magic, eventClass, eventID, count;
    std::uint16_t version, kind;
    std::int32_t returnID, transactionID, sendMode, timeout;
    if (!r.u32(magic) || magic != kMagic) return std::nullopt;
    if (!r.u16(version) || version != kVersion) return std::nullopt;
    // Checked before the value is cast to Kind at the end.
    if (!r.u16(kind) || (kind != std::uint16_t(Kind::Event) && kind != std::uint16_t(Kind::Reply)))
        return std::nullopt;
    if (!r.u32(eventClass) || !r.u32(eventID) || !r.i32(returnID) || !r.i32(transactionID) || !r.i32(sendMode) ||
        !r.i32(timeout))
        return std::nullopt;
    OSType targetType;
    QByteArray targetData;
    if (!r.desc(targetType, targetData)) return std::nullopt;
    if (!r.u32(count) || count > kMaxParams) return std::nullopt;

    AppleEvent event(eventClass, eventID, AEDesc(targetType, targetData), returnID, transactionID);
    event.setSendMode(sendMode);
    event.setTimeout(timeout);
    std::set<OSType> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        OSType keyword, type;
        QByteArray data;
        if (!r.u32(keyword) || !r.desc(type, data)) return std::nullopt;
        // A repeated keyword rejects the whole frame instead of letting one value replace another.
        if (!seen.insert(keyword).second) return std::nullopt;
        event.putParam(keyword, AEDesc(type, data));
    }
    // Leftover bytes mean the count and the content disagree.
    if (r.remaining() != 0) return std::nullopt;
    return Decoded{Kind(kind), std::move(event)};
}

}  // namespace kd::carbon::wire
