// The flattened capability record: the stored form of a complete set of scan settings,
// kept as the data source's last settings and inside every favourite. 2532 bytes,
// version 1. Integers are little-endian in the width of their field, floats IEEE single
// precision in big-endian byte order, strings and tone tables the capability's whole item.
// Padding is written as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CapExport.h"

class CCapPool;

class KD_CAP_EXPORT CCapRecord {
public:
    static constexpr size_t kSize = 2532;
    static constexpr int32_t kVersion = 1;

    // The record of the pool's current values; version becomes 1.
    static std::vector<uint8_t> FlattenCapabilities(CCapPool* pool, int32_t* version);
    // Loads a record of version 1 into the pool with the value setters (no negotiation
    // side effects). Both resolutions take the X resolution; the rotated feeding
    // direction always comes back off. Every value is checked first: one outside its
    // capability's enumeration or range, or outside the limits the record keeps for a
    // one-value, puts that capability back to its default and is named on the log (Qt
    // warning); the other fields are restored as stored. Another version, or a record
    // shorter than kSize, changes nothing.
    static void UnflattenCapabilities(CCapPool* pool, const uint8_t* data, size_t size, int32_t version);
};
