// 24-bit image with planar lines: each line holds all channel-0 samples, then channel 1,
// then channel 2, each plane a third of the bytes per line. Every operation other than pixel
// access and the conversion to colour is that of CColorImg.
#pragma once

#include "Detection/Image/CColorImg.h"

class IPVEX_EXPORT CColorImg2 : public CColorImg {
public:
    void put(int32_t x, int32_t y, uint32_t value) override;
    uint32_t get(int32_t x, int32_t y) const override;
    // New side-by-side image with the planes interleaved.
    CImg* color() const override;

protected:
    int32_t pixelOrder() const override { return 1; }
};
