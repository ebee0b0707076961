// A step that works on whole pages only. The band calls answer 1 (RTN_NOT_SUPPORTED), the
// first band's record goes to setInfo and the records of the later bands are accepted
// unread, so a chain that streams bands meets such a step as "not in this chain".
// A derived step supplies getName, IP and setInfo; one that takes the later records too
// overrides setInfoMiddle and setInfoLast.
#pragma once

#include "Core/CIPBase.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CWholePageStep : public CIPBase {
public:
    ~CWholePageStep() override;

    int IPFirst(CImg&) override { return RTN_NOT_SUPPORTED; }
    int IPMiddle(CImg&) override { return RTN_NOT_SUPPORTED; }
    int IPLast(CImg&) override { return RTN_NOT_SUPPORTED; }
    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg&, void*) override { return RTN_OK; }
    int setInfoLast(CImg&, void*) override { return RTN_OK; }
};

}  // namespace Kdi::Ipvex
