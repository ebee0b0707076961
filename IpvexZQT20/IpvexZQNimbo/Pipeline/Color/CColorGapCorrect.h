// Colour-gap correction: removes the colour fringes a sheet-fed sensor leaves between the
// three colour channels at horizontal edges, through the algorithm layer's colour-gap
// engine. A whole page is corrected in place in one call. In bands the engine lives from the
// first band to the last and lags its input by a few lines: the first band comes back
// shorter, middle bands keep their height, and the last band comes back with every line the
// engine still held. The last band is also called when it is empty (controller mode 2).
#pragma once

#include <cstdint>

#include "Color/ColorGapCorrect.h"
#include "Core/CFirstBandRecordStep.h"

namespace Kdi::Ipvex {

struct tagCOLORGAPCORRECTINFO {
    uint32_t ulSize;      // 8
    int32_t lLightOrder;  // 1 when the page was fed the opposite way, else 0
};
static_assert(sizeof(tagCOLORGAPCORRECTINFO) == 8);
inline constexpr uint32_t COLORGAPCORRECTINFO_SIZE = 8;

class IPVEX_EXPORT CColorGapCorrect : public CFirstBandRecordStep {
public:
    CColorGapCorrect();
    ~CColorGapCorrect() override;
    CColorGapCorrect(const CColorGapCorrect&) = delete;
    CColorGapCorrect& operator=(const CColorGapCorrect&) = delete;

    const char* getName() const override { return "ColorGapCorrect"; }
    // The whole page in place: 0; 1 for a page that is not three samples in pixel order;
    // 2 when the engine fails.
    int IP(CImg& image) override;
    // Drops an engine left from an unfinished page, then the first band.
    int IPFirst(CImg& image) override;
    int IPMiddle(CImg& image) override { return CorrectColorGap(image, false); }
    int IPLast(CImg& image) override { return CorrectColorGap(image, true); }
    // 2 for a null record or a size word other than 8; else the record is copied and the
    // previous band forgotten. An engine still held stays.
    int setInfo(CImg& image, void* info) override;

    // One band: 0; 1 for a band that is not three samples in pixel order (an empty last band
    // is fine); 2 for an engine failure or an image that cannot be made; 3 out of memory.
    // A band from which the engine writes no lines becomes empty: those lines come later.
    int CorrectColorGap(CImg& band, bool last);
    void releaseColorGapHandle();

    // The thresholds the whole-page call hands the engine for a y resolution, or null.
    static const tagGAPPARAM* gapParam(int32_t yResolution);

    bool holdsEngine() const { return m_hHandle != nullptr; }
    // Lines the engine held back after the last band call.
    int32_t heldLines() const { return m_prev.lHeight; }
    const tagCOLORGAPCORRECTINFO& info() const { return m_info; }

private:
    tagCOLORGAPCORRECTINFO m_info;
    Kdi::tagIMAGEINFO m_prev;  // geometry of the previous band; lHeight = lines held back
    CKdiColorGap* m_hHandle = nullptr;
};

}  // namespace Kdi::Ipvex
