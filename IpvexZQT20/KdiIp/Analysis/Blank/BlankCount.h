// The counting functions of the blank-page measure over bi-level images (a set bit is 1).
#pragma once

#include <cstdint>

#include "Analysis/Blank/IsBlankPage.h"
#include "Image/CImageInfo.h"
#include "IpvexExport.h"

// Per-column state of the edge count.
struct tagEDGENUMCOUNTINFO {
    uint8_t byUnused;
    uint8_t byTop;       // 1 until the column meets a clear pixel
    int32_t lTopRun;     // set pixels met while byTop is 1
    int32_t lOpenRun;    // set pixels since the last clear pixel
};

// Adds the marked-pixel count of the area (x, y, width, height) to the record's count and
// reference words; returns the count added. With frame, set runs (polarity 1) or clear runs
// (polarity 0) that reach a line's ends are frame pixels and leave the reference.
IPVEX_EXPORT int32_t GetBitNum(const CImageInfo& image, tagISBLANKINFO& record, const KdiRect& area, int32_t polarity,
                               bool frame, int32_t option);
// Adds the edge count of the area given as left, top, right (in width) and bottom (in
// height): horizontal plus vertical run
// ends, to the count, and 2 × rows × columns less the frame pixels to the reference; stores
// the two edge counts in lEdgeH and lEdgeV. 0 for a missing image or an empty area.
IPVEX_EXPORT int32_t GetEdgeNum(const CImageInfo& image, tagISBLANKINFO& record, const KdiRect& ltrb, int32_t polarity,
                                bool frame, int32_t option);
// One line of the framed pixel count: counted pixels; frame pixels into framePixels.
IPVEX_EXPORT int32_t GetBitNumFrame(const uint8_t* line, int32_t x, int32_t n, int32_t polarity, int32_t option,
                                    int32_t& framePixels);
// Set bits among pixels x .. x + n - 1 of a line.
IPVEX_EXPORT int32_t GetBitNumBit(const uint8_t* line, int32_t x, int32_t n);
// Lines (stepping by step bytes) in which pixel x is set.
IPVEX_EXPORT int32_t GetBitNumBit(const uint8_t* data, int32_t x, int32_t lines, int32_t step);
IPVEX_EXPORT int32_t GetBitNumByte(const uint8_t* data, int32_t bytes);
// Binarises an 8-bit grey (method 0) or colour (method 4) page into the 1-bit destination at
// level (1..255; else 90 grey, 75 colour), or at the mean of the grey histogram's two peaks.
IPVEX_EXPORT void Binarize(CImageInfo& destination, const CImageInfo& source, bool twoPeak, int32_t level);
