/*
 * Computes where a line meets its perpendicular and how closely two vectors align. cross and
 * cross2 work through a slope in double precision and pass the result to trunc32, while the other
 * two intersections stay in 64-bit integers and divide last. No state is shared, so calls are
 * independent.
 */
#include "Detection/Common/EdgeGeometry.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero that stays defined for infinities and NaN (a direction with a zero
// component divides by zero in the slope form).
int32_t trunc32(double v) {
    // Both comparisons below are false for NaN, so without this test it would reach the cast,
    // where the conversion is undefined.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

tagEDGEPOINT cross(int32_t a, int32_t b, int32_t c, int32_t d) {
    const double s = static_cast<double>(b) / static_cast<double>(a);
    // Setting c + s * x equal to d - x / s gives this x; (1, 1, 0, 10) has f = 10 / 2 and meets at
    // (5, 5).
    const double f = (static_cast<double>(d) - static_cast<double>(c)) / (s + 1.0 / s);
    return {trunc32(f), trunc32(static_cast<double>(c) + s * f)};
}

tagEDGEPOINT cross2(int32_t a, int32_t b, int32_t c, int32_t d) {
    const double s = static_cast<double>(a) / static_cast<double>(b);
    const double f = (static_cast<double>(d) - static_cast<double>(c)) / (s + 1.0 / s);
    return {trunc32(static_cast<double>(c) + s * f), trunc32(f)};
}

tagEDGEPOINT cross_y_x(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int64_t A = a, B = b, C = c, D = d;
    const int64_t n = A * A + B * B;
    if (n == 0) return {0, 0};
    return {static_cast<int32_t>(A * (A * D - B * C) / n), static_cast<int32_t>(A * (A * C + B * D) / n)};
}

tagEDGEPOINT SideEdge_cross_y_x(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int64_t A = a, B = b, C = c, D = d;
    const int64_t n = A * A + B * B;
    if (n == 0) return {0, 0};
    // For (3, 4, 0, 25), n is 25 and the point is (9, 12).
    return {static_cast<int32_t>((D * A * A + C * B * B) / n), static_cast<int32_t>(A * B * (D - C) / n)};
}

int64_t cos_product(const tagEDGEPOINT& u, const tagEDGEPOINT& v, bool& negative) {
    const int64_t dot = int64_t(u.x) * v.x + int64_t(u.y) * v.y;
    if (dot < 0) negative = true;
    const int64_t uu = int64_t(u.x) * u.x + int64_t(u.y) * u.y;
    const int64_t vv = int64_t(v.x) * v.x + int64_t(v.y) * v.y;
    if (uu == 0 || vv == 0) return 0;
    // Scaling by 1024 before each division keeps precision: u = (1, 1), v = (1, 0) gives 512, then
    // 524288, half of 2^20.
    return ((dot * dot * 1024) / uu * 1024) / vv;
}
