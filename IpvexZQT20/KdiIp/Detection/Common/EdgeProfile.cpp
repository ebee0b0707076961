/*
 * Cleans edge profiles in place, takes their outline and estimates a slant from differences. The
 * medians and run filters come first in the path, since they rewrite the profile that the outline
 * and histogram functions only read. The outline is built by splitting a chord recursively at its
 * contact point. For the slant, get_hist or get_hist2 fills two difference vectors, one for each
 * side of the extreme value, and get_slant reduces the longer one to a direction. No state is kept
 * between calls.
 */
#include "Detection/Common/EdgeProfile.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Detection/Common/EdgePredicates.h"

// p points at the centre of the window, not at its start, so n / 2 entries before it are read. For
// an even n the result is the upper of the two middle values.
int32_t get_median_value(const int32_t* p, int32_t n) {
    if (!p) return 0;
    if (n <= 2) return p[0];
    std::vector<int32_t> w(p - n / 2, p - n / 2 + n);
    std::nth_element(w.begin(), w.begin() + n / 2, w.end());
    return w[n / 2];
}

namespace {

// Median of every position over a window padded with the end values. Returns false when the
// scratch memory cannot be had; the profile is then untouched.
bool medianFilter(int32_t* v, int32_t n, int32_t range) {
    if (!v || n <= 0) return true;
    if (range < 1) range = 1;
    if (range % 2 == 0) ++range;
    const int32_t half = range / 2;
    try {
        std::vector<int32_t> padded(static_cast<size_t>(n) + 2 * static_cast<size_t>(half));
        std::fill(padded.begin(), padded.begin() + half, v[0]);
        // Entry v[i] lands at padded[i + half], so the window that starts at padded[i] is centred
        // on v[i]. With range 3, {5, 9, 1} is padded to {5, 5, 9, 1, 1} and becomes {5, 5, 1}.
        // Entries of -1 take part as ordinary values, so a narrow gap is filled and a lone edge
        // disappears.
        std::copy(v, v + n, padded.begin() + half);
        std::fill(padded.begin() + half + n, padded.end(), v[n - 1]);
        // Both scratch vectors exist before the first write to v, which is why a failed allocation
        // leaves the profile whole.
        std::vector<int32_t> window(static_cast<size_t>(range));
        for (int32_t i = 0; i < n; ++i) {
            std::copy(padded.begin() + i, padded.begin() + i + range, window.begin());
            std::nth_element(window.begin(), window.begin() + half, window.end());
            v[i] = window[static_cast<size_t>(half)];
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool valid(int32_t e) { return e != -1; }

}  // namespace

void revise_median(int32_t* v, int32_t n, int32_t range) { medianFilter(v, n, range); }

void revise_median_ex(int32_t* v, int32_t n, int32_t range) { medianFilter(v, n, range); }

int32_t get_median_range_ex(int32_t um, int32_t dpi) {
    // At 300 dpi, 500 micrometres give 150000 / 25400 = 5 and a window of 11. The product is
    // formed in 64 bits before the division.
    const int32_t r = 2 * static_cast<int32_t>(int64_t(dpi) * um / 25400) + 1;
    return std::max(r, 3);
}

// Only -1 ends a run here, whereas the overload without max treats every negative entry as a gap.
// With max = 2, {7, 8, -1, 3, 4, 5} loses 7 and 8 and keeps the run of three.
void filtering_edge_data(int32_t* v, int32_t n, int32_t max) {
    if (!v) return;
    int32_t i = 0;
    while (i < n) {
        if (!valid(v[i])) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < n && valid(v[j])) ++j;
        if (j - i <= max) std::fill(v + i, v + j, -1);
        i = j;
    }
}

void filtering_edge_data(int32_t* v, int32_t n) {
    if (!v || n <= 0) return;
    std::vector<std::vector<int32_t>> runs;
    for (int32_t i = 0; i < n;) {
        if (v[i] < 0) {
            ++i;
            continue;
        }
        std::vector<int32_t> run;
        while (i < n && v[i] >= 0) run.push_back(i++);
        runs.push_back(std::move(run));
    }
    // max_element returns the first of equal maxima, so the leftmost of equally long runs wins.
    // Without any run, keep is the end iterator and the whole profile becomes -1.
    const auto keep = std::max_element(runs.begin(), runs.end(), CIndexesMax());
    for (int32_t i = 0; i < n; ++i) {
        const bool kept = keep != runs.end() && !keep->empty() && i >= keep->front() && i <= keep->back();
        if (!kept) v[i] = -1;
    }
}

void edge_remove_from_bottom(int32_t* v, int32_t n, int32_t limit) {
    for (int32_t i = 0; v && i < n; ++i)
        if (v[i] > limit) v[i] = -1;
}

// With no edge at all this gives 0 and rightindex gives n - 1, so the pair then spans the full
// profile; the result alone does not prove that an edge exists.
int32_t leftindex(const int16_t* v, int32_t n) {
    for (int32_t i = 0; v && i < n; ++i)
        if (v[i] != -1) return i;
    return 0;
}

int32_t rightindex(const int16_t* v, int32_t n) {
    for (int32_t i = n - 1; v && i >= 0; --i)
        if (v[i] != -1) return i;
    return n - 1;
}

int32_t GetContactPoint(const int32_t* v, int32_t first, int32_t end, bool farthestDown) {
    // Also keeps run from being 0 in the division below.
    if (first == end) return first;
    const int64_t rise = int64_t(v[end]) - v[first];
    const int64_t run = int64_t(end) - first;
    int32_t best = first;
    bool have = false;
    int64_t bestG = 0;
    const int32_t lo = std::min(first, end), hi = std::max(first, end);
    for (int32_t i = lo; i <= hi; ++i) {
        if (v[i] < 0) continue;
        // Removes the chord's slope from the value. The constant part of the chord is left out
        // because it shifts all candidates equally. For {10, 3, 12} the results are 10, 2 and 10,
        // so index 1 is the contact point of a top edge.
        const int64_t g = v[i] - int64_t(i) * rise / run;
        if (!have || (farthestDown ? g > bestG : g < bestG)) {
            best = i;
            bestG = g;
            have = true;
        }
    }
    return best;
}

int32_t EnumContactPoint(const int32_t* v, int32_t a, int32_t b, bool farthestDown, std::vector<int32_t>& out,
                         int32_t& top, bool isTop) {
    if (a == b) return 0;
    const int32_t c = GetContactPoint(v, a, b, farthestDown);
    // A contact point at either end means that nothing lies beyond the chord, which ends the
    // recursion. Otherwise c is strictly between a and b, so both halves are shorter.
    if (c == a || c == b) return 0;
    // The left half, then c, then the right half: this order is what keeps out ascending.
    int32_t count = EnumContactPoint(v, a, c, farthestDown, out, top, false);
    if (isTop) top = c;
    out.push_back(c);
    ++count;
    count += EnumContactPoint(v, c, b, farthestDown, out, top, false);
    return count;
}

void get_outline_ex(const int32_t* v, int32_t first, int32_t end, std::vector<int32_t>& out, int32_t& top,
                    bool isTopEdge) {
    out.clear();
    out.push_back(first);
    EnumContactPoint(v, first, end, !isTopEdge, out, top, true);
    if (end != first) out.push_back(end);
}

void get_outline(const int32_t* v, int32_t first, int32_t end, std::vector<int32_t>& out, int32_t& top) {
    get_outline_ex(v, first, end, out, top, true);
}

namespace {

// A plain cast would wrap a large difference, possibly to the opposite sign.
int16_t clamp16(int64_t d) { return static_cast<int16_t>(std::clamp<int64_t>(d, INT16_MIN, INT16_MAX)); }

// Absolute differences at distance `dist` for i in [from, to), pairs without -1.
void pushDiffs(const int32_t* v, int32_t from, int32_t to, int32_t dist, std::vector<int16_t>& h) {
    // Only the lower bound is enforced here; the caller must keep to + dist within the profile.
    for (int32_t i = std::max(from, 0); i < to; ++i) {
        if (v[i] == -1 || v[i + dist] == -1) continue;
        h.push_back(clamp16(std::llabs(int64_t(v[i + dist]) - v[i])));
    }
}

}  // namespace

void get_hist(const int32_t* v, int32_t n, int32_t dist, std::vector<int16_t>* hist, int32_t count) {
    if (count != 2 || !v || !hist || n <= 0 || dist < 0) return;
    // m is the first largest value and mLast the last, so a flat peak between them adds nothing.
    // With dist 1, {1, 3, 5, 5, 2} puts 2 into hist[0] and 3 into hist[1]. Both vectors are
    // appended to, not cleared.
    int32_t m = 0, mLast = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (v[i] > v[m]) m = i;
        if (v[i] >= v[mLast]) mLast = i;
    }
    pushDiffs(v, 0, std::min(m - dist, n - dist), dist, hist[0]);
    pushDiffs(v, mLast, n - dist, dist, hist[1]);
}

void get_hist2(const int32_t* v, int32_t n, int32_t dist, std::vector<int16_t>* hist, int32_t count) {
    if (count != 2 || !v || !hist || n <= 0 || dist < 0) return;
    int32_t m = -1, mLast = -1;
    for (int32_t i = 0; i < n; ++i) {
        // An entry of -1 would otherwise win as the smallest value.
        if (v[i] < 0) continue;
        if (m < 0 || v[i] < v[m]) m = i;
        if (mLast < 0 || v[i] <= v[mLast]) mLast = i;
    }
    if (m >= 0) {
        pushDiffs(v, 0, std::min(m - dist, n - dist), dist, hist[0]);
        pushDiffs(v, mLast, n - dist, dist, hist[1]);
    }
    filtering_hist_data(hist[0], 10);
    filtering_hist_data(hist[1], 10);
}

void get_hist(const int16_t* v, int32_t n, int32_t /*w*/, int32_t dist, std::vector<int16_t>* hist, int32_t* out) {
    if (!v || !hist || n <= 0 || dist < 0) return;
    auto ok = [](int16_t e) { return e >= 0 && e <= 2047; };
    int32_t firstValid = -1, lastValid = -1, firstMin = -1, lastMin = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (!ok(v[i])) continue;
        if (firstValid < 0) firstValid = i;
        lastValid = i;
        if (firstMin < 0 || v[i] < v[firstMin]) firstMin = i;
        if (lastMin < 0 || v[i] <= v[lastMin]) lastMin = i;
    }
    // Written before the early return, so a profile without valid values reports -1 in all four
    // places.
    if (out) {
        out[0] = firstValid;
        out[1] = firstMin;
        out[2] = lastMin;
        out[3] = lastValid;
    }
    if (firstValid < 0) return;
    // The subtraction is turned round between the two loops so that a valley gives positive values
    // on both sides: {9, 6, 3, 5, 7} with dist 1 yields 3, 3 and 2, 2.
    for (int32_t i = firstValid; i + dist <= firstMin; ++i)
        if (ok(v[i]) && ok(v[i + dist])) hist[0].push_back(clamp16(int32_t(v[i]) - v[i + dist]));
    for (int32_t i = lastMin; i + dist <= lastValid; ++i)
        if (ok(v[i]) && ok(v[i + dist])) hist[1].push_back(clamp16(int32_t(v[i + dist]) - v[i]));
}

