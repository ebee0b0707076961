// Checks shared by the edge-scan engine tests: the slant as an angle, corners against the
// true sheet, and byte-equal answers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace engine_checks
