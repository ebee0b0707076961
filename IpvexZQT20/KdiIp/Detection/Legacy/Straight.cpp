/*
 * Fits straight lines to the edges of bright paper in a grey picture and intersects them. Each
 * edge line comes from two scans that run inwards from the picture's border to the first bright
 * pixel, and GetPaperLine repeats this with other sample positions when a scan or fit fails. The
 * fitted lines then go to CalcPointFrom2Straights, which picks its formula by the kind of each
 * line. Coordinates are computed in double and cut to whole pixels at the end.
 */
#include "Detection/Legacy/Straight.h"

#include <cmath>
#include <limits>

namespace {

// Converting an out-of-range or NaN double to an integer is undefined in C++, so such values are
// caught first: NaN gives 0 and large values stop at the int32_t limits. Others drop their
// fraction, so -2.7 gives -2.
int32_t trunc32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

enum class Kind { Vertical, Horizontal, General };

// x = 0 and y = 0 mean "not vertical" and "not horizontal".
Kind kind(const tagSTRAIGHT& l) {
    if (l.x != 0) return Kind::Vertical;
    if (l.y != 0) return Kind::Horizontal;
    return Kind::General;
}

// The scans test for strictly greater, so a pixel of exactly 128 still counts as background.
constexpr int32_t kBright = 128;

}  // namespace

int32_t CalcStraight(tagSTRAIGHT& line, const tagEDGEPOINT& p, const tagEDGEPOINT& q) {
    line = tagSTRAIGHT{0, 0, 0, 0};
    if (p.x == q.x) {
        if (p.y == q.y) return StraightCode::kSamePoint;
        line.x = p.x;
    } else if (p.y == q.y) {
        line.y = p.y;
    } else {
        // Doubles keep the products from overflowing. For p (30, 12) and q (50, 14) the slope is
        // -2 / -20 = 0.1 and the intercept (600 - 420) / 20 = 9, which gives back 12 at x = 30.
        line.slope = double(p.y - q.y) / double(p.x - q.x);
        line.intercept = (double(q.x) * p.y - double(p.x) * q.y) / double(q.x - p.x);
    }
    return 0;
}

// Vertical and horizontal lines carry no usable slope or intercept, so each pairing of kinds has
// its own formula. On a non-zero return, point is left unchanged.
int32_t CalcPointFrom2Straights(const tagSTRAIGHT& l1, const tagSTRAIGHT& l2, tagEDGEPOINT& point) {
    const Kind k1 = kind(l1), k2 = kind(l2);
    if (k1 == Kind::Vertical) {
        if (k2 == Kind::Vertical) return StraightCode::kParallelAxes;
        if (k2 == Kind::Horizontal) point = {trunc32(l1.x), trunc32(l2.y)};
        else point = {trunc32(l1.x), trunc32(l2.slope * l1.x + l2.intercept)};
        return 0;
    }
    if (k1 == Kind::Horizontal) {
        if (k2 == Kind::Horizontal) return StraightCode::kParallelAxes;
        if (k2 == Kind::Vertical) point = {trunc32(l2.x), trunc32(l1.y)};
        else point = {trunc32((l1.y - l2.intercept) / l2.slope), trunc32(l1.y)};
        return 0;
    }
    if (k2 == Kind::Vertical) {
        point = {trunc32(l2.x), trunc32(l1.slope * l2.x + l1.intercept)};
        return 0;
    }
    if (k2 == Kind::Horizontal) {
        point = {trunc32((l2.y - l1.intercept) / l1.slope), trunc32(l2.y)};
        return 0;
    }
    if (l1.slope == l2.slope) return StraightCode::kParallel;
    // Setting both line equations equal gives x, and y follows without using the rounded x. Slopes
    // 1 and -1 with intercepts 0 and 10 give d = 2 and the point (5, 5).
    const double d = l1.slope - l2.slope;
    point = {trunc32((l2.intercept - l1.intercept) / d), trunc32((l1.slope * l2.intercept - l2.slope * l1.intercept) / d)};
    return 0;
}

// Scans one column downwards. y is written only when a bright pixel is found, and x must lie
// inside the picture; the three scans below follow the same pattern from the other borders.
int32_t GetTopPoint(const CImg& image, int32_t x, int32_t& y) {
    for (int32_t j = 0; j < image.height(); ++j)
        if (static_cast<int32_t>(image.get(x, j)) > kBright) {
            y = j;
            return 0;
        }
    return StraightCode::kNoPoint;
}

int32_t GetBottomPoint(const CImg& image, int32_t x, int32_t& y) {
    for (int32_t j = image.height() - 1; j >= 0; --j)
        if (static_cast<int32_t>(image.get(x, j)) > kBright) {
            y = j;
            return 0;
        }
    return StraightCode::kNoPoint;
}

int32_t GetLeftPoint(const CImg& image, int32_t y, int32_t& x) {
    for (int32_t i = 0; i < image.width(); ++i)
        if (static_cast<int32_t>(image.get(i, y)) > kBright) {
            x = i;
            return 0;
        }
    return StraightCode::kNoPoint;
}

