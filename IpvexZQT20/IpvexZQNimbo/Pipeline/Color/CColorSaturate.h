// Colour saturation: repaints the page's background in one colour through the algorithm
// layer's saturation engine (detect the background, repaint it, release the engine, all in
// one call), in the page's own buffer. Whole pages only; the band calls answer 1.
#pragma once

#include "Core/CWholePageStep.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CColorSaturate : public Kdi::Ipvex::CWholePageStep {
public:
    // The engine's second tuning value: the per-sample difference that marks an edge.
    static constexpr int32_t kEdgeLevel = 16;

    const char* getName() const override { return "ColorSaturate"; }
    int IP(CImg& image) override;
    // No record: 0 whatever is passed.
    int setInfo(CImg&, void*) override { return RTN_OK; }

    // Runs the engine with `operation` over the whole page: 0; 2 for a page that is not
    // 8 bits per sample or an engine failure; 3 when the engine runs out of memory. An empty
    // page is left alone with 0.
    int ColorSaturate(CImg& image, int32_t operation);
};

}  // namespace Kdi::Ipvex::ZQNimbo
