// Bit-level helpers for bi-level lines (leftmost pixel in the most significant bit).
#pragma once

#include <cstdint>

namespace Kdi::Ipvex::BitOps {

// The bits of a byte in reverse order.
uint8_t reverseBits(uint8_t v);

// Mirrors one bi-level line of `sync` bytes holding `width` pixels in place: bytes and bits
// reversed, then shifted left so the padding returns to the end of the line.
void mirrorLine(uint8_t* line, int64_t sync, int64_t width);

// Transposes an 8x8 bit block: in[r] holds row r (column 0 in the MSB); out[c] receives
// column c (row 0 in the MSB).
void transpose8(const uint8_t in[8], uint8_t out[8]);

}  // namespace Kdi::Ipvex::BitOps
