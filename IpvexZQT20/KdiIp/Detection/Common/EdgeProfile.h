// Edge profiles: one signed line number (or x position) per column (or per line), -1 where
// the column holds no edge. These functions clean profiles (medians, removal of short runs)
// and take their convex outline; the slant-and-size engines build on them.
//
// Unless said otherwise nothing here allocates on the caller's behalf or throws; functions
// that need scratch memory leave the profile unchanged when it cannot be had.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Detection/Common/DetectionTypes.h"
#include "IpvexExport.h"

// --- Medians ---------------------------------------------------------------------------

// Median of the n values p[-n/2] .. p[n - 1 - n/2]; 0 for a null pointer, p[0] when n <= 2.
// The caller guarantees that the window lies inside its array.
IPVEX_EXPORT int32_t get_median_value(const int32_t* p, int32_t n);

// Replaces each of the n values by the median of the `range` values centred on it; the array
// is extended by copies of its first and last value. Nothing when n <= 0. The window is meant
// to be odd; an even window is widened by one so that it stays centred.
IPVEX_EXPORT void revise_median(int32_t* v, int32_t n, int32_t range);
// The same result; sorts a window copy per position.
IPVEX_EXPORT void revise_median_ex(int32_t* v, int32_t n, int32_t range);

// Median window for a span in micrometres: 2 x (dpi x um / 25400) + 1, at least 3 (always odd).
IPVEX_EXPORT int32_t get_median_range_ex(int32_t um, int32_t dpi);

// --- Runs and profile ends ------------------------------------------------------------

// Every run of consecutive valid entries (not -1) at most `max` long becomes -1.
IPVEX_EXPORT void filtering_edge_data(int32_t* v, int32_t n, int32_t max);
// Keeps only the longest run of non-negative entries (the first of equal lengths).
IPVEX_EXPORT void filtering_edge_data(int32_t* v, int32_t n);
// Entries greater than `limit` become -1.
IPVEX_EXPORT void edge_remove_from_bottom(int32_t* v, int32_t n, int32_t limit);
// First entry that is not -1 (0 when none) / last one (n - 1 when none).
IPVEX_EXPORT int32_t leftindex(const int16_t* v, int32_t n);
IPVEX_EXPORT int32_t rightindex(const int16_t* v, int32_t n);

// --- Outline ---------------------------------------------------------------------------

// Index in [first, end] with the smallest (farthestDown: largest) distance below the chord
// from (first, v[first]) to (end, v[end]); negative entries are skipped; the first of equal
// values wins; first when first == end or when nothing qualifies.
IPVEX_EXPORT int32_t GetContactPoint(const int32_t* v, int32_t first, int32_t end, bool farthestDown);

// Appends, in ascending order, the contact points strictly between a and b (recursively), and
// returns how many were appended. The outermost call (isTop) stores its contact point in `top`.
IPVEX_EXPORT int32_t EnumContactPoint(const int32_t* v, int32_t a, int32_t b, bool farthestDown,
                                      std::vector<int32_t>& out, int32_t& top, bool isTop);

// Convex outline of the profile between first and end, as ascending column indexes: first,
// the contact points, end. For a top edge (smallest lines) it hugs the smallest values, for a
// bottom edge the largest. `top` receives the contact point farthest from the chord; it is
// left unchanged when there is none.
IPVEX_EXPORT void get_outline_ex(const int32_t* v, int32_t first, int32_t end, std::vector<int32_t>& out,
                                 int32_t& top, bool isTopEdge);
IPVEX_EXPORT void get_outline(const int32_t* v, int32_t first, int32_t end, std::vector<int32_t>& out,
                              int32_t& top);

// --- Difference histograms (an older slant estimate) ------------------------------------

// Differences |v[i + dist] - v[i]| left of the first largest value into hist[0] and from the
// last largest value on into hist[1], for pairs without -1. Nothing unless count == 2.
IPVEX_EXPORT void get_hist(const int32_t* v, int32_t n, int32_t dist, std::vector<int16_t>* hist, int32_t count);
// The same about the smallest non-negative value, then filtering_hist_data(h, 10) on both.
IPVEX_EXPORT void get_hist2(const int32_t* v, int32_t n, int32_t dist, std::vector<int16_t>* hist, int32_t count);
// 16-bit profile form: signed differences v[i] - v[i + dist] from the first valid index up to
// the first smallest value into hist[0], v[i + dist] - v[i] from the last smallest value up to
// the last valid index into hist[1]. Values above 2047 count as invalid. out receives the
// first valid index, the first and last smallest index and the last valid index. w is unused.
IPVEX_EXPORT void get_hist(const int16_t* v, int32_t n, int32_t w, int32_t dist, std::vector<int16_t>* hist,
                           int32_t* out);
// Removes every entry greater than mean + margin; nothing when the mean is 0.
IPVEX_EXPORT void filtering_hist_data(std::vector<int16_t>& h, int32_t margin);
// Slant from the smallest nine tenths of the longer difference vector; (1, 0) when nothing
// adds up. w is unused.
IPVEX_EXPORT void get_slant(std::vector<int16_t>* hist, int32_t w, int32_t dist, int32_t& x, int32_t& y);
// Every value followed by a blank and a line end, into the named file (created or emptied).
IPVEX_EXPORT void dump_hist(const int16_t* v, int32_t n, const std::string& file);
IPVEX_EXPORT void dump_hist(const std::vector<int16_t>& hist, const std::string& file);
