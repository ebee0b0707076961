// The binarisation parameter record and the method numbers.
//
// A page may be binarised in strips: the caller keeps the record between calls and leaves
// the line count as the previous call wrote it; at the start of the next page it sets the
// line count to 0. The full form keeps the binariser object in the record (created on first
// use, released with ReleaseBinalizeHandle); the older form without the handle uses the
// process-wide objects of the BFunc table.
#pragma once

#include <cstddef>
#include <cstdint>

class CBFunc;

struct tagBINFUNCINFO {
    uint32_t dwSize;           // BINFUNCINFO_SIZE, or BINFUNCINFO_SIZE_NOHANDLE for the table form
    uint32_t dwMethod;         // BINMETHOD_*
    int32_t lSliceLevel;       // threshold of a page's first strip; methods 8, 10: first tuning value
    int32_t lSliceLevelInUse;  // used once the line count is not 0, written back after every call;
                               // methods 8, 10: second tuning value (set again before each call)
    int32_t lLineCount;        // 0 at a page start; every call adds the lines it processed
    CBFunc* hHandle;           // full form only: the binariser object
};

// The record carries the object pointer, so its sizes follow this platform's layout.
inline constexpr uint32_t BINFUNCINFO_SIZE = static_cast<uint32_t>(sizeof(tagBINFUNCINFO));
// The older form ends with the line count (20 bytes).
inline constexpr uint32_t BINFUNCINFO_SIZE_NOHANDLE =
    static_cast<uint32_t>(offsetof(tagBINFUNCINFO, lLineCount) + sizeof(int32_t));

enum : uint32_t {
    BINMETHOD_FIXED = 0,          // 8-bit grey: dark below the slice level
    BINMETHOD_ERROR_DIFFUSION = 1,
    BINMETHOD_ASC = 2,            // rectangle call does nothing; line call as method 0
    BINMETHOD_LINE_AE = 3,        // as method 2
    BINMETHOD_MONOCHROME = 4,     // 8-bit colour: dark when the weighted grey is below the level
    BINMETHOD_MEDIAN = 5,         // 9 × 9 local median as the threshold
    BINMETHOD_QUORUM = 6,         // 8-bit colour: dark when all three samples are below the level
    BINMETHOD_ADAPT_REGION = 8,
    BINMETHOD_EXTRACT_EDGE = 10,
    BINMETHOD_DOUBLE = 11,        // output twice as wide and high, 2 × 2 blocks
    BINMETHOD_DOUBLE_LINEAR = 12,
    BINMETHOD_DOUBLE_CUBIC = 13,
};
