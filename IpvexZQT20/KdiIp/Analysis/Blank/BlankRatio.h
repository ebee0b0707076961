// Fractions of the blank-page measure: compared by cross products in 64 bits.
#pragma once

#include <concepts>
#include <cstdint>

#include "IpvexExport.h"

struct tagLONGRAT {
    int32_t num;
    int32_t den;
};
struct tagSHORTRAT {
    int16_t num;
    int16_t den;
};

// Halves both terms together until both lie within 0..32767 (negative terms count as 0).
IPVEX_EXPORT tagSHORTRAT ToSHORTRAT(const tagLONGRAT& r);
IPVEX_EXPORT tagLONGRAT ToLONGRAT(const tagSHORTRAT& r);
// The packed form: numerator in the low 16 bits, denominator in the high 16 bits.
inline uint32_t PackSHORTRAT(const tagSHORTRAT& r) {
    return static_cast<uint16_t>(r.num) | (static_cast<uint32_t>(static_cast<uint16_t>(r.den)) << 16);
}
inline tagSHORTRAT UnpackSHORTRAT(uint32_t v) {
    return {static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>(v >> 16)};
}

template <class T>
concept KdiRatio = std::same_as<T, tagLONGRAT> || std::same_as<T, tagSHORTRAT>;

// a/b against c/d as a × d against c × b.
template <KdiRatio A, KdiRatio B>
int64_t RatCompare(const A& a, const B& b) {
    return static_cast<int64_t>(a.num) * b.den - static_cast<int64_t>(b.num) * a.den;
}
template <KdiRatio A, KdiRatio B> bool operator<(const A& a, const B& b) { return RatCompare(a, b) < 0; }
template <KdiRatio A, KdiRatio B> bool operator>(const A& a, const B& b) { return RatCompare(a, b) > 0; }
template <KdiRatio A, KdiRatio B> bool operator<=(const A& a, const B& b) { return RatCompare(a, b) <= 0; }
template <KdiRatio A, KdiRatio B> bool operator>=(const A& a, const B& b) { return RatCompare(a, b) >= 0; }
template <KdiRatio A, KdiRatio B> bool operator==(const A& a, const B& b) { return RatCompare(a, b) == 0; }
template <KdiRatio A, KdiRatio B> bool operator!=(const A& a, const B& b) { return RatCompare(a, b) != 0; }
