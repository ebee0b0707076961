// 24-bit image with the three samples of a pixel side by side, channel 0 first.
#pragma once

#include "Detection/Image/CImg.h"

class IPVEX_EXPORT CColorImg : public CImg {
public:
    void put(int32_t x, int32_t y, uint32_t value) override;
    uint32_t get(int32_t x, int32_t y) const override;
    CImg* binary(int32_t threshold) const override;  // black where channel 1 < threshold
    CImg* gray() const override;                     // channel 1
    CImg* color() const override;                    // a copy
    int32_t black(int32_t x, int32_t y, int32_t threshold) const override;  // channel 1 decides
    // Appends other->color() below the lines added so far (see CGrayImg::add).
    void add(const CImg* other) override;
};
