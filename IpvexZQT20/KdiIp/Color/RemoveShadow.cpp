/*
 * Finds a dark band column by column and paints it over, working on three per-column lines in one
 * state record: where the band begins, its inner line, and where the document begins. The raw
 * values come from a scan over the rows and are smoothed by a median. The begin line is repaired
 * before the other two, because these are cleared wherever it was given up. The outer columns are
 * then filled and the result is compared with the expected edge line. Pixels are written only by
 * the painting at the very end, so a run that stops earlier leaves the page untouched.
 */
#include "Color/RemoveShadow.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace RemoveShadowSpace {

namespace {

constexpr int32_t kDefaultCore = 850;
constexpr int32_t kDefaultSlack = 500;
constexpr int32_t kDefaultLevel = 15;
constexpr int32_t kDefaultSearch = 2000;
constexpr int32_t kNarrowPage = 64;

inline bool known(int32_t v) { return v >= 0; }

// 0 means unknown; a negative resolution is as unknown, since every distance would turn round.
int32_t resolution(int32_t r) { return r <= 0 ? 300 : r; }

// Copies the fields of a caller's record that lie wholly inside its size word.
tagREMOVE_SHADOW_INFO copyRecord(const tagREMOVE_SHADOW_INFO* in) {
    tagREMOVE_SHADOW_INFO r{};
    const uint32_t size = in->dwSize;
    r.dwSize = size;
    int32_t* dst[] = {&r.lReserved, &r.lCore, &r.lSlack, &r.lLevel, &r.bTop, &r.lEdgeLine, &r.lSearch};
    const int32_t* src[] = {&in->lReserved, &in->lCore, &in->lSlack, &in->lLevel, &in->bTop, &in->lEdgeLine, &in->lSearch};
    // Field i ends at byte 4 * (i + 2), as dwSize is the first word. A size of 28 reaches
    // lEdgeLine (i = 5) but not lSearch; what is not covered stays 0, which selects the default
    // for the lengths and the level.
    for (size_t i = 0; i < 7; ++i)
        if (4 * (i + 2) <= size) *dst[i] = *src[i];
    return r;
}

int32_t halfMillimetre(const tagKDIIMAGEINFO* image) {
    return static_cast<int32_t>(static_cast<int64_t>(resolution(image->lYResolution)) * 500 / 25400);
}

// The edge line in the work's rows (mirrored for the bottom edge).
bool edgeInside(const tagKDIIMAGEINFO* image, const tagREMOVE_SHADOW_INFO& rec) {
    const int32_t m = halfMillimetre(image);
    return !(rec.lEdgeLine < m || rec.lEdgeLine > image->lHeight - m);
}

}  // namespace

int32_t REMOVE_SHADOW_PROCESS_INFO::B() const { return std::max(1, mm(400)); }

int32_t InitRemoveShadowInfo(REMOVE_SHADOW_PROCESS_INFO& pi, tagKDIIMAGEINFO* image, const tagREMOVE_SHADOW_INFO& rec) {
    pi.image = image;
    pi.top = rec.bTop != 0;
    pi.yres = resolution(image->lYResolution);
    pi.xres = resolution(image->lXResolution);
    pi.samples = image->lBps * image->lSpp == 24 ? 3 : 1;
    pi.E = pi.mm(rec.lCore > 0 ? rec.lCore : kDefaultCore);
    pi.F = pi.mm(rec.lSlack > 0 ? rec.lSlack : kDefaultSlack);
    pi.G = pi.yres / 300 + 1;
    // Capped although it is no length, so that three samples times T still fits 32 bits.
    pi.T = std::min(rec.lLevel > 0 ? rec.lLevel : kDefaultLevel, REMOVE_SHADOW_PROCESS_INFO::kMaxLength);
    pi.S = pi.mm(rec.dwSize >= REMOVE_SHADOW_INFO_SIZE && rec.lSearch != 0 ? rec.lSearch : kDefaultSearch);
    pi.edgeLine = pi.top ? rec.lEdgeLine : image->lHeight - 1 - rec.lEdgeLine;
    const size_t w = static_cast<size_t>(std::max(image->lWidth, 0));
    pi.start.assign(w, kUnknown);
    pi.inner.assign(w, kUnknown);
    pi.end.assign(w, kUnknown);
    return REMOVE_SHADOW_OK;
}

