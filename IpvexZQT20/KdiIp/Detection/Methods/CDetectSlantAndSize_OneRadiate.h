// Slant-and-size method 8: one side through the legacy function DetectSlantAndSize and the
// first-generation simplex engine. The outer detector band-processes and forwards every step
// to its inner back-shadow detector (1 when it has none).
#pragma once

#include <memory>

#include "Detection/Interface/CDetectSlantAndSizeBase.h"
#include "Detection/Legacy/LegacySlantAndSize.h"
#include "Detection/Methods/CBandStepDetector.h"
#include "Detection/Methods/CForwardingDetector.h"
#include "Detection/Methods/OneRadiateRecords.h"

// The legacy engine's commands: 0 set-up, the band steps as 1..3, 5 result, 4 release.
class IPVEX_EXPORT CDetectSlantAndSizeBackShadow : public CBandStepDetector {
public:
    ~CDetectSlantAndSizeBackShadow() override;
    bool CanBandProcess() override { return false; }
    int32_t InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
    // Fetches the result, releases the legacy engine and copies by the result flags.
    int32_t ResultProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;

private:
    int32_t band(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC*, int32_t step) override { return command(image, step); }
    void takeOptions(const tagDETECTSLANTSIZEEXBASIC* record);
    int32_t command(tagKDIIMAGEINFO* image, int32_t cmd);
    tagSLANTSIZEINFO m_legacy{};
};

// Forwards to a back-shadow detector.
class IPVEX_EXPORT CDetectSlantAndSize_OneRadiate : public CForwardingDetector {
public:
    bool CanBandProcess() override { return true; }
    // 87 for a record size other than ONERADIATE_SIZE, 120 for an extension word other than
    // 0 or 1, 8 when the inner detector cannot be had.
    int32_t InitProc(tagKDIIMAGEINFO* image, tagDETECTSLANTSIZEEXBASIC* record) override;
};

// Copies a side's answer into a result block by the flags: rectangle as left, top, width,
// height; points in the legacy output order; slant.
void CopySlantSizeResult(int32_t flags, const tagEDGEPOINT points[4], int32_t left, int32_t top, int32_t right,
                         int32_t bottom, const tagEDGEPOINT& slant, tagDETSIZE& rectXY, tagDETSIZE& rectSize,
                         tagEDGEPOINT* outPoints[4], tagEDGEPOINT& outSlant);
