#include "Detection/Engines/FirstGenGeometry.h"

#include <algorithm>
#include <climits>

#include "Detection/Common/EdgeGeometry.h"
#include "Detection/Common/EdgePredicates.h"
#include "Detection/Common/EdgeProfile.h"
#include "Detection/Common/EngineMath.h"
#include "Detection/Engines/OutlineSlant.h"

namespace FirstGen {

tagEDGEPOINT slant_of_top(const std::vector<int32_t>& top, int32_t a, int32_t b, int32_t minLength) {
    if (a < 0 || a >= b || b >= static_cast<int32_t>(top.size())) return {1, 0};
    std::vector<int32_t> out;
    int32_t apex = -1;
    get_outline(top.data(), a, b, out, apex);
    const OutlineSlant os = slant_from_outline(top.data(), out, true, minLength, false);
    return os.kind == OutlineSlant::Sloped ? os.slant : tagEDGEPOINT{1, 0};
}

Rect bounds(const std::vector<int32_t>& top, const std::vector<int32_t>& bottom) {
    Rect rc;
    const int32_t ft = DetectMath::firstValid(top), fb = DetectMath::firstValid(bottom);
    rc.left = ft < 0 ? fb : (fb < 0 ? ft : std::min(ft, fb));
    rc.right = std::max(DetectMath::lastValid(top), DetectMath::lastValid(bottom));
    rc.top = top.empty() ? 500000 : CMinEx::key(*std::min_element(top.begin(), top.end(), CMinEx()));
    rc.bottom = bottom.empty() ? -1 : *std::max_element(bottom.begin(), bottom.end());
    return rc;
}

void corners_from_rect(const Rect& rc, int32_t m, tagEDGEPOINT c[4]) {
    c[0] = {rc.left + m / 2, rc.bottom - m};
    c[1] = {rc.right - m / 2, rc.bottom - m};
    c[2] = {rc.right - m / 2, rc.top + m};
    c[3] = {rc.left + m / 2, rc.top + m};
}

bool fit_corners(const std::vector<int32_t>& top, const std::vector<int32_t>& bottom, const Rect& rc, int32_t a,
                 int32_t b, tagEDGEPOINT c[4]) {
    int64_t pmax = INT64_MIN, pmin = INT64_MAX, qmax = INT64_MIN, qmin = INT64_MAX;
    const int64_t A = a, B = b;
    for (const auto* prof : {&top, &bottom}) {
        const int32_t w = static_cast<int32_t>(prof->size());
        for (int32_t i = std::max(rc.left, 0); i <= rc.right && i < w; ++i) {
            const int64_t v = (*prof)[static_cast<size_t>(i)];
            if (v == -1) continue;
            const int64_t p = (v * A - i * B) / A;
            const int64_t q = (v * B + i * A) / B;
            pmax = std::max(pmax, p);
            pmin = std::min(pmin, p);
            qmax = std::max(qmax, q);
            qmin = std::min(qmin, q);
        }
    }
    if (pmax == INT64_MIN) return false;
    auto at = [&](int64_t p, int64_t q) { return cross(a, b, static_cast<int32_t>(p), static_cast<int32_t>(q)); };
    c[0] = at(pmax, qmin);
    c[1] = at(pmax, qmax);
    c[2] = at(pmin, qmax);
    c[3] = at(pmin, qmin);
    return true;
}

}  // namespace FirstGen
