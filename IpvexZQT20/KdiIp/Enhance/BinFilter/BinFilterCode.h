// Nine-bit neighbourhood codes of 1-bit rows: bit 8 upper left, 7 up, 6 upper right, 5 left,
// 4 the pixel, 3 right, 2 lower left, 1 down, 0 lower right.
#pragma once

#include <cstdint>

struct BinRows {
    const uint8_t* upper;
    const uint8_t* centre;
    const uint8_t* lower;
    int32_t bits;    // pixels inside the rows
    int left;        // value of the pixels left of the rows
    int right;       // value of the pixels right of the rows

    int Bit(const uint8_t* row, int32_t x) const {
        if (x < 0) return left;
        if (x >= bits) return right;
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    // Column x as the right-hand column of a code (bits 6, 3 and 0).
    uint32_t Column(int32_t x) const {
        return static_cast<uint32_t>(Bit(upper, x) << 6 | Bit(centre, x) << 3 | Bit(lower, x));
    }
    // The code of x + 1 from the code of x: the window moves one column right.
    uint32_t Next(uint32_t code, int32_t x) const { return ((code << 1) & 0x1B6u) | Column(x + 2); }
    uint32_t Code(int32_t x) const {
        return static_cast<uint32_t>(Bit(upper, x - 1) << 8 | Bit(upper, x) << 7 | Bit(upper, x + 1) << 6 |
                                     Bit(centre, x - 1) << 5 | Bit(centre, x) << 4 | Bit(centre, x + 1) << 3 |
                                     Bit(lower, x - 1) << 2 | Bit(lower, x) << 1 | Bit(lower, x + 1));
    }
};
