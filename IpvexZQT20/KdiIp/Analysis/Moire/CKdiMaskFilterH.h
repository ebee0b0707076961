// The horizontal mask alone: every pixel of every line replaced by its mask value, the line's
// ends padded with copies of its first and last pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "Analysis/Moire/ReduceMoire.h"

class CKdiMaskFilterH {
public:
    explicit CKdiMaskFilterH(const KdiMoireMask& mask);
    // dst and src share lSync; returns MOIRE_ERR_SIZE for images it does not take.
    int Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src);

private:
    std::vector<int16_t> m_taps;
    KdiMoireMask m_mask;
    std::vector<unsigned char> m_pad;
};
