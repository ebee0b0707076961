// Step records of the sheet-finding steps: what the pipeline hands to corner detection,
// cut-out, deskew, automatic size and the feeding-direction correction for one side.
// Records that carry pointers keep their field order with the natural 64-bit layout and use
// the *_SIZE constants as their size words; pointer-free records keep their exact sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/CImg.h"
#include "Core/SpecialFilterInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

class CShading;

// Simplex corner detection.
struct tagDETECT4POINTSPARAM {
    uint32_t ulSize;                  // DETECT4POINTSPARAM_SIZE
    tagDETECT4POINTSINFO* pInfo;      // the side's detection record (ulSize at least 84)
    int32_t lSensorPos[4];            // x, y of two check points; -1: none
    int32_t lWidth;                   // page width (raw, without dummy pixels)
    int32_t lHeight;                  // page height (raw lines)
    int32_t lSide;                    // 0 front, 1 back
    uint8_t bReverse;                 // 1: the side was fed the other way round (180)
    uint8_t bBackBlack;               // 1: black backing
};
inline constexpr uint32_t DETECT4POINTSPARAM_SIZE = static_cast<uint32_t>(sizeof(tagDETECT4POINTSPARAM));

// Front and back corner detection in one pass.
struct tagDETECT4POINTSDUPLEXPARAM {
    uint32_t ulSize;                  // DETECT4POINTSDUPLEXPARAM_SIZE
    tagDETECT4POINTSINFO* pFront;     // ulSize exactly 100
    tagDETECT4POINTSINFO* pBack;      // ulSize exactly 100
    int32_t lSensorPos[4];
    int32_t lWidth;                   // one side
    int32_t lHeight;
    Kdi::Ipvex::CImg* pBackImage;     // the back band of the current call
    int32_t lOffset;                  // lines between the front and back sensors
    int32_t lShadowID;
    uint8_t bFrontReverse;
    uint8_t bBackReverse;
    uint8_t bCarrierSheet;
};
inline constexpr uint32_t DETECT4POINTSDUPLEXPARAM_SIZE =
    static_cast<uint32_t>(sizeof(tagDETECT4POINTSDUPLEXPARAM));

// Cut-out: a source rectangle copied to a destination position of an output page.
struct tagCUTOUTINFO {
    int32_t ulSize;  // CUTOUTINFO_SIZE
    int32_t lSrcX;
    int32_t lSrcY;
    int32_t lWidth;
    int32_t lHeight;
    int32_t lDstX;
    int32_t lDstY;
    int32_t lOutWidth;
    int32_t lOutHeight;
    CShading* pShading;  // platen colour for the uncovered area; may be null
};
inline constexpr int32_t CUTOUTINFO_SIZE = static_cast<int32_t>(sizeof(tagCUTOUTINFO));

// Feeding-direction correction: seven words, no size word.
struct tagUNUSUALSCANNINGINFO {
    int32_t lDirectionCode;  // 2: the page was fed the other way round, turn by 180
    int32_t lLength;         // document length, lines
    int32_t lTopMargin;
    int32_t lBottomMargin;
    tagDETECT4POINTSINFO* pDetect4PointsInfo;  // brought into the turned page; may be null
    tagREMOVESHADOWINFO* pRemoveShadowInfo;    // margins exchanged; may be null
    uint8_t bAutoSize;                         // carried only
};

}  // namespace Kdi::Ipvex::ZQNimbo

namespace Kdi::Ipvex {

namespace ZQNimbo {
class CShading;
}

// Deskew: the document's corners and slant on the page, and how to shape the result.
struct tagSKEWPARAM {
    int32_t lLeftTopX, lLeftTopY;
    int32_t lRightTopX, lRightTopY;
    int32_t lLeftBottomX, lLeftBottomY;
    int32_t lRightBottomX, lRightBottomY;
    int32_t lSlantX, lSlantY;
    int32_t lOutWidth;   // used when bAutoSize is off
    int32_t lOutHeight;
    uint8_t bAutoSize;   // 1: the output is the document's own size
    int32_t lFolioFront; // 1: the document is kept at the right edge of the output
    ZQNimbo::CShading* pShading;  // platen colour; may be null
    uint8_t bTextSlant;  // 1: deskew by the slant of the text lines
    uint8_t ucThreshold; // bi-level threshold for the text-slant measure
};

// Automatic size: the document rectangle.
struct tagAUTOSIZEINFO {
    int32_t ulSize;  // 20
    int32_t lLeft;
    int32_t lTop;
    int32_t lWidth;
    int32_t lHeight;
};
static_assert(sizeof(tagAUTOSIZEINFO) == 20);

}  // namespace Kdi::Ipvex
