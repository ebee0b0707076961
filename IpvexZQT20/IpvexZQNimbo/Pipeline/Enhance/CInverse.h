// Inversion: complements a grey or bi-level page, in place, on a whole page or any band.
// Grey pages have their first lWidth bytes of every line complemented, bi-level pages the
// packed bytes that hold the line's pixels (bits beyond the width included).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/CFirstBandRecordStep.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CInverse : public CFirstBandRecordStep {
public:
    const char* getName() const override { return "Inverse"; }
    int IP(CImg& image) override { return Inverse(image); }
    int IPFirst(CImg& image) override { return Inverse(image); }
    int IPMiddle(CImg& image) override { return Inverse(image); }
    int IPLast(CImg& image) override { return Inverse(image); }
    // No record: always 0.
    int setInfo(CImg&, void*) override { return RTN_OK; }

    // 0, or 2 for a page with more than one sample per pixel (left unchanged). An empty
    // image gives 0.
    int Inverse(CImg& image);
    // dst[i] = ~src[i] for `count` bytes; the two may be the same.
    static void Reverse(uint8_t* dst, const uint8_t* src, size_t count);
};

}  // namespace Kdi::Ipvex
