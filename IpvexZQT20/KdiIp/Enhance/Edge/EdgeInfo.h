// The edge-emphasis parameter record, its sizes and the image kinds the handle word names
// before a kernel exists.
//
// One record serves one page: the caller fills the size, the level (or the parameter block),
// lines consumed 0 and, in the handle form, the image kind; the functions keep the kernel in
// the handle word and the band phase in the lines-consumed word, which must come back
// unchanged with the next band.
#pragma once

#include <cstddef>
#include <cstdint>

struct tagEDGEINFO {
    uint32_t dwSize;     // EDGEINFO_SIZE_OLD, EDGEINFO_SIZE_HANDLE or more, EDGEINFO_SIZE_PARAM
    int32_t lLevel;      // level code; not read when the parameter block is in use
    int32_t lLines;      // lines consumed (the kernel's phase); 0 at the start of a page
    uintptr_t hEdge;     // image kind (EDGEKIND_*) before the first start, then the kernel
    uint8_t bParam;      // nonzero selects the parameter block (read only in the full size)
    int32_t lParam[6];   // upper threshold, multiplier, divisor; lower threshold, multiplier, divisor
};

// The older form: size, level and lines consumed, no handle (process-wide buffers).
inline constexpr uint32_t EDGEINFO_SIZE_OLD = static_cast<uint32_t>(offsetof(tagEDGEINFO, lLines) + sizeof(int32_t));
// The smallest handle form: up to and including the handle word.
inline constexpr uint32_t EDGEINFO_SIZE_HANDLE = static_cast<uint32_t>(offsetof(tagEDGEINFO, hEdge) + sizeof(uintptr_t));
// The form with the parameter block.
inline constexpr uint32_t EDGEINFO_SIZE_PARAM =
    static_cast<uint32_t>(offsetof(tagEDGEINFO, lParam) + sizeof(tagEDGEINFO::lParam));

// Image kinds in the handle word before a kernel is made. Values below EDGEKIND_LIMIT are
// never kernel objects.
enum : uintptr_t {
    EDGEKIND_AUTO = 0,        // EdgeFuncStartEx puts the source's lSpp here and makes the kernel
    EDGEKIND_GRAY = 1,        // 8-bit, one sample per pixel
    EDGEKIND_LINE_ORDER = 3,  // 8-bit colour in line order: one grey kernel per colour line
    EDGEKIND_PIXEL_ORDER = 5, // 8-bit colour, samples of a pixel side by side
    EDGEKIND_LIMIT = 256,
};

// Level codes beside 1 to 10: the family sits in bits 9 to 11, the strength in the low bits.
inline constexpr int32_t EDGELEVEL_COLOR_V2 = 0x200;    // + 1 … 5, pixel-order colour
inline constexpr int32_t EDGELEVEL_MS = 0x400;          // + 1 … 5, grey five-column kernel
inline constexpr int32_t EDGELEVEL_MS_GRAY = 0xC00;     // + 1 … 5, grey five-column kernel

// Defaults of the parameter block, used when either divisor is 0.
inline constexpr int32_t EDGEPARAM_DEFAULT[6] = {255, 1, 16, 192, 1, 32};
