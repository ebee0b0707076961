// The final filter parameters of a page the settings window scanned: what each capability
// setting becomes, and when a setting is left to the filter's own default.
#include "DataSourceTestSupport.h"

#include <array>
#include <cstring>

#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDriver.h"
#include "Core/ZQDriverFactory.h"
#include "ImageFilterParam.h"
#include "kd/TwainCustom.h"

namespace {

// Expected tables are made with MakeGammaTable itself, so the tests compare all 256 bytes exactly
// and hold no copied numbers.
std::array<uint8_t, 256> Gamma(float gamma) {
    std::array<uint8_t, 256> t{};
    MakeGammaTable(gamma, t.data());
    return t;
}

// A curve no gamma value gives: descending.
std::array<uint8_t, 256> Descending() {
    std::array<uint8_t, 256> t{};
    // Entry 0 becomes 255 and entry 255 becomes 0, so 255 - i stays within a byte for every index.
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(255 - i);
    return t;
}

// Opens a source without enabling it and writes settings straight into its capability pool.
// Build() then turns the pool's present contents into filter parameters, so a test can change one
// setting and build again within the same session.
class FinalFilterTest : public DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        // The hook runs after the base set-up, so a driver factory chosen in it is not replaced
        // there, and before Open(), so it is in place when the source opens.
        BeforeOpen();
        ASSERT_EQ(Open(), TWRC_SUCCESS);
        // The pool belongs to the source and is only borrowed here. It is fetched after Open(),
        // and a fatal failure in SetUp keeps the test body from running with a null pool.
        pool = Source()->Pool();
        ASSERT_NE(pool, nullptr);
    }
    // The pool setters answer 0 on failure. An ASSERT inside a helper leaves only that helper: the
    // test is marked failed but its body goes on.
    void SetPixelType(int32_t type) { ASSERT_NE(SetCapSIntValue(pool, ICAP_PIXELTYPE, type), 0); }
    void SetInt(uint16_t capId, int32_t value) { ASSERT_NE(SetCapSIntValue(pool, capId, value), 0) << capId; }
    void SetHalftone(const char* name) {
        // The string item is a length byte followed by the characters: "None" is stored as 4, 'N',
        // 'o', 'n', 'e' and zeros. The name must fit in sizeof(TW_STR32) - 1 bytes.
        char item[sizeof(TW_STR32)] = {};
        item[0] = char(std::strlen(name));
        std::memcpy(item + 1, name, std::strlen(name));
        ASSERT_NE(SetCapStrValueBounded(pool, ICAP_HALFTONES, item, sizeof item), 0);
    }
    void SetCurve(uint16_t channel, const std::array<uint8_t, 256>& curve) {
        // The channel is an offset from the grey curve's capability: 0 is grey, 1 red, 2 green.
        // The same number is the channel's bit in CCAP_KDIM_GAMMAMETHOD.
        ASSERT_NE(SetCapStrValueBounded(pool, uint16_t(CCAP_KDIM_GRAYCURVE + channel), curve.data(), curve.size()), 0);
    }
    virtual void BeforeOpen() {}
    SImageFilterParam Build() { return Source()->BuildFinalImageFilterParam(); }

    CCapPool* pool = nullptr;
};

// The index counts the capability's steps from -1000, starting at 1, and rounds to the
// nearest step: brightness steps are 1000/127, contrast steps 1000/3.
TEST_F(FinalFilterTest, ToneIndexCountsStepsFromTheBottomRoundingToNearest) {
    SetPixelType(TWPT_GRAY);
    struct Case {
        float brightness;
        int32_t brightnessIndex;
        float contrast;
        int32_t contrastIndex;
    };
    // The rows sit on both sides of a rounding edge. Brightness 3.9 is 1003.9 * 127 / 1000 =
    // 127.495 steps, rounded to 127, index 128; 4.0 gives 127.508, index 129. Contrast 166 is
    // 3.498 steps, index 4; 167 is 3.501, index 5.
    const Case cases[] = {
        {-1000.0f, 1, -1000.0f, 1},  {0.0f, 128, 0.0f, 4},     {1000.0f, 255, 1000.0f, 7},
        {3.9f, 128, 166.0f, 4},      {4.0f, 129, 167.0f, 5},   {-3.9f, 128, -166.0f, 4},
        {-4.0f, 127, -167.0f, 3},
    };
    for (const Case& c : cases) {
        ASSERT_NE(SetCapFloatValue(pool, ICAP_BRIGHTNESS, c.brightness), 0);
        ASSERT_NE(SetCapFloatValue(pool, ICAP_CONTRAST, c.contrast), 0);
        const SImageFilterParam f = Build();
        EXPECT_EQ(f.Brightness, c.brightnessIndex) << c.brightness;
        EXPECT_EQ(f.Contrast, c.contrastIndex) << c.contrast;
    }
}

