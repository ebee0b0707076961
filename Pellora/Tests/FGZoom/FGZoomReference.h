// A slow, direct implementation of the resampler's weights and of the whole 2-D result, used
// to check the streaming engine. It derives every record on its own from the geometry
// (overlaps of unit intervals, a search for the left neighbour) instead of the engine's
// running arithmetic, and it computes each destination sample from the whole source image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FG_Zoom.h"

namespace zoomref {

inline int32_t shaped(int64_t f, int64_t n) {
    const double half = static_cast<double>(n) / 2.0;
    if (2 * f > n) return static_cast<int32_t>(static_cast<double>(n) - static_cast<double>((n - f) * (n - f)) / half);
    if (2 * f < n) return static_cast<int32_t>(static_cast<double>(f * f) / half);
    return static_cast<int32_t>(f);
}

inline std::vector<FG_Zoom2_Param> enlarge(int32_t n, int32_t s) {
    std::vector<FG_Zoom2_Param> out(static_cast<std::size_t>(n));
    for (int32_t c = 0; c < n; ++c) {
        FG_Zoom2_Param& p = out[static_cast<std::size_t>(c)];
        p = {};
        if (s == 1) {
            p = {0, 1, 0, 0, 0, 1, 0};
        } else if (s == n) {
            p = {c, 1, 0, 0, 0, 1, 1};
        } else {
            // Position c sits at c*(s-1)/(n-1) source positions; the left neighbour is the
            // largest q strictly below it (q = 0 at the start).
            const int64_t num = static_cast<int64_t>(c) * (s - 1);
            const int64_t den = n - 1;
            int64_t q = 0;
            while ((q + 1) * den < num) ++q;
            const int64_t r = num - q * den;
            p = {static_cast<int32_t>(q), static_cast<int32_t>(den - r), 0, static_cast<int32_t>(r), 0,
                 static_cast<int32_t>(den), 0};
        }
    }
    if (s == n && s > 1) return out;
    // Run lengths of equal srcIndex, on each run's first record.
    for (int32_t c = 0; c < n;) {
        int32_t e = c;
        while (e < n && out[static_cast<std::size_t>(e)].srcIndex == out[static_cast<std::size_t>(c)].srcIndex) ++e;
        out[static_cast<std::size_t>(c)].release = e - c;
        c = e;
    }
    return out;
}

inline std::vector<FG_Zoom2_Param> reduce(int32_t n, int32_t s) {
    std::vector<FG_Zoom2_Param> out(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Destination i covers units [i*s, (i+1)*s); source k covers [k*n, (k+1)*n).
        const int64_t lo = static_cast<int64_t>(i) * s, hi = lo + s;
        auto overlap = [&](int64_t k) {
            const int64_t a = std::max(lo, k * n), b = std::min(hi, (k + 1) * n);
            return b > a ? b - a : 0;
        };
        int64_t first = 0;
        while (overlap(first) == 0) ++first;
        int64_t last = first;
        while (overlap(last + 1) == n) ++last;
        const int64_t f = overlap(last + 1);
        const int32_t g = shaped(f, n);
        const int64_t full = last - first;
        FG_Zoom2_Param& p = out[static_cast<std::size_t>(i)];
        p = {static_cast<int32_t>(first), static_cast<int32_t>(overlap(first)), static_cast<int32_t>(last), g,
             static_cast<int32_t>(f),     static_cast<int32_t>(overlap(first) + n * full + g),
             static_cast<int32_t>(f ? last + 1 : last)};
    }
    return out;
}

inline std::vector<FG_Zoom2_Param> table(int32_t n, int32_t s) { return n >= s ? enlarge(n, s) : reduce(n, s); }

// One axis: the weighted value at destination position x from samples at(k), in doubles
// (exact for the sizes the tests use) and truncated like the engine's division.
template <class At>
uint64_t axisValue(const std::vector<FG_Zoom2_Param>& t, int32_t n, int32_t s, int32_t x, At at) {
    const FG_Zoom2_Param& p = t[static_cast<std::size_t>(x)];
    if (n == s) return at(x);
    if (s == 1) return at(0);
    long double sum;
    if (n > s) {
        sum = static_cast<long double>(p.firstWeight) * at(p.srcIndex) +
              static_cast<long double>(p.nextWeight) * at(p.srcIndex + 1);
    } else {
        sum = static_cast<long double>(p.firstWeight) * at(p.srcIndex);
        for (int32_t k = p.srcIndex + 1; k <= p.lastFullIndex; ++k) sum += static_cast<long double>(n) * at(k);
        if (p.nextWeight) sum += static_cast<long double>(p.nextWeight) * at(p.lastFullIndex + 1);
    }
    return static_cast<uint64_t>(sum / p.weightSum);
}

// The whole destination image as samples (one value per sample), from a source given as
// samples; spp samples per pixel.
inline std::vector<uint32_t> resample(const std::vector<uint32_t>& src, int32_t sw, int32_t sh, int32_t dw,
                                      int32_t dh, int32_t spp) {
    const auto ht = table(dw, sw);
    const auto vt = table(dh, sh);
    std::vector<uint32_t> rows(static_cast<std::size_t>(sh) * dw * spp);
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < dw; ++x)
            for (int32_t c = 0; c < spp; ++c)
                rows[(static_cast<std::size_t>(y) * dw + x) * spp + c] = static_cast<uint32_t>(
                    axisValue(ht, dw, sw, x, [&](int32_t k) { return src[(static_cast<std::size_t>(y) * sw + k) * spp + c]; }));
    std::vector<uint32_t> out(static_cast<std::size_t>(dh) * dw * spp);
    for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
            for (int32_t c = 0; c < spp; ++c) {
                // Vertically an enlargement from one source line weighs the missing second
                // line 0; axisValue repeats line 0, which gives the same value.
                out[(static_cast<std::size_t>(y) * dw + x) * spp + c] = static_cast<uint32_t>(
                    axisValue(vt, dh, sh, y, [&](int32_t k) { return rows[(static_cast<std::size_t>(k) * dw + x) * spp + c]; }));
            }
    return out;
}

}  // namespace zoomref
