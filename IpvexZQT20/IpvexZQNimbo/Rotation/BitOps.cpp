/*
 * Mirrors and transposes packed one-bit pixels, with a byte-reversal table built at compile time
 * behind both reverseBits and mirrorLine.
 */
#include "Rotation/BitOps.h"

#include <algorithm>
#include <array>

namespace Kdi::Ipvex::BitOps {

namespace {
constexpr std::array<uint8_t, 256> makeReverseTable() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b)) r |= 0x80 >> b;
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kReverse = makeReverseTable();
}  // namespace

uint8_t reverseBits(uint8_t v) { return kReverse[v]; }

void mirrorLine(uint8_t* line, int64_t sync, int64_t width) {
    if (sync <= 0) return;
    std::reverse(line, line + sync);
    for (int64_t k = 0; k < sync; ++k) line[k] = kReverse[line[k]];
    // The reversal moved the padding to the front, so the line must go left by that much: 10
    // pixels in 4 bytes leave 22 bits, that is 2 whole bytes and 6 bits.
    int64_t shift = sync * 8 - width;
    if (shift <= 0) return;
    const int64_t bytes = shift / 8;
    const int bits = static_cast<int>(shift % 8);
    if (bytes > 0) {
        std::copy(line + bytes, line + sync, line);
        std::fill(line + sync - bytes, line + sync, 0);
    }
    if (bits > 0) {
        for (int64_t k = 0; k < sync; ++k) {
            // The following byte is read before it is shifted itself, and zeros enter at the
            // line's end.
            uint8_t next = k + 1 < sync ? line[k + 1] : 0;
            line[k] = static_cast<uint8_t>(line[k] << bits | next >> (8 - bits));
        }
    }
}

void transpose8(const uint8_t in[8], uint8_t out[8]) {
    uint64_t x = 0;
    // The block is packed with row 0 in the top byte; the three steps below then swap single bits,
    // 2x2 blocks and 4x4 blocks across the diagonal.
    for (int r = 0; r < 8; ++r) x |= static_cast<uint64_t>(in[r]) << (56 - 8 * r);
    uint64_t t;
    t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x = x ^ t ^ (t << 28);
    for (int c = 0; c < 8; ++c) out[c] = static_cast<uint8_t>(x >> (56 - 8 * c));
}

}  // namespace Kdi::Ipvex::BitOps
