// The first-generation duplex engine's filters: the shared shadow-edge profile and filters
// (Detection/Common) made in their first-generation style, so a bare filter behaves as the
// engine's own do (the runner makes its filters in the same style).
#pragma once

#include "Detection/Common/CShadowEdgeFilter.h"
#include "Detection/Engines/CDetectSizeWithDuplex.h"

class IPVEX_EXPORT CDetectSizeWithDuplex::CEdge : public CShadowEdgeProfile {
public:
    CEdge() : CShadowEdgeProfile(ShadowEdgeStyle::FirstGeneration) {}
};

// The line below the first dark run of a column.
class IPVEX_EXPORT CDetectSizeWithDuplex::CEdgeFlt_TopShadowEdge : public CTopShadowFilter {
public:
    CEdgeFlt_TopShadowEdge() : CTopShadowFilter(ShadowEdgeStyle::FirstGeneration) {}
};

// The line above the start of the last dark run of a column.
class IPVEX_EXPORT CDetectSizeWithDuplex::CEdgeFlt_BtmShadowEdge : public CBottomShadowFilter {
public:
    CEdgeFlt_BtmShadowEdge() : CBottomShadowFilter(ShadowEdgeStyle::FirstGeneration) {}
};
