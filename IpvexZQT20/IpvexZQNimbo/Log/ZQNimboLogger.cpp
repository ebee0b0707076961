/*
 * Prints image and filter records to the text log as tagged, indented blocks, and saves pixel
 * dumps under numbered names. The simplex and duplex writers print an outer frame and pass their
 * embedded records to the single-record writers with a tab of indent. An optional sub-record
 * appears first as its address, 0 when null, and its values follow one level deeper only when the
 * pointer is set. Nothing is written until createLogger has switched the shared log on; the pixel
 * dumps use that log only as their switch and go to files of their own.
 */
#include "Log/ZQNimboLogger.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "Calibration/AdjustLightEntry.h"
#include "Log/CImgFile.h"
#include "Log/KdiLogger.h"
#include "Rotation/RotationInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

// Goes through uintptr_t so that an address fits the same number column as the plain values.
unsigned long long ptrValue(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p));
}

// Values print as unsigned 32-bit numbers (negative words wrap), pointers as addresses.
unsigned long long word(int32_t v) { return static_cast<uint32_t>(v); }

void tag(const char* indent, const char* text) { KdiLogger::writeLog("%s%s", indent, text); }

}  // namespace

ZQNimboLogger::~ZQNimboLogger() = default;

// There is no separate log for these dumps: this activates the one shared KdiLogger, and has no
// effect if one is already active.
void ZQNimboLogger::createLogger(const char* path) { KdiLogger::createLogger(path); }

// The name is padded to 32 columns and the value right-aligned in 10, which is enough for the
// largest 32-bit number, 4294967295. A longer address is not cut but widens its line. A value of
// -1 passed through word() prints as 4294967295.
void ZQNimboLogger::writeField(const char* indent, const char* name, unsigned long long value) {
    KdiLogger::writeLog("%s.%-32s%10llu", indent, name, value);
}

// The calibration record's dump lives with the calibration engine.
void ZQNimboLogger::writeADJUSTINFO(const tagADJUSTINFO* info) { LogAdjustInfo(info); }

void ZQNimboLogger::writeIMAGEINFO(const Kdi::tagIMAGEINFO* info) { writeIMAGEINFO(info, ""); }

// The log test comes first so that a disabled log costs no string building. The indent must not be
// null, because it is copied into a std::string. Fields sit four spaces deeper than the tags, also
// when the caller's own indent is a tab.
void ZQNimboLogger::writeIMAGEINFO(const Kdi::tagIMAGEINFO* info, const char* indent) {
    if (!KdiLogger::isLogOn() || !info) return;
    std::string in = std::string(indent) + "    ";
    tag(indent, "<IMAGEINFO>");
    writeField(in.c_str(), "lXpos", word(info->lXpos));
    writeField(in.c_str(), "lYpos", word(info->lYpos));
    writeField(in.c_str(), "lWidth", word(info->lWidth));
    writeField(in.c_str(), "lHeight", word(info->lHeight));
    writeField(in.c_str(), "lSync", word(info->lSync));
    writeField(in.c_str(), "tImageSize", info->tImageSize);
    writeField(in.c_str(), "lBps", word(info->lBps));
    writeField(in.c_str(), "lSpp", word(info->lSpp));
    writeField(in.c_str(), "ulRGBOrder", info->ulRGBOrder);
    writeField(in.c_str(), "lXResolution", word(info->lXResolution));
    writeField(in.c_str(), "lYResolution", word(info->lYResolution));
    tag(indent, "</IMAGEINFO>");
}

void ZQNimboLogger::writeNORMALFILTERINFO(const Kdi::Ipvex::tagNORMALFILTERINFO* info) {
    writeNORMALFILTERINFO(info, "");
}