void UnInitRemoveShadowInfo(REMOVE_SHADOW_PROCESS_INFO& pi) {
    pi.start = {};
    pi.inner = {};
    pi.end = {};
}

// Compares row i with row i + B while each column seeks its begin, then its inner line, then the
// document. Take 300 dpi (B 4, E 10, F 5, G 2) and a column dark from row 100 and bright from row
// 108. start is 96, whose partner is the first dark row; at i = 100 both rows are dark and inner
// becomes min(109, 103) = 103; at i = 104 the bright partner gives end 104 + 4 + 2 = 110.
void GetShadowEdge(REMOVE_SHADOW_PROCESS_INFO& pi) {
    const int32_t W = pi.width(), H = pi.height(), B = pi.B(), n = pi.samples;
    const int32_t h = n * pi.T;
    auto decideEnd = [&](int32_t x, int32_t i) {
        // With inner at 103 the limit is 110, so a document one row lower would give 111 and be
        // marked kTooFar, a mark that CorrectLine can bridge later.
        const int64_t e = static_cast<int64_t>(i) + B + pi.G;
        pi.end[x] = e > static_cast<int64_t>(pi.inner[x]) + pi.F + pi.G ? kTooFar : static_cast<int32_t>(e);
    };
    // Stops B rows short, so that the partner row stays on the page.
    for (int32_t i = 0; i < H - B; ++i) {
        int32_t undecided = 0;
        for (int32_t x = 0; x < W; ++x) {
            if (pi.end[x] != kUnknown) continue;
            ++undecided;
            const uint8_t* p = pi.pixel(x, i);
            const uint8_t* q = pi.pixel(x, i + B);
            int32_t sum = 0, maxAbs = 0, mx = 0, mn = 255;
            for (int32_t s = 0; s < n; ++s) {
                const int32_t d = p[s] - q[s];
                sum += d;
                maxAbs = std::max(maxAbs, std::abs(d));
                mx = std::max<int32_t>(mx, p[s]);
                mn = std::min<int32_t>(mn, p[s]);
            }
            // Grey never qualifies, as its least and greatest sample are the same; 200, 90, 150
            // does, since 180 < 200.
            const bool coloured = 2 * mn < mx;
            if (pi.start[x] == kUnknown) {
                // The sum over the samples is tested, so T is a mean darkening per sample.
                // Brightening before any darkening settles the column at once as having no band.
                if (sum > h)
                    pi.start[x] = i;
                else if (sum < -h)
                    pi.start[x] = pi.inner[x] = pi.end[x] = kNoShadow;
            } else if (pi.inner[x] == kUnknown) {
                if (sum < h || n * maxAbs < h || coloured) {
                    if (pi.start[x] < i - 1) {
                        // However long the dark stretch lasts, the inner line stays within E - 1
                        // lines of row start + B.
                        pi.inner[x] = static_cast<int32_t>(
                            std::min<int64_t>(static_cast<int64_t>(pi.start[x]) + B + pi.E - 1, static_cast<int64_t>(B) + i - 1));
                        if (h < n * maxAbs || coloured) decideEnd(x, i);
                    } else {
                        pi.start[x] = kUnknown;  // a band one row thin is noise
                    }
                }
            } else if (h < n * maxAbs || coloured) {
                // A change in either direction and in one sample alone is enough here, so a sheet
                // that differs from the band in colour but not in mean is still found.
                decideEnd(x, i);
            }
        }
        if (undecided == 0) break;
    }
}

