#include <gtest/gtest.h>

#include <vector>

#include "Detection/Common/EdgeProfile.h"
#include "Detection/Engines/OutlineSlant.h"

namespace {

// A roof-shaped top edge: line `apexLine` at column `apex`, falling away linearly by `rise`
// lines per `run` columns on both sides.
std::vector<int32_t> roof(int n, int apex, int apexLine, int rise, int run) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = apexLine + std::abs(i - apex) * rise / run;
    return v;
}

OutlineSlant fit(const std::vector<int32_t>& v, bool top, int32_t minLength, bool byX) {
    std::vector<int32_t> out;
    int32_t apex = -1;
    get_outline_ex(v.data(), 0, static_cast<int32_t>(v.size()) - 1, out, apex, top);
    return slant_from_outline(v.data(), out, top, minLength, byX);
}

TEST(OutlineSlant, SplitsAtTheApexAndTakesTheWiderFlank) {
    struct Row {
        const char* name;
        std::vector<int32_t> v;
        OutlineSlant::Kind kind;
        tagEDGEPOINT slant;
    } rows[] = {
        // Apex a quarter of the way along: the right flank is wider, (sum dx, sum dline).
        {"apex at a quarter", roof(201, 50, 100, 3, 1), OutlineSlant::Sloped, {150, 450}},
        // Apex three quarters along: the left flank, given as (sum dline, sum dx).
        {"apex at three quarters", roof(201, 150, 100, 3, 1), OutlineSlant::Sloped, {450, 150}},
        {"level", std::vector<int32_t>(100, 40), OutlineSlant::Level, {1, 0}},
    };
    for (const auto& r : rows) {
        const OutlineSlant s = fit(r.v, true, 5, true);
        EXPECT_EQ(s.kind, r.kind) << r.name;
        if (r.kind == OutlineSlant::Sloped) {
            EXPECT_EQ(s.slant, r.slant) << r.name;
        }
    }
    EXPECT_EQ(fit(std::vector<int32_t>(100, 40), true, 20, true).apexWidth, 99);
    // The staircase outline's steps are about ten columns long: with a 20-column minimum
    // only the longer pieces count, and the slant is summed from those alone.
    const OutlineSlant longOnly = fit(roof(201, 50, 100, 1, 10), true, 20, true);
    EXPECT_EQ(longOnly.kind, OutlineSlant::Sloped);
    EXPECT_LT(longOnly.slant.x, 150);
    EXPECT_EQ(longOnly.slant.x, 10 * longOnly.slant.y);
}

TEST(OutlineSlant, ShortVectorsAreDroppedAndOutliersFiltered) {
    // Every flank vector is shorter than the minimum length: nothing to measure.
    EXPECT_EQ(fit(roof(21, 5, 50, 1, 1), true, 100, true).kind, OutlineSlant::Failed);
    // A bottom edge (apex = largest line): a valley turned upside down.
    std::vector<int32_t> v = roof(201, 50, 100, 3, 1);
    for (auto& e : v) e = 1000 - e;
    const OutlineSlant s = fit(v, false, 5, false);
    EXPECT_EQ(s.kind, OutlineSlant::Sloped);
    EXPECT_EQ(s.slant, (tagEDGEPOINT{150, 450}));
}

}  // namespace
