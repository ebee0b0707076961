// 1-bit image: bit 7 of each byte is the leftmost of its eight pixels; a set bit is black.
#pragma once

#include "Detection/Image/CImg.h"

class IPVEX_EXPORT CBinaryImg : public CImg {
public:
    void put(int32_t x, int32_t y, uint32_t value) override;
    uint32_t get(int32_t x, int32_t y) const override;
    CImg* binary(int32_t threshold) const override;  // a copy
    CImg* gray() const override;                     // null
    CImg* color() const override;                    // null
    // The bit decides; the threshold plays no part.
    int32_t black(int32_t x, int32_t y, int32_t threshold) const override;
    // The top-left w by h region with this image's bytes per line; x and y are not used.
    CImg* cutout(int32_t x, int32_t y, int32_t w, int32_t h) const override;
    void revers() override {}
    void add(const CImg*) override {}
};