// Marks inside the span take part as small numbers: 40, -1, 41, 42, 40 gives 40, so a lone gap is
// filled, while a window mostly of marks yields a mark. Columns near both ends of the span keep
// their raw values.
int32_t MedeianFilterCore(std::vector<int32_t>& line, int32_t w) {
    const int32_t W = static_cast<int32_t>(line.size());
    int32_t first = 0;
    while (first < W && line[first] == kUnknown) ++first;
    int32_t last = W - 1;
    while (last >= 0 && line[last] == kUnknown) --last;
    if (first >= W || last - first < w) return REMOVE_SHADOW_OK;
    // The windows read this copy, so a replaced value never feeds the next median.
    const std::vector<int32_t> orig = line;
    std::vector<int32_t> window(static_cast<size_t>(w));
    for (int32_t c = first; c < last - w; ++c) {
        std::copy(orig.begin() + c, orig.begin() + c + w, window.begin());
        std::nth_element(window.begin(), window.begin() + w / 2, window.end());
        line[c + w / 2] = window[w / 2];
    }
    return REMOVE_SHADOW_OK;
}

int32_t MedianFilter(REMOVE_SHADOW_PROCESS_INFO& pi) {
    // Half a millimetre to each side, counted in columns and so taken from xres: 2 * 5 + 1 = 11 at
    // 300 dpi. The width is odd by construction, which gives the window a true middle.
    const int32_t w = 2 * static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(pi.xres) * 500 / 25400,
                                                                  REMOVE_SHADOW_PROCESS_INFO::kMaxLength)) + 1;
    MedeianFilterCore(pi.start, w);
    MedeianFilterCore(pi.inner, w);
    MedeianFilterCore(pi.end, w);
    return REMOVE_SHADOW_OK;
}

int32_t GetLineTop(const std::vector<int32_t>& line, int32_t height, int32_t k) {
    const int32_t W = static_cast<int32_t>(line.size());
    // The upper bound matters for the end line, where B + G is added to a row number and the sum
    // can pass the page's last line.
    auto valid = [&](int32_t v) { return v >= 0 && v < height; };
    auto scan = [&](int32_t from, int32_t step, int32_t& bestValue) {
        int32_t c = from;
        while (c >= 0 && c < W && !valid(line[c])) c += step;
        c += step * (k + 1);
        int32_t best = -1;
        for (; c >= 0 && c < W; c += step)
            if (valid(line[c]) && (best < 0 || line[c] < bestValue)) {
                best = c;
                bestValue = line[c];
            }
        return best;
    };
    int32_t lv = 0, rv = 0;
    const int32_t l = scan(0, 1, lv);
    const int32_t r = scan(W - 1, -1, rv);
    if (l < 0) return r;
    if (r < 0) return l;
    // On equal values the left scan's column wins.
    return rv < lv ? r : l;
}

// With tolerance 2, a step of up to 2 passes and resets the sum of jumps. Larger steps pass while
// their sum stays within 8, so 50, 55, 58 is followed (5 + 3 = 8) and a further 61 is cut off. The
// value at start is never changed; if it is invalid, the columns walked are all cleared.
void DecideLine(std::vector<int32_t>& line, int32_t height, int32_t start, int32_t tolerance, int32_t direction) {
    const int32_t W = static_cast<int32_t>(line.size());
    if (start < 0 || start >= W) return;
    auto valid = [&](int32_t v) { return v >= 0 && v < height; };
    for (int32_t dir : {-1, 1}) {
        if (direction != 0 && dir != direction) continue;
        int32_t prev = line[start];
        int32_t jumps = 0;
        bool failed = !valid(prev);
        for (int32_t c = start + dir; c >= 0 && c < W; c += dir) {
            if (!failed) {
                const int32_t v = line[c];
                const int32_t d = std::abs(v - prev);
                if (valid(v) && d <= tolerance) {
                    jumps = 0;
                    prev = v;
                    continue;
                }
                if (valid(v) && jumps + d <= 4 * tolerance) {
                    jumps += d;
                    prev = v;
                    continue;
                }
                failed = true;
            }
            line[c] = kUnknown;
        }
    }
}

