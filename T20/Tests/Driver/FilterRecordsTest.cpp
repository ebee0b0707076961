// The pipeline records the driver fills from the scan settings and from the image-filter
// parameters.
#include <gtest/gtest.h>

#include "KestZQFilterRecords.h"

using namespace kestzq;
using Kdi::Ipvex::tagNORMALFILTERINFO;

namespace {

// The two sides get different tone settings (128 and 4 in front, 90 and 6 at the back), so a
// record filled from the wrong side shows up.
tagScanParam Scan(uint32_t pixelType) {
    tagScanParam p;
    p.resolution = 300;
    p.pixelType = pixelType;
    p.orientation = 1;
    p.brightnessFront = 128;
    p.contrastFront = 4;
    p.brightnessBack = 90;
    p.contrastBack = 6;
    return p;
}

// The pointers in n lead into the records in r, so both are kept together. A copied Built would
// still point into the original.
struct Built {
    SSideRecords r;
    tagNORMALFILTERINFO n{};
};

// With back set the settings of the back side are used; isProtected stands for a page that is kept
// for a preview.
void Build(Built& b, const tagScanParam& p, bool back = false, bool isProtected = false) {
    BuildNormalFilterInfo(p, back, isProtected, b.r, b.n);
}

}  // namespace

TEST(FilterRecords, ContrastTable) {
    // Index 0 stands apart. Indices 1 to 7 go from 1 to 255 in six even steps, cut to whole
    // numbers: index 3 gives 1 + 2 × 254 / 6 = 85. An index past the table gives 0.
    const uint8_t expected[] = {0, 1, 43, 85, 128, 170, 212, 255};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ContrastValue(i), expected[i]);
    EXPECT_EQ(ContrastValue(8), 0);
    EXPECT_EQ(OutputDepth(kPixelTypeGray).samples, 1);
    EXPECT_EQ(OutputDepth(kPixelTypeRGB).samples, 3);
    // Detection asks for 1 bit, which fits the binarisation record that the detection test below
    // expects as well.
    EXPECT_EQ(OutputDepth(kPixelTypeDetect).bits, 1);
}

TEST(FilterRecords, GreyScanHasToneOnlyWithItsSidesSettings) {
    Built front, back;
    tagScanParam p = Scan(kPixelTypeGray);
    // The same entry differs between the two tables, so using the wrong side's table cannot go
    // unnoticed.
    p.frontGamma[0][10] = 77;
    p.backGamma[0][10] = 33;
    Build(front, p);
    Build(back, p, true);
    EXPECT_EQ(front.n.ulSize, Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL);
    // Compares addresses: the pointer must lead to the caller's own record, not to some other one.
    ASSERT_EQ(front.n.pGRCInfo, &front.r.grc);
    EXPECT_EQ(front.r.grc.ulSize, 1032u);
    EXPECT_EQ(front.r.grc.ucBrightness, 128);
    EXPECT_EQ(front.r.grc.ucContrast, 128);
    EXPECT_EQ(front.r.grc.GrayTable[10], 77);
    ASSERT_NE(back.n.pGRCInfo, nullptr);
    EXPECT_EQ(back.r.grc.ucBrightness, 90);
    // Contrast index 6 becomes 212 through the table, while brightness 90 is passed on as it is.
    EXPECT_EQ(back.r.grc.ucContrast, 212);
    EXPECT_EQ(back.r.grc.GrayTable[10], 33);
    // A null pointer means that the stage is not asked for.
    EXPECT_EQ(front.n.pGrayToBinaryInfo, nullptr);
    EXPECT_EQ(front.n.bInverse, 0);
    EXPECT_EQ(front.n.pRotate90xInfo, nullptr);
    EXPECT_EQ(front.n.pEraseBackPageInfo, nullptr);
    EXPECT_EQ(front.n.pDetectColorOrGrayInfo, nullptr);
}

