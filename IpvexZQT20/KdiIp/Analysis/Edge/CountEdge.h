// Edge transition count: how busy a page is. The page is binarised and, inside an area, the
// places where two neighbouring pixels differ are counted, once for horizontal and once for
// vertical neighbours. A blank page gives few transitions, a page with text many.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

struct tagCOUNT_EDGE_INFO {
    uint32_t dwSize;         // at least COUNT_EDGE_INFO_SIZE
    uint32_t dwMethod;       // binarisation method for grey and colour pages
    int32_t lSliceLevel;     // slice level for that method
    int32_t lSecondValue;    // second value for that method
    int32_t lLeft;           // area: pixels
    int32_t lTop;            // lines
    int32_t lRight;          // first column outside the area
    int32_t lBottom;         // first line outside the area
    int32_t lHorizontal;     // out: transitions between horizontal neighbours
    int32_t lVertical;       // out: transitions between vertical neighbours
};
static_assert(sizeof(tagCOUNT_EDGE_INFO) == 40);
inline constexpr uint32_t COUNT_EDGE_INFO_SIZE = 40;

// Counts the pairs (x, x + 1) of the area's rows with left <= x < right whose pixels differ
// (the pair across the right border included) into lHorizontal, and the pairs (r, r + 1) with
// top <= r < bottom of the area's columns into lVertical. Bi-level pages are counted as they
// are (a set bit is a mark), grey pages after binarisation with the record's method, colour
// pages as the mean of their three planes' counts.
// Returns 0, or -1 with the last-error word 8 (no memory for a working image) or -1 (record
// shorter than 40 bytes, missing image or pixels). The caller's record is written only on
// success; a page of another depth returns 0 and leaves the out words as they were.
IPVEX_EXTERN_C IPVEX_EXPORT int CountEdge(tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO* info);
