/*
 * Fills the position table used for linear interpolation, spreading dst points evenly over src
 * pixels: 5 source and 3 output pixels give 0, 2 and 4 times LINER_UNIT.
 */
#include "Resolution/CStretchDataCore.h"

namespace Kdi::Ipvex {

CResolutionConvertNormal::CStretchDataCore::~CStretchDataCore() = default;

void CResolutionConvertNormal::CStretchDataCore::makeLinearCountTable(int32_t* positions, int32_t dst,
                                                                      int32_t src) const {
    if (!positions || src < 1 || dst < 2) return;
    for (int32_t i = 0; i < dst; ++i)
        positions[i] = static_cast<int32_t>(static_cast<int64_t>(i) * LINER_UNIT * (src - 1) / (dst - 1));
}

}  // namespace Kdi::Ipvex
