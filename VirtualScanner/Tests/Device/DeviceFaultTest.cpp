/*
 * Checks the text forms of device faults: names convert to kinds and back, command targets become
 * an opcode plus a read kind, and a fault given no target gets a default.
 */
#include <gtest/gtest.h>

#include "DeviceFault.h"
#include "KestZQProtocolRecords.h"

using namespace VirtualScanner;

TEST(DeviceFault, ParsesEveryKindAndRefusesOthers) {
    const char* names[] = {"jam", "doublefeed", "cover", "nopaper", "stall", "timeout", "unplug",
                           "vendor", "busy", "ioerror", "residue", "emptypiece", "nosheetend"};
    for (const char* n : names) {
        auto kind = ParseFaultKind(n);
        ASSERT_TRUE(kind) << n;
        EXPECT_STREQ(FaultKindName(*kind), n);
    }
    // Parsing is looser than the canonical name: "Double-Feed" matches "doublefeed" despite its
    // capitals and hyphen.
    EXPECT_EQ(ParseFaultKind("Double-Feed"), FaultKind::DoubleFeed);
    EXPECT_FALSE(ParseFaultKind("fire"));
}

TEST(DeviceFault, ParsesCommandTargets) {
    // An expected -1 leaves that field open: "ANY" fixes neither, "READ" only opcode 0x28,
    // "READ.8" also kind 8.
    struct Case {
        const char* text;
        int32_t opcode;
        int32_t kind;
    } cases[] = {{"ANY", -1, -1},           {"scan", 0x1B, -1},         {"READ", 0x28, -1},
                 {"read_image", 0x28, 0},   {"READ.8", 0x28, 8},        {"0x3b", 0x3B, -1},
                 {"request-sense", 0x03, -1}, {"SET_ADJUST_DATA", 0xE1, -1}};
    for (const Case& c : cases) {
        auto t = ParseFaultTarget(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->opcode, c.opcode) << c.text;
        EXPECT_EQ(t->readKind, c.kind) << c.text;
    }
    // 0x100 exceeds a one-byte opcode, and "0x" has no digits.
    for (const char* bad : {"READ.16", "READ.x", "0x100", "0x", "WRITE"}) EXPECT_FALSE(ParseFaultTarget(bad)) << bad;
}

TEST(DeviceFault, DefaultTargetsFollowTheFault) {
    // Read kind 0 is what "read_image" parses to.
    EXPECT_EQ(DefaultFaultTarget(FaultKind::Jam).readKind, 0);
    EXPECT_TRUE(DefaultFaultTarget(FaultKind::DoubleFeed).atSheetEnd);
    EXPECT_EQ(DefaultFaultTarget(FaultKind::NoPaper).opcode, kd::proto::kOpScan);
    EXPECT_EQ(DefaultFaultTarget(FaultKind::Stall).opcode, -1);
}
