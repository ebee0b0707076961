// Background flattening of an 8-bit grey or 24-bit colour page (samples side by side).
//
// ColorSaturation finds the dominant background level of each sample in a region of the page
// (whole rows, or a quadrilateral given by four corners), keeps every pixel that lies outside
// that background range or beside a strong local edge, and paints every other pixel of the
// region with one colour. The engine can live in the record between calls (commands 0 to 3)
// or only for one call (command 4). The library's last-error word is left as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class CColorSaturation;

struct tagSATPOINT {
    int32_t x;
    int32_t y;
};

// Parameter record. It holds the engine pointer, so it keeps natural 64-bit layout and its
// size word is COLOR_SATURATION_INFO_SIZE; every larger size is accepted as well.
struct tagCOLOR_SATURATION_INFO {
    uint32_t dwSize;
    int32_t lCommand;             // COLOR_SATURATION_CMD_*
    CColorSaturation* hHandle;    // engine made by command 0; null when there is none
    int32_t lSpareLevel;          // -1 selects 40; kept by the engine, used by no step
    int32_t lEdgeLevel;           // -1 selects 12; per-sample difference that makes an edge
    tagSATPOINT ptA;              // top-left corner of the region
    tagSATPOINT ptB;              // top-right
    tagSATPOINT ptC;              // bottom-left
    tagSATPOINT ptD;              // bottom-right; (0, 0) means no corners: whole rows
    int32_t lPaintMode;           // COLOR_SATURATION_PAINT_*; others paint 0
    uint32_t dwPaintColor;        // mode 2: sample 0 in the low byte, then 1, then 2
    int32_t lResult;              // written by detection: packed background colour, or -1
};

inline constexpr uint32_t COLOR_SATURATION_INFO_SIZE = static_cast<uint32_t>(sizeof(tagCOLOR_SATURATION_INFO));
static_assert(offsetof(tagCOLOR_SATURATION_INFO, hHandle) == 8);
static_assert(offsetof(tagCOLOR_SATURATION_INFO, lResult) == 64);

enum : int32_t {
    COLOR_SATURATION_CMD_CREATE = 0,
    COLOR_SATURATION_CMD_DETECT = 1,
    COLOR_SATURATION_CMD_PAINT = 2,
    COLOR_SATURATION_CMD_RELEASE = 3,
    COLOR_SATURATION_CMD_ALL = 4,
};

enum : int32_t {
    COLOR_SATURATION_PAINT_BACKGROUND = 0,  // the detected background colour
    COLOR_SATURATION_PAINT_BLACK_WHITE = 1, // 0 or 255 by the background's lightness
    COLOR_SATURATION_PAINT_GIVEN = 2,       // dwPaintColor
};

// Codes: 0 success (also: no background found, result -1; command 3; unknown commands);
// 8 no engine could be made (commands 0 and 4); 13 record missing or shorter than
// COLOR_SATURATION_INFO_SIZE, a handle present for 0 and 4 or missing for 1 and 2, an image
// that is missing, not 8 bits per sample or without pixels, painting before a successful
// detection, corners whose region does not descend, no memory for the erase step; 14 no memory
// for the keep map or the edge marking failed. Painting fails before it writes any pixel.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t ColorSaturation(tagKDIIMAGEINFO* image, tagCOLOR_SATURATION_INFO* info);
