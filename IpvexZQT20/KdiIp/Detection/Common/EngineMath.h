// Small helpers shared by the edge-scan engines: profile extents, normal form of a slant,
// single-precision vector lengths and the crossed-quadrilateral test.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Detection/Common/DetectionTypes.h"

namespace DetectMath {

inline int32_t firstValid(const std::vector<int32_t>& v) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != -1) return static_cast<int32_t>(i);
    return -1;
}

inline int32_t lastValid(const std::vector<int32_t>& v) {
    for (size_t i = v.size(); i-- > 0;)
        if (v[i] != -1) return static_cast<int32_t>(i);
    return -1;
}

// (x, y) when x >= y, else (y, -x): the direction of the top edge.
inline tagEDGEPOINT normalForm(const tagEDGEPOINT& s) { return s.x >= s.y ? s : tagEDGEPOINT{s.y, -s.x}; }

// floor(sqrt(x^2 + y^2)) with the sum in single precision.
inline int32_t floorLength(int32_t x, int32_t y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return static_cast<int32_t>(std::floor(std::sqrt(fx * fx + fy * fy)));
}

inline int32_t div64(int64_t num, int64_t den) { return den == 0 ? 0 : static_cast<int32_t>(num / den); }

// True when the four corners do not form a quadrilateral in reading order for the slant.
inline bool cornersCrossed(const tagEDGEPOINT c[4], const tagEDGEPOINT& slant) {
    if (slant.x >= slant.y)
        return c[0].y < c[3].y || c[1].y < c[2].y || c[2].x < c[3].x || c[1].x < c[0].x;
    return c[1].y < c[0].y || c[2].y < c[3].y || c[3].x < c[0].x || c[2].x < c[1].x;
}

// Line of the polyline a-b at column x (a's line when the segment is vertical).
inline int32_t lineAt(const tagEDGEPOINT& a, const tagEDGEPOINT& b, int32_t x) {
    if (a.x == b.x) return a.y;
    return a.y + div64(int64_t(x - a.x) * (b.y - a.y), int64_t(b.x) - a.x);
}

}  // namespace DetectMath
