// A detector whose first, middle and last band steps are one call with the step's number
// (1, 2 or 3), as the inner detectors of methods 8 and 11 handle them.
#pragma once

#include <cstdint>

#include "Detection/Interface/CDetectSlantAndSizeBase.h"

class IPVEX_EXPORT CBandStepDetector : public CDetectSlantAndSizeBase {
public:
    int32_t FirstProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t MidProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t LastProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;

protected:
    static constexpr int32_t kFirstBand = 1, kMidBand = 2, kLastBand = 3;
    virtual int32_t band(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record, int32_t step) = 0;
};
