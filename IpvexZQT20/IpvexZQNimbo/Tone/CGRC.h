// The tone step: maps every sample of a page or band through 256-entry tables (grey, or
// red, green and blue). The tables come from the host, or are computed from a brightness
// and a contrast byte by this model's curves (GammaBuilderImp) for the colour mode the
// chain sets before every call. Streams: every band is mapped as it comes.
//
// Only the samples from the descriptor's x position for its width are changed in each
// line, so a chain can give the two halves of a side-by-side page their own tables by
// narrowing the descriptor.
#pragma once

#include <cstdint>

#include "Core/CFirstBandRecordStep.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex {

// The colour modes the chain sets before every tone call.
enum ColorMode : int32_t {
    COLORMODE_BILEVEL = 0,
    COLORMODE_GRAY = 1,
    COLORMODE_COLOR = 2,
};

class IPVEX_EXPORT CGRC : public CFirstBandRecordStep {
public:
    CGRC();

    const char* getName() const override { return "GRC"; }

    // Colour mode 2 or 1 keep the photo flag; mode 0 keeps the error-diffusion flag; the
    // other flag, and both for any other mode, are cleared.
    void setMode(ColorMode mode, bool photo, bool errorDiffusion);

    // Takes a tagGRCINFO: 2 when null or its size is not 1032. Computes the tables into the
    // caller's record first (see setGRCTable), then keeps a copy of the whole record.
    int setInfo(CImg& image, void* info) override;

    int IP(CImg& image) override { return GRC(image); }
    int IPFirst(CImg& image) override { return GRC(image); }
    int IPMiddle(CImg& image) override { return GRC(image); }
    int IPLast(CImg& image) override { return GRC(image); }

    // With brightness and contrast both non-zero, replaces the tables of the mode: colour
    // fills red and copies it to green and blue; grey fills the grey table; bi-level fills
    // the grey table with the error-diffusion or the thresholding curve. Otherwise the
    // record's tables stay as the host gave them.
    void setGRCTable(tagGRCINFO* info) const;

    // Applies the kept tables: 0 done (also for an empty image), 1 three samples not in
    // pixel order or a sample count other than 1 and 3, 2 not 8 bits per sample or a
    // descriptor whose x position and width do not fit its lines or buffer. Nothing is
    // changed unless the result is 0.
    int GRC(CImg& image) const;

    // Contrast byte 1 to 255 to curve level 1 to 7 (4 neutral).
    static uint8_t contrastLevel(uint8_t contrast);

    const tagGRCINFO& info() const { return m_info; }
    ColorMode mode() const { return m_mode; }
    bool photo() const { return m_bPhoto; }
    bool errorDiffusion() const { return m_bErrorDiffusion; }

private:
    tagGRCINFO m_info;
    ColorMode m_mode;
    bool m_bPhoto = false;
    bool m_bErrorDiffusion = false;
};

}  // namespace Kdi::Ipvex