int32_t GetRightPoint(const CImg& image, int32_t y, int32_t& x) {
    for (int32_t i = image.width() - 1; i >= 0; --i)
        if (static_cast<int32_t>(image.get(i, y)) > kBright) {
            x = i;
            return 0;
        }
    return StraightCode::kNoPoint;
}

namespace {

using PointFn = int32_t (*)(const CImg&, int32_t, int32_t&);

// Through the edge points at two sample positions (columns for top and bottom, lines for
// left and right).
int32_t straightThrough(const CImg& image, int32_t attempt, tagSTRAIGHT& line, PointFn fn, bool columns) {
    const int32_t n = columns ? image.width() : image.height();
    // The samples start a quarter of the size apart around the middle and spread by one pixel each
    // way per attempt. For n = 1000 they are 375 and 625 at attempt 0, and 366 and 634 at attempt
    // 9.
    const int32_t s1 = n / 2 - n / 8 - attempt, s2 = n / 2 + n / 8 + attempt;
    int32_t v1 = 0, v2 = 0;
    int32_t rc = fn(image, s1, v1);
    if (rc != 0) return rc;
    rc = fn(image, s2, v2);
    if (rc != 0) return rc;
    const tagEDGEPOINT p = columns ? tagEDGEPOINT{s1, v1} : tagEDGEPOINT{v1, s1};
    const tagEDGEPOINT q = columns ? tagEDGEPOINT{s2, v2} : tagEDGEPOINT{v2, s2};
    return CalcStraight(line, p, q);
}

}  // namespace

int32_t GetTopStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line) {
    return straightThrough(image, attempt, line, GetTopPoint, true);
}
int32_t GetBottomStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line) {
    return straightThrough(image, attempt, line, GetBottomPoint, true);
}
int32_t GetLeftStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line) {
    return straightThrough(image, attempt, line, GetLeftPoint, false);
}
int32_t GetRightStraight(const CImg& image, int32_t attempt, tagSTRAIGHT& line) {
    return straightThrough(image, attempt, line, GetRightPoint, false);
}

int32_t GetPaperLine(tagSTRAIGHT& top, tagSTRAIGHT& bottom, tagSTRAIGHT& left, tagSTRAIGHT& right, const CImg& image) {
    using StraightFn = int32_t (*)(const CImg&, int32_t, tagSTRAIGHT&);
    const std::pair<StraightFn, tagSTRAIGHT*> edges[] = {
        {GetTopStraight, &top}, {GetBottomStraight, &bottom}, {GetLeftStraight, &left}, {GetRightStraight, &right}};
    for (const auto& [fn, line] : edges) {
        int32_t rc = 0;
        // Another attempt helps when a sample position met no bright pixel. If all ten fail, the
        // code of the last one is returned, and edges fitted earlier keep their lines.
        for (int32_t attempt = 0; attempt < 10; ++attempt) {
            rc = fn(image, attempt, *line);
            if (rc == 0) break;
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// Meant for general lines only, as axis-parallel lines keep their position in x or y and leave
// slope and intercept at 0.
int32_t SetXGetY(const tagSTRAIGHT& line, int32_t x) { return trunc32(x * line.slope + line.intercept); }

// This and the next two helpers do not check the kinds of their lines; the caller must have sorted
// them, and l needs a non-zero slope here because it is the divisor.
int32_t CalcPointStraightandXParallel(const tagSTRAIGHT& l, const tagSTRAIGHT& hLine, tagEDGEPOINT& p) {
    p = {trunc32((hLine.y - l.intercept) / l.slope), trunc32(hLine.y)};
    return 0;
}

int32_t CalcPointStraightandYParallel(const tagSTRAIGHT& l, const tagSTRAIGHT& vLine, tagEDGEPOINT& p) {
    p = {trunc32(vLine.x), trunc32(l.slope * vLine.x + l.intercept)};
    return 0;
}

int32_t CalcPointXParallelandYParallel(const tagSTRAIGHT& hLine, const tagSTRAIGHT& vLine, tagEDGEPOINT& p) {
    p = {trunc32(vLine.x), trunc32(hLine.y)};
    return 0;
}

void DebugDrawStraight(CImg& image, const tagSTRAIGHT& line) {
    switch (kind(line)) {
    case Kind::Vertical:
        for (int32_t y = 0; y < image.height(); ++y) image.put(trunc32(line.x), y, 255);
        break;
    case Kind::Horizontal:
        for (int32_t x = 0; x < image.width(); ++x) image.put(x, trunc32(line.y), 255);
        break;
    case Kind::General:
        // One pixel per column leaves gaps in steep lines: with slope 3, two rows are skipped
        // between neighbouring columns.
        for (int32_t x = 0; x < image.width(); ++x) image.put(x, SetXGetY(line, x), 255);
        break;
    }
}
