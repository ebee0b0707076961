// Method 8: adaptive-region binarisation (AdaptRegionBin.h) of each strip as a picture of
// its own. The record's slice level and second value are tuning values (128 for both is the
// middle): the second sets the edge and texture contrast limits, the first the thresholds of
// flat and texture areas. Failures go to the last-error word: 14 when the engine fails, 8
// when the smoothing filter cannot get memory. The line call does nothing for this method.
#pragma once

#include "Binarization/CBFunc.h"

// The six engine parameters derived from the two tuning values.
struct tagADAPTREGIONTUNING {
    int32_t P1, P2, P3, P4, P5, P6;
};
IPVEX_EXPORT tagADAPTREGIONTUNING AdaptRegionTuning(int32_t first, int32_t second);

class IPVEX_EXPORT CBFuncAdaptRegion : public CBFunc {
public:
    using CBFunc::Start;
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) override;
    using CBFunc::Line;
    void Line() override {}
    using CBFunc::Rect;
    void Rect() override;

protected:
    // The strip's source and destination as records of their own.
    void StripRecords(tagKDIIMAGEINFO& dst, tagKDIIMAGEINFO& src) const;
    int32_t m_lSrcBps = 8;
    int32_t m_lSrcSpp = 1;
};
