// A detector that picks an inner detector when it is set up and hands every later step to
// it: methods 8 and 11 choose by the record which detector does the work. Each step answers
// 1 while there is no inner detector.
#pragma once

#include <memory>

#include "Detection/Interface/CDetectSlantAndSizeBase.h"

class IPVEX_EXPORT CForwardingDetector : public CDetectSlantAndSizeBase {
public:
    int32_t FirstProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t MidProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t LastProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    int32_t ResultProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;

protected:
    std::unique_ptr<CDetectSlantAndSizeBase> m_inner;
};
