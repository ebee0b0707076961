// Checks shared by the edge-scan engine tests: the slant as an angle, corners against the
// true sheet, byte-equal answers; and the walk over a page in bands.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Detection/Engines/CDetectSize3.h"
#include "SyntheticPage.h"

namespace engine_checks {

using Info = CDetectSize3::tagDETECTSIZEINFO;

// The slant's angle in degrees, the vector taken in its top-edge form.
inline double slantDegrees(const tagEDGEPOINT& s) {
    const tagEDGEPOINT n = s.x >= s.y ? s : tagEDGEPOINT{s.y, -s.x};
    return std::atan2(n.y, n.x) * 180.0 / M_PI;
}

// Every reported corner lies within `tol` of a different corner of the true sheet (mirrored
// left to right across a 400-pixel page when asked).
inline void expectCornersNear(const Info& info, std::vector<synth::Pt> truth, double tol, const std::string& name,
                              bool mirrored = false) {
    if (mirrored)
        for (auto& p : truth) p.x = 400 - p.x;
    bool used[4] = {};
    for (const auto& c : info.ptCorner) {
        int best = 0;
        double bestD = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double d = std::hypot(c.x - truth[i].x, c.y - truth[i].y);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        EXPECT_LE(bestD, tol) << name << " corner (" << c.x << "," << c.y << ")";
        EXPECT_FALSE(used[best]) << name;
        used[best] = true;
    }
}

inline bool same(const Info& a, const Info& b) { return std::memcmp(&a, &b, sizeof(Info)) == 0; }

// Calls fn(y, n, copy) for each band of `bandLines` lines (the last one shorter) of a page
// with `sync` bytes a line, `copy` holding the band's bytes: each band lives only for the
// call, as the pipeline's bands do.
template <class Fn>
void eachBand(const uint8_t* pixels, int height, int sync, int bandLines, Fn&& fn) {
    for (int y = 0; y < height; y += bandLines) {
        const int n = std::min(bandLines, height - y);
        std::vector<uint8_t> copy(pixels + static_cast<size_t>(y) * sync, pixels + static_cast<size_t>(y + n) * sync);
        fn(y, n, copy);
    }
}

}  // namespace engine_checks
