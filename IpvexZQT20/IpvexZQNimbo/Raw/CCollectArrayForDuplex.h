// Splits interleaved duplex rows into a front and a back image: even samples are the
// front (mirrored), odd samples the back (natural order). The front result replaces the
// band; the back result is kept until getBackImage hands it out. 12-bit data is unpacked.
#pragma once

#include "Raw/CCollectArray.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CCollectArrayForDuplex : public CCollectArray {
public:
    const char* getName() const override { return "CollectArrayForDuplex"; }
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override { return CollectArray(image, m_back, m_info); }
    int IPFirst(CImg& image) override { return CollectArray(image, m_back, m_info); }
    int IPMiddle(CImg& image) override { return CollectArray(image, m_back, m_info); }
    int IPLast(CImg& image) override { return CollectArray(image, m_back, m_info); }

    // Moves the back side of the last band into `image`.
    void getBackImage(CImg& image) override;

    int CollectArray(CImg& image, CImg& back, const tagCOLLECTARRAYINFO& info);

private:
    CImg m_back;
};

}  // namespace Kdi::Ipvex::ZQNimbo