void filtering_hist_data(std::vector<int16_t>& h, int32_t margin) {
    if (h.empty()) return;
    int64_t sum = 0;
    for (int16_t e : h) sum += e;
    const int64_t mean = sum / static_cast<int64_t>(h.size());
    if (mean == 0) return;
    // Only large outliers go: {1, 1, 1, 40} with margin 10 has the truncated mean 10, so 40
    // exceeds the limit of 20.
    h.erase(std::remove_if(h.begin(), h.end(), [&](int16_t e) { return e > mean + margin; }), h.end());
}

void get_slant(std::vector<int16_t>* hist, int32_t /*w*/, int32_t dist, int32_t& x, int32_t& y) {
    x = 1;
    y = 0;
    if (!hist) return;
    // Equal sizes select hist[1]. The chosen vector is then sorted in place, so the caller's order
    // is lost.
    const bool useFirst = hist[0].size() > hist[1].size();
    std::vector<int16_t>& h = useFirst ? hist[0] : hist[1];
    if (h.empty()) return;
    std::sort(h.begin(), h.end());
    // Dropping the top tenth limits the effect of jumps. A single entry gives count 0 and thus the
    // default direction.
    const int32_t count = static_cast<int32_t>(h.size() * 9 / 10);
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += h[static_cast<size_t>(i)];
    if (sum == 0) return;
    if (useFirst) {
        // Scaling dist by count instead of dividing the sum avoids rounding the average: ten
        // entries of 2 with dist 50 give (450, 18).
        x = dist * count;
        y = static_cast<int32_t>(sum);
    } else {
        x = static_cast<int32_t>(sum);
        y = dist * count;
    }
}

namespace {

template <typename It>
void dumpValues(It begin, It end, const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return;
    // The cast to int makes every element type match %d.
    for (It it = begin; it != end; ++it) std::fprintf(f, "%d \n", static_cast<int>(*it));
    std::fclose(f);
}

}  // namespace

void dump_hist(const int16_t* v, int32_t n, const std::string& file) {
    if (!v || n < 0) return;
    dumpValues(v, v + n, file);
}

void dump_hist(const std::vector<int16_t>& hist, const std::string& file) {
    dumpValues(hist.begin(), hist.end(), file);
}
