// Back-page erasure: removes show-through from the back of the sheet on an 8-bit colour page
// by lifting light pixels toward white. Each pixel's lift grows with the product of its three
// samples, so paper with faint show-through turns white while anything dark in one channel
// (text, colour marks) is barely touched. Pixel and line order; in place, on a whole page or
// any band.
#pragma once

#include <cstdint>

#include "Core/CFirstBandRecordStep.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex {

// Bleed-through coefficients, by ulCoefficient 1 to 7 (4096 is 1.0).
inline constexpr uint32_t COEFFICIENT[7] = {64, 128, 256, 512, 1024, 2048, 4096};
inline constexpr uint32_t ERASEBACKPAGE_COEFFICIENT_MIN = 1;
inline constexpr uint32_t ERASEBACKPAGE_COEFFICIENT_MAX = 7;

class IPVEX_EXPORT CEraseBackPage : public CFirstBandRecordStep {
public:
    CEraseBackPage();

    const char* getName() const override { return "EraseBackPage"; }
    int IP(CImg& image) override { return EraseBackPage(image); }
    int IPFirst(CImg& image) override { return EraseBackPage(image); }
    int IPMiddle(CImg& image) override { return EraseBackPage(image); }
    int IPLast(CImg& image) override { return EraseBackPage(image); }
    // Copies the record: 0, or 2 for a null record, a size word other than 12 or a
    // coefficient outside 1..7 (the step keeps its previous record then).
    int setInfo(CImg& image, void* info) override;

    // 0 (also for an empty image); 2 unless 8 bits and 3 samples in pixel or line order.
    // A refused page is left unchanged.
    int EraseBackPage(CImg& image);

    // The lift of one pixel: (((r * g * b) >> 12) * k) >> 12.
    static uint32_t lift(uint8_t r, uint8_t g, uint8_t b, uint32_t k) {
        return ((((static_cast<uint32_t>(r) * g * b) >> 12) * k) >> 12);
    }

    const tagERASEBACKPAGEINFO& info() const { return m_info; }

private:
    tagERASEBACKPAGEINFO m_info;
};

}  // namespace Kdi::Ipvex
