// DAT_CAPABILITY negotiation: the messages, the handlers that keep dependent capabilities
// consistent, the side selector, and the paper and scan sizes.
#include <gtest/gtest.h>

#include <QVariant>

#include "../CapabilityObjects/CapTestSupport.h"
#include "CCapEnum.h"
#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "CapabilityTables.h"

using namespace captest;

namespace {

// Sizes are in 1200ths of an inch, the unit the pool uses for papers and scan areas: 8.5 x 11 inch
// letter is 10200 x 13200. The id is both the key and the name.
QVariantMap Paper(int id, int width, int height) {
    return {{"ID", id}, {"Name", QString::number(id)}, {"Width", width}, {"Height", height}};
}

// Fixture that runs the real negotiation object against host state the test controls. Tests
// prepare a situation by writing the pool directly, which triggers no coupling between
// capabilities, then send a message through Set or Query and read the outcome back from the pool
// with S and F.
class Negotiation : public ::testing::Test {
protected:
    void SetUp() override {
        // The callbacks read the fixture's members at call time, so a test changes the state or
        // the host kind by plain assignment, even after setup.
        caps.SetStateFunction([this] { return state; });
        caps.SetHostKindFunction([this] { return hostKind; });
        CZQCapabilities::SSetupInputs inputs;
        // These four rows are the whole paper table. Tests further down use ids 2 and 4 because
        // they have no row here, so adding them would change what those tests check.
        inputs.originalPapers = {Paper(kPaperA4, 9921, 14031), Paper(kPaperA5, 6992, 9921),
                                 Paper(kPaperUSLetter, 10200, 13200), Paper(kPaperUSLegal, 10200, 16800)};
        // Card fits the scanner. Banner is 20000 wide against a feeder of 10208, so it can be
        // listed but not used as a paper.
        inputs.preferences = QVariantMap{
            {"CustomPapers", QVariantList{QVariantMap{{"Name", "Card"}, {"Width", 4200}, {"Height", 2600}},
                                          QVariantMap{{"Name", "Banner"}, {"Width", 20000}, {"Height", 2000}}}}};
        // A fatal failure here makes googletest skip the test body, so no test runs with a null
        // pool pointer.
        ASSERT_TRUE(caps.SetupCapabilities(inputs));
        pool = caps.Pool();
    }

    // MSG_SET with a container; the container is the host's and is freed here.
    uint16_t Set(uint16_t capId, TW_HANDLE container, uint16_t conType = TWON_ONEVALUE) {
        TW_CAPABILITY request{capId, conType, container};
        // The code is kept in a variable because the container has to outlive the call and must
        // still be freed before returning. Callers build the handle in the argument and must not
        // touch it afterwards.
        const uint16_t code = caps.SetCapability(&request);
        KdDisposeHandle(container);
        return code;
    }

    // The answer of a query as bytes; the answer's container is freed here.
    std::vector<uint8_t> Query(uint16_t (CZQCapabilities::*message)(TW_CAPABILITY*), uint16_t capId,
                               uint16_t* conType = nullptr, uint16_t expectCode = TWCC_SUCCESS) {
        // The container starts out null, so a message that is refused without filling it in gives
        // an empty vector.
        TW_CAPABILITY request{capId, 0, nullptr};
        // This has to be EXPECT, since googletest's ASSERT macros return without a value and
        // cannot be used in a function that returns a vector.
        EXPECT_EQ((caps.*message)(&request), expectCode);
        if (conType != nullptr) *conType = request.ConType;
        if (request.hContainer == nullptr) return {};
        std::vector<uint8_t> bytes = Bytes(request.hContainer);
        KdDisposeHandle(request.hContainer);
        return bytes;
    }

    // Reads the 32-bit item of a one-value container, which sits at byte 4 behind the item type. A
    // shorter answer yields a marker value, so a failed query shows up as a mismatch instead of a
    // read past the end.
    uint32_t CurrentWord(uint16_t capId) {
        const std::vector<uint8_t> bytes = Query(&CZQCapabilities::GetCurrentCapability, capId);
        return bytes.size() >= 8 ? GetU32(bytes, 4) : 0xDEADBEEF;
    }

    // S and F go straight to the pool, so the outcome can be checked in states and for host kinds
    // in which a message would be refused.
    int32_t S(uint16_t capId) { return GetCapSIntValue(pool, capId); }
    float F(uint16_t capId) { return GetCapFloatValue(pool, capId); }

    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    // In state 0 queries are refused too, in state 1 queries and changes both work, and in state 2
    // queries work but MSG_SET and MSG_RESET give a sequence error.
    int32_t state = 1;
    int32_t hostKind = 0;
};

}  // namespace

// ----- messages and their states -----------------------------------------------------------

