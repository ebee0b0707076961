/*
 * Flips the bits of single-sample pages line by line, leaving the padding after the pixel bytes
 * alone.
 */
#include "Pipeline/Enhance/CInverse.h"

namespace Kdi::Ipvex {

void CInverse::Reverse(uint8_t* dst, const uint8_t* src, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
}

int CInverse::Inverse(CImg& image) {
    if (image.isNull()) return RTN_OK;
    if (image.getSpp() != 1) return RTN_PAR;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    // A bi-level line is rounded up to whole bytes: 10 pixels give (10 + 7) / 8 = 2.
    const size_t bytes = d.lBps == 8 ? static_cast<size_t>(d.lWidth) : (static_cast<size_t>(d.lWidth) + 7) / 8;
    for (int32_t y = 0; y < d.lHeight; ++y) {
        uint8_t* line = d.pImage + static_cast<int64_t>(y) * d.lSync;
        Reverse(line, line, bytes);
    }
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
