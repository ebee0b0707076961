// The line store of the halftone variant. It hands on exactly the lines the plain store
// does; it also builds a colour-class map for every 15-bit colour (1: reddish, R ≥ G ≥ B;
// 2: bluish, R ≤ G ≤ B; 0: other) and offers a softening step over it.
#pragma once

#include <vector>

#include "Analysis/Color/CStoreLine.h"

class CStoreLine2 : public CStoreLine {
public:
    void option_init(const uint8_t* table, int32_t n, uint8_t dark, uint32_t fill) override;
    // The class of a pixel in the map.
    uint8_t ColorClass(const uint8_t* p) const;
    // Softens a pixel and its partner below when their classes add up to 3: every sample
    // becomes (2 × itself + the two others) / 4.
    void Soften(uint8_t* p, uint8_t* below) const;
    const std::vector<uint8_t>& Map() const { return m_map; }

private:
    std::vector<uint8_t> m_map;
};