TEST_F(FinalFilterTest, TextEnhancementGivesBlackAndWhiteItsOwnToneOnly) {
    // The ordinary tone is put at its two ends, indexes 255 and 1, so it cannot be mistaken for
    // the enhancement's own 77 and 6.
    ASSERT_NE(SetCapFloatValue(pool, ICAP_BRIGHTNESS, 1000.0f), 0);
    ASSERT_NE(SetCapFloatValue(pool, ICAP_CONTRAST, -1000.0f), 0);
    SetInt(CCAP_KDI_TEXTENHANCE, 1);
    SetInt(CCAP_KDI_TEXTENHANCE_BRIGHTNESS, 77);
    SetInt(CCAP_KDI_TEXTENHANCE_CONTRAST, 6);

    SetPixelType(TWPT_BW);
    SImageFilterParam f = Build();
    EXPECT_EQ(f.Brightness, 77);
    EXPECT_EQ(f.Contrast, 6);

    // Text enhancement stays on; only the pixel type changes, so the return to 255 and 1 is due to
    // that alone.
    SetPixelType(TWPT_GRAY);
    f = Build();
    EXPECT_EQ(f.Brightness, 255);
    EXPECT_EQ(f.Contrast, 1);
}

TEST_F(FinalFilterTest, BinarisationAndInversionAreForBlackAndWhiteOnly) {
    // Inversion is on for every row, so an Inverse of 0 can come only from the pixel type.
    SetInt(CCAP_KDI_REVERSESCANTYPE, 1);
    struct Case {
        int32_t pixelType;
        const char* halftone;
        int32_t textEnhance;
        // Black and white expects 1 for error diffusion, 8 for text enhancement alone and 0 for
        // neither.
        int32_t grayToBin;
        int32_t inverse;
    };
    // Error diffusion wins over text enhancement; grey and colour keep the reader's defaults.
    const Case cases[] = {
        {TWPT_BW, "Error Diffusion", 1, 1, 1}, {TWPT_BW, "Error Diffusion", 0, 1, 1},
        {TWPT_BW, "None", 1, 8, 1},            {TWPT_BW, "None", 0, 0, 1},
        {TWPT_GRAY, "Error Diffusion", 1, -1, 0}, {TWPT_RGB, "None", 1, -1, 0},
    };
    for (const Case& c : cases) {
        SetPixelType(c.pixelType);
        SetHalftone(c.halftone);
        SetInt(CCAP_KDI_TEXTENHANCE, c.textEnhance);
        const SImageFilterParam f = Build();
        EXPECT_EQ(f.GrayToBin, c.grayToBin) << c.pixelType << " " << c.halftone << " " << c.textEnhance;
        EXPECT_EQ(f.Inverse, c.inverse) << c.pixelType;
    }
}

TEST_F(FinalFilterTest, WithoutGammaModeNoTableIsSent) {
    SetPixelType(TWPT_RGB);
    SetInt(CCAP_KDIM_GAMMAMODE, 0);
    // All four method bits are set and a curve is stored, yet with the mode off neither has any
    // effect and the tone keeps its middle indexes.
    SetInt(CCAP_KDIM_GAMMAMETHOD, 0xF);
    SetCurve(1, Descending());
    const SImageFilterParam f = Build();
    EXPECT_FALSE(f.HasGammaTable());
    EXPECT_EQ(f.Brightness, 128);
    EXPECT_EQ(f.Contrast, 4);
}