// The record's own ulSize decides how much of it is read: the members up to pBlankPageInfo are
// taken as present, the later ones only when the size reaches their threshold. Both indent strings
// must outlive the pointers a and b, which refer to their storage.
void ZQNimboLogger::writeNORMALFILTERINFO(const Kdi::Ipvex::tagNORMALFILTERINFO* info,
                                          const char* indent) {
    if (!KdiLogger::isLogOn() || !info) return;
    const std::string i1 = std::string(indent) + "\t";
    const std::string i2 = i1 + "\t";
    const char* a = i1.c_str();
    const char* b = i2.c_str();
    tag(indent, "<NORMALFILTERINFO>");
    writeField(a, "ulSize", info->ulSize);
    writeField(a, "bReduceMoire", info->bReduceMoire);
    writeField(a, "pDetectColorOrGrayInfo", ptrValue(info->pDetectColorOrGrayInfo));
    if (auto* p = info->pDetectColorOrGrayInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "lSensitivityOfAutoColor", word(p->lSensitivityOfAutoColor));
        writeField(b, "ulIntensityOfAutoColor", p->ulIntensityOfAutoColor);
        // The last four values are read only from a record that declares at least 28 bytes; one
        // declaring 27 or less ends after ulIntensityOfAutoColor.
        if (p->ulSize > 27) {
            writeField(b, "Mode", word(p->Mode));
            writeField(b, "lLength", word(p->lLength));
            writeField(b, "lTopMargin", word(p->lTopMargin));
            writeField(b, "lBottomMargin", word(p->lBottomMargin));
        }
    }
    // Drop-out and emphasis colours share one record type, so one lambda prints both. The two
    // colour lists appear as addresses only; their entries are not followed, whatever nColorCount
    // says.
    auto colour = [&](const char* name, const Kdi::Ipvex::tagDROPOUTCOLORINFO* p) {
        writeField(a, name, ptrValue(p));
        if (!p) return;
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "lpColor", ptrValue(p->lpColor));
        writeField(b, "lpNewColors", ptrValue(p->lpNewColors));
        writeField(b, "nColorCount", word(p->nColorCount));
        writeField(b, "nRange", word(p->nRange));
    };
    colour("pDropOutColorInfo", info->pDropOutColorInfo);
    colour("pEmphasisColorInfo", info->pEmphasisColorInfo);
    writeField(a, "pEraseBackPageInfo", ptrValue(info->pEraseBackPageInfo));
    if (auto* p = info->pEraseBackPageInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "ulCoefficient", p->ulCoefficient);
        writeField(b, "ulThreshold", p->ulThreshold);
    }
    writeField(a, "pGRCInfo", ptrValue(info->pGRCInfo));
    if (auto* p = info->pGRCInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "ucBrightness", p->ucBrightness);
        writeField(b, "ucContrast", p->ucContrast);
    }
    writeField(a, "pEmphasisEdgeInfo", ptrValue(info->pEmphasisEdgeInfo));
    if (auto* p = info->pEmphasisEdgeInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "ulEmphasisLevel", p->ulEmphasisLevel);
    }
    writeField(a, "bAutoSize", info->bAutoSize);
    writeField(a, "bSkewCorrection", info->bSkewCorrection);
    writeField(a, "pTextImageDirectionInfo", ptrValue(info->pTextImageDirectionInfo));
    if (auto* p = info->pTextImageDirectionInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "tidlang", word(p->tidlang));
        writeField(b, "tidcodepage", word(p->tidcodepage));
        writeField(b, "nDeg", word(p->nDeg));
        // Copies the raw bits of dRad without numeric conversion and prints the low 32 of them, so
        // the line shows part of a bit pattern and not a readable angle.
        uint64_t bits = 0;
        static_assert(sizeof bits == sizeof p->dRad);
        __builtin_memcpy(&bits, &p->dRad, sizeof bits);
        writeField(b, "dRad", static_cast<uint32_t>(bits));
    }
    writeField(a, "pRotate90xInfo", ptrValue(info->pRotate90xInfo));
    if (auto* p = info->pRotate90xInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "lDegree", word(p->lDegree));
    }
    writeField(a, "pGrayToBinaryInfo", ptrValue(info->pGrayToBinaryInfo));
    if (auto* p = info->pGrayToBinaryInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "Method", p->Method);
        writeField(b, "ulBrightness", p->ulBrightness);
        writeField(b, "ulContrast", p->ulContrast);
    }
    writeField(a, "bInverse", info->bInverse);
    writeField(a, "pBlankPageInfo", ptrValue(info->pBlankPageInfo));
    if (auto* p = info->pBlankPageInfo) {
        writeField(b, "ulSize", p->ulSize);
        writeField(b, "lBlankSkipSlice", word(p->lBlankSkipSlice));
        writeField(b, "bBlankPage", p->bBlankPage);
    }
    // From here on a caller may have passed a shorter record, so each group is tested against
    // ulSize before it is touched; without the test the read would run past the end of that
    // record. A new trailing member needs its own threshold here.
    if (info->ulSize >= NORMALFILTERINFO_SIZE_RESOLUTION) {
        writeField(a, "bDetectResolution", info->bDetectResolution);
        writeField(a, "bColorSaturation", info->bColorSaturation);
    }
    if (info->ulSize >= NORMALFILTERINFO_SIZE_EPUB) {
        writeField(a, "pEPubFilterInfo", ptrValue(info->pEPubFilterInfo));
        if (auto* p = info->pEPubFilterInfo) writeField(b, "ulLevel", p->ulLevel);
    }
    if (info->ulSize >= NORMALFILTERINFO_SIZE_SKEW) {
        writeField(a, "pSkewCorrectionInfo", ptrValue(info->pSkewCorrectionInfo));
        if (auto* p = info->pSkewCorrectionInfo) writeField(b, "ulType", p->ulType);
    }
    if (info->ulSize >= NORMALFILTERINFO_SIZE_FULL) {
        writeField(a, "pBinIPFilterInfo", ptrValue(info->pBinIPFilterInfo));
        if (auto* p = info->pBinIPFilterInfo) writeField(b, "ulFlags", p->ulFlags);
    }
    tag(indent, "</NORMALFILTERINFO>");
}

