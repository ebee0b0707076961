// Builds the 32768-entry colour-class table of colour-gap correction from thirteen thresholds.
//
// Classes: bit 4 set marks a boundary (neutral classes 16 + 4 × level + hue, and 31 for a
// colour that never forms a gap); bit 4 clear is a coloured class that can form a gap (bits 0-1
// hue, bits 2-3 level).
#pragma once

#include <array>
#include <cstdint>

#include "Color/ColorGapCorrect.h"

class IPVEX_EXPORT CBuildDefColorGapMap {
public:
    using Thresholds = std::array<int32_t, 13>;

    // Thresholds from param when its size word is GAPPARAM_SIZE, else the defaults for the
    // y resolution.
    CBuildDefColorGapMap(int32_t resolution, const tagGAPPARAM* param);
    explicit CBuildDefColorGapMap(const Thresholds& t) : m_t(t) {}

    static Thresholds DefaultThresholds(int32_t resolution);

    // Fills table (32768 bytes); false (table untouched) when the resolution is below 1.
    bool Build(uint8_t* table) const;
    // Class of a packed colour (R in bits 0-7, G 8-15, B 16-23).
    uint8_t IsDoubtColor(uint32_t colour) const;

private:
    uint8_t IsMonoColor(int32_t r, int32_t g, int32_t b) const;
    uint8_t IsDoubtRed(int32_t r, int32_t g, int32_t b) const;
    uint8_t IsDoubtBlue(int32_t r, int32_t g, int32_t b) const;
    uint8_t IsDoubtGreen(int32_t r, int32_t g, int32_t b) const;
    int32_t T(int32_t n) const { return m_t[static_cast<size_t>(n - 1)]; }

    Thresholds m_t{};
    int32_t m_resolution = 1;
};
