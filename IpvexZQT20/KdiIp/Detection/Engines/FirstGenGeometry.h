// Geometry shared by the first-generation engines: the slant of a top profile, the bounding
// rectangle of a top and a bottom profile, and the corners fitted to both profiles along a
// slant.
#pragma once

#include <cstdint>
#include <vector>

#include "Detection/Common/DetectionTypes.h"

namespace FirstGen {

struct Rect {
    int32_t left = 0, bottom = 0, right = 0, top = 0;
};

// Slant of the top profile between columns a and b from its outline; (1, 0) for a level
// edge, for no usable vector, or when a >= b. Vectors shorter than minLength are dropped.
tagEDGEPOINT slant_of_top(const std::vector<int32_t>& top, int32_t a, int32_t b, int32_t minLength);

// left/right: outermost valid columns of either profile; top: smallest top value (none
// counting as 500000); bottom: largest bottom value.
Rect bounds(const std::vector<int32_t>& top, const std::vector<int32_t>& bottom);

// Corners of the rectangle moved in: (left + m/2, bottom - m), (right - m/2, bottom - m),
// (right - m/2, top + m), (left + m/2, top + m).
void corners_from_rect(const Rect& rc, int32_t m, tagEDGEPOINT c[4]);

// Corners P0..P3 fitted along slant (a, b) (both non-zero) to every valid entry of both
// profiles between rc.left and rc.right; false when no entry qualifies.
bool fit_corners(const std::vector<int32_t>& top, const std::vector<int32_t>& bottom, const Rect& rc, int32_t a,
                 int32_t b, tagEDGEPOINT c[4]);

}  // namespace FirstGen