TEST_F(FinalFilterTest, GreyGammaModeSendsTheGreyTableInsteadOfTheTone) {
    SetPixelType(TWPT_GRAY);
    SetInt(CCAP_KDIM_GAMMAMODE, 1);
    ASSERT_NE(SetCapFloatValue(pool, CCAP_KDIM_GRAYGAMMA, 2.2f), 0);
    // The curve is stored before the first build, which still expects the gamma table: storing a
    // curve does not select it, the method bit does.
    SetCurve(0, Descending());

    SetInt(CCAP_KDIM_GAMMAMETHOD, 0);
    SImageFilterParam f = Build();
    // Tone indexes start at 1, so 0 cannot be a real brightness or contrast; the table takes their
    // place.
    EXPECT_EQ(f.Brightness, 0);
    EXPECT_EQ(f.Contrast, 0);
    ASSERT_TRUE(f.hasGrayGammaTable);
    EXPECT_FALSE(f.hasRedGammaTable || f.hasGreenGammaTable || f.hasBlueGammaTable);
    EXPECT_EQ(f.GrayGammaTable, Gamma(2.2f));
    // Guards the comparison above, which would prove little if every gamma gave the same table.
    EXPECT_NE(Gamma(2.2f), Gamma(1.0f));

    SetInt(CCAP_KDIM_GAMMAMETHOD, 1);
    f = Build();
    ASSERT_TRUE(f.hasGrayGammaTable);
    EXPECT_EQ(f.GrayGammaTable, Descending());
}

TEST_F(FinalFilterTest, ColourGammaModeTakesEachChannelsCurveOrGammaByItsMethodBit) {
    SetPixelType(TWPT_RGB);
    SetInt(CCAP_KDIM_GAMMAMODE, 1);
    ASSERT_NE(SetCapFloatValue(pool, CCAP_KDIM_REDGAMMA, 1.8f), 0);
    ASSERT_NE(SetCapFloatValue(pool, CCAP_KDIM_BLUEGAMMA, 0.5f), 0);
    SetCurve(2, Descending());
    SetCurve(1, Descending());  // stored but not chosen
    // Only bit 2 is set, so green takes its curve while red, despite its stored curve, and blue
    // use their gamma values.
    SetInt(CCAP_KDIM_GAMMAMETHOD, 1 << 2);
    const SImageFilterParam f = Build();
    EXPECT_EQ(f.Brightness, 0);
    EXPECT_EQ(f.Contrast, 0);
    EXPECT_FALSE(f.hasGrayGammaTable);
    ASSERT_TRUE(f.hasRedGammaTable && f.hasGreenGammaTable && f.hasBlueGammaTable);
    EXPECT_EQ(f.RedGammaTable, Gamma(1.8f));
    EXPECT_EQ(f.GreenGammaTable, Descending());
    EXPECT_EQ(f.BlueGammaTable, Gamma(0.5f));
}

TEST_F(FinalFilterTest, BlackAndWhiteGammaModeKeepsTheToneOnlyWithTextEnhancement) {
    SetPixelType(TWPT_BW);
    SetInt(CCAP_KDIM_GAMMAMODE, 1);
    SetInt(CCAP_KDI_TEXTENHANCE_BRIGHTNESS, 90);
    SetInt(CCAP_KDI_TEXTENHANCE_CONTRAST, 2);

    // The enhancement tone of 90 and 2 is already stored, but must not show until the switch is
    // on.
    SetInt(CCAP_KDI_TEXTENHANCE, 0);
    SImageFilterParam f = Build();
    EXPECT_EQ(f.Brightness, 0);
    EXPECT_EQ(f.Contrast, 0);
    EXPECT_TRUE(f.hasGrayGammaTable);

    SetInt(CCAP_KDI_TEXTENHANCE, 1);
    f = Build();
    EXPECT_EQ(f.Brightness, 90);
    EXPECT_EQ(f.Contrast, 2);
    EXPECT_TRUE(f.hasGrayGammaTable);
}