TEST_F(Negotiation, MessagesCheckStateAndCapability) {
    state = 0;
    Query(&CZQCapabilities::GetCapability, ICAP_PIXELTYPE, nullptr, TWCC_SEQERROR);
    Query(&CZQCapabilities::GetCurrentCapability, ICAP_PIXELTYPE, nullptr, TWCC_SEQERROR);
    // Reset is refused along with set, because it also changes the current value.
    state = 2;
    EXPECT_EQ(Set(ICAP_PIXELTYPE, OneValue(TWTY_UINT16, 1)), TWCC_SEQERROR);
    Query(&CZQCapabilities::ResetCapability, ICAP_PIXELTYPE, nullptr, TWCC_SEQERROR);
    Query(&CZQCapabilities::GetCapability, ICAP_PIXELTYPE);  // queries are fine while enabled
    // Back to the state that allows everything, so that the refusals below can come only from the
    // unknown id.
    state = 1;
    Query(&CZQCapabilities::GetCapability, 0x1234, nullptr, TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(Set(0x1234, OneValue(TWTY_UINT16, 1)), TWCC_CAPUNSUPPORTED);
}

// The capability has to be hidden completely from this host kind: both the query and the set
// answer as if the id did not exist. The first query, with host kind 0, proves that it does exist
// otherwise.
TEST_F(Negotiation, HostKindNineDoesNotSeeTextDirection) {
    Query(&CZQCapabilities::GetCapability, CCAP_KDI_RECOGNIZE_DIRECTION);
    hostKind = CZQCapabilities::kHostKindNoDirection;
    Query(&CZQCapabilities::GetCapability, CCAP_KDI_RECOGNIZE_DIRECTION, nullptr, TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(Set(CCAP_KDI_RECOGNIZE_DIRECTION, OneValue(TWTY_INT32, 1)), TWCC_CAPUNSUPPORTED);
}

TEST_F(Negotiation, FreshPoolAnswers) {
    uint16_t conType = 0;
    const std::vector<uint8_t> resolution = Query(&CZQCapabilities::GetCapability, ICAP_XRESOLUTION, &conType);
    EXPECT_EQ(conType, TWON_ENUMERATION);
    // An enumeration takes 16 header bytes, the items and 3 more bytes, here 16 + 24 + 3 = 43. The
    // header has the count at 4, the current index at 8 and the default index at 12.
    ASSERT_EQ(resolution.size(), 6u * 4 + 19);
    EXPECT_EQ(GetU32(resolution, 4), 6u);
    // The header holds an index, not a value, so the item has to be looked up: index 2 would be
    // the word at 16 + 4 * 2 = 24.
    EXPECT_EQ(GetU32(resolution, 16 + 4 * GetU32(resolution, 8)), Fix32Word(200, 0));
    EXPECT_EQ(GetU32(resolution, 16 + 4 * GetU32(resolution, 12)), Fix32Word(200, 0));

    const std::vector<uint8_t> current = Query(&CZQCapabilities::GetCurrentCapability, ICAP_PIXELTYPE, &conType);
    EXPECT_EQ(conType, TWON_ONEVALUE);
    EXPECT_EQ(GetU16(current, 0), TWTY_UINT16);
    EXPECT_EQ(GetU32(current, 4), TWPT_BW);
    EXPECT_EQ(CurrentWord(ICAP_XFERMECH), TWSX_MEMORY);
    // The count is -1 as a 16-bit integer, and sign extension to the 32-bit item makes it all
    // ones.
    EXPECT_EQ(CurrentWord(CAP_XFERCOUNT), 0xFFFFFFFFu);
}

TEST_F(Negotiation, ResetRestoresTheDefaultAndGetDefaultAnswersIt) {
    // Setting one axis also sets the other, which is why Y is 600 at the end of this test.
    ASSERT_EQ(Set(ICAP_XRESOLUTION, Fix32OneValue(600)), TWCC_SUCCESS);
    EXPECT_EQ(CurrentWord(ICAP_XRESOLUTION), Fix32Word(600, 0));
    // Asked while the current value is 600, so an answer of 200 cannot be the current value by
    // accident.
    const std::vector<uint8_t> byDefault = Query(&CZQCapabilities::GetDefaultCapability, ICAP_XRESOLUTION);
    EXPECT_EQ(GetU32(byDefault, 4), Fix32Word(200, 0));
    const std::vector<uint8_t> reset = Query(&CZQCapabilities::ResetCapability, ICAP_XRESOLUTION);
    EXPECT_EQ(GetU32(reset, 4), Fix32Word(200, 0));
    EXPECT_FLOAT_EQ(F(ICAP_XRESOLUTION), 200.0f);
    // No MSG_SET side effects: the other axis stays.
    EXPECT_FLOAT_EQ(F(ICAP_YRESOLUTION), 600.0f);
}

// ----- resolution, transfer count, feeding, duplex ---------------------------------------

TEST_F(Negotiation, ResolutionCouplesBothAxesAndMoire) {
    // Switched on by a direct pool write, so the check below can see the resolution change turn it
    // off.
    SetCapUIntValue(pool, CCAP_KDI_AUTORESOLUTION, 1);
    ASSERT_EQ(Set(ICAP_XRESOLUTION, Fix32OneValue(400)), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(F(ICAP_YRESOLUTION), 400.0f);
    EXPECT_EQ(S(CCAP_KDI_REDUCE_MOIRE), 1);
    EXPECT_EQ(S(CCAP_KDI_AUTORESOLUTION), 0);

    // 250 is not in the list of resolutions. A refused value must leave the earlier 400 in place.
    EXPECT_EQ(Set(ICAP_XRESOLUTION, Fix32OneValue(250)), TWCC_BADVALUE);
    EXPECT_FLOAT_EQ(F(ICAP_XRESOLUTION), 400.0f);

    // The moire setting depends on the new resolution: a stored 2 becomes 3 when 300 is set, but
    // stays 2 when 200 is set. It is therefore put back to 2 before the second case.
    SetCapSIntValue(pool, CCAP_KDI_REDUCE_MOIRE, 2);
    ASSERT_EQ(Set(ICAP_YRESOLUTION, Fix32OneValue(300)), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(F(ICAP_XRESOLUTION), 300.0f);
    EXPECT_EQ(S(CCAP_KDI_REDUCE_MOIRE), 3);
    SetCapSIntValue(pool, CCAP_KDI_REDUCE_MOIRE, 2);
    ASSERT_EQ(Set(ICAP_XRESOLUTION, Fix32OneValue(200)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDI_REDUCE_MOIRE), 2);
}

TEST_F(Negotiation, TransferCountAndAutomaticFeeding) {
    // Zero and numbers below -1 are refused, and the stored -1 survives. Since nothing was
    // accepted, automatic feeding also stays on.
    EXPECT_EQ(Set(CAP_XFERCOUNT, OneValue(TWTY_INT16, 0)), TWCC_BADVALUE);
    EXPECT_EQ(S(CAP_XFERCOUNT), -1);
    EXPECT_EQ(Set(CAP_XFERCOUNT, OneValue(TWTY_INT16, static_cast<uint32_t>(-2))), TWCC_BADVALUE);
    EXPECT_EQ(S(CAP_XFERCOUNT), -1);
    EXPECT_EQ(S(CAP_AUTOFEED), 1);

    // A definite number of pages and automatic feeding exclude each other, so accepting 5 clears
    // both automatic settings.
    ASSERT_EQ(Set(CAP_XFERCOUNT, OneValue(TWTY_INT16, 5)), TWCC_SUCCESS);
    EXPECT_EQ(S(CAP_XFERCOUNT), 5);
    EXPECT_EQ(S(CAP_AUTOFEED), 0);
    EXPECT_EQ(S(CAP_AUTOSCAN), 0);

    // The coupling also works in the other direction: turning feeding on replaces the count of 5
    // with -1 and brings automatic scanning back.
    ASSERT_EQ(Set(CAP_AUTOFEED, OneValue(TWTY_BOOL, 1)), TWCC_SUCCESS);
    EXPECT_EQ(S(CAP_XFERCOUNT), -1);
    EXPECT_EQ(S(CAP_AUTOSCAN), 1);
    ASSERT_EQ(Set(CAP_AUTOSCAN, OneValue(TWTY_BOOL, 0)), TWCC_SUCCESS);
    EXPECT_EQ(S(CAP_AUTOFEED), 0);
    EXPECT_EQ(Set(CAP_AUTOFEED, OneValue(TWTY_UINT16, 1)), TWCC_BADVALUE);  // wrong type, generic code reports

    // -1 leaves duplex as it is.
    SetCapUIntValue(pool, CAP_DUPLEXENABLED, 1);
    // The item type is INT16, so the low half 0xFFFF means -1 even though the upper half is zero
    // here and not sign-extended.
    ASSERT_EQ(Set(CAP_XFERCOUNT, OneValue(TWTY_INT16, 0xFFFF)), TWCC_SUCCESS);
    EXPECT_EQ(S(CAP_DUPLEXENABLED), 1);
}

TEST_F(Negotiation, DuplexPairsWithAllPages) {
    // A count of 1 is the case that duplex changes: it becomes -1. The count of 3 further down is
    // kept.
    ASSERT_EQ(Set(CAP_XFERCOUNT, OneValue(TWTY_INT16, 1)), TWCC_SUCCESS);
    // Folding of large pages is turned on first to show that enabling duplex switches it off.
    SetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE, 1);
    ASSERT_EQ(Set(CAP_DUPLEXENABLED, OneValue(TWTY_BOOL, 1)), TWCC_SUCCESS);
    EXPECT_EQ(S(CAP_XFERCOUNT), -1);
    EXPECT_EQ(S(CCAP_KDI_FOLDLARGESIZE), 0);

    ASSERT_EQ(Set(CAP_XFERCOUNT, OneValue(TWTY_INT16, 3)), TWCC_SUCCESS);
    ASSERT_EQ(Set(CAP_DUPLEXENABLED, OneValue(TWTY_BOOL, 1)), TWCC_SUCCESS);
    EXPECT_EQ(S(CAP_XFERCOUNT), 3);
}

TEST_F(Negotiation, FeederOffStopsAutomaticFeeding) {
    // Automatic feeding is on in a fresh pool, so the zeros below are a result of this message and
    // not the starting values.
    ASSERT_EQ(Set(CAP_FEEDERENABLED, OneValue(TWTY_BOOL, 0)), TWCC_SUCCESS);
    EXPECT_EQ(S(CAP_FEEDERENABLED), 0);
    EXPECT_EQ(S(CAP_AUTOFEED), 0);
    EXPECT_EQ(S(CAP_AUTOSCAN), 0);
}

// Pixel type and bit depth are kept consistent whichever of them the host sets. Colour gives depth
// 8 and depth 1 gives black and white. Coming from there, depth 8 gives grey, although colour has
// the same depth.
TEST_F(Negotiation, PixelTypeAndBitDepthFollowEachOther) {
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE, 1);
    ASSERT_EQ(Set(ICAP_PIXELTYPE, OneValue(TWTY_UINT16, TWPT_RGB)), TWCC_SUCCESS);
    EXPECT_EQ(S(ICAP_BITDEPTH), 8);
    EXPECT_EQ(S(CCAP_KDI_DETECTPAGETYPE), 0);
    ASSERT_EQ(Set(ICAP_BITDEPTH, OneValue(TWTY_UINT16, 1)), TWCC_SUCCESS);
    EXPECT_EQ(S(ICAP_PIXELTYPE), TWPT_BW);
    ASSERT_EQ(Set(ICAP_BITDEPTH, OneValue(TWTY_UINT16, 8)), TWCC_SUCCESS);
    EXPECT_EQ(S(ICAP_PIXELTYPE), TWPT_GRAY);
    // Depth 4 matches no pixel type here. It must be refused before the coupling runs, or the
    // pixel type would change for a value that was never stored.
    EXPECT_EQ(Set(ICAP_BITDEPTH, OneValue(TWTY_UINT16, 4)), TWCC_BADVALUE);
    EXPECT_EQ(S(ICAP_PIXELTYPE), TWPT_GRAY);

    // Re-applying the stored value at open keeps page-type detection (state 0 then).
    state = 0;
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE, 1);
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_BW);
    // The direct write above changed the pixel type alone, so the depth is still 8 until this call
    // applies the coupling. Page-type detection survives in state 0, whereas the same change by
    // MSG_SET in state 1 cleared it earlier.
    caps.SyncCapability(ICAP_PIXELTYPE);
    EXPECT_EQ(S(ICAP_BITDEPTH), 1);
    EXPECT_EQ(S(CCAP_KDI_DETECTPAGETYPE), 1);
}

