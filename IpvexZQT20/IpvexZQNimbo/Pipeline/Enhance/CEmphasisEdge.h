// Edge emphasis: sharpens (or softens) edges with the algorithm layer's edge kernels, in
// place, on a whole page or band by band. A kernel that needs the following lines to finish
// a line holds lines back: the first band comes back shorter, middle bands keep their
// height, and the last band (also an empty one) comes back with the held lines added.
// Grey pages use the grey kernels; colour pages in pixel order the per-channel colour
// kernels (the level raised by EDGELEVEL_COLOR_V2); colour in line order one grey kernel
// per colour line.
#pragma once

#include <cstdint>

#include "Core/CFirstBandRecordStep.h"
#include "Enhance/Edge/EdgeInfo.h"

namespace Kdi::Ipvex {

// The step's record, built by the chain for every call from tagEMPHASISEDGEINFO.
struct tagEMPHASISEDGESTEPINFO {
    int32_t lReserved[2];  // not read
    uint32_t ulSize;       // EMPHASISEDGESTEPINFO_SIZE
    int32_t lLevel;        // the edge kernel's level code
    uint8_t bParam;        // non-zero: lParam holds the kernel's parameters
    uint8_t Reserved[3];
    int32_t lParam[6];
};
static_assert(sizeof(tagEMPHASISEDGESTEPINFO) == 44);
inline constexpr uint32_t EMPHASISEDGESTEPINFO_SIZE = 44;

class IPVEX_EXPORT CEmphasisEdge : public CFirstBandRecordStep {
public:
    CEmphasisEdge();
    ~CEmphasisEdge() override;
    CEmphasisEdge(const CEmphasisEdge&) = delete;
    CEmphasisEdge& operator=(const CEmphasisEdge&) = delete;

    const char* getName() const override { return "EmphasisEdge"; }
    int IP(CImg& image) override { return EmphasisEdge(image); }
    int IPFirst(CImg& image) override { return EmphasisEdgeStart(image); }
    int IPMiddle(CImg& image) override;
    int IPLast(CImg& image) override;
    // 2 for a null record, a size word other than 44 or a level of 0; otherwise the kernel
    // for `image` is made: 0, or 2 when no kernel serves that level and image.
    int setInfo(CImg& image, void* info) override;

    // Results: 0; 2 when the kernel refuses or an image cannot be made; 3 out of memory.
    int EmphasisEdge(CImg& image);
    int EmphasisEdgeStart(CImg& band);
    int EmphasisEdgeCont(CImg& band);
    int EmphasisEdgeFinish(CImg& band);

    int createEmphasisEdgeHandle(CImg& image);
    void releaseEmphasisEdgeHandle();

    bool started() const { return m_edge.lLines != 0; }
    bool holdsKernel() const { return m_edge.hEdge >= EDGEKIND_LIMIT; }
    // Lines the kernel holds back after the first band.
    int32_t heldLines() const { return m_held.lHeight; }
    // The kernel's record as the next call passes it.
    const tagEDGEINFO& edgeRecord() const { return m_edge; }

private:
    int kernelFailure() const;

    tagEMPHASISEDGESTEPINFO m_info;
    tagEDGEINFO m_edge;
    Kdi::tagIMAGEINFO m_held;  // geometry of the first band; lHeight = lines held back
};

}  // namespace Kdi::Ipvex
