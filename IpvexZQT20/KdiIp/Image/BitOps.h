// Bit and byte copy helpers of the algorithm layer. Bits are numbered from the most
// significant bit of a row's first byte; a row step is the distance in bytes from one row to
// the next.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

// Copies rows rows of bytes bytes; one copy of bytes × rows when both steps equal bytes.
IPVEX_EXPORT void MemStepCopy(unsigned char* dst, const unsigned char* src, int32_t bytes, int32_t rows,
                              int32_t dstStep, int32_t srcStep);
// Copies a width × height block of bits from bit srcBit of each source row to bit dstBit of
// each destination row; the other destination bits keep their values.
IPVEX_EXPORT void BitStepCopy(unsigned char* dst, int32_t dstBit, const unsigned char* src, int32_t srcBit,
                              int32_t width, int32_t height, int32_t dstStep, int32_t srcStep);
// Sets (on) or clears count bits of row from bit first on.
IPVEX_EXPORT void BitSet(unsigned char* row, int32_t first, bool on, int32_t count);
IPVEX_EXPORT int GetBit(const unsigned char* row, int32_t bit);
IPVEX_EXPORT void PutBit(unsigned char* row, int32_t bit, bool on);
// Compares bits / 8 bytes (their byte comparison when it differs), then the top bits % 8
// bits of the next byte: 0 equal, 1 when a's are greater, -1 when smaller.
IPVEX_EXPORT int MemBitCmp(const unsigned char* a, const unsigned char* b, int32_t bits);