TEST_F(Negotiation, AutomaticDeskewMirrorsDeskew) {
    // Two ids share one setting: a write to the own deskew capability shows in the TWAIN one, and
    // a host's change to the TWAIN one arrives in the other.
    SetCapSIntValue(pool, CCAP_KDI_DESKEW, 1);
    EXPECT_EQ(CurrentWord(ICAP_AUTOMATICDESKEW), 1u);
    ASSERT_EQ(Set(ICAP_AUTOMATICDESKEW, OneValue(TWTY_BOOL, 0)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDI_DESKEW), 0);
}

// ----- threshold and the side selector ----------------------------------------------------

TEST_F(Negotiation, ThresholdIsAViewOfTheBrightness) {
    const std::vector<uint8_t> threshold = Query(&CZQCapabilities::GetCapability, ICAP_THRESHOLD);
    // 24 bytes is the range layout: item type, then minimum, maximum, step, default and current
    // value, the last at byte 20.
    ASSERT_EQ(threshold.size(), 24u);
    EXPECT_EQ(GetU32(threshold, 20), Fix32Word(128, 0));

    // The lowest brightness maps to threshold 1. The answer is worked out from the brightness when
    // queried, since nothing here has written the threshold.
    SetCapFloatValue(pool, ICAP_BRIGHTNESS, -1000.0f);
    EXPECT_EQ(CurrentWord(ICAP_THRESHOLD), Fix32Word(1, 0));
    // The default stays the table's.
    EXPECT_EQ(GetU32(Query(&CZQCapabilities::GetDefaultCapability, ICAP_THRESHOLD), 4), Fix32Word(128, 0));

    // The two mappings are not exact inverses. Brightness 0 reads as threshold 128, yet setting
    // 128 stores brightness 4. With the side selector untouched, the back side gets the same
    // value.
    ASSERT_EQ(Set(ICAP_THRESHOLD, Fix32OneValue(128)), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(F(ICAP_BRIGHTNESS), 4.0f);
    EXPECT_FLOAT_EQ(F(kdBackSideCap(ICAP_BRIGHTNESS)), 4.0f);

    // Outside black and white the request is ignored.
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_GRAY);
    // The host still gets success in grey mode, so the unchanged brightness is the only sign that
    // the value was dropped.
    ASSERT_EQ(Set(ICAP_THRESHOLD, Fix32OneValue(200)), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(F(ICAP_BRIGHTNESS), 4.0f);
}

TEST_F(Negotiation, ThresholdAsUInt16OnlyFromTheHostThatSendsIt) {
    // The threshold is a FIX32 item, so a 16-bit integer fails the type check for an ordinary
    // host. The same container is accepted below once the host kind says this host sends it that
    // way.
    EXPECT_EQ(Set(ICAP_THRESHOLD, OneValue(TWTY_UINT16, 255)), TWCC_BADVALUE);
    hostKind = CZQCapabilities::kHostKindThresholdAsUInt16;
    ASSERT_EQ(Set(ICAP_THRESHOLD, OneValue(TWTY_UINT16, 255)), TWCC_SUCCESS);
    EXPECT_FLOAT_EQ(F(ICAP_THRESHOLD), 255.0f);
    EXPECT_FLOAT_EQ(F(ICAP_BRIGHTNESS), 1000.0f);  // 1001 held at the range limit
}

TEST_F(Negotiation, SideSelectorRoutesToneSettings) {
    // 333.33 has no exact FIX32 form, as the fraction counts in 65536ths. The expected float is
    // therefore taken through the same round trip as the value the host sends.
    const TW_FIX32 value = FloatToFix32(333.33f);
    const uint32_t word = Fix32Word(value.Whole, value.Frac);
    const float stored = Fix32ToFloat(value);
    // One setting of the side selector and the contrast expected on the front and on the back
    // afterwards.
    struct Case {
        int32_t window;
        float front, back;
    };
    const Case cases[] = {{KD_WINDOW_BOTH, stored, stored}, {KD_WINDOW_FRONT, stored, 0}, {KD_WINDOW_BACK, 0, stored}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Both sides are cleared in each round. Otherwise the value left by the previous case
        // could pass for one that was routed correctly.
        SetCapFloatValue(pool, ICAP_CONTRAST, 0);
        SetCapFloatValue(pool, kdBackSideCap(ICAP_CONTRAST), 0);
        SetCapSIntValue(pool, CCAP_KDI_WINDOW, c.window);
        ASSERT_EQ(Set(ICAP_CONTRAST, OneValue(TWTY_FIX32, word)), TWCC_SUCCESS);
        EXPECT_FLOAT_EQ(F(ICAP_CONTRAST), c.front);
        EXPECT_FLOAT_EQ(F(kdBackSideCap(ICAP_CONTRAST)), c.back);
    }
}

TEST_F(Negotiation, BackSideQueriesNameTheTwinWhereThereIsOne) {
    SetCapFloatValue(pool, ICAP_BRIGHTNESS, 100.0f);
    SetCapFloatValue(pool, kdBackSideCap(ICAP_BRIGHTNESS), -200.0f);
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_GRAY);
    SetCapSIntValue(pool, CCAP_KDI_WINDOW, KD_WINDOW_BACK);
    // With the back selected, an id is replaced only if it has a back-side twin. Pixel type and
    // the selector itself have none and come back unchanged, so the selector can still be set to
    // the front again.
    EXPECT_EQ(caps.CapID(ICAP_BRIGHTNESS), kdBackSideCap(ICAP_BRIGHTNESS));
    EXPECT_EQ(caps.CapID(ICAP_PIXELTYPE), ICAP_PIXELTYPE);
    EXPECT_EQ(caps.CapID(CCAP_KDI_WINDOW), CCAP_KDI_WINDOW);
    // The fraction of 1 comes from the FIX32 rounding, which turns -200 into whole -200 and
    // fraction 1.
    EXPECT_EQ(CurrentWord(ICAP_BRIGHTNESS), Fix32Word(-200, 1));
    EXPECT_EQ(CurrentWord(ICAP_PIXELTYPE), TWPT_GRAY);
    // Query keeps its request to itself, so the message is sent by hand here to look at the id
    // afterwards. The container must then be freed by hand too.
    TW_CAPABILITY request{ICAP_BRIGHTNESS, 0, nullptr};
    ASSERT_EQ(caps.GetCapability(&request), TWCC_SUCCESS);
    EXPECT_EQ(request.Cap, ICAP_BRIGHTNESS);  // the host's id stays in the request
    KdDisposeHandle(request.hContainer);

    // Curves: the back curve changes alone.
    std::vector<uint8_t> curve(8 + 256 + 256, 0);
    // Item type at byte 0, the 256-byte curve from byte 4. The falling curve starts with 255,
    // which makes it easy to tell from the front curve's first byte of 0.
    PutU16(curve, 0, TWTY_STR255);
    for (int i = 0; i < 256; ++i) curve[4 + i] = static_cast<uint8_t>(255 - i);
    // The selector still names the back from the start of the test, so this message must land in
    // the twin.
    ASSERT_EQ(Set(CCAP_KDIM_GRAYCURVE, Handle(curve)), TWCC_SUCCESS);
    uint8_t front[256], back[256];
    GetCapStrValueBounded(pool, CCAP_KDIM_GRAYCURVE, front, 256);
    GetCapStrValueBounded(pool, kdBackSideCap(CCAP_KDIM_GRAYCURVE), back, 256);
    EXPECT_EQ(front[0], 0);
    EXPECT_EQ(back[0], 255);
}

