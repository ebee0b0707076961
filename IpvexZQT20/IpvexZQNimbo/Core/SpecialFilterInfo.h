// Interface records of this scanner model's pipeline, filled by the data source for each
// page (simplex or duplex). Records holding pointers keep their field order with the
// natural 64-bit layout; their size words are the *_SIZE constants. Pointer-free records
// keep their exact sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/ImageInfo.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

struct tagSHADINGINFO;  // calibration's shading record

struct tagPOINT32 {
    int32_t x;
    int32_t y;
};
struct tagSIZE32 {
    int32_t cx;
    int32_t cy;
};
struct tagRECT32 {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct tagSRGBCONVERSIONINFO {
    int32_t ulSize;  // 44
    int32_t Type;    // 2: use Matrix; other values select built-in matrices
    int32_t Matrix[9];
};
static_assert(sizeof(tagSRGBCONVERSIONINFO) == 44);

struct tagDETECT4POINTSINFO {
    int32_t ulSize;  // 100
    tagPOINT32 LeftTop;
    tagPOINT32 RightTop;
    tagPOINT32 LeftBottom;
    tagPOINT32 RightBottom;
    tagRECT32 rectDoc;
    tagPOINT32 vectorSlant;
    tagSIZE32 Size;
    int32_t lTopMargin;
    int32_t lBottomMargin;
    int32_t lLeftMargin;
    int32_t lRightMargin;
    int32_t lTopTrim;
    int32_t lBottomTrim;
    int32_t lLeftTrim;
    int32_t lRightTrim;
};
static_assert(sizeof(tagDETECT4POINTSINFO) == 100);
static_assert(offsetof(tagDETECT4POINTSINFO, rectDoc) == 36);
static_assert(offsetof(tagDETECT4POINTSINFO, lTopMargin) == 68);

struct tagFEEDINGDIRECTIONINFO {
    int32_t ulSize;       // 20
    int32_t ulDirection;  // 180: fed the opposite way
    int32_t lLength;
    int32_t lTopMargin;
    int32_t lBottomMargin;
};
static_assert(sizeof(tagFEEDINGDIRECTIONINFO) == 20);

struct tagREMOVESHADOWINFO {
    int32_t ulSize;  // 16
    int32_t lLength;
    int32_t lScannerTopMargin;
    int32_t lScannerBottomMargin;
};
static_assert(sizeof(tagREMOVESHADOWINFO) == 16);

struct tagSPECIALFILTERINFO {
    uint32_t ulSize;  // not tested
    tagSHADINGINFO* pShadingInfo;
    tagSRGBCONVERSIONINFO* pSRGBConversionInfo;
    tagDETECT4POINTSINFO* pDetect4PointsInfo;
    tagFEEDINGDIRECTIONINFO* pFeedingDirectionInfo;
    tagREMOVESHADOWINFO* pRemoveShadowInfo;
    uint8_t bCardScan;
    uint32_t bColorGapCorrect;
};
inline constexpr uint32_t SPECIALFILTERINFO_SIZE = sizeof(tagSPECIALFILTERINFO);

struct tagFILTERSIMPLEXINFO {
    uint32_t ulSize;                   // FILTERSIMPLEXINFO_SIZE
    Kdi::tagIMAGEINFO RawImageInfo;    // the scanner's data as delivered
    Kdi::tagIMAGEINFO OutImageInfo;    // the wanted page
    Kdi::Ipvex::tagNORMALFILTERINFO NormalFilterInfo;
    tagSPECIALFILTERINFO SpecialFilterInfo;
};
inline constexpr uint32_t FILTERSIMPLEXINFO_SIZE = sizeof(tagFILTERSIMPLEXINFO);

struct tagFILTERDUPLEXINFO {
    uint32_t ulSize;                 // FILTERDUPLEXINFO_SIZE
    Kdi::tagIMAGEINFO RawImageInfo;  // width of one side
    Kdi::tagIMAGEINFO OutImageInfo;
    Kdi::Ipvex::tagNORMALFILTERINFO FrontNormalFilterInfo;
    Kdi::Ipvex::tagNORMALFILTERINFO BackNormalFilterInfo;
    uint8_t bFolio;  // non-zero: the back goes to the right of the front on one page
    tagSPECIALFILTERINFO FrontSpecialFilterInfo;
    tagSPECIALFILTERINFO BackSpecialFilterInfo;
};
inline constexpr uint32_t FILTERDUPLEXINFO_SIZE = sizeof(tagFILTERDUPLEXINFO);

}  // namespace Kdi::Ipvex::ZQNimbo
