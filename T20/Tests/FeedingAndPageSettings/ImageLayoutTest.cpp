// The image layout triplets: a record view of the scan area that follows the host's units
// and agrees with the frame capability.
#include "DataSourceTestSupport.h"

#include <cmath>

#include "TWAIN/MemoryHandles.h"
#include "kd/TwainUtil.h"

namespace {

// Checks that the image layout record and the ICAP_FRAMES capability describe one scan area, in
// whatever unit ICAP_UNITS holds. Each test opens the source and picks the unit before it sends or
// reads a frame, since the same numbers mean another area in another unit. Frames that should be
// identical are compared word by word, values that went through a conversion within a tolerance.
TW_FIX32 Fix(float value) { return kd::twain::floatToFix32(value); }
float Value(TW_FIX32 fix) { return kd::twain::fix32ToFloat(fix); }

class ImageLayoutTest : public DataSourceTest {
protected:
    TW_UINT16 Layout(TW_UINT16 msg, TW_IMAGELAYOUT* layout) {
        return Call(DG_IMAGE, DAT_IMAGELAYOUT, msg, layout);
    }
    TW_UINT16 SetUnits(TW_UINT16 units) { return SetOneValue(ICAP_UNITS, units, TWTY_UINT16); }
    // The frame ICAP_FRAMES answers to MSG_GETCURRENT.
    TW_FRAME CapabilityFrame() {
        TW_CAPABILITY cap{ICAP_FRAMES, TWON_DONTCARE16, nullptr};
        TW_FRAME frame{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap), TWRC_SUCCESS);
        // EXPECT_EQ does not stop the helper, so a failed call can reach this line; the zero frame
        // then fails the caller's comparison instead of a null handle being locked.
        if (cap.hContainer == nullptr) return frame;
        const char* bytes = KdHLock(cap.hContainer);
        TW_UINT32 words[4];
        // A frame is four 32-bit words, 16 bytes, that start at Item and run on past that single
        // 32-bit field, so they are copied as raw bytes from its offset.
        std::memcpy(words, bytes + offsetof(TW_ONEVALUE, Item), sizeof words);
        KdHUnlock(cap.hContainer);
        // The caller of MSG_GETCURRENT owns the container and has to free it, which is possible
        // here because the words are already copied.
        KdDisposeHandle(cap.hContainer);
        frame.Left = kd::twain::fix32FromWord(words[0]);
        frame.Top = kd::twain::fix32FromWord(words[1]);
        frame.Right = kd::twain::fix32FromWord(words[2]);
        frame.Bottom = kd::twain::fix32FromWord(words[3]);
        return frame;
    }
    // Exact to the last fraction bit, 1/65536 of a unit, so it suits only frames that took the
    // same conversions.
    static void ExpectSameFrame(const TW_FRAME& a, const TW_FRAME& b) {
        EXPECT_EQ(kd::twain::fix32ToWord(a.Left), kd::twain::fix32ToWord(b.Left));
        EXPECT_EQ(kd::twain::fix32ToWord(a.Top), kd::twain::fix32ToWord(b.Top));
        EXPECT_EQ(kd::twain::fix32ToWord(a.Right), kd::twain::fix32ToWord(b.Right));
        EXPECT_EQ(kd::twain::fix32ToWord(a.Bottom), kd::twain::fix32ToWord(b.Bottom));
    }
};

TEST_F(ImageLayoutTest, LayoutInPixelsIsTheFrameCapabilityNumberedOne) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetUnits(TWUN_PIXELS), TWRC_SUCCESS);
    TW_IMAGELAYOUT wanted{{Fix(100.0f), Fix(50.0f), Fix(1100.0f), Fix(1450.0f)}, 1, 1, 1};
    ASSERT_EQ(Layout(MSG_SET, &wanted), TWRC_SUCCESS);
    TW_IMAGELAYOUT layout{};
    // Filled with 77 so that the ones expected below must have been written by the source.
    layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 77;
    ASSERT_EQ(Layout(MSG_GET, &layout), TWRC_SUCCESS);
    ExpectSameFrame(layout.Frame, CapabilityFrame());
    ExpectSameFrame(layout.Frame, wanted.Frame);
    EXPECT_EQ(layout.DocumentNumber, 1u);
    EXPECT_EQ(layout.PageNumber, 1u);
    EXPECT_EQ(layout.FrameNumber, 1u);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
}

