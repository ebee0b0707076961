#include "Detection/Engines/OutlineSlant.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "Detection/Common/EdgePredicates.h"

OutlineSlant slant_from_outline(const int32_t* v, const std::vector<int32_t>& out, bool top, int32_t minLength,
                                bool longestByX) {
    OutlineSlant r;
    if (out.empty()) return r;
    // The apex among the outline points that hold an edge (a -1 end is no apex).
    int32_t extreme = 0;
    bool have = false;
    for (int32_t idx : out) {
        const int32_t e = v[idx];
        if (e < 0) continue;
        if (!have || (top ? e < extreme : e > extreme)) extreme = e;
        have = true;
    }
    if (!have) return r;
    size_t firstApex = 0, lastApex = 0;
    bool seen = false;
    for (size_t k = 0; k < out.size(); ++k) {
        if (v[out[k]] != extreme) continue;
        if (!seen) firstApex = k;
        lastApex = k;
        seen = true;
    }
    const int32_t w0 = out[firstApex] - out.front();
    const int32_t w1 = out.back() - out[lastApex];
    r.apexWidth = out[lastApex] - out[firstApex];
    if (r.apexWidth >= w0 && r.apexWidth >= w1) {
        r.kind = OutlineSlant::Level;
        return r;
    }
    const bool useLeft = w0 > w1;
    const size_t from = useLeft ? 0 : lastApex;
    const size_t to = useLeft ? firstApex : out.size() - 1;
    std::vector<tagEDGEPOINT> vec;
    for (size_t k = from; k < to; ++k)
        vec.push_back({std::abs(out[k + 1] - out[k]), std::abs(v[out[k + 1]] - v[out[k]])});
    vec.erase(std::remove_if(vec.begin(), vec.end(), CRemovePVec(minLength)), vec.end());
    if (vec.empty()) return r;
    if (vec.size() > 1) {
        const tagEDGEPOINT longest = longestByX ? *std::max_element(vec.begin(), vec.end(), CMaxLengthVec2())
                                                : *std::max_element(vec.begin(), vec.end(), CMaxLengthVec());
        const double g = static_cast<double>(longest.y) / static_cast<double>(longest.x);
        vec.erase(std::remove_if(vec.begin(), vec.end(), CRemovePVec2(g + 0.1, g - 0.1)), vec.end());
    }
    const tagEDGEPOINT sum = std::accumulate(vec.begin(), vec.end(), tagEDGEPOINT{0, 0}, CSumPVec());
    r.slant = useLeft ? tagEDGEPOINT{sum.y, sum.x} : sum;
    r.kind = OutlineSlant::Sloped;
    return r;
}