// ----- sizes: physical, frames, papers and scan area ---------------------------------------

TEST_F(Negotiation, PhysicalSizeInTheHostsUnits) {
    SetCapUIntValue(pool, ICAP_XRESOLUTION, 300);
    SetCapUIntValue(pool, ICAP_YRESOLUTION, 300);
    uint16_t conType = 0;
    std::vector<uint8_t> width = Query(&CZQCapabilities::GetCapability, ICAP_PHYSICALWIDTH, &conType);
    EXPECT_EQ(conType, TWON_ONEVALUE);
    ASSERT_EQ(width.size(), 8u);
    EXPECT_EQ(GetU16(width, 0), TWTY_FIX32);
    // The feeder is 10208 units wide, at 300 dpi 10208 * 300 / 1200 = 2552 pixels. That is 8.50667
    // inches, and 0.50667 * 65536 gives the fraction 33205.
    EXPECT_EQ(GetU32(width, 4), Fix32Word(8, 33205));  // 2552 pixels / 300

    SetCapUIntValue(pool, ICAP_UNITS, TWUN_PIXELS);
    // The greatest length is 16800 units, which is 4200 pixels at 300 dpi.
    EXPECT_EQ(GetU32(Query(&CZQCapabilities::GetCurrentCapability, ICAP_PHYSICALHEIGHT), 4), Fix32Word(4200, 0));
    SetCapUIntValue(pool, ICAP_UNITS, TWUN_CENTIMETERS);
    // The minimum width is 64 pixels, so its size in centimetres depends on the resolution and is
    // calculated here for 300 dpi.
    const TW_FIX32 cm = PixelToCm(64, 300);
    EXPECT_EQ(GetU32(Query(&CZQCapabilities::GetCapability, ICAP_MINIMUMWIDTH), 4), Fix32Word(cm.Whole, cm.Frac));
}

