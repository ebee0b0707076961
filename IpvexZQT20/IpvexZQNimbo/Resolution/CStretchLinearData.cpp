/*
 * Interpolates a line linearly between neighbouring input pixels, first computing all positions
 * with makeLinearCountTable and then blending two pixels per output; derived stretchers reuse
 * stretchLinear with another stride or for a line's tail.
 */
#include "Resolution/CStretchLinearData.h"

#include <vector>

namespace Kdi::Ipvex {

int32_t CResolutionConvertNormal::CStretchLinearData::StretchDataProc(unsigned char* dst, int32_t dstCount,
                                                                      const unsigned char* src,
                                                                      int32_t srcCount, const int32_t*) {
    return stretchLinear(dst, dstCount, src, srcCount, 1);
}

int32_t CResolutionConvertNormal::CStretchLinearData::stretchLinear(unsigned char* dst, int32_t dstCount,
                                                                    const unsigned char* src,
                                                                    int32_t srcCount, int32_t stride) {
    if (dstCount < 1 || !dst || !src || srcCount < 1) return -1;
    const int64_t step = stride;
    if (dstCount >= 2) {
        std::vector<int32_t> pos(static_cast<std::size_t>(dstCount));
        makeLinearCountTable(pos.data(), dstCount, srcCount);
        for (int32_t i = 0; i + 1 < dstCount; ++i) {
            // q is the left input pixel and r the weight of its right neighbour, out of
            // LINER_UNIT.
            const int32_t q = pos[i] / LINER_UNIT;
            const int32_t r = pos[i] % LINER_UNIT;
            const int32_t a = src[q * step];
            // q + 1 stays inside the line: positions below the last are under src - 1.
            const int32_t b = r ? src[(q + 1) * step] : a;
            // Adding half a unit rounds to the nearest value instead of down.
            dst[i * step] = static_cast<unsigned char>(((LINER_UNIT - r) * a + r * b + LINER_UNIT / 2) / LINER_UNIT);
        }
    }
    // The last pixel is copied outside the loop, so it needs no right neighbour; a one-pixel
    // output takes this value alone.
    dst[(dstCount - 1) * step] = src[(srcCount - 1) * step];
    return 0;
}

}  // namespace Kdi::Ipvex
