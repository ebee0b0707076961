// Line geometry used by the slant-and-size engines: where two perpendicular lines meet,
// given a direction and intercepts, and the squared cosine between two vectors.
//
// All results are truncated toward zero. Products of coordinates are formed in 64 bits.
#pragma once

#include <cstdint>

#include "Detection/Common/DetectionTypes.h"
#include "IpvexExport.h"

// Line of slope s = b/a with y intercept c against the perpendicular line with y intercept d,
// in double precision. A direction with a zero component has no finite slope; the answer is
// then clamped into 32 bits rather than undefined.
IPVEX_EXPORT tagEDGEPOINT cross(int32_t a, int32_t b, int32_t c, int32_t d);

// As cross with s = a/b; the roles of x and y are exchanged in the answer.
IPVEX_EXPORT tagEDGEPOINT cross2(int32_t a, int32_t b, int32_t c, int32_t d);

// The line in direction (a, b) crossing x = 0 at y = c meets the perpendicular line crossing
// y = 0 at x = d. A zero direction gives (0, 0).
IPVEX_EXPORT tagEDGEPOINT cross_y_x(int32_t a, int32_t b, int32_t c, int32_t d);

// The line in direction (a, b) through (c, 0) meets the perpendicular line through (d, 0).
// A zero direction gives (0, 0).
IPVEX_EXPORT tagEDGEPOINT SideEdge_cross_y_x(int32_t a, int32_t b, int32_t c, int32_t d);

// Squared cosine of the angle between u and v on the scale 2^20 (parallel: 1048576,
// perpendicular: 0). Sets `negative` when the dot product is below 0 and never clears it.
// A zero vector gives 0.
IPVEX_EXPORT int64_t cos_product(const tagEDGEPOINT& u, const tagEDGEPOINT& v, bool& negative);