TEST_F(Negotiation, FramesInPixelsAndTheirEffectOnPaper) {
    SetCapUIntValue(pool, ICAP_XRESOLUTION, 300);
    SetCapUIntValue(pool, ICAP_YRESOLUTION, 300);
    SetCapUIntValue(pool, ICAP_UNITS, TWUN_PIXELS);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH, 10200);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT, 13200);
    uint16_t conType = 0;
    const std::vector<uint8_t> frame = Query(&CZQCapabilities::GetCapability, ICAP_FRAMES, &conType);
    EXPECT_EQ(conType, TWON_ONEVALUE);
    // This answer is 4 + 16 = 20 bytes, unlike the general one-value container, which leaves room
    // for the item twice.
    ASSERT_EQ(frame.size(), 20u);
    EXPECT_EQ(GetU16(frame, 0), TWTY_FRAME);
    EXPECT_EQ(GetU32(frame, 4), 0u);
    EXPECT_EQ(GetU32(frame, 8), 0u);
    // Left, top, right and bottom follow from byte 4. At 300 dpi one pixel is 4 units, so 10200 x
    // 13200 gives right 2550 and bottom 3300.
    EXPECT_EQ(GetU32(frame, 12), Fix32Word(2550, 0));
    EXPECT_EQ(GetU32(frame, 16), Fix32Word(3300, 0));

    // A frame larger than the letter paper: the user's own area from now on.
    SetCapSIntValue(pool, CCAP_KDI_DESKEW, 1);
    SetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION, 1);
    std::vector<uint8_t> larger(8 + 16 + 16, 0);
    PutU16(larger, 0, TWTY_FRAME);
    // A frame holds edges while the pool holds a position and a size. Left 30 and top 60 become
    // 120 and 240, the width is (2550 - 30) * 4 = 10080 and the height (4000 - 60) * 4 = 15760.
    // The bottom edge at 16000 lies beyond the letter paper's 13200.
    PutU32(larger, 4, Fix32Word(30, 0));
    PutU32(larger, 8, Fix32Word(60, 0));
    PutU32(larger, 12, Fix32Word(2550, 0));
    PutU32(larger, 16, Fix32Word(4000, 0));
    ASSERT_EQ(Set(ICAP_FRAMES, Handle(larger)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_X), 120);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_Y), 240);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 10080);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_HEIGHT), 15760);
    EXPECT_EQ(S(CCAP_KDIM_PAPERSIZE), kPaperUserArea);
    EXPECT_EQ(S(CCAP_KDIM_CUSTOM_SCANAREA), 1);
    EXPECT_EQ(S(CCAP_KDI_DESKEW), 0);
    EXPECT_EQ(S(CCAP_KDI_RECOGNIZE_DIRECTION), 0);

    // The area capabilities are now stored as the host sends them.
    ASSERT_EQ(Set(CCAP_KDIM_SCANAREA_WIDTH, OneValue(TWTY_INT32, 5000)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 5000);
}

