// Method 10: marks the edges of an 8-bit grey picture. Every 8 × 8 block (BlockInfo.h) of
// strong contrast, or textured with at least moderate contrast, sets the 4 × 4 square of
// destination pixels at its origin; nothing is cleared. Blocks are examined in pairs of
// columns, so with an odd number of block columns the last one is never examined. Tuning
// as method 8 (CBFuncAdaptRegion.h); failures store 14 in the last-error word.
#pragma once

#include "Binarization/CBFuncAdaptRegion.h"
#include "Image/CImageInfo.h"

namespace ExtractEdge {
// Sets the squares of the edge blocks: G > 8a, or V > 8d and G > 8c (b is not used).
IPVEX_EXPORT void IpDetectEdgeInfo(CImageInfo& dst, const CImageInfo& src, int32_t a, int32_t b, int32_t c,
                                   int32_t d);
// False for a source that is not 8-bit grey. Under 8 pixels either way: a fixed-level image
// replaces the handle's view and the caller's destination is left as it was.
IPVEX_EXPORT bool ExtractEdge(CImageInfoPtr& dst, CImageInfoPtr& src, int32_t p1, int32_t p2, int32_t p3,
                              int32_t p4, int32_t p5, int32_t p6);
}  // namespace ExtractEdge

class IPVEX_EXPORT CBFuncExtractEdge : public CBFuncAdaptRegion {
public:
    using CBFunc::Rect;
    void Rect() override;
};
