// Helpers of the grey detector: bi-level erosion and dilation of packed rows, and the
// histogram smoothing.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

namespace DetectGray_FunctionSpace {

// Dilation of a 1-bit image (rows of bytesPerRow bytes, most significant bit first): each bit
// becomes the OR of the bits up to `horizontal` places either side (bits left of a row count
// as 0; right of the row's last byte the row's first byte follows), then each byte the OR of
// the same byte in the rows `vertical` above to `vertical` below (rows wrap around). Either
// step is skipped when its amount is 0. Returns 0, 0x80000002 without memory, 0x80000003 when
// horizontal exceeds 7.
IPVEX_EXPORT int32_t ExtendWnd(uint8_t* bits, int32_t bytesPerRow, int32_t rows, int32_t horizontal,
                               int32_t vertical);
// Erosion: the same with AND.
IPVEX_EXPORT int32_t CompressWnd(uint8_t* bits, int32_t bytesPerRow, int32_t rows, int32_t horizontal,
                                 int32_t vertical);
// Smooths count values in place with eight Gaussian weights of the variance (v <= 0: no
// change); neighbours outside the array are left out.
IPVEX_EXPORT void GaussianFilter(uint32_t* values, int32_t count, double variance);
// Adds every entry above level to the entry at level and zeroes it. 0 when level >= count or
// there is no histogram, else 1.
IPVEX_EXPORT int32_t HistgramToWhite(uint32_t* histogram, int32_t count, int32_t level);

}  // namespace DetectGray_FunctionSpace