TEST_F(Negotiation, FramesInInchesWithinThePaperKeepIt) {
    SetCapUIntValue(pool, ICAP_XRESOLUTION, 300);
    SetCapUIntValue(pool, ICAP_YRESOLUTION, 300);
    std::vector<uint8_t> frame(8 + 16 + 16, 0);
    PutU16(frame, 0, TWTY_FRAME);
    // The units are still inches, as the test does not change them: 8.5 * 1200 = 10200 and 11 *
    // 1200 = 13200. This is exactly the letter paper, so the paper stays, but the area still
    // counts as the user's own.
    const TW_FIX32 right = FloatToFix32(8.5f);
    PutU32(frame, 12, Fix32Word(right.Whole, right.Frac));
    PutU32(frame, 16, Fix32Word(11, 0));
    ASSERT_EQ(Set(ICAP_FRAMES, Handle(frame)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 10200);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_HEIGHT), 13200);
    EXPECT_EQ(S(CCAP_KDIM_PAPERSIZE), kPaperUSLetter);
    EXPECT_EQ(S(CCAP_KDIM_CUSTOM_SCANAREA), 1);

    const std::vector<uint8_t> answer = Query(&CZQCapabilities::GetCapability, ICAP_FRAMES);
    EXPECT_EQ(GetU32(answer, 12), Fix32Word(8, 0x8000));
    EXPECT_EQ(GetU32(answer, 16), Fix32Word(11, 0));
}

