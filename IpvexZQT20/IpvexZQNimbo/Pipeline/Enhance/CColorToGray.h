// Colour to grey: converts an 8-bit colour page in pixel order into an 8-bit grey page (one
// sample, bytes per line = width) with the luminance weights 299, 587 and 114 per mille. The
// new image keeps the page's position and resolutions and replaces the page; on a whole page
// or any band.
#pragma once

#include <cstdint>

#include "Core/CFirstBandRecordStep.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CColorToGray : public CFirstBandRecordStep {
public:
    const char* getName() const override { return "ColorToGray"; }
    int IP(CImg& image) override { return ColorToGray(image); }
    int IPFirst(CImg& image) override { return ColorToGray(image); }
    int IPMiddle(CImg& image) override { return ColorToGray(image); }
    int IPLast(CImg& image) override { return ColorToGray(image); }
    // No record: 0 when the image has 8 bits and 3 samples, else 2.
    int setInfo(CImg& image, void* info) override;

    // 0 (an empty image stays empty); 1 for a three-sample page not in pixel order; 2 for
    // any other page that is not 8-bit colour, or a geometry the grey image cannot take;
    // 3 when the grey image cannot be allocated. The page is unchanged unless 0.
    int ColorToGray(CImg& image);
    // (299 r + 587 g + 114 b) / 1000, truncated.
    static uint8_t grey(uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint8_t>((299u * r + 587u * g + 114u * b) / 1000u);
    }
};

}  // namespace Kdi::Ipvex
