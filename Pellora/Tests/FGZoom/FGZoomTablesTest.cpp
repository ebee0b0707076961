// The resampler's weight tables against a slow derivation from the geometry, over a table
// of sizes, and the shaped weight of a partly covered source position.
#include <gtest/gtest.h>

#include <tuple>

#include "FGZoomReference.h"

namespace {

::testing::AssertionResult sameRecord(const FG_Zoom2_Param& a, const FG_Zoom2_Param& b) {
    // All seven fields must agree, including remainder and release, which do not enter the
    // weighted sum itself.
    if (std::tie(a.srcIndex, a.firstWeight, a.lastFullIndex, a.nextWeight, a.remainder, a.weightSum, a.release) ==
        std::tie(b.srcIndex, b.firstWeight, b.lastFullIndex, b.nextWeight, b.remainder, b.weightSum, b.release))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.srcIndex << "," << a.firstWeight << "," << a.lastFullIndex << "," << a.nextWeight << ","
           << a.remainder << "," << a.weightSum << "," << a.release << ") vs (" << b.srcIndex << ","
           << b.firstWeight << "," << b.lastFullIndex << "," << b.nextWeight << "," << b.remainder << ","
           << b.weightSum << "," << b.release << ")";
}

// n is the destination size and s the source size, in the order the table builders take them.
// Enlargement rows need n >= s and reduction rows n < s.
struct Sizes {
    int32_t n, s;
};

// Destination, source: the sizes a preview meets (page to preview box, preview to
// thumbnail), awkward ratios, primes, one-pixel sides and exact multiples.
const Sizes kEnlarge[] = {{1, 1},   {2, 1},    {5, 1},    {5, 3},    {4, 2},   {7, 2},     {9, 5},
                          {10, 10}, {100, 99}, {640, 7},  {333, 17}, {1000, 3}, {1024, 1023}, {4961, 2480},
                          {2, 2},   {101, 100}};
// Some rows straddle the 65,536 limit. For 37 from 65537 the first record sums to 65,532, as its
// remainder of 10 is shaped down to 5, while the last sums to 65,537, so one record cannot decide
// the overflow flag for the axis.
const Sizes kReduce[] = {{1, 2},     {3, 4},     {2, 3},      {1, 7},      {7, 8},     {50, 1700},  {50, 2338},
                         {600, 4961}, {99, 100},  {13, 1000},  {17, 19},    {400, 401}, {1, 70000},  {3, 200000},
                         {640, 7016}, {37, 65537}};

}  // namespace

TEST(FGZoomTables, EnlargementRecordsMatchTheDirectDerivation) {
    for (const Sizes& z : kEnlarge) {
        SCOPED_TRACE(::testing::Message() << "n=" << z.n << " s=" << z.s);
        std::vector<FG_Zoom2_Param> fast(static_cast<std::size_t>(z.n));
        FG_ZoomBilinear::makeEnlargeParams(z.n, z.s, fast.data());
        const auto slow = zoomref::enlarge(z.n, z.s);
        if (z.s == 1) {
            // One source position: a single run over the whole axis.
            EXPECT_EQ(fast[0].release, z.n);
        }
        for (int32_t c = 0; c < z.n; ++c) {
            ASSERT_TRUE(sameRecord(fast[static_cast<std::size_t>(c)], slow[static_cast<std::size_t>(c)])) << "c=" << c;
            // The right neighbour is read only when its weight is nonzero, and then it must still
            // lie inside the source. For 5 from 3 the last record is source 1 with weight 0 and
            // source 2 with weight 4, which just fits.
            ASSERT_LE(fast[static_cast<std::size_t>(c)].srcIndex + (fast[static_cast<std::size_t>(c)].nextWeight ? 1 : 0), z.s - 1);
        }
    }
}

TEST(FGZoomTables, ReductionRecordsMatchTheDirectDerivation) {
    for (const Sizes& z : kReduce) {
        SCOPED_TRACE(::testing::Message() << "n=" << z.n << " s=" << z.s);
        std::vector<FG_Zoom2_Param> fast(static_cast<std::size_t>(z.n));
        const bool overflow = FG_ZoomBilinear::makeReduceParams(z.n, z.s, fast.data());
        const auto slow = zoomref::reduce(z.n, z.s);
        bool big = false;
        for (int32_t i = 0; i < z.n; ++i) {
            ASSERT_TRUE(sameRecord(fast[static_cast<std::size_t>(i)], slow[static_cast<std::size_t>(i)])) << "i=" << i;
            // The flag must be true as soon as a single record reaches 65,536, so the expected
            // value is gathered over the whole axis.
            big = big || slow[static_cast<std::size_t>(i)].weightSum >= 65536;
        }
        EXPECT_EQ(overflow, big);
        // Every source position contributes, the last destination position ends on the
        // last source position.
        EXPECT_EQ(fast.back().release, z.s - 1);
    }
}

TEST(FGZoomTables, WorkedExamples) {
    FG_Zoom2_Param e[5];
    FG_ZoomBilinear::makeEnlargeParams(5, 3, e);
    // The five positions fall at 0, 0.5, 1, 1.5 and 2. Position 1 is held as source 0 with the
    // full weight 4 on its right neighbour, which makes the first run three records long; release
    // carries the run length on its first record and 0 on the others.
    const int32_t src[] = {0, 0, 0, 1, 1}, next[] = {0, 2, 4, 2, 4}, release[] = {3, 0, 0, 2, 0};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(e[c].srcIndex, src[c]);
        EXPECT_EQ(e[c].nextWeight, next[c]);
        EXPECT_EQ(e[c].weightSum, 4);
        EXPECT_EQ(e[c].release, release[c]);
    }

    FG_Zoom2_Param r[3];
    EXPECT_FALSE(FG_ZoomBilinear::makeReduceParams(3, 4, r));
    // Each destination covers 4 units and each source 3. Destination 0 takes source 0 whole and 1
    // unit of source 1, whose shaped weight 1 / 1.5 truncates to 0. The sum is therefore 3 and not
    // 4, yet release is 1 because source 1 is still touched.
    EXPECT_TRUE(sameRecord(r[0], {0, 3, 0, 0, 1, 3, 1}));
    EXPECT_TRUE(sameRecord(r[1], {1, 2, 1, 2, 2, 4, 2}));
    EXPECT_TRUE(sameRecord(r[2], {2, 1, 3, 0, 0, 4, 3}));
}

// Below half the weight is f * f / (n / 2), above half it is the mirror image, and the result is
// truncated: 75 of 100 gives 100 - 625 / 50 = 87.5, so 87.
TEST(FGZoomTables, ShapedWeight) {
    struct Case {
        int32_t f, n, weight;
    } const cases[] = {
        {0, 3, 0},  // nothing of the position taken
        {1, 3, 0},  // 1 / 1.5 truncated
        {2, 3, 2},  // 3 - 1 / 1.5 = 2.33 truncated
        {2, 4, 2},  // exactly half: linear
        {1, 4, 0},  // 1 / 2
        {3, 4, 3},  // 4 - 1 / 2 = 3.5
        {9, 10, 9}, // 10 - 1 / 5 = 9.8
        {5, 100, 0}, {50, 100, 50}, {99, 100, 99}, {75, 100, 87},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FG_ZoomBilinear::shapedWeight(c.f, c.n), c.weight) << "f=" << c.f << " n=" << c.n;
        // Ties the reference to the same literals, since the reduction test relies on its shaping
        // being right.
        EXPECT_EQ(FG_ZoomBilinear::shapedWeight(c.f, c.n), zoomref::shaped(c.f, c.n));
    }
}