TEST_F(Negotiation, ScanAreaFollowsThePaperUnlessItIsTheUsers) {
    // Unlike after a frame was set, the area is not the user's here. The message succeeds, and the
    // area is then put back to the letter paper.
    ASSERT_EQ(Set(CCAP_KDIM_SCANAREA_WIDTH, OneValue(TWTY_INT32, 5000)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 10200);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_HEIGHT), 13200);
}

TEST_F(Negotiation, PaperChangeResetsTheAreaAndDetection) {
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE, 1);
    // Choosing another paper discards the old area and switches size detection off, since the size
    // is now given.
    ASSERT_EQ(Set(CCAP_KDIM_PAPERSIZE, OneValue(TWTY_INT32, kPaperA5)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_X), 0);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 6992);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_HEIGHT), 9921);
    EXPECT_EQ(S(CCAP_KDI_DETECTPAGESIZE), 0);

    // The same paper again leaves a moved area alone.
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_X, 100);
    // Only a real change of paper may reset the area, or a host repeating its settings would lose
    // the offset of 100.
    ASSERT_EQ(Set(CCAP_KDIM_PAPERSIZE, OneValue(TWTY_INT32, kPaperA5)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_X), 100);

    // A paper id with no row in the paper table measures the maximum size.
    ASSERT_EQ(Set(CCAP_KDIM_PAPERSIZE, OneValue(TWTY_INT32, 4)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 10208);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_HEIGHT), 16800);
}

TEST_F(Negotiation, SupportedSizesMapToPapers) {
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, kPaperUSLegal);
    const std::vector<uint8_t> sizes = Query(&CZQCapabilities::GetCapability, ICAP_SUPPORTEDSIZES);
    // The items are 16-bit here, so the step is 2 bytes: index 3 would be at 16 + 2 * 3 = 22.
    EXPECT_EQ(GetU16(sizes, 16 + 2 * GetU32(sizes, 8)), TWSS_USLEGAL);
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, 2);  // not a TWAIN size
    // A paper with no TWAIN equivalent is reported as A4, while the stored paper id remains 2.
    EXPECT_EQ(CurrentWord(ICAP_SUPPORTEDSIZES), TWSS_A4);

    ASSERT_EQ(Set(ICAP_SUPPORTEDSIZES, OneValue(TWTY_UINT16, TWSS_A5)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_PAPERSIZE), kPaperA5);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 6992);
    ASSERT_EQ(Set(ICAP_SUPPORTEDSIZES, OneValue(TWTY_UINT16, TWSS_USLETTER)), TWCC_SUCCESS);
    EXPECT_EQ(S(CCAP_KDIM_PAPERSIZE), kPaperUSLetter);
    // A3 is not among the sizes offered, so it is refused like any unlisted enumeration value.
    EXPECT_EQ(Set(ICAP_SUPPORTEDSIZES, OneValue(TWTY_UINT16, TWSS_A3)), TWCC_BADVALUE);
}

