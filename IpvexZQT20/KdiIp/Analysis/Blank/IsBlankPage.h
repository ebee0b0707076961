// The blank-page measure: counts, over an area of the page, the marked pixels or the mark
// edges, relates the count to a reference count and compares the share with a threshold.
// The counts add to those already in the record, so a caller can accumulate several images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// Pointer-free; the sizes in use are 44 (area), 60 (paper-area level), 64 (mode bytes),
// 72 (edge counts) and 84 (rewritten to 72).
struct tagISBLANKINFO {
    uint32_t dwSize;
    int32_t lCount;          // in and out: numerator; the measure adds to it
    int32_t lReference;      // in and out: denominator; the measure adds to it
    int32_t lDarkLevel;      // histogram measure: levels below are dark; binarisation level
    int32_t lShare;          // out: per cent, or a packed fraction like the threshold
    uint32_t dwThreshold;    // 0..100 per cent; larger: numerator low 16 bits, denominator high
    int32_t lPolarity;       // 1: set bits are the marks; 0: clear bits are
    int32_t lAreaX;          // area as x, y, width, height (0 width or height: whole page)
    int32_t lAreaY;
    int32_t lAreaWidth;
    int32_t lAreaHeight;
    int32_t bPaperArea;      // non-zero: find the paper area first
    int32_t lSpeckH;         // paper area: horizontal speck length (micrometres)
    int32_t lSpeckV;
    int32_t lPaperLevel;     // paper area: binarisation level (size 60 and more)
    uint8_t byEdgeMode;      // 1: count mark edges (size 64 and more)
    uint8_t byFrame;         // 1: marks reaching the area's border do not count
    uint16_t wReserved;
    int32_t lEdgeH;          // out (size 72 and more): horizontal edges of the last edge measure
    int32_t lEdgeV;
    int32_t lReserved[3];    // the 84-byte form's last words: neither read nor written
};
static_assert(sizeof(tagISBLANKINFO) == 84);
static_assert(offsetof(tagISBLANKINFO, byEdgeMode) == 60);
static_assert(offsetof(tagISBLANKINFO, lEdgeH) == 64);

inline constexpr uint32_t ISBLANKINFO_SIZE_AREA = 44;
inline constexpr uint32_t ISBLANKINFO_SIZE_LEVEL = 60;
inline constexpr uint32_t ISBLANKINFO_SIZE_MODES = 64;
inline constexpr uint32_t ISBLANKINFO_SIZE = 72;
inline constexpr uint32_t ISBLANKINFO_SIZE_LONG = 84;

// Measures the page and returns 1 when the share passes the threshold, else 0. A record of
// 84 bytes is first rewritten to 72. Failures also give 0 and are told apart through the
// last-error word, which is set to 0 on entry: 8 for an image without pixels (nothing written
// back) or no memory for the binarised page; 87 for a missing record. A page of another depth
// gives 0 with the counts written back unchanged. Only the words the caller's size covers are
// written. With bPaperArea the area is the content extent found by DetectWidth (whose
// failures may leave their cause in the last-error word), shrunk by a tenth on every side.
IPVEX_EXTERN_C IPVEX_EXPORT int32_t IsBlankPageEx2(tagKDIIMAGEINFO* image, tagISBLANKINFO* info);
