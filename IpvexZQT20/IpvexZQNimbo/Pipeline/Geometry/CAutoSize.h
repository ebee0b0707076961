// Automatic size: the page cut to the detected document rectangle, without turning it.
#pragma once

#include "Core/CWholePageStep.h"
#include "Pipeline/Geometry/GeometryRecords.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CAutoSize : public CWholePageStep {
public:
    CAutoSize();
    const char* getName() const override { return "AutoSize"; }
    // A null record: 0, nothing taken (the rectangle kept from before stays). A bi-level page:
    // 1. Otherwise the rectangle is copied; its size word is not tested.
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override { return AutoSize(image); }

    // The rectangle is clipped to the page (a negative left or top starts at 0 and keeps the
    // width). 0 (an empty page is left alone); 2 for a rectangle that starts beyond the page
    // or leaves nothing; 3 no memory. The page is replaced only on success.
    int AutoSize(CImg& page);

private:
    tagAUTOSIZEINFO m_info;
};

}  // namespace Kdi::Ipvex
