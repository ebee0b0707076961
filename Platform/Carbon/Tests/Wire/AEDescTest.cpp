/*
 * Checks the in-memory side of events: how four-character codes and integers turn into bytes,
 * which descriptors read back as a 32-bit integer, and how an event stores parameters and reports
 * its reply mode. Nothing is sent or framed, so each test builds its own values.
 */
#include <gtest/gtest.h>

#include "Carbon/AEDesc.h"

using namespace kd::carbon;

TEST(AEDesc, FourCharacterCodesPutTheFirstCharacterHigh) {
    EXPECT_EQ(fourCC("thZQ"), 0x74685A51u);
    EXPECT_EQ(fourCCString(fourCC("CkSt")), QStringLiteral("CkSt"));
}

TEST(AEDesc, IntegersAreBigEndian) {
    // -2 is 0xFFFE, high byte first. The lengths are passed explicitly because a literal with zero
    // bytes would otherwise end early.
    EXPECT_EQ(AEDesc::int16(-2).data(), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(AEDesc::int16(-2).type(), typeSInt16);
    EXPECT_EQ(AEDesc::int32(0x10001).data(), QByteArray("\x00\x01\x00\x01", 4));
    EXPECT_EQ(AEDesc::int32(0x10001).type(), typeSInt32);
}

TEST(AEDesc, ReadingAsInt32) {
    struct Case {
        const char* name;
        AEDesc desc;
        std::optional<std::int32_t> expected;
    };
    // 0x80010002 has its top bit set, so it reads back as -2147418110 with the same bits.
    const Case cases[] = {
        {"short sign-extends", AEDesc::int16(-1), -1},
        {"long", AEDesc::int32(-7), -7},
        {"unsigned key status survives as its bits", AEDesc::int32(std::int32_t(0x80010002u)),
         std::int32_t(0x80010002u)},
        {"two-byte long reads as a short", AEDesc(typeSInt32, QByteArray("\x00\x01", 2)), 1},
        {"boolean", AEDesc::boolean(true), 1},
        {"three-byte long is refused", AEDesc(typeSInt32, QByteArray("\x00\x00\x01", 3)), std::nullopt},
        {"text is refused", AEDesc::utf8(QStringLiteral("12")), std::nullopt},
        {"null is refused", AEDesc(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.desc.toInt32(), c.expected) << c.name;
}

TEST(AEDesc, ParametersKeepTheirOrderAndReplaceInPlace) {
    AppleEvent event(fourCC("thZQ"), fourCC("Cnct"));
    event.putParam(fourCC("Parm"), AEDesc::int16(0));
    event.putParam(fourCC("PmSt"), AEDesc::int32(2));
    // Overwrites the first entry, so the count stays 2 and 'Parm' keeps index 0.
    event.putParam(fourCC("Parm"), AEDesc::int16(-1));
    ASSERT_EQ(event.params().size(), 2u);
    EXPECT_EQ(event.params()[0].first, fourCC("Parm"));
    EXPECT_EQ(event.paramInt32(fourCC("Parm")), -1);

    OSErr error = noErr;
    EXPECT_FALSE(event.paramInt32(fourCC("PmLa"), &error));
    EXPECT_EQ(error, errAEDescNotFound);
    // The keyword now exists but holds text, so the error changes from not found to failed
    // coercion.
    event.putParam(fourCC("PmLa"), AEDesc::utf8(QStringLiteral("x")));
    EXPECT_FALSE(event.paramInt32(fourCC("PmLa"), &error));
    EXPECT_EQ(error, errAECoercionFail);
}

TEST(AEDesc, SendModeWaitsOnlyWithBothReplyBits) {
    AppleEvent event;
    // 0x23 & 0x03 is 3, so it waits; 0x20 leaves 0 and kAEQueueReply leaves 2.
    event.setSendMode(0x23);
    EXPECT_TRUE(event.wantsReply());
    event.setSendMode(0x20);
    EXPECT_FALSE(event.wantsReply());
    event.setSendMode(kAEQueueReply);
    EXPECT_FALSE(event.wantsReply());
}
