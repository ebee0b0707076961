// The resolution-detection step: finds the resolution at which the page's content still
// carries detail (for the automatic-resolution feature) with the algorithm layer's
// resolution detection, and writes it into a word the pipeline names. The page itself is not
// changed; the pipeline converts it afterwards.
//
// The step takes whole pages only (run it in the controller's whole-page mode).
#pragma once

#include <cstdint>

#include "Core/CWholePageStep.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

// The step's record. It carries a pointer, so its size word is DETECTRESSTEP_SIZE.
struct tagDETECTRESSTEP {
    uint32_t ulSize;
    int32_t* pResolution;    // receives the detected resolution; may be null
    int32_t lTopMargin;      // lines left out at the top (0: none)
    int32_t lBottomMargin;
    int32_t lLeftMargin;     // pixels left out at the left (0: none)
    int32_t lRightMargin;
};
inline constexpr uint32_t DETECTRESSTEP_SIZE = sizeof(tagDETECTRESSTEP);

class IPVEX_EXPORT CDetectRes : public CWholePageStep {
public:
    const char* getName() const override { return "DetectRes"; }
    int IP(CImg& image) override { return DetectRes(image); }
    // 0, or 2 for a null record or a size other than DETECTRESSTEP_SIZE.
    int setInfo(CImg& image, void* info) override;

    // 0 with the resolution written; 1 for a page whose x and y resolutions differ (nothing
    // written); 2 when the detector fails for any reason, memory included (nothing written).
    int DetectRes(CImg& image);

    const tagDETECTRESSTEP& record() const { return m_info; }

private:
    tagDETECTRESSTEP m_info{};
};

}  // namespace Kdi::Ipvex