void ZQNimboLogger::writeSPECIALFILTERINFO(const tagSPECIALFILTERINFO* info) {
    writeSPECIALFILTERINFO(info, "");
}

// Unlike the normal filter record, ulSize is printed but not used to limit the reading, so the
// caller must supply a complete record. The shading record is shown by address only.
void ZQNimboLogger::writeSPECIALFILTERINFO(const tagSPECIALFILTERINFO* info,
                                           const char* indent) {
    if (!KdiLogger::isLogOn() || !info) return;
    const std::string i1 = std::string(indent) + "\t";
    const std::string i2 = i1 + "\t";
    const char* a = i1.c_str();
    const char* b = i2.c_str();
    tag(indent, "<SPECIALFILTER>");
    writeField(a, "ulSize", info->ulSize);
    writeField(a, "pShadingInfo", ptrValue(info->pShadingInfo));
    writeField(a, "pSRGBConversionInfo", ptrValue(info->pSRGBConversionInfo));
    if (auto* p = info->pSRGBConversionInfo) {
        writeField(b, "ulSize", word(p->ulSize));
        writeField(b, "Type", word(p->Type));
        // Nine values are printed as three rows, each under the same name: the second row, r = 1,
        // takes Matrix[3], Matrix[4] and Matrix[5].
        for (int r = 0; r < 3; ++r)
            KdiLogger::writeLog("%s.%-32s%10u%10u%10u", b, "Matrix", static_cast<uint32_t>(p->Matrix[3 * r]),
                                static_cast<uint32_t>(p->Matrix[3 * r + 1]),
                                static_cast<uint32_t>(p->Matrix[3 * r + 2]));
    }
    writeField(a, "pDetect4PointsInfo", ptrValue(info->pDetect4PointsInfo));
    if (auto* p = info->pDetect4PointsInfo) {
        // Puts two values on one line, which writeField cannot do. Negative coordinates wrap, so
        // -5 prints as 4294967291. That fills all ten columns and leaves no space before it, so
        // read these lines by column width.
        auto pair = [&](const char* name, int32_t x, int32_t y) {
            KdiLogger::writeLog("%s.%-32s%10u%10u", b, name, static_cast<uint32_t>(x),
                                static_cast<uint32_t>(y));
        };
        writeField(b, "ulSize", word(p->ulSize));
        pair("LeftTop", p->LeftTop.x, p->LeftTop.y);
        pair("RightTop", p->RightTop.x, p->RightTop.y);
        pair("LeftBottom", p->LeftBottom.x, p->LeftBottom.y);
        pair("RightBottom", p->RightBottom.x, p->RightBottom.y);
        // The four numbers stand in the order top, right, bottom, left.
        KdiLogger::writeLog("%s.%-32s%10u%10u%10u%10u", b, "rectDoc",
                            static_cast<uint32_t>(p->rectDoc.top),
                            static_cast<uint32_t>(p->rectDoc.right),
                            static_cast<uint32_t>(p->rectDoc.bottom),
                            static_cast<uint32_t>(p->rectDoc.left));
        pair("vectorSlant", p->vectorSlant.x, p->vectorSlant.y);
        pair("Size", p->Size.cx, p->Size.cy);
        writeField(b, "lTopMargin", word(p->lTopMargin));
        writeField(b, "lBottomMargin", word(p->lBottomMargin));
        writeField(b, "lLeftMargin", word(p->lLeftMargin));
        writeField(b, "lRightMargin", word(p->lRightMargin));
        writeField(b, "lTopTrim", word(p->lTopTrim));
        writeField(b, "lBottomTrim", word(p->lBottomTrim));
        writeField(b, "lLeftTrim", word(p->lLeftTrim));
        writeField(b, "lRightTrim", word(p->lRightTrim));
    }
    writeField(a, "pFeedingDirectionInfo", ptrValue(info->pFeedingDirectionInfo));
    if (auto* p = info->pFeedingDirectionInfo) {
        writeField(b, "ulSize", word(p->ulSize));
        writeField(b, "ulDirection", word(p->ulDirection));
        writeField(b, "lLength", word(p->lLength));
        writeField(b, "lTopMargin", word(p->lTopMargin));
        writeField(b, "lBottomMargin", word(p->lBottomMargin));
    }
    writeField(a, "pRemoveShadowInfo", ptrValue(info->pRemoveShadowInfo));
    if (auto* p = info->pRemoveShadowInfo) {
        writeField(b, "ulSize", word(p->ulSize));
        writeField(b, "lLength", word(p->lLength));
        writeField(b, "lScannerTopMargin", word(p->lScannerTopMargin));
        writeField(b, "lScannerBottomMargin", word(p->lScannerBottomMargin));
    }
    writeField(a, "bCardScan", info->bCardScan);
    tag(indent, "</SPECIALFILTER>");
}

