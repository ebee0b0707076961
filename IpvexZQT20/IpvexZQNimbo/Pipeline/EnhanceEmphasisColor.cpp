/*
 * Replaces each pixel with the mean of two of its channels, the third being picked by the selector
 * in the record that setInfo stored. EmphasisColor checks the page and the selector before it
 * writes, then hands each line to EmphasisColorLine.
 */
#include "Pipeline/EnhanceEmphasisColor.h"

#include <cstring>

namespace Kdi::Ipvex {

CEmphasisColor::CEmphasisColor() { std::memset(&m_info, 0, sizeof m_info); }

int CEmphasisColor::setInfo(CImg& image, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagEMPHASISCOLORINFO*>(info);
    if (rec->ulSize != EMPHASISCOLORINFO_SIZE) return RTN_PAR;
    if (image.getBps() != 8 || image.getSpp() != 3) return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

void CEmphasisColor::EmphasisColorLine(uint8_t* line, int32_t width, int channel) {
    // a and b are the two channels left: 1 and 2 for channel 0, 0 and 2 for 1, 0 and 1 for 2.
    // Pixel 200, 40, 61 with channel 0 gives 101 / 2 = 50.
    const int a = channel == 0 ? 1 : 0;
    const int b = channel == 2 ? 1 : 2;
    for (int32_t x = 0; x < width; ++x, line += 3) {
        const uint8_t v = static_cast<uint8_t>((line[a] + line[b]) / 2);
        line[0] = v;
        line[1] = v;
        line[2] = v;
    }
}

int CEmphasisColor::EmphasisColor(CImg& image) {
    if (image.isNull()) return RTN_OK;
    if (image.getBps() != 8 || image.getSpp() != 3) return RTN_PAR;
    if (image.getRGBOrder() != Kdi::PIXEL_ORDER) return RTN_NOT_SUPPORTED;
    const int32_t selector = m_info.lColor;
    if (selector == DROPCOLOR_NONE) return RTN_OK;
    if (selector < DROPCOLOR_RED || selector > DROPCOLOR_BLUE) return RTN_NOT_SUPPORTED;
    const Kdi::tagIMAGEINFO& d = *static_cast<Kdi::tagIMAGEINFO*>(image);
    for (int32_t y = 0; y < d.lHeight; ++y)
        EmphasisColorLine(d.pImage + static_cast<int64_t>(y) * d.lSync, d.lWidth, selector - 1);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
