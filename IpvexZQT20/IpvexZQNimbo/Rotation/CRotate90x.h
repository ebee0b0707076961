// Turns a whole page by a multiple of 90 degrees clockwise (the angle is reduced modulo
// 360, keeping its sign), or flips it upside down for -180. -90 and -270 are not
// supported. Band calls answer 1, so the chain runs this step in whole-page mode.
#pragma once

#include "Core/CWholePageStep.h"
#include "Rotation/RotationInfo.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CRotate90x : public CWholePageStep {
public:
    CRotate90x();
    const char* getName() const override { return "Rotate90x"; }
    // 2 for a null record, a size other than 8 or an angle that is not a multiple of 90.
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override;

private:
    int flipVertical(CImg& page);
    int turn180(CImg& page);
    int turnQuarter(CImg& page, bool clockwise);
    int turnQuarterBilevel(CImg& page, bool clockwise);

    tagROTATE90XINFO m_info;
};

}  // namespace Kdi::Ipvex
