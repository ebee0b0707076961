// Small value types and result codes shared by the document-detection engines.
//
// Points and slant vectors are two signed 32-bit words: x is the pixel column, y the line
// number counted from the first line scanned. A slant (1, 0) means "no slant"; the engines
// keep both components non-negative and treat a vector and its quarter turn as the same
// rectangle.
#pragma once

#include <cstdint>

struct tagEDGEPOINT {
    int32_t x;
    int32_t y;
};
static_assert(sizeof(tagEDGEPOINT) == 8);

inline bool operator==(const tagEDGEPOINT& a, const tagEDGEPOINT& b) { return a.x == b.x && a.y == b.y; }

// Result codes of the engines' set-up and feeding calls. The high-bit codes are negative as
// signed words, so "stop at the first negative code" works on them.
namespace DetectCode {
constexpr int32_t kOk = 0;
constexpr int32_t kBadOrder = 13;  // half-empty band pair, bands out of order
constexpr int32_t kNotSupported = static_cast<int32_t>(0x80000001u);
constexpr int32_t kNoMemory = static_cast<int32_t>(0x80000002u);
constexpr int32_t kBadParameter = static_cast<int32_t>(0x80000003u);
constexpr int32_t kBadRecord = static_cast<int32_t>(0x80000008u);  // legacy functions: record or order
}  // namespace DetectCode
