// Slant-and-size method 11: both sides of a duplex sheet through the first-generation duplex
// engine, or one side through method 8 when no back side is announced.
#pragma once

#include <memory>

#include "Detection/Engines/CDetectSizeWithDuplex.h"
#include "Detection/Interface/CDetectSlantAndSizeBase.h"
#include "Detection/Methods/CBandStepDetector.h"
#include "Detection/Methods/CForwardingDetector.h"
#include "Detection/Methods/OneRadiateRecords.h"

// Engine codes seen by the caller: non-negative 0; negative with facility 7 its low 16 bits;
// any other negative 8.
IPVEX_EXPORT int32_t TranslateEngineCode(int32_t code);

// Both sides' band pairs through the duplex engine (the back band named by the record).
class IPVEX_EXPORT CDetectSlantAndSize_OneRadiate_With_Duplex_Main : public CBandStepDetector {
public:
    bool CanBandProcess() override { return false; }
    int32_t InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    // The front into the basic record, the back into the back result block, by the flags.
    int32_t ResultProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;

private:
    int32_t band(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record, int32_t step) override;
    std::unique_ptr<CDetectSizeWithDuplex> m_engine;
    CImg::tagIMGSET m_front{};
};

// Forwards to the duplex main detector or to method 8.
class IPVEX_EXPORT CDetectSlantAndSize_OneRadiate_With_Duplex : public CForwardingDetector {
public:
    bool CanBandProcess() override { return true; }
    // 87 for a null record (or a duplex record shorter than its form), 8 when the inner
    // detector cannot be had. Without a back side the record becomes a method-8 record.
    int32_t InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
};
