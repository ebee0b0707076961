// Measures of one 8 × 8 block of an 8-bit picture, shared by the adaptive-region and the
// edge-extraction binarisers. Blocks overlap by four pixels: block (x, y) starts at pixel
// (4x, 4y), and a W × H picture has (W − 4) / 4 × (H − 4) / 4 of them.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

struct tagBLOCKINFO {
    int32_t G;  // contrast: |bottom half − top half| + |right half − left half| (sums of 32 pixels)
    int32_t V;  // variation: sum of |differences| of the 56 horizontal and 56 vertical neighbour pairs
    int32_t S;  // slice: (maximum + minimum) / 2
};

// Plain and SSE2 computations; both give the same numbers.
IPVEX_EXPORT tagBLOCKINFO IntegralGetBlockInfo(const unsigned char* block, int32_t step);
IPVEX_EXPORT tagBLOCKINFO GetBlockInfo(const unsigned char* block, int32_t step);
// The SSE2 path when the processor has it, else the plain one.
IPVEX_EXPORT tagBLOCKINFO BlockInfo(const unsigned char* block, int32_t step);
// The `count` blocks of one block row, starting at `row` (block i at pixel 4i); the same
// numbers as BlockInfo, two blocks per pass where the processor allows.
IPVEX_EXPORT void BlockInfoRow(const unsigned char* row, int32_t step, int32_t count, tagBLOCKINFO* out);

// Block grid of a picture: (size − 4) / 4, 0 for pictures under 8 pixels.
inline int32_t BlockCount(int32_t pixels) { return pixels < 8 ? 0 : (pixels - 4) / 4; }
