// Method 1: error diffusion about the slice level. A sample plus its carried error at or
// below the level is dark. A quarter of the error goes to the right neighbour and the pixel
// below; half of that again to the second pixel right and to three pixels of the line below.
// The error lines carry from line to line and across strips while the line count is not 0.
#pragma once

#include <vector>

#include "Binarization/CBFunc.h"

class IPVEX_EXPORT CBFuncED : public CBFunc {
public:
    CBFuncED();
    using CBFunc::Line;
    using CBFunc::Start;
    // At a page start (line count 0) grows the error lines to the wider of the two pictures
    // and clears them. Growth may throw std::bad_alloc.
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) override;
    void Line() override;

private:
    void Reserve(int32_t pixels);
    static constexpr int32_t kFront = 2;  // entries of the line below in front of pixel 0
    std::vector<int32_t> m_cur;           // width + 2 entries
    std::vector<int32_t> m_below;         // width + 4 entries, pixel x at kFront + x
    int32_t m_capacity = 0;
};

// One-dimensional error diffusion that no method creates: the error restarts on each line,
// a dark pixel keeps its value as error, a light one v + error − 255. The destination line is
// not cleared first.
class IPVEX_EXPORT CBFuncEDOld : public CBFunc {
public:
    using CBFunc::Line;
    void Line() override;
};
