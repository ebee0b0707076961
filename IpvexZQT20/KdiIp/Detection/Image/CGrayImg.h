// 8-bit image: one byte per pixel.
#pragma once

#include "Detection/Image/CImg.h"

class IPVEX_EXPORT CGrayImg : public CImg {
public:
    void put(int32_t x, int32_t y, uint32_t value) override;  // the low byte
    uint32_t get(int32_t x, int32_t y) const override;
    CImg* binary(int32_t threshold) const override;  // null
    CImg* gray() const override;                     // a copy
    CImg* color() const override;                    // grey in all three channels
    int32_t black(int32_t x, int32_t y, int32_t threshold) const override;  // byte < threshold
    // Appends other->gray(): as many of its lines as still fit; the count of lines added
    // grows by its full height either way.
    void add(const CImg* other) override;
};
