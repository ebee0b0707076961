#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "Detection/Common/EdgeGeometry.h"
#include "Detection/Common/EdgePredicates.h"

namespace {

struct CrossCase {
    const char* name;
    int32_t a, b, c, d;
    tagEDGEPOINT expect;
};

TEST(EdgeGeometry, CrossYXMeetsThePerpendicular) {
    const CrossCase cases[] = {
        {"level line", 1, 0, 40, 70, {70, 40}},
        // Direction (3, 4) through (0, 10) and the perpendicular through (50, 0): solve by hand,
        // x = 3(150 - 40)/25 = 13.2, y = 3(30 + 200)/25 = 27.6.
        {"slanted", 3, 4, 10, 50, {13, 27}},
        {"zero direction", 0, 0, 10, 50, {0, 0}},
    };
    for (const auto& c : cases) {
        const tagEDGEPOINT p = cross_y_x(c.a, c.b, c.c, c.d);
        EXPECT_EQ(p.x, c.expect.x) << c.name;
        EXPECT_EQ(p.y, c.expect.y) << c.name;
    }
}

TEST(EdgeGeometry, SideEdgeCrossThroughTwoXIntercepts) {
    // Direction (4, 3) through (10, 0); perpendicular through (60, 0).
    // x = (60*16 + 10*9)/25 = 42, y = 12*(50)/25 = 24.
    EXPECT_EQ(SideEdge_cross_y_x(4, 3, 10, 60), (tagEDGEPOINT{42, 24}));
    EXPECT_EQ(SideEdge_cross_y_x(0, 0, 10, 60), (tagEDGEPOINT{0, 0}));
}

TEST(EdgeGeometry, CrossAgreesWithCrossYXOnExactPoints) {
    // Slope 1/2 line with y intercept 10 meets the perpendicular (slope -2) with y intercept
    // 110 at x = 40, y = 30.
    EXPECT_EQ(cross(2, 1, 10, 110), (tagEDGEPOINT{40, 30}));
    // cross2 swaps the roles: s = a/b.
    EXPECT_EQ(cross2(1, 2, 10, 110), (tagEDGEPOINT{30, 40}));
}

TEST(EdgeGeometry, CrossWithZeroDirectionStaysDefined) {
    // A vertical direction has no finite slope: the answer is clamped instead of undefined.
    EXPECT_EQ(cross(0, 5, 10, 20), (tagEDGEPOINT{0, 0}));
}

TEST(EdgeGeometry, CosProductScaleAndSign) {
    bool neg = false;
    EXPECT_EQ(cos_product({3, 4}, {-4, 3}, neg), 0);
    EXPECT_FALSE(neg);
    EXPECT_EQ(cos_product({3, 4}, {6, 8}, neg), 1048576);
    EXPECT_FALSE(neg);
    EXPECT_EQ(cos_product({1, 0}, {-2, 0}, neg), 1048576);
    EXPECT_TRUE(neg);
    // Never cleared again.
    cos_product({1, 0}, {1, 0}, neg);
    EXPECT_TRUE(neg);
    // 45 degrees: cos^2 = 1/2.
    bool n2 = false;
    EXPECT_EQ(cos_product({1, 0}, {1, 1}, n2), 524288);
    EXPECT_EQ(cos_product({0, 0}, {1, 1}, n2), 0);
}

TEST(EdgePredicates, VectorFilters) {
    std::vector<tagEDGEPOINT> v = {{3, 4}, {1, 1}, {10, 1}, {10, 5}, {2, 9}};
    v.erase(std::remove_if(v.begin(), v.end(), CRemovePVec(5)), v.end());
    ASSERT_EQ(v.size(), 4u);  // (1,1) is shorter than 5; (3,4) is exactly 5 and stays
    EXPECT_EQ(v[0], (tagEDGEPOINT{3, 4}));

    std::vector<tagEDGEPOINT> g = {{10, 1}, {10, 5}, {10, 2}};
    g.erase(std::remove_if(g.begin(), g.end(), CRemovePVec2(0.3, 0.05)), g.end());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1], (tagEDGEPOINT{10, 2}));

    std::vector<tagEDGEPOINT> m = {{5, 1}, {-7, 0}, {7, -2}, {2, 9}};
    EXPECT_EQ(*std::max_element(m.begin(), m.end(), CMaxLengthVec2()), (tagEDGEPOINT{7, -2}));
    EXPECT_EQ(*std::max_element(m.begin(), m.end(), CMaxLengthVec()), (tagEDGEPOINT{2, 9}));
    EXPECT_EQ(std::accumulate(m.begin(), m.end(), tagEDGEPOINT{0, 0}, CSumPVec()), (tagEDGEPOINT{7, 8}));

    const int32_t prof[] = {-1, 40, 30, -1, 30};
    EXPECT_EQ(std::min_element(std::begin(prof), std::end(prof), CMinEx()) - prof, 2);
}

}  // namespace
