// Straight lines for the four-edge fit: a line is a slope and intercept, or a vertical line
// (x), or a horizontal line (y). Functions return 0 or a straight-line code:
//   1 no bright pixel on a sample row or column, 3 two parallel axis lines,
//   4 two parallel general lines, 5 two equal points.
#pragma once

#include <cstdint>

#include "Detection/Common/DetectionTypes.h"
#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

struct tagSTRAIGHT {
    double slope;
    double intercept;
    double x;  // a vertical line's x; 0: not vertical
    double y;  // a horizontal line's y; 0: not horizontal
};

namespace StraightCode {
constexpr int32_t kNoPoint = 1;
constexpr int32_t kParallelAxes = 3;
constexpr int32_t kParallel = 4;
constexpr int32_t kSamePoint = 5;
}  // namespace StraightCode

// The line through p and q (the record is cleared first).
IPVEX_EXPORT int32_t CalcStraight(tagSTRAIGHT& line, const tagEDGEPOINT& p, const tagEDGEPOINT& q);
// Where two lines meet, truncated to whole pixels.
IPVEX_EXPORT int32_t CalcPointFrom2Straights(const tagSTRAIGHT& l1, const tagSTRAIGHT& l2, tagEDGEPOINT& point);

// Edge points of a grey picture whose paper is brighter than 128 against the background.
IPVEX_EXPORT int32_t GetTopPoint(const CImg& image, int32_t x, int32_t& y);
IPVEX_EXPORT int32_t GetBottomPoint(const CImg& image, int32_t x, int32_t& y);
IPVEX_EXPORT int32_t GetLeftPoint(const CImg& image, int32_t y, int32_t& x);
IPVEX_EXPORT int32_t GetRightPoint(const CImg& image, int32_t y, int32_t& x);

// The paper edge through two sample points moved apart by `attempt`.
IPVEX_EXPORT int32_t GetTopStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line);
IPVEX_EXPORT int32_t GetBottomStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line);
IPVEX_EXPORT int32_t GetLeftStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line);
IPVEX_EXPORT int32_t GetRightStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line);

// All four edges, each with up to ten attempts; the first edge that fails ends the search.
IPVEX_EXPORT int32_t GetPaperLine(tagSTRAIGHT& top, tagSTRAIGHT& bottom, tagSTRAIGHT& left, tagSTRAIGHT& right,
                                  const CImg& image);

IPVEX_EXPORT int32_t SetXGetY(const tagSTRAIGHT& line, int32_t x);
IPVEX_EXPORT int32_t CalcPointStraightandXParallel(const tagSTRAIGHT& l, const tagSTRAIGHT& hLine, tagEDGEPOINT& p);
IPVEX_EXPORT int32_t CalcPointStraightandYParallel(const tagSTRAIGHT& l, const tagSTRAIGHT& vLine, tagEDGEPOINT& p);
IPVEX_EXPORT int32_t CalcPointXParallelandYParallel(const tagSTRAIGHT& hLine, const tagSTRAIGHT& vLine, tagEDGEPOINT& p);
// Puts 255 along the line: a whole column, a whole row, or one pixel per column.
IPVEX_EXPORT void DebugDrawStraight(CImg& image, const tagSTRAIGHT& line);
