// Colour drop-out: makes one colour disappear from an 8-bit colour page in pixel order. Every
// pixel becomes a neutral grey, in three equal samples, taken from the chosen colour's own
// channel: marks printed in that colour read as bright as the paper under them. In place, on a
// whole page or any band.
#pragma once

#include <cstdint>

#include "Core/CFirstBandRecordStep.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex {

// Colour selectors of the drop-out and emphasis records.
enum : int32_t {
    DROPCOLOR_NONE = 0,
    DROPCOLOR_RED = 1,
    DROPCOLOR_GREEN = 2,
    DROPCOLOR_BLUE = 3,
    DROPCOLOR_UNSUPPORTED = 4,  // the data source's "other colour": not carried
};

class IPVEX_EXPORT CDropOutColor : public CFirstBandRecordStep {
public:
    CDropOutColor();

    const char* getName() const override { return "DropOutColor"; }
    int IP(CImg& image) override { return DropOutColor(image); }
    int IPFirst(CImg& image) override { return DropOutColor(image); }
    int IPMiddle(CImg& image) override { return DropOutColor(image); }
    int IPLast(CImg& image) override { return DropOutColor(image); }
    // Copies the record: 0, or 2 for a null record or a size word other than
    // DROPOUTCOLORINFO_SIZE (the step keeps its previous record then).
    int setInfo(CImg& image, void* info) override;

    // 0 (also for selector 0 and an empty image); 2 unless 8 bits and 3 samples; 1 for a page
    // not in pixel order or a selector of 4 or more. A refused page is left unchanged.
    int DropOutColor(CImg& image);
    // Every pixel of one pixel-order line takes the sample of `channel` (0 red .. 2 blue).
    static void DropOutColorLine(uint8_t* line, int32_t width, int channel);

    const tagDROPOUTCOLORINFO& info() const { return m_info; }

private:
    tagDROPOUTCOLORINFO m_info;
};

// Runs `line(row, width, channel)` over every row of an 8-bit, 3-sample, pixel-order page for a
// colour selector (channel 0 red, 1 green, 2 blue). Nothing for an empty page or no colour;
// RTN_PAR for another page kind; RTN_NOT_SUPPORTED for line order or a selector past blue.
template <class LineFn>
int forEachSelectedColourLine(CImg& image, int32_t selector, LineFn line) {
    if (image.isNull()) return RTN_OK;
    if (image.getBps() != 8 || image.getSpp() != 3) return RTN_PAR;
    if (image.getRGBOrder() != Kdi::PIXEL_ORDER) return RTN_NOT_SUPPORTED;
    if (selector == DROPCOLOR_NONE) return RTN_OK;
    if (selector < DROPCOLOR_RED || selector > DROPCOLOR_BLUE) return RTN_NOT_SUPPORTED;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    for (int32_t y = 0; y < d.lHeight; ++y)
        line(d.pImage + static_cast<int64_t>(y) * d.lSync, d.lWidth, selector - 1);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