TEST_F(FinalFilterTest, PageSettingsAreCopiedWithTheirPacking) {
    SetPixelType(TWPT_GRAY);
    SetInt(CCAP_KDI_BLANKSKIP, 1);
    SetInt(CCAP_KDI_BLANKSKIPSLICE3, 25);
    SetInt(CCAP_KDI_EDGEEMPHASIS, 2);
    SetInt(CCAP_KDI_DATAORIENTATION, 3);
    SetInt(CCAP_KDI_COLORSATURATION, 1);
    SetInt(CCAP_KDI_RECOGNIZE_DIRECTION, 1);
    SetInt(CCAP_KDI_AUTORESOLUTION, 1);
    const SImageFilterParam f = Build();
    // The slice fills the upper 16 bits and the switch the lower: 25 * 65536 + 1 = 1638401.
    EXPECT_EQ(f.CheckBlankPage, (25u << 16) | 1u);
    EXPECT_EQ(f.EmphasisEdge, 2u * 65536u + 1u);
    EXPECT_EQ(f.Orientation, 3);
    EXPECT_EQ(f.ColorSaturation, 1);
    EXPECT_EQ(f.TextImageDirection, 1);
    EXPECT_EQ(f.AutoResolution, 1);

    SetInt(CCAP_KDI_BLANKSKIP, 0);
    SetInt(CCAP_KDI_EDGEEMPHASIS, 0);
    const SImageFilterParam off = Build();
    // Only the switch half is checked, because the slice of 25 is still stored.
    EXPECT_EQ(off.CheckBlankPage & 0xFFFFu, 0u);
    // The low word stays 1 even at level 0, so the parameter as a whole is not 0 when emphasis is
    // off.
    EXPECT_EQ(off.EmphasisEdge, 1u);
}

TEST_F(FinalFilterTest, EPubFilterOnlyForBlackAndWhiteWithoutPageTypeDetection) {
    // The stored 3 is not copied as it stands: the one row that lets the filter through expects 2.
    SetInt(CCAP_KDI_EPUBFILTER, 3);
    struct Case {
        int32_t pixelType;
        int32_t detect;
        int32_t expected;
    };
    const Case cases[] = {
        {TWPT_BW, 0, 2}, {TWPT_BW, 1, 0}, {TWPT_GRAY, 0, 0}, {TWPT_RGB, 0, 0},
    };
    for (const Case& c : cases) {
        SetPixelType(c.pixelType);
        SetInt(CCAP_KDI_DETECTPAGETYPE, c.detect);
        EXPECT_EQ(Build().EPubFilter, c.expected) << c.pixelType << " " << c.detect;
    }
}

// A driver without a filter stage delivers its pages final: the filter succeeds and the
// settings window is shielded as for any scan step.
TEST_F(FinalFilterTest, ScriptedDriverPageNeedsNoFilter) {
    // No page has been scanned at this point, and the result must still be 0, success.
    EXPECT_EQ(Source()->ApplyFinalImageFilter(), 0u);
}

}  // namespace

namespace {

// The model driver over the virtual scanner: the page it holds is filtered with what the
// capabilities say when the filter is applied.
class FinalFilterOnTheScanner : public FinalFilterTest {
protected:
    // With a null factory the source opens with the model driver, which the cast to CKestZQDriver
    // below depends on.
    void BeforeOpen() override { SetZQDriverFactory(nullptr); }
};

TEST_F(FinalFilterOnTheScanner, TheHeldPageIsFilteredWithTheCurrentSettings) {
    device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Text, 7));
    SetPixelType(TWPT_GRAY);
    // Blank-page judging makes the scan hold the whole page before it answers.
    SetInt(CCAP_KDI_BLANKSKIP, 1);
    ASSERT_EQ(Source()->PrepareScan(), TWRC_SUCCESS) << Status();
    auto* driver = dynamic_cast<CKestZQDriver*>(Source()->Driver());
    ASSERT_NE(driver, nullptr);
    uint32_t width = 0, height = 0, bpl = 0, bps = 0, spp = 0;
    ASSERT_GT(driver->Model().GetThumbnailImageInfo(&width, &height, &bpl, &bps, &spp), 0u);
    EXPECT_EQ(bps, 8u);

    // The page is already held in grey, so these changes can reach it only through the filter, not
    // through the scan.
    SetPixelType(TWPT_BW);
    SetInt(CCAP_KDI_BLANKSKIP, 0);
    EXPECT_EQ(Source()->ApplyFinalImageFilter(), 0u);
    ASSERT_GT(driver->Model().GetThumbnailImageInfo(&width, &height, &bpl, &bps, &spp), 0u);
    EXPECT_EQ(bps, 1u) << "black-and-white settings binarise the grey page";
    // Rows are packed eight pixels to a byte and rounded up to whole bytes, with no further
    // padding: a width of 850 would give 857 / 8 = 107 bytes.
    EXPECT_EQ(bpl, (width + 7) / 8);
}

}  // namespace
