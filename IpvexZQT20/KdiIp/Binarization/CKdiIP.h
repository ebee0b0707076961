// The common base of the layer's strip-processing function objects (binarisers, edge
// emphasis, grey conversion). The base operations do nothing; Start succeeds.
#pragma once

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CKdiIP {
public:
    CKdiIP() = default;
    CKdiIP(const CKdiIP&) = delete;
    CKdiIP& operator=(const CKdiIP&) = delete;
    virtual ~CKdiIP() = default;
    virtual bool Start(tagKDIIMAGEINFO* /*dst*/, tagKDIIMAGEINFO* /*src*/, void* /*parameters*/) { return true; }
    virtual void Line() {}
    virtual void Rect() {}
    virtual void Finish() {}
};