// The embedded records are passed by address, so their blocks are always present, and each nested
// ulSize governs its own block, not the outer size.
void ZQNimboLogger::writeFILTERSIMPLEXINFO(const tagFILTERSIMPLEXINFO* info) {
    if (!KdiLogger::isLogOn() || !info) return;
    tag("", "<FILTERSIMPLEXINFO>");
    writeField("\t", "ulSize", info->ulSize);
    writeIMAGEINFO(&info->RawImageInfo, "\t");
    writeIMAGEINFO(&info->OutImageInfo, "\t");
    writeNORMALFILTERINFO(&info->NormalFilterInfo, "\t");
    writeSPECIALFILTERINFO(&info->SpecialFilterInfo, "\t");
    tag("", "</FILTERSIMPLEXINFO>");
}

// Both sides share one raw and one output image block. The front and back filter blocks carry
// identical tags, so only their order tells them apart: front before back within each kind.
void ZQNimboLogger::writeFILTERDUPLEXINFO(const tagFILTERDUPLEXINFO* info) {
    if (!KdiLogger::isLogOn() || !info) return;
    tag("", "<FILTERDUPLEXINFO>");
    writeField("\t", "ulSize", info->ulSize);
    writeIMAGEINFO(&info->RawImageInfo, "\t");
    writeIMAGEINFO(&info->OutImageInfo, "\t");
    writeNORMALFILTERINFO(&info->FrontNormalFilterInfo, "\t");
    writeNORMALFILTERINFO(&info->BackNormalFilterInfo, "\t");
    writeSPECIALFILTERINFO(&info->FrontSpecialFilterInfo, "\t");
    writeSPECIALFILTERINFO(&info->BackSpecialFilterInfo, "\t");
    tag("", "</FILTERDUPLEXINFO>");
}

// Takes the lowest free number from 000 to 999, so a prefix of "page" gives page000.kdi first, and
// a gap left by a deleted dump is filled again. Answers false when logging is off or all 1000
// names are taken.
bool ZQNimboLogger::writeKdi(Kdi::Ipvex::CImg& image, const char* prefix) {
    if (!KdiLogger::isLogOn() || !prefix) return false;
    const Kdi::tagIMAGEINFO* info = image;
    for (int n = 0; n < 1000; ++n) {
        char name[4096];
        // snprintf returns the length it needed, so 4096 or more means the name was cut. Such a
        // name is refused rather than used shortened; with seven characters of suffix, the prefix
        // may have at most 4088.
        int len = std::snprintf(name, sizeof name, "%s%03d.kdi", prefix, n);
        if (len < 0 || len >= static_cast<int>(sizeof name)) return false;
        struct stat st {};
        // lstat does not follow links, so even a link with no target counts as a taken name.
        if (::lstat(name, &st) == 0) continue;
        // The exclusive flag covers a file that appears between the test and the creation: the
        // save then fails. The result is returned as it is, and no further number is tried.
        return CImgFile::saveKdiOf(*info, name, true);
    }
    return false;
}

}  // namespace Kdi::Ipvex::ZQNimbo
