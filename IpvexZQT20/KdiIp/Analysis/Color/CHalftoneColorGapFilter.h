// Blackens the rainbow-like runs that printed halftones leave in a reduced colour copy: a
// sequence of chromatic pixels, along a line or down a column, whose hue keeps turning the
// same way for more than a full turn.
#pragma once

#include <cstdint>

#include "Image/KdiImageInfo.h"

class CHalftoneColorGapFilter {
public:
    // Filters a 24-bit pixel-order image in place. 1 when done; 0 (image unchanged) for no
    // image, another pixel size, or no memory.
    int32_t FilterProcess(tagKDIIMAGEINFO* image);

    // Hue in 256 units of a full turn.
    static int32_t Hue(const uint8_t* p);

private:
    int32_t m_lUnused = 256;
    int32_t m_lChromaStep = 51;
};
