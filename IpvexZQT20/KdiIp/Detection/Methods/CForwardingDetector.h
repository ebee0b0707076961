// A detector that picks an inner detector when it is set up and hands every later step to
// it: methods 8 and 11 choose by the record which detector does the work. Each step answers
// 1 while there is no inner detector.
#pragma once

#include <memory>

#include "Detection/Methods/CBandStepDetector.h"

class IPVEX_EXPORT CForwardingDetector : public CBandStepDetector {
public:
    int32_t ResultProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;

protected:
    int32_t band(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record, int32_t step) override;

    std::unique_ptr<CDetectSlantAndSizeBase> m_inner;
};