TEST_F(Negotiation, NamedCustomPapers) {
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, kPaperCustom);
    const std::vector<uint8_t> card = NameItem(u"Card");
    SetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, card.data(), card.size());
    // The size comes from looking up the stored name among the custom papers given at setup.
    tagKSize size = caps.GetCurrentPaperSize();
    EXPECT_FLOAT_EQ(size.width, 4200);
    EXPECT_FLOAT_EQ(size.height, 2600);

    // A paper wider than the scanner does not count; the default paper and its area return.
    const std::vector<uint8_t> banner = NameItem(u"Banner");
    SetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, banner.data(), banner.size());
    // This call can write as well as read: when the paper cannot be used, it stores the default
    // paper and resets the scan area.
    size = caps.GetCurrentPaperSize();
    EXPECT_FLOAT_EQ(size.width, 10200);
    EXPECT_EQ(S(CCAP_KDIM_PAPERSIZE), kPaperUSLetter);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_HEIGHT), 13200);

    // A damaged length byte reads no further than the item.
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, kPaperCustom);
    std::vector<uint8_t> damaged(66, 'A');
    // The item is 66 bytes and has room for 32 characters after the length byte, so a count of 200
    // must be cut off before the name is compared.
    damaged[0] = 200;
    SetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, damaged.data(), damaged.size());
    size = caps.GetCurrentPaperSize();
    EXPECT_EQ(S(CCAP_KDIM_PAPERSIZE), kPaperUSLetter);

    // With detection on, -2 measures the maximum size.
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, kPaperCustom);
    // The damaged name is still stored, so the size below cannot come from a custom paper.
    // Detection also prevents the return to the default paper.
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE, 1);
    size = caps.GetCurrentPaperSize();
    EXPECT_FLOAT_EQ(size.width, 10208);
    EXPECT_FLOAT_EQ(size.height, 16800);
}

TEST_F(Negotiation, ScanSizeCentresThePaperAndAddsTheMargin) {
    SetCapUIntValue(pool, ICAP_XRESOLUTION, 300);
    tagKSize size = caps.GetScanSize(true);
    // The empty area becomes the letter paper; the paper is centred in the 10208 feeder.
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 10200);
    EXPECT_FLOAT_EQ(size.width, 10200);
    EXPECT_FLOAT_EQ(size.height, 13200);

    SetCapSIntValue(pool, CCAP_KDI_MARGINLENGTH, 5);  // 5 mm = 236.22 units
    size = caps.GetScanSize(true);
    // 10200 + 2 * 236.22 is 10672, more than the feeder's 10208. The height has room up to 16800,
    // so both margins are added there.
    EXPECT_FLOAT_EQ(size.width, 10208);  // clipped to the feeder
    EXPECT_NEAR(size.height, 13200 + 2 * 236.2204724, 1e-3);

    // A small area is kept at the minimum of 64 pixels.
    SetCapSIntValue(pool, CCAP_KDI_MARGINLENGTH, 0);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_X, 1000);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH, 100);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT, 100);
    size = caps.GetScanSize(true);
    // 64 pixels at 300 dpi are 64 * 1200 / 300 = 256 units, larger than the 100 asked for.
    EXPECT_FLOAT_EQ(size.width, 256);
    EXPECT_FLOAT_EQ(size.height, 256);
}

TEST_F(Negotiation, ScanSizeWithAutomaticSettings) {
    // With deskew on, an own area is not used: 12000 x 5000 is replaced by the paper's size, in
    // the pool as well as in the result.
    SetCapSIntValue(pool, CCAP_KDI_DESKEW, 1);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH, 12000);
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT, 5000);
    tagKSize size = caps.GetScanSize(false);
    EXPECT_FLOAT_EQ(size.width, 10200);
    EXPECT_FLOAT_EQ(size.height, 13200);
    EXPECT_EQ(S(CCAP_KDIM_SCANAREA_WIDTH), 10200);

    // The detected size counts only when detection is on and the argument is true. With false the
    // same settings give the paper's 10200 again.
    caps.SetDetectedPageSize(8000, 9000);
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE, 1);
    size = caps.GetScanSize(true);
    EXPECT_FLOAT_EQ(size.width, 8000);
    EXPECT_FLOAT_EQ(size.height, 9000);
    size = caps.GetScanSize(false);
    EXPECT_FLOAT_EQ(size.width, 10200);
}

TEST_F(Negotiation, SettingsWindowParameters) {
    QVariantMap parameters;
    caps.SetupUserInterfaceParameters(&parameters);
    // The window receives pointers to the live objects, not copies, so its changes reach the pool.
    // The key has to be spelled exactly like this to be found.
    EXPECT_EQ(parameters.value("CapabiltyObject").value<CCapPool*>(), pool);
    auto* papers = parameters.value("SupportedPapers").value<QVariantMap*>();
    ASSERT_EQ(papers, caps.SupportedPapers());
    EXPECT_EQ(papers->value("OriginalPapers").toList().size(), 4);
    // Both custom papers are handed over, including Banner, which is too wide to be used as the
    // current paper.
    EXPECT_EQ(papers->value("CustomPapers").toList().size(), 2);
    EXPECT_EQ(parameters.value("UserGammaDatas").value<QVariantList*>(), caps.UserGammaDatas());
}
