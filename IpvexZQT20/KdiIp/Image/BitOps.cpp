/*
 * Copies, sets and compares runs of bits or bytes in rows that may carry padding. The bit routines
 * use whole-byte operations where alignment allows and fall back to GetBit and PutBit for the
 * rest.
 */
#include "Image/BitOps.h"

#include <cstddef>
#include <cstring>

void MemStepCopy(unsigned char* dst, const unsigned char* src, int32_t bytes, int32_t rows, int32_t dstStep,
                 int32_t srcStep) {
    if (bytes <= 0 || rows <= 0) return;
    // Without gaps on either side the block is contiguous, so a single move also copes with
    // overlapping blocks.
    if (dstStep == bytes && srcStep == bytes) {
        std::memmove(dst, src, static_cast<size_t>(bytes) * static_cast<size_t>(rows));
        return;
    }
    for (int32_t r = 0; r < rows; ++r)
        std::memmove(dst + static_cast<ptrdiff_t>(r) * dstStep, src + static_cast<ptrdiff_t>(r) * srcStep,
                     static_cast<size_t>(bytes));
}

int GetBit(const unsigned char* row, int32_t bit) { return (row[bit >> 3] >> (7 - (bit & 7))) & 1; }

void PutBit(unsigned char* row, int32_t bit, bool on) {
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (bit & 7));
    if (on)
        row[bit >> 3] |= mask;
    else
        row[bit >> 3] &= static_cast<unsigned char>(~mask);
}

// For first 6 and count 13, bits 6 and 7 are written singly, bits 8 to 15 as one byte, and bits 16
// to 18 singly again.
void BitSet(unsigned char* row, int32_t first, bool on, int32_t count) {
    if (count <= 0) return;
    int32_t bit = first;
    int32_t left = count;
    // Leading bits up to a byte boundary, whole bytes, then trailing bits.
    while (left > 0 && (bit & 7) != 0) {
        PutBit(row, bit++, on);
        --left;
    }
    if (left >= 8) {
        std::memset(row + (bit >> 3), on ? 0xFF : 0x00, static_cast<size_t>(left >> 3));
        bit += left & ~7;
        left &= 7;
    }
    while (left-- > 0) PutBit(row, bit++, on);
}

void BitStepCopy(unsigned char* dst, int32_t dstBit, const unsigned char* src, int32_t srcBit, int32_t width,
                 int32_t height, int32_t dstStep, int32_t srcStep) {
    if (width <= 0 || height <= 0) return;
    // Byte copying needs both starts and the width to be multiples of 8; otherwise neighbouring
    // bits would be overwritten.
    if ((dstBit & 7) == 0 && (srcBit & 7) == 0 && (width & 7) == 0) {
        MemStepCopy(dst + (dstBit >> 3), src + (srcBit >> 3), width >> 3, height, dstStep, srcStep);
        return;
    }
    for (int32_t r = 0; r < height; ++r) {
        unsigned char* d = dst + static_cast<ptrdiff_t>(r) * dstStep;
        const unsigned char* s = src + static_cast<ptrdiff_t>(r) * srcStep;
        // The target bits are cleared first and only ones are written afterwards, so on this path
        // source and target bits must not overlap.
        BitSet(d, dstBit, false, width);
        for (int32_t i = 0; i < width; ++i)
            if (GetBit(s, srcBit + i)) PutBit(d, dstBit + i, true);
    }
}

int MemBitCmp(const unsigned char* a, const unsigned char* b, int32_t bits) {
    if (bits <= 0) return 0;
    const int32_t bytes = bits / 8;
    if (bytes > 0) {
        const int c = std::memcmp(a, b, static_cast<size_t>(bytes));
        if (c != 0) return c;
    }
    const int32_t rest = bits % 8;
    if (rest == 0) return 0;
    // Keeps the top rest bits: for rest 3, 0xFF00 >> 3 is 0x1FE0 and the mask 0xE0. Bits beyond
    // the compared range cannot affect the result.
    const unsigned mask = (0xFF00u >> rest) & 0xFFu;
    const unsigned x = a[bytes] & mask;
    const unsigned y = b[bytes] & mask;
    if (x == y) return 0;
    return x > y ? 1 : -1;
}