TEST(FilterRecords, BlackAndWhiteBinarisationDefaults) {
    Built b;
    tagScanParam p = Scan(kPixelTypeBW);
    // Zero brightness and contrast both end up as 128 in the binarisation record, although
    // ContrastValue(0) by itself is 0.
    p.brightnessFront = 0;
    p.contrastFront = 0;
    Build(b, p);
    ASSERT_NE(b.n.pGrayToBinaryInfo, nullptr);
    EXPECT_EQ(b.r.binarize.ulSize, 16u);
    EXPECT_EQ(b.r.binarize.Method, 0u);
    EXPECT_EQ(b.r.binarize.ulBrightness, 128u);
    EXPECT_EQ(b.r.binarize.ulContrast, 128u);
    EXPECT_EQ(b.n.bInverse, 1);       // inverse setting 0: set
    p.inverse = 1;
    p.binarization = 1;
    // Builds into the same records again, so this also shows that bInverse is written anew and
    // does not keep its earlier 1.
    Build(b, p);
    EXPECT_EQ(b.r.binarize.Method, 1u);
    EXPECT_EQ(b.n.bInverse, 0);
}

TEST(FilterRecords, TextEnhancementDropsEdgeEraseBackAndTone) {
    Built b;
    tagScanParam p = Scan(kPixelTypeBW);
    // Setting 2 selects method 8, which takes its brightness and contrast from the text
    // enhancement fields. They arrive unchanged: contrast 6 stays 6 and does not become 212.
    p.binarization = 2;
    p.textEnhanceBrightness = 5;
    p.textEnhanceContrast = 6;
    // Two values in one number: the low 16 bits switch the stage on and the high 16 bits hold its
    // level, here 3.
    p.edgeEmphasis = 1 + 3 * 65536;
    p.bleedThrough = 1 | (40u << 16);
    Build(b, p);
    EXPECT_EQ(b.r.binarize.Method, 8u);
    EXPECT_EQ(b.r.binarize.ulBrightness, 5u);
    EXPECT_EQ(b.r.binarize.ulContrast, 6u);
    EXPECT_EQ(b.n.pEmphasisEdgeInfo, nullptr);
    EXPECT_EQ(b.n.pEraseBackPageInfo, nullptr);
    // Scan() sets brightness and contrast, yet no tone record may appear with text enhancement.
    EXPECT_EQ(b.n.pGRCInfo, nullptr);
}

TEST(FilterRecords, BleedThroughWithGreyOutput) {
    Built b;
    tagScanParam p = Scan(kPixelTypeGray);
    // On in the low half, 40 in the high half; the 40 comes out as the coefficient. The threshold
    // of 30 is not set by any line here.
    p.bleedThrough = 1 | (40u << 16);
    p.dropOutFront = 2;
    p.colorEnhanceFront = 9;
    Build(b, p);
    ASSERT_NE(b.n.pEraseBackPageInfo, nullptr);
    EXPECT_EQ(b.r.eraseBack.ulCoefficient, 40u);
    EXPECT_EQ(b.r.eraseBack.ulThreshold, 30u);
    ASSERT_NE(b.n.pDropOutColorInfo, nullptr);
    EXPECT_EQ(b.r.dropOut.lColor, 2);
    ASSERT_NE(b.n.pEmphasisColorInfo, nullptr);
    EXPECT_EQ(b.r.emphasisColor.lColor, 0);   // not a colour code
    Built colour;
    // With colour output the drop-out colour must vanish while the bleed-through stage stays.
    p.pixelType = kPixelTypeRGB;
    Build(colour, p);
    EXPECT_EQ(colour.n.pDropOutColorInfo, nullptr);
    EXPECT_NE(colour.n.pEraseBackPageInfo, nullptr);
}

