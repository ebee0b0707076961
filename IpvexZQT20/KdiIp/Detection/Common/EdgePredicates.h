// Predicates that the engines hand to the standard algorithms over edge vectors (remove_if,
// max_element, min_element, accumulate).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Detection/Common/DetectionTypes.h"

// True for a vector shorter than len (length in single precision).
struct CRemovePVec {
    int32_t len;
    explicit CRemovePVec(int32_t l) : len(l) {}
    bool operator()(const tagEDGEPOINT& p) const {
        const float fx = static_cast<float>(p.x), fy = static_cast<float>(p.y);
        return std::sqrt(fx * fx + fy * fy) < static_cast<float>(len);
    }
};

// True for a vector whose gradient y/x lies above hi or below lo.
struct CRemovePVec2 {
    double hi, lo;
    CRemovePVec2(double h, double l) : hi(h), lo(l) {}
    bool operator()(const tagEDGEPOINT& p) const {
        const double g = static_cast<double>(p.y) / static_cast<double>(p.x);
        return g > hi || g < lo;
    }
};

// Ordering for max_element: larger |x|, ties by larger |y|.
struct CMaxLengthVec2 {
    bool operator()(const tagEDGEPOINT& a, const tagEDGEPOINT& b) const {
        const int32_t ax = std::abs(a.x), bx = std::abs(b.x);
        if (ax != bx) return ax < bx;
        return std::abs(a.y) < std::abs(b.y);
    }
};

// Ordering for max_element: larger squared length.
struct CMaxLengthVec {
    bool operator()(const tagEDGEPOINT& a, const tagEDGEPOINT& b) const {
        return int64_t(a.x) * a.x + int64_t(a.y) * a.y < int64_t(b.x) * b.x + int64_t(b.y) * b.y;
    }
};

// Summing step for accumulate: x and y separately.
struct CSumPVec {
    tagEDGEPOINT operator()(const tagEDGEPOINT& acc, const tagEDGEPOINT& p) const {
        return {acc.x + p.x, acc.y + p.y};
    }
};

// Ordering for min_element over a profile: negative entries (no edge) count as 500000.
struct CMinEx {
    static int32_t key(int32_t v) { return v < 0 ? 500000 : v; }
    bool operator()(int32_t a, int32_t b) const { return key(a) < key(b); }
};

// Ordering for max_element over runs of indexes: the run with more indexes is larger.
struct CIndexesMax {
    bool operator()(const std::vector<int32_t>& a, const std::vector<int32_t>& b) const {
        return a.size() < b.size();
    }
};
