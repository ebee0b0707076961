// Common head of the slant-and-size parameter and result records. The record carries the
// detector's handle, so it keeps its field order with the natural 64-bit layout; the size
// word of each form is its *_SIZE constant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Detection/Common/DetectionTypes.h"

class CDetectSlantAndSizeBase;

struct tagDETSIZE {
    int32_t cx;
    int32_t cy;
};

// Result flags: which results the detector writes.
enum : int32_t {
    kResultRect = 1,
    kResultPoints = 2,
    kResultSlant = 4,
};

struct tagDETECTSLANTSIZEEXBASIC {
    uint32_t dwSize;                   // bytes of the record form the caller passes
    int32_t lMethod;                   // 8, 11 or 13
    CDetectSlantAndSizeBase* hHandle;  // the detector; null before the first call
    int32_t lCommand;                  // 0 create ... 6 fetch the result
    int32_t lResultFlags;
    tagDETSIZE rectXY;                 // out: left, top
    tagDETSIZE rectSize;               // out: width, height
    tagEDGEPOINT leftTop;              // out
    tagEDGEPOINT rightTop;             // out
    tagEDGEPOINT leftBottom;           // out
    tagEDGEPOINT rightBottom;          // out
    tagEDGEPOINT slantVector;          // out: (1, 0) when no slant was found
};
inline constexpr uint32_t DETECTSLANTSIZEEXBASIC_SIZE = static_cast<uint32_t>(sizeof(tagDETECTSLANTSIZEEXBASIC));
