/*
 * Turns scan settings or image-filter parameters into the linked records that the image pipeline
 * reads. A step is switched on by pointing the main record at a sub-record in the caller's
 * SSideRecords, and left out by a null pointer. Both builders zero the main record, fill in the
 * steps, then withdraw pointers that a later choice rules out, so the order of the blocks matters.
 * The sub-records must stay at the same address while the main record is in use.
 */
#include "KestZQFilterRecords.h"

#include <cstring>

using Kdi::Ipvex::CImg;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;

namespace kestzq {

namespace {

// Index 1 gives 1 rather than 0, because 0 means no contrast. Index 4 gives 128, the value
// binarisation also uses when no contrast is set.
constexpr uint8_t kContrastTable[8] = {0, 1, 43, 85, 128, 170, 212, 255};

const Kdi::tagIMAGEINFO& Info(const CImg& image) { return *static_cast<const Kdi::tagIMAGEINFO*>(image); }

}  // namespace

uint8_t ContrastValue(uint32_t index) { return index <= 7 ? kContrastTable[index] : 0; }

SOutputDepth OutputDepth(uint32_t pixelType) {
    if (pixelType == kPixelTypeGray) return {8, 1};
    if (pixelType == kPixelTypeRGB) return {8, 3};
    return {1, 1};
}

// Settings that carry a level pack it above a 16-bit switch: bleedThrough 0x00050001 is on with
// level 5, while 0x00050000 is off.
void BuildNormalFilterInfo(const tagScanParam& p, bool back, bool isProtected, SSideRecords& r,
                 tagNORMALFILTERINFO& n) {
    std::memset(&n, 0, sizeof n);
    n.ulSize = NORMALFILTERINFO_SIZE_FULL;
    const SOutputDepth depth = OutputDepth(p.pixelType);
    const bool detect = p.pixelType == kPixelTypeDetect;
    const bool bleed = (p.bleedThrough & 0xFFFF) != 0;
    const uint32_t brightness = back ? p.brightnessBack : p.brightnessFront;
    const uint32_t contrast = back ? p.contrastBack : p.contrastFront;
    const uint32_t dropOut = back ? p.dropOutBack : p.dropOutFront;
    const uint32_t enhance = back ? p.colorEnhanceBack : p.colorEnhanceFront;

    n.bReduceMoire = (p.reduceMoire & 0xFFFF) != 0 ? 1 : 0;
    if (detect) {
        r.detect = {36, int32_t(p.detectionThreshold), p.detectionAmount, int32_t(p.detectionMode),
                    0, 0, 0, int32_t(p.grayDetectionThreshold), int32_t(p.grayDetectionAmount)};
        n.pDetectColorOrGrayInfo = &r.detect;
    }
    if (bleed && depth.samples == 1) {
        auto colour = [](uint32_t c) { return int32_t(c >= 1 && c <= 3 ? c : 0); };
        r.dropOut = {DROPOUTCOLORINFO_SIZE, colour(dropOut), nullptr, nullptr, 0, 0};
        r.emphasisColor = {DROPOUTCOLORINFO_SIZE, colour(enhance), nullptr, nullptr, 0, 0};
        n.pDropOutColorInfo = &r.dropOut;
        n.pEmphasisColorInfo = &r.emphasisColor;
    }
    if (bleed) {
        r.eraseBack = {12, p.bleedThrough >> 16, 30};
        n.pEraseBackPageInfo = &r.eraseBack;
    }
    r.grc.ulSize = 1032;
    r.grc.ucBrightness = uint8_t(brightness);
    r.grc.ucContrast = ContrastValue(contrast);
    const auto& gamma = back ? p.backGamma : p.frontGamma;
    std::memcpy(r.grc.GrayTable, gamma[0], 256);
    std::memcpy(r.grc.RedTable, gamma[1], 256);
    std::memcpy(r.grc.GreenTable, gamma[2], 256);
    std::memcpy(r.grc.BlueTable, gamma[3], 256);
    n.pGRCInfo = &r.grc;
    if (p.edgeEmphasis & 0xFFFF) {
        r.edge = {8, p.edgeEmphasis >> 16};
        n.pEmphasisEdgeInfo = &r.edge;
    }
    n.bAutoSize = p.detectPageSize;
    n.bSkewCorrection = p.deskew;
    // Text direction and a fixed turn exclude each other, and text direction wins. Orientation 3
    // gives (3 - 1) * 90 = 180 degrees; 1 needs no record.
    if (p.recognizeDirection) {
        r.textDirection = {24, 3, 0, 0, 0.0};
        n.pTextImageDirectionInfo = &r.textDirection;
    } else if (p.orientation != 1) {
        r.rotate = {8, int32_t((p.orientation - 1) * 90)};
        n.pRotate90xInfo = &r.rotate;
    }
    if (depth.bits == 1 || detect) {
        uint32_t method = 0, b = 0, c = 0;
        if (p.binarization == 1) method = 1;
        // Method 8 takes its own brightness and contrast unconverted and cancels the edge and
        // bleed-through records set above, so this block has to follow them.
        if (p.binarization == 2) {
            method = 8;
            b = p.textEnhanceBrightness;
            c = p.textEnhanceContrast;
            n.pEmphasisEdgeInfo = nullptr;
            n.pEraseBackPageInfo = nullptr;
            if (!detect && (brightness != 0 || contrast != 0)) n.pGRCInfo = nullptr;
        } else {
            // 0 means not set and becomes 128. Contrast index 2 gives 43, but an index above 7
            // gives 0, not 128, because only index 0 is replaced.
            b = brightness ? brightness : 128;
            c = contrast ? ContrastValue(contrast) : 128;
        }
        r.binarize = {16, method, b, c};
        n.pGrayToBinaryInfo = &r.binarize;
        n.bInverse = p.inverse == 0 ? 1 : 0;
    }
    if (p.blankSkip & 0xFFFF) {
        r.blank = {12, int32_t(p.blankSkip >> 16), 0, {0, 0, 0}};
        n.pBlankPageInfo = &r.blank;
    }
    n.bDetectResolution = p.autoResolution ? 1 : 0;
    n.bColorSaturation = p.colorSaturation ? 1 : 0;
    if (p.ebookFilter) {
        r.epub = {8, p.ebookFilter};
        n.pEPubFilterInfo = &r.epub;
    }
    if (p.deskew) {
        r.skew = {8, 0};
        n.pSkewCorrectionInfo = &r.skew;
    }
    // Has to come after the steps above, since it withdraws what they have set. BuildFilterRecord
    // can fill these same steps from the image-filter parameters. Binarisation, blank-page check,
    // page size and skew stay in the record.
    if (isProtected) {
        n.pGRCInfo = nullptr;
        n.pEmphasisEdgeInfo = nullptr;
        n.pRotate90xInfo = nullptr;
        n.pTextImageDirectionInfo = nullptr;
        n.bColorSaturation = 0;
        n.pEPubFilterInfo = nullptr;
    }
}

// Only tables whose flag is set are copied, so a reused r would keep the tables of an earlier
// page. rec also points to srgb, which the caller has to keep alive along with r.
void BuildFilterRecord(const SImageFilterParam& f, const CImg& in, SSideRecords& r,
                       tagSRGBCONVERSIONINFO& srgb, tagFILTERSIMPLEXINFO& rec) {
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = FILTERSIMPLEXINFO_SIZE;
    rec.RawImageInfo = Info(in);
    // Cleared before the copy below, so both image descriptions carry the page's geometry and
    // neither points to its pixels.
    rec.RawImageInfo.pImage = nullptr;
    rec.OutImageInfo = rec.RawImageInfo;
    tagNORMALFILTERINFO& n = rec.NormalFilterInfo;
    n.ulSize = NORMALFILTERINFO_SIZE_FULL;
    r.grc.ulSize = 1032;
    r.grc.ucBrightness = uint8_t(f.Brightness);
    r.grc.ucContrast = ContrastValue(uint32_t(f.Contrast));
    if (f.hasGrayGammaTable) std::memcpy(r.grc.GrayTable, f.GrayGammaTable.data(), 256);
    if (f.hasRedGammaTable) std::memcpy(r.grc.RedTable, f.RedGammaTable.data(), 256);
    if (f.hasGreenGammaTable) std::memcpy(r.grc.GreenTable, f.GreenGammaTable.data(), 256);
    if (f.hasBlueGammaTable) std::memcpy(r.grc.BlueTable, f.BlueGammaTable.data(), 256);
    n.pGRCInfo = &r.grc;
    if (f.EmphasisEdge & 0xFFFF) {
        r.edge = {8, f.EmphasisEdge >> 16};
        n.pEmphasisEdgeInfo = &r.edge;
    }
    if (f.TextImageDirection != 0) {
        r.textDirection = {24, 3, 0, 0, 0.0};
        n.pTextImageDirectionInfo = &r.textDirection;
    } else if (f.Orientation != 1) {
        r.rotate = {8, (f.Orientation - 1) * 90};
        n.pRotate90xInfo = &r.rotate;
    }
    n.bColorSaturation = f.ColorSaturation ? 1 : 0;
    if (f.EPubFilter != 0) {
        r.epub = {8, uint32_t(f.EPubFilter)};
        n.pEPubFilterInfo = &r.epub;
    }
    srgb = {44, 0, {}};
    rec.SpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    rec.SpecialFilterInfo.pSRGBConversionInfo = &srgb;

    if (f.GrayToBin >= 0) {
        // A GrayToBin other than 1 and 8 gives method 13 with automatic resolution, otherwise 0.
        // Contrast 3 reaches method 8 as 3, but the other methods as 85.
        uint32_t method = f.GrayToBin == 1 ? 1 : f.GrayToBin == 8 ? 8 : (f.AutoResolution ? 13 : 0);
        uint32_t contrast = f.Contrast == 0 ? 128
                            : method == 8   ? uint32_t(f.Contrast)
                                            : ContrastValue(uint32_t(f.Contrast));
        // Method 8 gets brightness and contrast through the binarisation record, so the tone
        // record must not carry them as well. It stays only if there is a gamma table to apply.
        if (method == 8) {
            n.pEmphasisEdgeInfo = nullptr;
            r.grc.ucBrightness = 0;
            r.grc.ucContrast = 0;
            if (!f.HasGammaTable()) n.pGRCInfo = nullptr;
        }
        r.binarize = {16, method, uint32_t(f.Brightness ? f.Brightness : 128), contrast};
        n.pGrayToBinaryInfo = &r.binarize;
        rec.OutImageInfo.lBps = 1;
        rec.OutImageInfo.lSpp = 1;
        n.bInverse = f.Inverse == 0 ? 1 : 0;
        n.bColorSaturation = 0;
    }
}

}  // namespace kestzq
