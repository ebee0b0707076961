// Settings records of the generic post-processing steps, one set per side, filled by the
// data source. A null pointer or a false flag switches a step off.
//
// tagNORMALFILTERINFO is versioned by its size word: each version adds fields at the end.
// It holds pointers, so it keeps its field order with the natural 64-bit layout; the
// accepted size words are the NORMALFILTERINFO_SIZE_* constants below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kdi::Ipvex {

struct tagDETECTCOLORORGRAYINFO {
    uint32_t ulSize;                  // 36
    int32_t lSensitivityOfAutoColor;  // 1 to 7
    uint32_t ulIntensityOfAutoColor;
    int32_t Mode;          // 0 colour/grey/bi-level, 1 colour or grey, 2 colour or bi-level
    int32_t lLength;
    int32_t lTopMargin;
    int32_t lBottomMargin;
    int32_t lGrayBoundIndex;  // 0 to 7
    int32_t lGrayValue;       // passed on to the grey detection
};
static_assert(sizeof(tagDETECTCOLORORGRAYINFO) == 36);

// Colour drop-out and colour emphasis share one layout.
struct tagDROPOUTCOLORINFO {
    uint32_t ulSize;
    int32_t lColor;  // 0 none, 1 red, 2 green, 3 blue
    void* lpColor;
    void* lpNewColors;
    int32_t nColorCount;
    int32_t nRange;
};
using tagEMPHASISCOLORINFO = tagDROPOUTCOLORINFO;
inline constexpr uint32_t DROPOUTCOLORINFO_SIZE = sizeof(tagDROPOUTCOLORINFO);

struct tagERASEBACKPAGEINFO {
    uint32_t ulSize;  // 12
    uint32_t ulCoefficient;
    uint32_t ulThreshold;
};
static_assert(sizeof(tagERASEBACKPAGEINFO) == 12);

struct tagGRCINFO {
    uint32_t ulSize;  // 1032
    uint8_t ucBrightness;
    uint8_t ucContrast;
    uint8_t GrayTable[256];
    uint8_t RedTable[256];
    uint8_t GreenTable[256];
    uint8_t BlueTable[256];
    uint8_t Reserved[2];
};
static_assert(sizeof(tagGRCINFO) == 1032);
static_assert(offsetof(tagGRCINFO, GrayTable) == 6);

struct tagEMPHASISEDGEINFO {
    uint32_t ulSize;  // 8
    uint32_t ulEmphasisLevel;
};
static_assert(sizeof(tagEMPHASISEDGEINFO) == 8);

struct tagTEXTIMAGEDIRECTIONINFO {
    uint32_t ulSize;  // 24
    int32_t tidlang;
    int32_t tidcodepage;
    int32_t nDeg;  // result: detected direction, degrees
    double dRad;   // result: detected angle, radians
};
static_assert(sizeof(tagTEXTIMAGEDIRECTIONINFO) == 24);
static_assert(offsetof(tagTEXTIMAGEDIRECTIONINFO, dRad) == 16);

struct tagGRAYTOBINARYINFO {
    uint32_t ulSize;  // 16
    uint32_t Method;  // binarisation method; 8 needs the whole page
    uint32_t ulBrightness;
    uint32_t ulContrast;
};
static_assert(sizeof(tagGRAYTOBINARYINFO) == 16);

struct tagBLANKPAGEINFO {
    uint32_t ulSize;  // 12
    int32_t lBlankSkipSlice;
    uint8_t bBlankPage;  // result: 1 blank
    uint8_t Reserved[3];
};
static_assert(sizeof(tagBLANKPAGEINFO) == 12);

struct tagEPUBFILTERINFO {
    uint32_t ulSize;  // 8
    uint32_t ulLevel;
};
static_assert(sizeof(tagEPUBFILTERINFO) == 8);

struct tagBINIPFILTERINFO {
    uint32_t ulSize;   // 8
    uint32_t ulFlags;  // bit 0 remove isolated dots, bit 1 pattern filter
};
static_assert(sizeof(tagBINIPFILTERINFO) == 8);

struct tagSKEWCORRECTIONINFO {
    uint32_t ulSize;
    uint32_t ulType;  // 1: deskew by the text content
};

struct tagROTATE90XINFO;

struct tagNORMALFILTERINFO {
    uint32_t ulSize;
    uint32_t bReduceMoire;
    tagDETECTCOLORORGRAYINFO* pDetectColorOrGrayInfo;
    tagDROPOUTCOLORINFO* pDropOutColorInfo;
    tagEMPHASISCOLORINFO* pEmphasisColorInfo;
    tagERASEBACKPAGEINFO* pEraseBackPageInfo;
    tagGRCINFO* pGRCInfo;
    tagEMPHASISEDGEINFO* pEmphasisEdgeInfo;
    uint8_t bAutoSize;
    uint8_t bSkewCorrection;
    tagTEXTIMAGEDIRECTIONINFO* pTextImageDirectionInfo;
    tagROTATE90XINFO* pRotate90xInfo;
    tagGRAYTOBINARYINFO* pGrayToBinaryInfo;
    uint8_t bInverse;
    tagBLANKPAGEINFO* pBlankPageInfo;
    // from NORMALFILTERINFO_SIZE_RESOLUTION
    uint32_t bDetectResolution;
    uint32_t bColorSaturation;
    // from NORMALFILTERINFO_SIZE_EPUB
    tagEPUBFILTERINFO* pEPubFilterInfo;
    // from NORMALFILTERINFO_SIZE_SKEW
    tagSKEWCORRECTIONINFO* pSkewCorrectionInfo;
    uint32_t bPhotoMode;
    // from NORMALFILTERINFO_SIZE_FULL
    tagBINIPFILTERINFO* pBinIPFilterInfo;
};

// The five accepted versions, oldest first.
inline constexpr uint32_t NORMALFILTERINFO_SIZE_BASE =
    offsetof(tagNORMALFILTERINFO, bDetectResolution);
inline constexpr uint32_t NORMALFILTERINFO_SIZE_RESOLUTION =
    offsetof(tagNORMALFILTERINFO, pEPubFilterInfo);
inline constexpr uint32_t NORMALFILTERINFO_SIZE_EPUB =
    offsetof(tagNORMALFILTERINFO, pSkewCorrectionInfo);
inline constexpr uint32_t NORMALFILTERINFO_SIZE_SKEW =
    offsetof(tagNORMALFILTERINFO, pBinIPFilterInfo);
inline constexpr uint32_t NORMALFILTERINFO_SIZE_FULL = sizeof(tagNORMALFILTERINFO);

inline constexpr bool isNormalFilterInfoSize(uint32_t size) {
    return size == NORMALFILTERINFO_SIZE_BASE || size == NORMALFILTERINFO_SIZE_RESOLUTION ||
           size == NORMALFILTERINFO_SIZE_EPUB || size == NORMALFILTERINFO_SIZE_SKEW ||
           size == NORMALFILTERINFO_SIZE_FULL;
}

}  // namespace Kdi::Ipvex
