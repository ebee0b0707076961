/*
 * Checks the table that spreads input pixels or lines over outputs. In a reduction, 1 closes a
 * group and 0 leaves it open; in an enlargement, each entry is a number of copies. Hand-worked
 * tables fix where the entries fall for particular ratios, and the shape tests then check sums and
 * ranges over many ratios, on very long pages and for counts that are not positive.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "Resolution/CResolutionConvertNormal.h"

using Kdi::Ipvex::CResolutionConvertNormal;

namespace {

std::vector<int32_t> spread(int32_t out, int32_t in) {
    // An entry that is never written keeps -99 and upsets the comparison or the sum.
    std::vector<int32_t> t(static_cast<std::size_t>(in), -99);
    CResolutionConvertNormal::makeSpreadCountTable(t.data(), out, in);
    return t;
}

std::vector<int32_t> repeat(std::vector<int32_t> unit, int times) {
    std::vector<int32_t> r;
    for (int i = 0; i < times; ++i) r.insert(r.end(), unit.begin(), unit.end());
    return r;
}

struct TableCase {
    const char* name;
    int32_t out;
    int32_t in;
    std::vector<int32_t> want;
};

class SpreadTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(SpreadTable, MatchesTheWorkedTables) {
    const auto& c = GetParam();
    EXPECT_EQ(spread(c.out, c.in), c.want);
}

// For 2 of 3, the entries 1, 0, 1 make a group of one input and then a group of two. The case name
// becomes the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, SpreadTable,
    ::testing::Values(TableCase{"TwoOfThree", 2, 3, {1, 0, 1}}, TableCase{"TwoOfFour", 2, 4, {0, 1, 0, 1}},
                      TableCase{"ThreeOfTwo", 3, 2, {1, 2}}, TableCase{"SevenOfThree", 7, 3, {2, 3, 2}},
                      TableCase{"FourOfThree", 4, 3, {1, 1, 2}}, TableCase{"OneOfThree", 1, 3, {0, 0, 1}},
                      TableCase{"FiveOfOne", 5, 1, {5}}, TableCase{"Equal", 4, 4, {1, 1, 1, 1}},
                      TableCase{"TwoHundredOfThreeHundred", 200, 300, repeat({1, 0, 1}, 100)},
                      TableCase{"ThreeHundredOfTwoHundred", 300, 200, repeat({1, 2}, 100)}),
    [](const auto& info) { return std::string(info.param.name); });

// Every output pixel or line is made exactly once, whatever the ratio: a reduction closes
// exactly `out` groups and ends on a closing entry, an enlargement hands out `out` copies
// and gives every input at least one.
TEST(SpreadTableShape, EveryRatioMakesExactlyTheOutputCount) {
    for (int32_t in = 1; in <= 90; ++in) {
        for (int32_t out = 1; out <= 90; ++out) {
            SCOPED_TRACE(std::to_string(out) + " of " + std::to_string(in));
            const auto t = spread(out, in);
            EXPECT_EQ(std::accumulate(t.begin(), t.end(), 0), out);
            if (in > out) {
                for (int32_t v : t) EXPECT_TRUE(v == 0 || v == 1);
                // A final 0 would leave the last inputs in a group that never closes.
                EXPECT_EQ(t.back(), 1);
            } else {
                // Equal counts land here too; with the sum fixed at `out`, every entry must then
                // be exactly 1.
                for (int32_t v : t) EXPECT_GE(v, 1);
            }
        }
    }
}

// Page heights of long documents at 600 dpi: the running sums pass 32 bits.
TEST(SpreadTableShape, LongPagesDoNotOverflow) {
    // The counts of the first pair multiply to about 9.8 billion, while a signed 32-bit integer
    // ends near 2.1 billion.
    const std::pair<int32_t, int32_t> cases[] = {{70001, 140002}, {140002, 70001}, {99999, 100000}, {100000, 66667}};
    for (auto [out, in] : cases) {
        SCOPED_TRACE(std::to_string(out) + " of " + std::to_string(in));
        const auto t = spread(out, in);
        EXPECT_EQ(std::accumulate(t.begin(), t.end(), int64_t{0}), out);
        if (in > out) {
            EXPECT_EQ(t.back(), 1);
        }
        for (int32_t v : t) EXPECT_GE(v, 0);
    }
}

TEST(SpreadTableShape, NonPositiveCountsLeaveTheTableAlone) {
    // The table has room for three entries, so writes for 0 of 3 would stay in bounds and show up
    // as changed sevens.
    std::vector<int32_t> t(3, 7);
    CResolutionConvertNormal::makeSpreadCountTable(t.data(), 0, 3);
    CResolutionConvertNormal::makeSpreadCountTable(t.data(), 2, -1);
    EXPECT_EQ(t, (std::vector<int32_t>{7, 7, 7}));
}

}  // namespace
