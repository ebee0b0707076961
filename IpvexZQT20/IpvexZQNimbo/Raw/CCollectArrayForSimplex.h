// Un-mirrors every raw sensor row of a simplex band; 12-bit data is unpacked to 16-bit
// words on the way. Works band by band.
#pragma once

#include "Raw/CCollectArray.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CCollectArrayForSimplex : public CCollectArray {
public:
    const char* getName() const override { return "CollectArrayForSimplex"; }
    // 2 for a null or wrongly sized record, or an image in pixel order.
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override { return CollectArray(image, m_info); }
    int IPFirst(CImg& image) override { return CollectArray(image, m_info); }
    int IPMiddle(CImg& image) override { return CollectArray(image, m_info); }
    int IPLast(CImg& image) override { return CollectArray(image, m_info); }

    int CollectArray(CImg& image, const tagCOLLECTARRAYINFO& info);
};

}  // namespace Kdi::Ipvex::ZQNimbo
