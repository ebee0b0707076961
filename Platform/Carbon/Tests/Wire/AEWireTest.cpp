/*
 * Pins the byte layout of encoded events and replies, then checks that decoding restores an event
 * and refuses damaged input. One sample event and its hand-written frame serve most tests:
 * encoding must yield the frame, decoding must yield the event, and the malformed cases are edited
 * copies of it. A layout change therefore means updating the frame and the fixed offsets used in
 * those edits.
 */
#include <gtest/gtest.h>

#include "Carbon/AEWire.h"

using namespace kd::carbon;
using namespace kd::carbon::wire;

namespace {

// Takes ints because values such as 0xFF in braces would be a narrowing error where char is
// signed.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

// 'thZQ'/'Cnct' to "a.b" with 'Parm' short 0 and 'PmSt' long 2, return id 7, mode 0x20.
AppleEvent sampleEvent() {
    AppleEvent event(fourCC("thZQ"), fourCC("Cnct"), AEDesc::bundleID(QStringLiteral("a.b")), 7, 0);
    event.setSendMode(0x20);
    event.setTimeout(-1);
    event.putParam(fourCC("Parm"), AEDesc::int16(0));
    event.putParam(fourCC("PmSt"), AEDesc::int32(2));
    return event;
}

// Offsets: fixed header 0-31, target 32-42, parameter count 43-46, 'Parm' 47-60, 'PmSt' 61-76; 77
// bytes in all.
const QByteArray kSampleFrame = bytes({
    'K', 'D', 'A', 'E', 0x00, 0x01, 0x00, 0x01,      // magic, version 1, kind event
    't', 'h', 'Z', 'Q', 'C', 'n', 'c', 't',          // class, id
    0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00,  // return id 7, transaction 0
    0x00, 0x00, 0x00, 0x20, 0xFF, 0xFF, 0xFF, 0xFF,  // send mode 0x20, time-out -1
    'b', 'u', 'n', 'd', 0x00, 0x00, 0x00, 0x03, 'a', '.', 'b',  // target
    0x00, 0x00, 0x00, 0x02,                                     // two parameters
    'P', 'a', 'r', 'm', 's', 'h', 'o', 'r', 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
    'P', 'm', 'S', 't', 'l', 'o', 'n', 'g', 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02,
});

}  // namespace

TEST(AEWire, EventFrameMatchesGoldenBytes) {
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(encodeFrame(sampleEvent(), Kind::Event).toHex(), kSampleFrame.toHex());
}

TEST(AEWire, MessageCarriesTheFrameLengthBigEndian) {
    const QByteArray message = encodeMessage(sampleEvent(), Kind::Event);
    ASSERT_EQ(message.size(), kSampleFrame.size() + 4);
    // The prefix counts the frame without its own four bytes: 77 for a message of 81.
    EXPECT_EQ(message.left(4), bytes({0, 0, 0, int(kSampleFrame.size())}));
    EXPECT_EQ(message.mid(4), kSampleFrame);
}

TEST(AEWire, ReplyFrameWithXmlDescriptor) {
    // Send mode and time-out are left at their defaults, 0 and -1, and the empty target is written
    // as 'null' with length 0.
    AppleEvent reply(kCoreEventClass, kAEAnswer, AEDesc(), 0x01020304, 0);
    reply.putParam(fourCC("Rtrn"), AEDesc(typeAppParameters, QByteArray("<x/>")));
    const QByteArray expected = bytes({
        'K', 'D', 'A', 'E', 0x00, 0x01, 0x00, 0x02,
        'a', 'e', 'v', 't', 'a', 'n', 's', 'r',
        0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
        'n', 'u', 'l', 'l', 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x01,
        'R', 't', 'r', 'n', 'a', 'p', 'p', 'a', 0x00, 0x00, 0x00, 0x04, '<', 'x', '/', '>',
    });
    EXPECT_EQ(encodeFrame(reply, Kind::Reply).toHex(), expected.toHex());
}

TEST(AEWire, DecodesWhatItEncodes) {
    auto decoded = decodeFrame(kSampleFrame);
    // Stops here on failure, since the next lines dereference the result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, Kind::Event);
    // Equality also covers return id, send mode, time-out and parameter order.
    EXPECT_EQ(decoded->event, sampleEvent());
    EXPECT_EQ(decoded->event.paramInt32(fourCC("PmSt")), 2);
}

TEST(AEWire, RefusesMalformedFrames) {
    struct Case {
        const char* name;
        QByteArray frame;
    };
    // Writing through [] detaches the copy, so the shared sample stays unchanged.
    QByteArray badMagic = kSampleFrame;
    badMagic[0] = 'X';
    QByteArray badVersion = kSampleFrame;
    badVersion[5] = 2;
    QByteArray badKind = kSampleFrame;
    badKind[7] = 3;
    QByteArray overrun = kSampleFrame;
    // 77 - 5 = 72, the low byte of the last length field.
    overrun[kSampleFrame.size() - 5] = 0x05;  // the last parameter claims 5 bytes of 4
    QByteArray extraCount = kSampleFrame;
    extraCount[46] = 3;  // three parameters announced, two present
    QByteArray duplicate = kSampleFrame;
    duplicate[62] = 'a';  // 'PmSt' becomes 'Parm'
    duplicate[63] = 'r';
    duplicate[64] = 'm';
    const Case cases[] = {
        {"empty", QByteArray()},
        {"wrong magic", badMagic},
        {"wrong version", badVersion},
        {"unknown kind", badKind},
        {"truncated header", kSampleFrame.left(20)},
        {"parameter overruns the frame", overrun},
        {"missing parameter", extraCount},
        {"trailing bytes", kSampleFrame + QByteArray(1, 0)},
        {"keyword twice", duplicate},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeFrame(c.frame)) << c.name;
}

TEST(AEWire, RefusesMoreParametersThanTheLimit) {
    // The first 43 bytes end with the target, so the appended four land where the count belongs.
    QByteArray frame = kSampleFrame.left(43);
    frame += bytes({0x00, 0x00, 0x04, 0x01});  // 1025 parameters
    EXPECT_FALSE(decodeFrame(frame));
}