// Walks from the outermost usable value. If that lies in the outer eighth of the page, both sides
// get tolerance 2; otherwise only the longer side does, and the shorter one may fall away with 6.
// Pages under 64 columns keep their median values.
int32_t CorrectShadowLine(REMOVE_SHADOW_PROCESS_INFO& pi) {
    const int32_t W = pi.width(), H = pi.height();
    if (W < kNarrowPage) return REMOVE_SHADOW_OK;
    const int32_t k = std::min(pi.mm(5000), W / 16);
    const int32_t c = GetLineTop(pi.start, H, k);
    if (c < 0) return REMOVE_SHADOW_NOT_FOUND;
    if (c < W / 8 || c >= W - W / 8) {
        DecideLine(pi.start, H, c, 2);
    } else {
        const bool leftLonger = c > W - 1 - c;
        DecideLine(pi.start, H, c, 2, leftLonger ? -1 : 1);
        DecideLine(pi.start, H, c, 6, leftLonger ? 1 : -1);
    }
    // Runs on what is left, as no pass restores a cleared column; the tolerance is 5 lines below
    // 254 dpi and 6 at 300.
    DecideLine(pi.start, H, c, std::max(1, pi.yres / 127) + 4);
    return REMOVE_SHADOW_OK;
}

// A known start survives only beside a known inner or end, or the mark kTooFar, since a document
// too far away can still be interpolated by CorrectLine.
void CorrectDocumentLineFromShadow(REMOVE_SHADOW_PROCESS_INFO& pi) {
    for (size_t x = 0; x < pi.start.size(); ++x) {
        if (!known(pi.start[x])) {
            pi.inner[x] = kUnknown;
            pi.end[x] = kUnknown;
        } else if (!known(pi.inner[x]) && !known(pi.end[x]) && pi.end[x] != kTooFar) {
            pi.start[x] = kUnknown;
        }
    }
}

// An unusable value ends the walk: it and the columns after it become kUnknown, so a bad value at
// from clears the whole walk. A run of kTooFar is usable only with an accepted value before it and
// a known one right after it.
void CorrectLine(std::vector<int32_t>& line, const std::vector<int32_t>& startLine, int32_t from, int32_t direction,
                 int32_t limit, int32_t offset) {
    const int32_t W = static_cast<int32_t>(line.size());
    if (from < 0 || from >= W) return;
    // The first column decides on which side of startLine the line runs; interpolated values are
    // then held within offset lines on that side.
    const bool below = known(line[from]) && known(startLine[from]) && line[from] > startLine[from];
    auto held = [&](int32_t c, int64_t v) {
        if (!known(startLine[c])) return static_cast<int32_t>(v);
        return static_cast<int32_t>(below ? std::min<int64_t>(v, static_cast<int64_t>(startLine[c]) + offset)
                                          : std::max<int64_t>(v, static_cast<int64_t>(startLine[c]) - offset));
    };
    std::vector<int32_t> walk;  // the columns in walking order
    for (int32_t c = from; c >= 0 && c < W; c += direction) walk.push_back(c);

    int32_t prevPos = -1;  // position in walk of the last accepted value
    bool invalid = false;
    size_t i = 0;
    while (i < walk.size()) {
        const int32_t c = walk[i];
        if (invalid) {
            line[c] = kUnknown;
            ++i;
            continue;
        }
        if (line[c] == kTooFar && prevPos >= 0) {
            size_t j = i;
            while (j < walk.size() && line[walk[j]] == kTooFar) ++j;
            if (j < walk.size() && known(line[walk[j]])) {
                // With 40 at position 10 and 46 at position 13, positions 11 and 12 become 42 and
                // 44.
                const int64_t a = line[walk[prevPos]], b = line[walk[j]];
                const int64_t span = static_cast<int64_t>(j) - prevPos;
                for (size_t m = i; m < j; ++m)
                    line[walk[m]] = held(walk[m], a + (b - a) * (static_cast<int64_t>(m) - prevPos) / span);
            } else {
                invalid = true;
                continue;
            }
        }
        if (!known(line[c])) {
            invalid = true;
            continue;
        }
        if (prevPos >= 0) {
            const int32_t p = line[walk[prevPos]];
            // Measured from the value already cut, so a jump is spread over the following columns:
            // with limit 1, 40, 44, 44, 44, 44 becomes 40, 41, 42, 43, 44.
            if (line[c] - p > limit) line[c] = p + limit;
            if (p - line[c] > limit) line[c] = p - limit;
        }
        prevPos = static_cast<int32_t>(i);
        ++i;
    }

    for (size_t j = 1; j + 1 < walk.size();) {
        const int32_t a = line[walk[j - 1]], v = line[walk[j]], b = line[walk[j + 1]];
        if (known(a) && known(v) && known(b)) {
            const int32_t mean = (a + b) / 2;
            if (std::abs(v - mean) > limit) {
                line[walk[j]] = mean;
                j += 3;
                continue;
            }
        }
        ++j;
    }
}

