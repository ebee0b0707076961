// Methods 4 and 6: 8-bit colour (pixel or line order) to bi-level. Method 4 marks a pixel
// dark when its weighted grey (GrayTables.h) is below the slice level; method 6 only when
// each of its three samples is below it. Both take only a source of 8 bits × 3 samples and a
// destination of 1 bit × 1 sample.
#pragma once

#include "Binarization/CBFunc.h"

class IPVEX_EXPORT CBFuncToMonoChrome : public CBFunc {
public:
    using CBFunc::Start;
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) override;
    // The line call checks the kinds as well: a grey line read as colour would run past it.
    void Line(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) override;
    using CBFunc::Line;
    void Line() override;

protected:
    static bool KindsTaken(const tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);
    virtual bool Dark(uint8_t r, uint8_t g, uint8_t b) const;
};

class IPVEX_EXPORT CBFuncQuorin : public CBFuncToMonoChrome {
protected:
    bool Dark(uint8_t r, uint8_t g, uint8_t b) const override;
};
