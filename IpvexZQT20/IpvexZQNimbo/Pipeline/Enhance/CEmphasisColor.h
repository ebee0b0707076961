// Colour emphasis: makes one colour stand out on an 8-bit colour page in pixel order. Every
// pixel becomes a neutral grey, in three equal samples, equal to the mean of the two channels
// other than the chosen colour's: marks in that colour come out dark where the drop-out step
// would make them vanish. In place, on a whole page or any band. Uses the drop-out record.
#pragma once

#include <cstdint>

#include "Core/CFirstBandRecordStep.h"
#include "Core/NormalFilterInfo.h"
#include "Pipeline/Enhance/CDropOutColor.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CEmphasisColor : public CFirstBandRecordStep {
public:
    CEmphasisColor();

    const char* getName() const override { return "EmphasisColor"; }
    int IP(CImg& image) override { return EmphasisColor(image); }
    int IPFirst(CImg& image) override { return EmphasisColor(image); }
    int IPMiddle(CImg& image) override { return EmphasisColor(image); }
    int IPLast(CImg& image) override { return EmphasisColor(image); }
    // Copies the record: 0, or 2 for a null record, a size word other than
    // EMPHASISCOLORINFO_SIZE, or an image that is not 8 bits with 3 samples.
    int setInfo(CImg& image, void* info) override;

    // 0 (also for selector 0 and an empty image); 2 unless 8 bits and 3 samples; 1 for a page
    // not in pixel order or a selector of 4 or more. A refused page is left unchanged.
    int EmphasisColor(CImg& image);
    // Every pixel of one pixel-order line becomes the truncated mean of the two channels
    // other than `channel` (0 red .. 2 blue).
    static void EmphasisColorLine(uint8_t* line, int32_t width, int channel);

    const tagEMPHASISCOLORINFO& info() const { return m_info; }

private:
    tagEMPHASISCOLORINFO m_info;
};

inline constexpr uint32_t EMPHASISCOLORINFO_SIZE = DROPOUTCOLORINFO_SIZE;

}  // namespace Kdi::Ipvex