TEST(FilterRecords, TurnsDirectionAndPageChecks) {
    Built b;
    tagScanParam p = Scan(kPixelTypeGray);
    // Orientation counts quarter turns from 1, so 3 means (3 - 1) × 90 = 180 degrees.
    p.orientation = 3;
    p.blankSkip = 1 | (12u << 16);
    p.edgeEmphasis = 1 | (2u << 16);
    p.ebookFilter = 2;
    p.deskew = 1;
    Build(b, p);
    ASSERT_NE(b.n.pRotate90xInfo, nullptr);
    EXPECT_EQ(b.r.rotate.lDegree, 180);
    ASSERT_NE(b.n.pBlankPageInfo, nullptr);
    EXPECT_EQ(b.r.blank.lBlankSkipSlice, 12);
    ASSERT_NE(b.n.pEmphasisEdgeInfo, nullptr);
    EXPECT_EQ(b.r.edge.ulEmphasisLevel, 2u);
    ASSERT_NE(b.n.pEPubFilterInfo, nullptr);
    EXPECT_EQ(b.r.epub.ulLevel, 2u);
    EXPECT_EQ(b.n.bSkewCorrection, 1);
    ASSERT_NE(b.n.pSkewCorrectionInfo, nullptr);
    EXPECT_EQ(b.r.skew.ulSize, 8u);

    // Recognising the direction takes the place of the fixed turn: orientation is still 3, but no
    // rotation record may remain from the first build.
    p.recognizeDirection = 1;
    Build(b, p);
    EXPECT_EQ(b.n.pRotate90xInfo, nullptr);
    ASSERT_NE(b.n.pTextImageDirectionInfo, nullptr);
    EXPECT_EQ(b.r.textDirection.ulSize, 24u);
    EXPECT_EQ(b.r.textDirection.tidlang, 3);

    // A page kept for a preview is left as scanned.
    Built kept;
    // Switched off again, otherwise the missing rotation below could come from the recognition and
    // not from the protected page.
    p.recognizeDirection = 0;
    p.colorSaturation = 1;
    Build(kept, p, false, true);
    EXPECT_EQ(kept.n.pGRCInfo, nullptr);
    EXPECT_EQ(kept.n.pRotate90xInfo, nullptr);
    EXPECT_EQ(kept.n.pEmphasisEdgeInfo, nullptr);
    EXPECT_EQ(kept.n.pEPubFilterInfo, nullptr);
    EXPECT_EQ(kept.n.bColorSaturation, 0u);
    // Of the stages checked here, the blank page check is the only one still asked for on a
    // protected page.
    EXPECT_NE(kept.n.pBlankPageInfo, nullptr);
}

TEST(FilterRecords, ColourOrGreyDetection) {
    Built b;
    tagScanParam p = Scan(kPixelTypeDetect);
    // Five different numbers, so two fields filled the wrong way round would be caught.
    p.detectionThreshold = 4;
    p.detectionAmount = 20;
    p.detectionMode = 2;
    p.grayDetectionThreshold = 3;
    p.grayDetectionAmount = 7;
    Build(b, p);
    ASSERT_NE(b.n.pDetectColorOrGrayInfo, nullptr);
    EXPECT_EQ(b.r.detect.ulSize, 36u);
    EXPECT_EQ(b.r.detect.lSensitivityOfAutoColor, 4);
    EXPECT_EQ(b.r.detect.ulIntensityOfAutoColor, 20u);
    EXPECT_EQ(b.r.detect.Mode, 2);
    EXPECT_EQ(b.r.detect.lGrayBoundIndex, 3);
    EXPECT_EQ(b.r.detect.lGrayValue, 7);
    EXPECT_NE(b.n.pGrayToBinaryInfo, nullptr);
}

