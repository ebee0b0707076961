// Shadow removal: paints over the shadow that the paper's leading or trailing edge casts on
// the page, through the algorithm layer's shadow engine, in the page's own buffer. Whole
// pages only; the band calls answer 1. The engine's result is not used: a page where no
// shadow is found simply stays as it was.
#pragma once

#include <cstdint>

#include "Core/CWholePageStep.h"

namespace Kdi::Ipvex::ZQNimbo {

// Built by the pipeline from the side's shadow record, in lines of the page.
struct tagRMVSHADOWINFO {
    int32_t ulSize;       // 16
    int32_t lLength;      // the document's length; must be above 0
    int32_t lEdgeMargin;  // margin between the scan's start (or end) and the document
    uint8_t bTopEdge;     // 1: the edge is sought from the top downward; 0: from the bottom
    uint8_t Reserved[3];
};
static_assert(sizeof(tagRMVSHADOWINFO) == 16);
inline constexpr int32_t RMVSHADOWINFO_SIZE = 16;

class IPVEX_EXPORT CRmvShadow : public Kdi::Ipvex::CWholePageStep {
public:
    CRmvShadow();

    const char* getName() const override { return "RmvShadow"; }
    int IP(CImg& image) override { return RmvShadow(image); }
    // 2 for a null record, a size word other than 16 or a length of 0 or below.
    int setInfo(CImg& image, void* info) override;

    // Always 0.
    int RmvShadow(CImg& image);
    // The line where the engine expects the document's edge: the margin from the top, or
    // the length plus the margin from the bottom.
    int32_t edgeLine() const;

    const tagRMVSHADOWINFO& info() const { return m_info; }

    // A page read with one lamp lit (a simplex scan) shows the shadows of both the leading
    // and the trailing edge; the step then paints over the opposite edge's band as well.
    void setBothEdges(bool both) { m_bothEdges = both; }
    bool bothEdges() const { return m_bothEdges; }

private:
    tagRMVSHADOWINFO m_info;
    bool m_bothEdges = false;
};

}  // namespace Kdi::Ipvex::ZQNimbo
