// A step that works on whole pages only. The band calls answer 1 (RTN_NOT_SUPPORTED), so a
// chain that streams bands meets such a step as "not in this chain"; its records come as
// for any step configured once per page. A derived step supplies getName, IP and setInfo.
#pragma once

#include "Core/CFirstBandRecordStep.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CWholePageStep : public CFirstBandRecordStep {
public:
    ~CWholePageStep() override;

    int IPFirst(CImg&) override { return RTN_NOT_SUPPORTED; }
    int IPMiddle(CImg&) override { return RTN_NOT_SUPPORTED; }
    int IPLast(CImg&) override { return RTN_NOT_SUPPORTED; }
};

}  // namespace Kdi::Ipvex
