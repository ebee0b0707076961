/*
 * Keeps a colour selector and applies it through the shared row loop, which checks the page and
 * turns selectors 1 to 3 into channels 0 to 2.
 */
#include "Pipeline/Enhance/CDropOutColor.h"

#include <cstring>

namespace Kdi::Ipvex {

CDropOutColor::CDropOutColor() { std::memset(&m_info, 0, sizeof m_info); }

int CDropOutColor::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagDROPOUTCOLORINFO*>(info);
    if (rec->ulSize != DROPOUTCOLORINFO_SIZE) return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

void CDropOutColor::DropOutColorLine(uint8_t* line, int32_t width, int channel) {
    for (int32_t x = 0; x < width; ++x, line += 3) {
        // On channel 0 a reddish pixel of 250, 40, 30 becomes 250 three times, close to white
        // paper.
        const uint8_t v = line[channel];
        line[0] = v;
        line[1] = v;
        line[2] = v;
    }
}

int CDropOutColor::DropOutColor(CImg& image) {
    return forEachSelectedColourLine(image, m_info.lColor, &CDropOutColor::DropOutColorLine);
}

}  // namespace Kdi::Ipvex
