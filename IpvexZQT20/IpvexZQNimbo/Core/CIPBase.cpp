/*
 * Pairs each settings call with the processing call of the same band position: a non-zero result
 * from the settings call is returned at once and the image is not processed.
 */
#include "Core/CIPBase.h"

namespace Kdi::Ipvex {

CIPBase::~CIPBase() = default;

int CIPBase::IPInterface(CImg& image, void* info) {
    int rc = setInfo(image, info);
    return rc != 0 ? rc : IP(image);
}

int CIPBase::IPFirstInterface(CImg& image, void* info) {
    int rc = setInfoFirst(image, info);
    return rc != 0 ? rc : IPFirst(image);
}

int CIPBase::IPMiddleInterface(CImg& image, void* info) {
    int rc = setInfoMiddle(image, info);
    return rc != 0 ? rc : IPMiddle(image);
}

int CIPBase::IPLastInterface(CImg& image, void* info) {
    int rc = setInfoLast(image, info);
    return rc != 0 ? rc : IPLast(image);
}

}  // namespace Kdi::Ipvex
