// A step configured once per page: the first band's record goes to setInfo and the records
// of the later bands are accepted unread. A step that takes the later records too overrides
// setInfoMiddle and setInfoLast.
#pragma once

#include "Core/CIPBase.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CFirstBandRecordStep : public CIPBase {
public:
    ~CFirstBandRecordStep() override;

    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg&, void*) override { return RTN_OK; }
    int setInfoLast(CImg&, void*) override { return RTN_OK; }
};

}  // namespace Kdi::Ipvex