// Relies on CorrectShadowLine having run, as start decides which columns are kept and bounds the
// interpolation. Both lines are walked from the same column, the outermost one of end.
int32_t CorrectDocumentLine(REMOVE_SHADOW_PROCESS_INFO& pi) {
    CorrectDocumentLineFromShadow(pi);
    const int32_t W = pi.width(), H = pi.height();
    if (W < kNarrowPage) return REMOVE_SHADOW_OK;
    const int32_t k = std::min(pi.mm(5000), W / 16);
    const int32_t c = GetLineTop(pi.end, H, k);
    if (c < 0) return REMOVE_SHADOW_NOT_FOUND;
    const int32_t B = pi.B();
    // Counted from start; at 300 dpi 4 + 10 = 14 lines for inner and 14 + 5 + 2 = 21 for end.
    const int32_t offsets[2] = {B + pi.E, B + pi.E + pi.F + pi.G};
    std::vector<int32_t>* lines[2] = {&pi.inner, &pi.end};
    const int32_t wide = std::max(1, pi.yres / 127) + 2;
    for (int32_t l = 0; l < 2; ++l) {
        if (c < W / 8 || c >= W - W / 8) {
            CorrectLine(*lines[l], pi.start, c, -1, 1, offsets[l]);
            CorrectLine(*lines[l], pi.start, c, 1, 1, offsets[l]);
        } else {
            const bool leftLonger = c > W - 1 - c;
            CorrectLine(*lines[l], pi.start, c, leftLonger ? -1 : 1, 1, offsets[l]);
            CorrectLine(*lines[l], pi.start, c, leftLonger ? 1 : -1, wide, offsets[l]);
        }
    }
    return REMOVE_SHADOW_OK;
}

