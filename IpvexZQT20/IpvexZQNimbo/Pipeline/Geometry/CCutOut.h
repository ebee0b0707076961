// Cut-out: the wanted output area taken from a finished page when neither deskew nor
// automatic size is on. A source rectangle is copied to a destination position of a new page
// of the output size; whatever the copy does not cover gets the platen colour of the side's
// shading step (zero without one). 8-bit pixel-order pages only.
#pragma once

#include "Core/CWholePageStep.h"
#include "Pipeline/Geometry/GeometryRecords.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CCutOut : public Kdi::Ipvex::CWholePageStep {
public:
    CCutOut();
    const char* getName() const override { return "CutOut"; }
    // 2 for a null record or a size word other than CUTOUTINFO_SIZE.
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override { return CutOut(image); }

    // 0 (also for an output height of 0 or an empty page: nothing to do); 2 for a page that is
    // not 8-bit pixel order or an output that cannot be made; 3 no memory. The page is
    // replaced only on success.
    int CutOut(CImg& page);

private:
    tagCUTOUTINFO m_info;
};

}  // namespace Kdi::Ipvex::ZQNimbo
