// Horizontal decimation alone: per line, the pixels whose spread entry is not 0, once each.
#pragma once

#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"

class CKdiResolutionConvertH {
public:
    CKdiResolutionConvertH(int32_t srcWidth, int32_t dstWidth);
    // Returns -4 (MOIRE_ERR_SIZE) for images it does not take, including a dst whose width
    // differs from the number of pixels kept.
    int Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);

private:
    std::vector<uint16_t> m_xTable;
    int32_t m_nKept = 0;
};