// Does the left side with step 1 and the right side with -1; n and i are the outermost columns
// with a known inner and a known end.
int32_t ExtendDocumentLine(REMOVE_SHADOW_PROCESS_INFO& pi) {
    const int32_t W = pi.width(), H = pi.height();
    auto firstKnown = [&](const std::vector<int32_t>& v, int32_t from, int32_t step) {
        for (int32_t c = from; c >= 0 && c < W; c += step)
            if (known(v[c])) return c;
        return -1;
    };
    const int32_t hold = pi.F + pi.G;
    const int32_t nearEdge = std::max(pi.mm(1000), pi.E + pi.F + pi.G);
    const int32_t reach = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(pi.xres) * 5000 / 25400, REMOVE_SHADOW_PROCESS_INFO::kMaxLength));

    for (int32_t step : {1, -1}) {
        const int32_t from = step > 0 ? 0 : W - 1;
        const int32_t i = firstKnown(pi.end, from, step);
        const int32_t n = firstKnown(pi.inner, from, step);
        if (i < 0 || n < 0) return REMOVE_SHADOW_NOT_FOUND;
        // Bridge from the first inner value to the first end value.
        if ((i - n) * step > 0) {
            const int64_t a = pi.inner[n], b = pi.end[i];
            const int32_t limitStart = known(pi.start[n]) ? pi.start[n] : pi.inner[n];
            for (int32_t c = n + step; c != i + step; c += step) {
                // Both products with step are positive on either side, so one formula serves both.
                const int64_t v = a + (b - a) * ((c - n) * step) / ((i - n) * step);
                pi.end[c] = static_cast<int32_t>(std::min<int64_t>(v, static_cast<int64_t>(limitStart) + hold));
            }
        }
        // Carry the outermost known values up to 5 mm outwards.
        int32_t s = pi.start[n];
        // A band this close to the top or bottom of the page (17 lines at 300 dpi) is not carried
        // outwards; the columns walked are cleared instead.
        if (s < nearEdge || s > H - nearEdge) s = kUnknown;
        for (int32_t c = n - step, k = 0; c >= 0 && c < W && k < reach; c -= step, ++k) {
            // A column that brightened without a band ends the carry, so nothing is painted there
            // or further out.
            if (pi.start[c] == kNoShadow) break;
            pi.start[c] = s;
            pi.inner[c] = s > 0 ? pi.inner[n] : kUnknown;
            pi.end[c] = s > 0 ? pi.end[n] : kUnknown;
        }
    }
    return REMOVE_SHADOW_OK;
}

// The edge line may lie up to S lines outside the span from the smallest start to the largest end:
// with 96, 110 and S = 23, anywhere from 73 to 133.
int32_t CheckShadowLine(const REMOVE_SHADOW_PROCESS_INFO& pi) {
    int32_t lo = INT32_MAX, hi = -1;
    for (size_t x = 0; x < pi.start.size(); ++x) {
        if (known(pi.start[x])) lo = std::min(lo, pi.start[x]);
        if (known(pi.end[x])) hi = std::max(hi, pi.end[x]);
    }
    if (hi < 0 || lo == INT32_MAX) return REMOVE_SHADOW_NOT_FOUND;
    if (static_cast<int64_t>(pi.edgeLine) > static_cast<int64_t>(hi) + pi.S ||
        static_cast<int64_t>(pi.edgeLine) < static_cast<int64_t>(lo) - pi.S)
        return REMOVE_SHADOW_NOT_FOUND;
    return REMOVE_SHADOW_OK;
}

// Reads one pixel per column 2 mm outside the band's begin, so it has to run before PaintShadow,
// which overwrites that row. The result is white when no column has such a row.
uint32_t GetBackGroundColor(const REMOVE_SHADOW_PROCESS_INFO& pi) {
    const int32_t D = pi.mm(2000), H = pi.height(), n = pi.samples;
    uint64_t sum[3] = {};
    uint64_t count = 0;
    for (size_t x = 0; x < pi.start.size(); ++x) {
        if (!known(pi.start[x])) continue;
        const int32_t r = pi.start[x] - D;
        if (r < 0 || r >= H) continue;
        const uint8_t* p = pi.pixel(static_cast<int32_t>(x), r);
        for (int32_t s = 0; s < n; ++s) sum[s] += p[s];
        ++count;
    }
    uint32_t v[3] = {255, 255, 255};
    if (count) {
        // Rounds up: three samples summing to 601 give 603 / 3 = 201.
        for (int32_t s = 0; s < n; ++s) v[s] = static_cast<uint32_t>((count + sum[s] - 1) / count);
        for (int32_t s = n; s < 3; ++s) v[s] = v[0];
    }
    return v[0] + v[1] * 256 + v[2] * 65536;
}

