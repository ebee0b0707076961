// Older slant-and-size entry points over the first-generation simplex engine, and a simple
// four-edge fit on a whole page. The records hold the engine handle, so they keep their
// field order with the natural 64-bit layout; their size words are the *_SIZE constants.
//
// Commands (third word): 0 create, 1 first strip, 2 middle strip, 3 last strip, 4 release,
// 5 result. On any negative result the engine is deleted and the handle cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Detection/Common/DetectionTypes.h"
#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

struct tagSLANTSIZEINFO {
    uint32_t dwSize;            // SLANTSIZEINFO_SIZE
    void* hEngine;              // owned by the record between commands 0 and 4
    int32_t lCommand;
    tagEDGEPOINT ptCorner[4];   // out, in the order described at DetectSlantAndSize
    int32_t lLeft, lTop, lRight, lBottom;  // out
    tagEDGEPOINT vSlant;        // out
    tagEDGEPOINT ptSensor[2];   // check points
    int32_t lPaperWidth;
    int32_t lPaperLength;       // length limit in lines, 0 none
    int32_t lTopMargin;
    int32_t lBottomMargin;
    int32_t lLeftMargin;
    int32_t lRightMargin;
};
inline constexpr uint32_t SLANTSIZEINFO_SIZE = static_cast<uint32_t>(sizeof(tagSLANTSIZEINFO));

struct tagSLANTSIZEINFO2 {
    uint32_t dwSize;            // SLANTSIZEINFO2_SIZE
    void* hEngine;
    int32_t lCommand;
    tagEDGEPOINT ptCorner[4];
    int32_t lLeft, lTop, lRight, lBottom;
    tagEDGEPOINT vSlant;
    tagEDGEPOINT ptSensor[2];
    int32_t lPaperWidth;
    int32_t lPaperLength;
    int32_t lBottomMargin;
    int32_t lTopMargin;
    int32_t lLeftMargin;
    int32_t lRightMargin;
    int32_t lThreshold1;
    int32_t lThreshold2;
    int32_t lInset;
    int32_t lLineDistance;
    int32_t lExamineUniformStrips;  // non-zero: also examine strips whose first line is uniform
    int32_t lReserved[3];
};
inline constexpr uint32_t SLANTSIZEINFO2_SIZE = static_cast<uint32_t>(sizeof(tagSLANTSIZEINFO2));

// Command 5 writes the corners P0..P3 of the engine's answer as P0, P3, P1, P2 when the slant
// (a, b) is steep (y resolution x a / x resolution < b), else as P3, P2, P0, P1. Returns 0 or
// a negative code; kBadRecord for a null record, a wrong size, an unknown command, or a strip
// or result command without an engine.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t DetectSlantAndSize(tagKDIIMAGEINFO* image, tagSLANTSIZEINFO* record);
// As DetectSlantAndSize with every engine option in the record; steep means a < b.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t DetectSlantAndSize2(tagKDIIMAGEINFO* image, tagSLANTSIZEINFO2* record);
// Fits four straight paper edges on a whole page (paper brighter than 128) and writes their
// intersections into the corner words: left-top, top-right, left-bottom, bottom-right.
// 0, kBadRecord, kNoMemory (the image cannot be viewed or turned grey) or a straight-line
// code (1, 3, 4, 5).
IPVEX_EXTERN_C IPVEX_EXPORT int32_t DetectSlantAndSize3(tagKDIIMAGEINFO* image, tagSLANTSIZEINFO2* record);

struct tagSTRAIGHT;
// The four intersections of the paper edges into the record's corner words, in the order
// left-bottom, left-top, bottom-right, top-right; the first failing one returns its code.
IPVEX_EXPORT int32_t CalcSlantFrom4Straight(const tagSTRAIGHT& top, const tagSTRAIGHT& bottom,
                                            const tagSTRAIGHT& left, const tagSTRAIGHT& right,
                                            tagSLANTSIZEINFO2* record);
