// Vertical decimation alone: the lines whose spread entry is not 0, once each, strip after
// strip.
#pragma once

#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"

class CKdiResolutionConvertV {
public:
    CKdiResolutionConvertV(int32_t srcHeight, int32_t dstHeight);
    // Copies the selected lines of the strip (the shorter of the two strides each) into dst
    // and sets dst's height to their number.
    int Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);
    int32_t LinesOut() const { return m_nOut; }

private:
    std::vector<uint16_t> m_yTable;
    int32_t m_nIn = 0;
    int32_t m_nOut = 0;
};