// The source row trails the painted row by a fixed distance, so after that many rows it reads what
// was just painted and the strip outside the band repeats. At 300 dpi D is 23: with start 96, row
// 73 is copied from row 50, and row 96 from row 73, itself already a copy. The rows must therefore
// be painted in ascending order.
void PaintShadow(REMOVE_SHADOW_PROCESS_INFO& pi, uint32_t bandColour, uint32_t endColour, bool copy) {
    const int32_t D = pi.mm(2000), H = pi.height(), n = pi.samples;
    auto put = [&](int32_t x, int32_t r, int32_t source, uint32_t colour, bool fromCopy) {
        uint8_t* p = pi.pixel(x, r);
        if (fromCopy) {
            const uint8_t* q = pi.pixel(x, source);
            for (int32_t s = 0; s < n; ++s) p[s] = q[s];
        } else {
            for (int32_t s = 0; s < n; ++s) p[s] = static_cast<uint8_t>(colour >> (8 * s));
        }
    };
    for (int32_t x = 0; x < pi.width(); ++x) {
        if (!known(pi.start[x]) || !known(pi.inner[x])) continue;
        const int32_t c = std::max(pi.start[x] - D, 0);
        int32_t s = std::max(c - D, 0);
        // When painting begins at row 0 there is nothing further out to copy, so the flat colour
        // is used.
        const bool fromCopy = copy && s != c;
        const int32_t inner = std::min(pi.inner[x], H);
        for (int32_t r = c; r < inner; ++r, ++s) put(x, r, s, bandColour, fromCopy);
        if (known(pi.end[x]) && pi.end[x] > pi.inner[x]) {
            // The end row is painted too and may lie past the page, hence H - 1, whereas inner is
            // an exclusive bound for the loop above.
            const int32_t last = std::min(pi.end[x], H - 1);
            for (int32_t r = std::max(pi.inner[x], 0); r <= last; ++r, ++s) put(x, r, s, endColour, fromCopy);
        }
    }
}

void PaintShadow(REMOVE_SHADOW_PROCESS_INFO& pi, uint32_t colour, bool copy) { PaintShadow(pi, colour, colour, copy); }

}  // namespace RemoveShadowSpace

// Looks only at the record, the height and the resolution, so a page without pixels can give true
// here and still be refused by RemoveShadow.
bool CanRemoveShadow(const tagKDIIMAGEINFO* image, const tagREMOVE_SHADOW_INFO* info) {
    if (!image || !info || info->dwSize < REMOVE_SHADOW_INFO_MIN_SIZE) return false;
    return RemoveShadowSpace::edgeInside(image, RemoveShadowSpace::copyRecord(info));
}

int32_t RemoveShadow(tagKDIIMAGEINFO* image, const tagREMOVE_SHADOW_INFO* info) {
    using namespace RemoveShadowSpace;
    if (!info || info->dwSize < REMOVE_SHADOW_INFO_MIN_SIZE) return REMOVE_SHADOW_BAD_ARGS;
    if (!image || !image->lpImage || image->lWidth <= 0 || image->lHeight <= 0 || image->lBps != 8)
        return REMOVE_SHADOW_BAD_ARGS;
    const tagREMOVE_SHADOW_INFO rec = copyRecord(info);
    if (!edgeInside(image, rec)) return REMOVE_SHADOW_OK;

    REMOVE_SHADOW_PROCESS_INFO pi;
    try {
        InitRemoveShadowInfo(pi, image, rec);
        GetShadowEdge(pi);
        int32_t rc = MedianFilter(pi);
        // A step runs only when those before it returned 0; a missing band skips the rest,
        // painting included, and is reported as success.
        if (rc == REMOVE_SHADOW_OK) rc = CorrectShadowLine(pi);
        if (rc == REMOVE_SHADOW_OK) rc = CorrectDocumentLine(pi);
        if (rc == REMOVE_SHADOW_OK) rc = ExtendDocumentLine(pi);
        if (rc == REMOVE_SHADOW_OK) rc = CheckShadowLine(pi);
        if (rc == REMOVE_SHADOW_OK) PaintShadow(pi, GetBackGroundColor(pi), true);
        UnInitRemoveShadowInfo(pi);
        return rc == REMOVE_SHADOW_NOT_FOUND ? REMOVE_SHADOW_OK : rc;
    } catch (const std::bad_alloc&) {
        return REMOVE_SHADOW_NO_MEMORY;
    }
}
