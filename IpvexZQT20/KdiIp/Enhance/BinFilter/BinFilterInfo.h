// The bi-level pattern filter's record and mode bits.
//
// The record keeps the filter objects from a page's first strip to its end; the lines-done
// word is set to 0 by BinFilterStart and grows by the rows each strip wrote.
#pragma once

#include <cstddef>
#include <cstdint>

class CBinFilter;

struct tagBINFILTERINFO {
    uint32_t dwSize;        // BINFILTERINFO_SIZE (not checked)
    uint32_t dwMode;        // BINFILTER_* bits
    int32_t lLinesDone;     // rows written so far on this page
    CBinFilter* pFilter;    // the filter (second pass in the two-pass mode)
    CBinFilter* pFilter1;   // first pass in the two-pass mode
};

inline constexpr uint32_t BINFILTERINFO_SIZE = static_cast<uint32_t>(sizeof(tagBINFILTERINFO));

enum : uint32_t {
    BINFILTER_FILL_NOTCH = 0x0001,   // a white pixel with black on three sides becomes black
    BINFILTER_CUT_BUMP = 0x0002,     // a black pixel sticking out of a black edge becomes white
    BINFILTER_FILL_PINHOLE = 0x0004, // a white pixel with eight black neighbours becomes black
    BINFILTER_CUT_DOT = 0x0008,      // a black pixel with eight white neighbours becomes white
    BINFILTER_OPEN_JOINT = 0x0100,   // a one-pixel black joint between two white pixels opens
    BINFILTER_CLOSE_GAP = 0x0200,    // a one-pixel white gap between two black pixels closes
    BINFILTER_LEVEL = 0x1000,        // level form: the low three bits give the level 1 to 6
    BINFILTER_LEVEL_BLACK = 0x2000,  // level form: remove black specks (else fill white ones)

    BINFILTER_ONE_PASS_BITS = 0x000F,
    BINFILTER_JOINT_BITS = 0x0300,
    BINFILTER_LEVEL_MASK = 0x0007,
};