TEST_F(ImageLayoutTest, SetLayoutMovesTheScanAreaAndIgnoresTheNumbers) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetUnits(TWUN_INCHES), TWRC_SUCCESS);
    // The nines differ from the number 1 that MSG_GET has to answer, which shows that they were
    // dropped.
    TW_IMAGELAYOUT wanted{{Fix(1.0f), Fix(0.5f), Fix(5.0f), Fix(7.0f)}, 9, 9, 9};
    ASSERT_EQ(Layout(MSG_SET, &wanted), TWRC_SUCCESS);

    TW_IMAGELAYOUT now{};
    ASSERT_EQ(Layout(MSG_GET, &now), TWRC_SUCCESS);
    EXPECT_NEAR(Value(now.Frame.Left), 1.0f, 0.01f);
    EXPECT_NEAR(Value(now.Frame.Top), 0.5f, 0.01f);
    EXPECT_NEAR(Value(now.Frame.Right), 5.0f, 0.01f);
    EXPECT_NEAR(Value(now.Frame.Bottom), 7.0f, 0.01f);
    EXPECT_EQ(now.FrameNumber, 1u);
    ExpectSameFrame(now.Frame, CapabilityFrame());

    // The same area read in centimetres.
    ASSERT_EQ(SetUnits(TWUN_CENTIMETERS), TWRC_SUCCESS);
    ASSERT_EQ(Layout(MSG_GET, &now), TWRC_SUCCESS);
    // Nothing was set again after the unit changed: 1.0 inch reads as 2.54 and 7.0 inches as 7 *
    // 2.54 = 17.78.
    EXPECT_NEAR(Value(now.Frame.Left), 2.54f, 0.02f);
    EXPECT_NEAR(Value(now.Frame.Bottom), 17.78f, 0.02f);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
}

TEST_F(ImageLayoutTest, DefaultAnswersTheDefaultAreaAndKeepsTheCurrentOne) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetUnits(TWUN_INCHES), TWRC_SUCCESS);
    TW_IMAGELAYOUT original{};
    ASSERT_EQ(Layout(MSG_GET, &original), TWRC_SUCCESS);

    TW_IMAGELAYOUT wanted{{Fix(1.0f), Fix(1.0f), Fix(3.0f), Fix(4.0f)}, 1, 1, 1};
    ASSERT_EQ(Layout(MSG_SET, &wanted), TWRC_SUCCESS);
    TW_IMAGELAYOUT set{};
    ASSERT_EQ(Layout(MSG_GET, &set), TWRC_SUCCESS);
    // If the new area equalled the original, the comparisons below could not tell the default from
    // the current one.
    ASSERT_NE(kd::twain::fix32ToWord(set.Frame.Right), kd::twain::fix32ToWord(original.Frame.Right));

    TW_IMAGELAYOUT defaults{};
    ASSERT_EQ(Layout(MSG_GETDEFAULT, &defaults), TWRC_SUCCESS);
    ExpectSameFrame(defaults.Frame, original.Frame);
    TW_IMAGELAYOUT after{};
    ASSERT_EQ(Layout(MSG_GET, &after), TWRC_SUCCESS);
    // Compared with the area read back, not with the one requested, so rounding done by the set
    // cannot disturb an exact match.
    ExpectSameFrame(after.Frame, set.Frame);
    EXPECT_NEAR(Value(after.Frame.Right), 3.0f, 0.01f);

    // A reset answers the default area and leaves it in effect.
    TW_IMAGELAYOUT reset{};
    ASSERT_EQ(Layout(MSG_RESET, &reset), TWRC_SUCCESS);
    ExpectSameFrame(reset.Frame, original.Frame);
    // Read again because the reset's own answer would not show that the area had really changed.
    ASSERT_EQ(Layout(MSG_GET, &after), TWRC_SUCCESS);
    ExpectSameFrame(after.Frame, original.Frame);
    ExpectSameFrame(CapabilityFrame(), original.Frame);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
}

}  // namespace
