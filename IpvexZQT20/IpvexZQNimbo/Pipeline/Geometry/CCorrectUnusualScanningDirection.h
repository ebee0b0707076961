// Feeding-direction correction: a page that went through the feeder the other way round is
// cut to the document's length (the lines at the end of the scan go), turned by 180 degrees,
// and the side's detection and shadow records are brought into the turned page's coordinates.
#pragma once

#include "Core/CWholePageStep.h"
#include "Pipeline/Geometry/GeometryRecords.h"

namespace Kdi::Ipvex::ZQNimbo {

inline constexpr int32_t UNUSUALSCANNING_TURN180 = 2;

class IPVEX_EXPORT CCorrectUnusualScanningDirection : public Kdi::Ipvex::CWholePageStep {
public:
    CCorrectUnusualScanningDirection();
    const char* getName() const override { return "CorrectUnusualScanningDirection"; }
    // 2 for a null record; else the seven words are copied (there is no size word).
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override { return CorrectUnusualScanningDirection(image); }

    // Direction code 2 turns the page; any other code leaves it. 0, or the turn's code (the
    // length cut then stays).
    int CorrectUnusualScanningDirection(CImg& page);
    int CorrectUnusualScanningF180(CImg& page);

private:
    tagUNUSUALSCANNINGINFO m_info;
};

}  // namespace Kdi::Ipvex::ZQNimbo
