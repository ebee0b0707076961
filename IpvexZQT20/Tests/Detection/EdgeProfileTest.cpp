/*
 * Checks, on small arrays worked out by hand, the functions that lead from an edge profile to a
 * slant. A profile holds one value per column, with -1 where there is no edge. The cases run from
 * median smoothing and run filtering, through outlines of contact points, to step histograms and
 * the slant taken from them. Smoothing and filtering rewrite the caller's array, so cases copy it
 * first where they need it twice.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "Detection/Common/EdgeProfile.h"

namespace {

using Profile = std::vector<int32_t>;

TEST(EdgeProfile, MedianValueWindow) {
    const int32_t a[] = {9, 1, 5, 7, 3, 8};
    EXPECT_EQ(get_median_value(nullptr, 5), 0);
    // An even window reaches one element further back than forward: here it holds 1 and 5, and
    // element n / 2 of the sorted pair is 5.
    EXPECT_EQ(get_median_value(a + 2, 2), 5);
    // n = 5 around a[2]: 9 1 5 7 3 -> 5
    EXPECT_EQ(get_median_value(a + 2, 5), 5);
    // n = 4 around a[3]: a[1..4] = 1 5 7 3 -> sorted 1 3 5 7, element 2 -> 5
    EXPECT_EQ(get_median_value(a + 3, 4), 5);
}

TEST(EdgeProfile, ReviseMedianPadsWithEndValues) {
    Profile v = {10, 50, 10, 10, 90, 90, 10, 90};
    Profile w = v;
    revise_median(v.data(), static_cast<int32_t>(v.size()), 3);
    EXPECT_EQ(v, (Profile{10, 10, 10, 10, 90, 90, 90, 90}));
    revise_median_ex(w.data(), static_cast<int32_t>(w.size()), 3);
    EXPECT_EQ(w, v);
    Profile e;
    revise_median(e.data(), 0, 3);  // nothing to do
    Profile spike = {5, 5, 5, 100, 100, 5, 5};
    // At column 3 the window is 5 5 100 100 5, so the median is 5; a window of three would see 5
    // 100 100 and keep the spike.
    revise_median(spike.data(), 7, 5);
    EXPECT_EQ(spike, (Profile{5, 5, 5, 5, 5, 5, 5}));
}

TEST(EdgeProfile, MedianRangeTable) {
    // 1000 um at 300 dpi is 11.8 pixels: 11 on each side plus the centre make 23. The width never
    // drops below 3 here, even for length 0.
    struct Row { int32_t um, dpi, expect; } rows[] = {{1000, 300, 23}, {1000, 50, 3}, {1000, 600, 47}, {0, 300, 3}};
    for (const auto& r : rows) EXPECT_EQ(get_median_range_ex(r.um, r.dpi), r.expect) << r.um << "@" << r.dpi;
}

TEST(EdgeProfile, FilteringDropsShortRuns) {
    Profile v = {5, 5, -1, 7, 7, 7, -1, 8};
    Profile keep = v;
    filtering_edge_data(keep.data(), 8, 0);
    EXPECT_EQ(keep, v);
    // A run exactly as long as the limit goes too: 5 5 is dropped, 7 7 7 stays.
    filtering_edge_data(v.data(), 8, 2);
    EXPECT_EQ(v, (Profile{-1, -1, -1, 7, 7, 7, -1, -1}));
    Profile full = {1, 2, 3, 4};
    filtering_edge_data(full.data(), 4, 4);
    EXPECT_EQ(full, (Profile{-1, -1, -1, -1}));
}

TEST(EdgeProfile, FilteringKeepsLongestRun) {
    Profile v = {1, 1, -1, 2, 2, 2, -1, 3, 3, 3};
    // Of two equally long runs the first one wins.
    filtering_edge_data(v.data(), 10);
    EXPECT_EQ(v, (Profile{-1, -1, -1, 2, 2, 2, -1, -1, -1, -1}));
}

TEST(EdgeProfile, RemoveFromBottomAndIndexes) {
    Profile v = {5, 50, 7};
    edge_remove_from_bottom(v.data(), 3, 10);
    EXPECT_EQ(v, (Profile{5, -1, 7}));
    const int16_t s[] = {-1, -1, 4, 5, -1};
    EXPECT_EQ(leftindex(s, 5), 2);
    EXPECT_EQ(rightindex(s, 5), 3);
    const int16_t none[] = {-1, -1, -1};
    // Without any edge the indexes span the whole array, the same answer as for edges at both
    // ends.
    EXPECT_EQ(leftindex(none, 3), 0);
    EXPECT_EQ(rightindex(none, 3), 2);
}

TEST(EdgeProfile, StraightProfileHasNoContactPoint) {
    Profile v(11);
    for (int i = 0; i < 11; ++i) v[i] = 2 * i + 5;
    EXPECT_EQ(GetContactPoint(v.data(), 0, 10, false), 0);
    std::vector<int32_t> out;
    // With no contact point top keeps the caller's value, so it must be set beforehand.
    int32_t top = -7;
    get_outline(v.data(), 0, 10, out, top);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(top, -7);
}

TEST(EdgeProfile, OutlineHugsTheSmallestOrLargestValues) {
    // A roof: smallest line at column 4, a dent at column 6.
    const Profile v = {20, 15, 10, 5, 0, 6, 30, 14, 18, 22};
    std::vector<int32_t> out;
    int32_t top = -1;
    get_outline_ex(v.data(), 0, 9, out, top, true);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 4, 9}));
    // The reused vector is replaced, not appended to.
    get_outline_ex(v.data(), 0, 9, out, top, false);
    EXPECT_EQ(top, 6);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 6, 9}));
    // Negative entries never become contact points.
    const Profile w = {10, -1, -1, 10};
    get_outline(w.data(), 0, 3, out, top);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 3}));
}

TEST(EdgeProfile, EnumContactPointRecursesInOrder) {
    // A convex bowl: every interior point lies below the chords.
    const Profile v = {40, 20, 8, 2, 0, 2, 8, 20, 40};
    std::vector<int32_t> out;
    int32_t top = -1;
    // Unlike the outline, this list leaves out both end columns. Column 4 lies farthest below the
    // level chord at 40; on the chord 0..4 it is column 2, with 8 against 20.
    const int32_t n = EnumContactPoint(v.data(), 0, 8, false, out, top, true);
    EXPECT_EQ(n, static_cast<int32_t>(out.size()));
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
    EXPECT_EQ(out.size(), 7u);
    EXPECT_EQ(top, 4);
}

TEST(EdgeProfile, HistogramsAndSlant) {
    // Peak (largest) at column 5: rising by 2 to the left, falling by 1 to the right.
    const Profile v = {0, 2, 4, 6, 8, 10, 9, 8, 7, 6, 5, 4, 3};
    std::vector<int16_t> h[2];
    get_hist(v.data(), 13, 1, h, 1);
    EXPECT_TRUE(h[0].empty() && h[1].empty());
    get_hist(v.data(), 13, 1, h, 2);
    EXPECT_EQ(h[0], (std::vector<int16_t>{2, 2, 2, 2}));
    EXPECT_EQ(h[1].size(), 7u);
    int32_t x = 0, y = 0;
    get_slant(h, 0, 1, x, y);
    // Second vector is longer: 7*9/10 = 6 entries of 1 -> (6, 6).
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 6);
    std::vector<int16_t> empty[2];
    // Empty histograms give the level direction (1, 0), not a zero vector.
    get_slant(empty, 0, 1, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 0);
}

TEST(EdgeProfile, HistFilteringRemovesOutliers) {
    std::vector<int16_t> h = {1, 1, 1, 1, 40};
    filtering_hist_data(h, 2);  // mean 8: 40 goes
    EXPECT_EQ(h, (std::vector<int16_t>{1, 1, 1, 1}));
    std::vector<int16_t> z = {0, 0, 0};
    // Every entry equals the mean, so even a limit of 0 removes nothing.
    filtering_hist_data(z, 0);
    EXPECT_EQ(z.size(), 3u);
}

TEST(EdgeProfile, Hist16BitFormReportsIndexes) {
    const int16_t v[] = {-1, 8, 6, 4, 4, 5, 7, -1};
    std::vector<int16_t> h[2];
    int32_t out[4] = {};
    // The indexes bound the two slopes: 8 6 4 in columns 1..3 and 4 5 7 in columns 4..6. The level
    // step between the two 4s enters neither histogram.
    get_hist(v, 8, 0, 1, h, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(out[3], 6);
    EXPECT_EQ(h[0], (std::vector<int16_t>{2, 2}));
    EXPECT_EQ(h[1], (std::vector<int16_t>{1, 2}));
}

TEST(EdgeProfile, DumpHistWritesOneValuePerLine) {
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/hist.txt";
    const int16_t v[] = {3, -1, 12};
    dump_hist(v, 3, path);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "3 \n-1 \n12 \n");
    // A second dump to the same path overwrites the first.
    dump_hist(std::vector<int16_t>{7}, path);
    std::ifstream in2(path);
    std::stringstream ss2;
    ss2 << in2.rdbuf();
    EXPECT_EQ(ss2.str(), "7 \n");
    std::remove(path.c_str());
}

}  // namespace
