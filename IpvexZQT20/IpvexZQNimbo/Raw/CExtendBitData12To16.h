// Unpacks and un-mirrors 12-bit data that is still packed; other data passes unchanged.
// In this model's simplex chain it follows the simplex collection, which already leaves
// 8- or 16-bit data, so there every band passes through.
#pragma once

#include "Raw/CCollectArray.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CExtendBitData12To16 : public CCollectArray {
public:
    const char* getName() const override { return "CExtendBitData12To16"; }
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override { return Extend12To16(image); }
    int IPFirst(CImg& image) override { return Extend12To16(image); }
    int IPMiddle(CImg& image) override { return Extend12To16(image); }
    int IPLast(CImg& image) override { return Extend12To16(image); }

    int Extend12To16(CImg& image);
};

}  // namespace Kdi::Ipvex::ZQNimbo
