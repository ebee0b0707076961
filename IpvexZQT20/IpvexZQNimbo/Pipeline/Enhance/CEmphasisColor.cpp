/*
 * Uses the same row loop as the drop-out step but greys a pixel from the two channels that were
 * not chosen, which makes marks in the chosen colour dark.
 */
#include "Pipeline/Enhance/CEmphasisColor.h"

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
    // The other two channels: 1 and 2 for red, 0 and 2 for green, 0 and 1 for blue.
    const int a = channel == 0 ? 1 : 0;
    const int b = channel == 2 ? 1 : 2;
    for (int32_t x = 0; x < width; ++x, line += 3) {
        // The sum is an int, so 255 + 255 does not wrap; with red chosen, 250, 40, 30 gives 70 / 2
        // = 35.
        const uint8_t v = static_cast<uint8_t>((line[a] + line[b]) / 2);
        line[0] = v;
        line[1] = v;
        line[2] = v;
    }
}

int CEmphasisColor::EmphasisColor(CImg& image) {
    return forEachSelectedColourLine(image, m_info.lColor, &CEmphasisColor::EmphasisColorLine);
}

}  // namespace Kdi::Ipvex
