// Turning a picture by quarter turns into a picture made for the result. Serves 1-bit and
// 8-bit single-sample pictures and 8-bit colour in pixel or line order; the destination
// must already have the turned geometry (for 90 and 270 degrees: width = source height,
// at least source width rows; for 180 degrees the source's geometry).
#pragma once

#include <cstdint>

#include "Image/CImageInfo.h"

// angle is taken modulo 360; 90 (clockwise), 180 and 270 are served. Returns 0, or
// IP_ERR_MEMORY (8) for any other angle or kind; the destination is then unchanged. A 1-bit
// destination of a 90 or 270 degree turn gets its height set to the source width.
int KdiRotateImage(CImageInfo& dst, const CImageInfo& src, int32_t angle);
