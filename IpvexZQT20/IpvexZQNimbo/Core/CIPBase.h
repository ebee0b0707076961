// The abstract pipeline step. A step takes its settings from a record (setInfo and its
// band forms) and transforms one image object in place, either a whole page (IP) or one
// band (IPFirst, IPMiddle, IPLast). The settings record belongs to the caller and lives
// for the duration of the call.
#pragma once

#include "Core/CImg.h"
#include "Core/PipelineTypes.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CIPBase {
public:
    virtual ~CIPBase();
    // The step's name, for the log only.
    virtual const char* getName() const = 0;
    virtual int IP(CImg& image) = 0;
    virtual int IPFirst(CImg& image) = 0;
    virtual int IPMiddle(CImg& image) = 0;
    // Processes the last band and flushes whatever the step held back.
    virtual int IPLast(CImg& image) = 0;
    virtual int setInfo(CImg& image, void* info) = 0;
    virtual int setInfoFirst(CImg& image, void* info) = 0;
    virtual int setInfoMiddle(CImg& image, void* info) = 0;
    virtual int setInfoLast(CImg& image, void* info) = 0;

    // setInfo then the call of the same kind; the first non-zero result.
    int IPInterface(CImg& image, void* info);
    int IPFirstInterface(CImg& image, void* info);
    int IPMiddleInterface(CImg& image, void* info);
    int IPLastInterface(CImg& image, void* info);
};

}  // namespace Kdi::Ipvex
