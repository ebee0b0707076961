// Common base of the steps that turn raw sensor rows into ordinary images: the sensor is
// read from its far end, so rows arrive mirrored; duplex rows interleave front and back
// samples (front first, front mirrored, back in natural order); 12-bit samples come packed
// two in three bytes and are unpacked into 16-bit words with their value unchanged.
#pragma once

#include <cstdint>

#include "Core/CIPBase.h"
#include "IpvexExport.h"
#include "Raw/RawInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CCollectArray : public Kdi::Ipvex::CIPBase {
public:
    CCollectArray();
    ~CCollectArray() override;

    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg&, void*) override { return 0; }
    int setInfoLast(CImg&, void*) override { return 0; }

    virtual void getBackImage(CImg& image);
    virtual void setBackImage(CImg& image);

    // Packed 12-bit samples: first = b0 + 256 (b1 & 15), second = (b1 >> 4) + 16 b2; an odd
    // last sample is the low 12 bits of b0 + 256 b1 of its group.
    static void Extend12To16BitCore(uint16_t* dst, const uint8_t* src, int64_t n);
    // Unpacks and mirrors one row: dst[i] = sample[n - 1 - i].
    static bool Extend12To16BitAndArrayCollect(uint16_t* dst, const uint8_t* src, int64_t n,
                                               const tagDUMMYPIXELS& dummy);
    // Unpacks an interleaved row of n samples: front[h-1-k] = s[2k], back[k] = s[2k+1].
    static bool Extend12To16BitAndSeparate(uint16_t* front, uint16_t* back, const uint8_t* src,
                                           int64_t n, const tagDUMMYPIXELS& dummy);
    // The same split for 8-bit samples.
    static void Separate(uint8_t* front, uint8_t* back, const uint8_t* src, int64_t n);

protected:
    // Checks and copies the record; 2 for a null record or a size other than 28.
    int takeRecord(void* info);

    tagCOLLECTARRAYINFO m_info;
};

}  // namespace Kdi::Ipvex::ZQNimbo