TEST(FilterRecords, FinalFilterRecord) {
    Kdi::Ipvex::CImg page;
    ASSERT_TRUE(page.createImg(8, 2, 8, 1, Kdi::PIXEL_ORDER, 300, 300));
    // The first values are the filter settings, those from method on are what the records must
    // hold.
    struct Case {
        const char* name;
        int32_t grayToBin, contrast, brightness, autoResolution;
        bool gamma;
        uint32_t method, wantBrightness, wantContrast;
        bool tone;
    };
    // In the first row brightness 0 becomes 128 and contrast index 5 becomes 170. With automatic
    // resolution method 0 turns into 13, and contrast 0 becomes 128. The text rows keep 9 and 6 as
    // they are and have a tone record only when a grey table is given.
    const Case cases[] = {
        {"threshold", 0, 5, 0, 0, false, 0, 128, 170, true},
        {"threshold_auto_resolution", 0, 0, 60, 1, false, 13, 60, 128, true},
        {"error_diffusion", 1, 2, 0, 0, false, 1, 128, 43, true},
        {"text_without_gamma", 8, 6, 9, 0, false, 8, 9, 6, false},
        {"text_with_gamma", 8, 6, 9, 0, true, 8, 9, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SImageFilterParam f;
        f.GrayToBin = c.grayToBin;
        f.Contrast = c.contrast;
        f.Brightness = c.brightness;
        f.AutoResolution = c.autoResolution;
        f.hasGrayGammaTable = c.gamma;
        // Edge emphasis is asked for in every case, so its absence with method 8 is the work of
        // the builder.
        f.EmphasisEdge = 1 | (2u << 16);
        f.ColorSaturation = 1;
        SSideRecords r;
        Kdi::Ipvex::ZQNimbo::tagSRGBCONVERSIONINFO srgb;
        Kdi::Ipvex::ZQNimbo::tagFILTERSIMPLEXINFO rec;
        BuildFilterRecord(f, page, r, srgb, rec);
        ASSERT_NE(rec.NormalFilterInfo.pGrayToBinaryInfo, nullptr);
        EXPECT_EQ(r.binarize.Method, c.method);
        EXPECT_EQ(r.binarize.ulBrightness, c.wantBrightness);
        EXPECT_EQ(r.binarize.ulContrast, c.wantContrast);
        EXPECT_EQ(rec.NormalFilterInfo.pGRCInfo != nullptr, c.tone);
        EXPECT_EQ(rec.NormalFilterInfo.pEmphasisEdgeInfo != nullptr, c.method != 8);
        EXPECT_EQ(rec.OutImageInfo.lBps, 1);
        EXPECT_EQ(rec.NormalFilterInfo.bInverse, 1);
        // Saturation was requested above but must not reach a record with 1-bit output.
        EXPECT_EQ(rec.NormalFilterInfo.bColorSaturation, 0u);
        EXPECT_EQ(rec.SpecialFilterInfo.pShadingInfo, nullptr);
        // The record points at the caller's srgb and r, so both have to live as long as rec is
        // used.
        ASSERT_EQ(rec.SpecialFilterInfo.pSRGBConversionInfo, &srgb);
        EXPECT_EQ(srgb.ulSize, 44);
        EXPECT_EQ(srgb.Type, 0);
        EXPECT_EQ(rec.RawImageInfo.pImage, nullptr);
    }

    // GrayToBin is left at its default here, and the output stays at 8 bits without binarisation.
    SImageFilterParam grey;
    grey.Orientation = 2;
    SSideRecords r;
    Kdi::Ipvex::ZQNimbo::tagSRGBCONVERSIONINFO srgb;
    Kdi::Ipvex::ZQNimbo::tagFILTERSIMPLEXINFO rec;
    BuildFilterRecord(grey, page, r, srgb, rec);
    EXPECT_EQ(rec.NormalFilterInfo.pGrayToBinaryInfo, nullptr);
    EXPECT_EQ(rec.OutImageInfo.lBps, 8);
    ASSERT_NE(rec.NormalFilterInfo.pRotate90xInfo, nullptr);
    EXPECT_EQ(r.rotate.lDegree, 90);
    // Reuses the same record, so the rotation pointer of the build before has to be cleared.
    grey.TextImageDirection = 1;
    BuildFilterRecord(grey, page, r, srgb, rec);
    EXPECT_EQ(rec.NormalFilterInfo.pRotate90xInfo, nullptr);
    EXPECT_NE(rec.NormalFilterInfo.pTextImageDirectionInfo, nullptr);
}
