// Geometry shared by the first-generation engines: the slant of a top profile, the bounding
// rectangle of a top and a bottom profile, and the corners fitted to both profiles along a
// slant. The current duplex engine takes its level corners from the rectangle here too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Detection/Common/DetectionTypes.h"
#include "Detection/Common/EngineMath.h"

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

// The answer from corners P found at square pixels: corners and slant back to the image's
// resolutions, the rectangle from the corners within `width` columns and `lines` lines.
template <class Info>
void answer_from_corners(Info& info, tagEDGEPOINT P[4], tagEDGEPOINT slant, int32_t xdpi, int32_t ydpi,
                         int32_t width, int32_t lines) {
    using DetectMath::div64;
    if (ydpi < xdpi) {
        for (int i = 0; i < 4; ++i) P[i].x = div64(int64_t(P[i].x) * xdpi, ydpi);
        slant.x = div64(int64_t(slant.x) * xdpi, ydpi);
    } else if (xdpi < ydpi) {
        for (int i = 0; i < 4; ++i) P[i].y = div64(int64_t(P[i].y) * ydpi, xdpi);
        slant.y = div64(int64_t(slant.y) * ydpi, xdpi);
    }
    info.ulSize = sizeof(Info);
    std::copy(P, P + 4, info.ptCorner);
    info.vSlant = slant;
    info.lLeft = std::max(0, P[0].x);
    info.lTop = std::max(0, P[3].y);
    info.lRight = std::min(P[2].x, width);
    info.lBottom = std::min(P[1].y, lines);
}

}  // namespace FirstGen
