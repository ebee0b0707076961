// Record forms of slant-and-size methods 8 (one side, first-generation engine) and 11 (both
// sides, first-generation duplex engine). Method 11's form begins with method 8's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Detection/Interface/DetectSlantSizeExBasic.h"
#include "Image/KdiImageInfo.h"

struct tagDETECTSLANTSIZEEX_ONERADIATE {
    tagDETECTSLANTSIZEEXBASIC basic;  // dwSize: ONERADIATE_SIZE
    int32_t lExtension;               // method 8: 0 or 1; method 11: 1 swaps the images
    tagEDGEPOINT ptSensor[2];
    int32_t lPaperWidth;
    int32_t lPaperLength;
    int32_t lTopMargin;
    int32_t lBottomMargin;
    int32_t lLeftMargin;
    int32_t lRightMargin;
};
inline constexpr uint32_t ONERADIATE_SIZE = static_cast<uint32_t>(sizeof(tagDETECTSLANTSIZEEX_ONERADIATE));

struct tagDETECTSLANTSIZEEX_ONERADIATE_DUPLEX {
    tagDETECTSLANTSIZEEX_ONERADIATE front;
    uint8_t bBackSide;               // non-zero: a back side is announced
    tagKDIIMAGEINFO* pBackImage;     // the back band for each band call; null: empty strip
    int32_t lSensorOffset;           // lines between the two sides
    int32_t lReserved[5];
    tagDETSIZE backRectXY;           // out: the back side's results
    tagDETSIZE backRectSize;
    tagEDGEPOINT backLeftTop;
    tagEDGEPOINT backRightTop;
    tagEDGEPOINT backLeftBottom;
    tagEDGEPOINT backRightBottom;
    tagEDGEPOINT backSlantVector;
};
inline constexpr uint32_t ONERADIATE_DUPLEX_SIZE = static_cast<uint32_t>(sizeof(tagDETECTSLANTSIZEEX_ONERADIATE_DUPLEX));
