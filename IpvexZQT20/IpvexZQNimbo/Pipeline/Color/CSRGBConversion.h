// Colour conversion: maps the scanner's red, green and blue samples to the output colour
// space with a 3 x 3 fixed-point matrix (1024 stands for 1.0), pixel by pixel, in place.
// Only 8-bit, three-sample pages in pixel order are converted; every other page or band
// passes unchanged with 0. Streams: every band is converted as it comes.
#pragma once

#include <cstdint>

#include "Core/CFirstBandRecordStep.h"
#include "Core/SpecialFilterInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

using SRGBMatrix = int32_t[3][3];

// This model's built-in matrices. The index (the calibration's target-table index) is
// accepted for the callers' sake and not used.
IPVEX_EXPORT void getSRGBMatrixFeeder(SRGBMatrix& matrix, int32_t index);
IPVEX_EXPORT void getSRGBMatrixFlatbed(SRGBMatrix& matrix, int32_t index);
IPVEX_EXPORT void getSRGBMatrixFeederPhoto(SRGBMatrix& matrix, int32_t index);

inline constexpr int32_t SRGBCONVERSIONINFO_SIZE = 44;

enum : int32_t {
    SRGB_TYPE_FEEDER = 0,
    SRGB_TYPE_FLATBED = 1,
    SRGB_TYPE_MATRIX = 2,
};

class IPVEX_EXPORT CSRGBConversion : public Kdi::Ipvex::CFirstBandRecordStep {
public:
    CSRGBConversion();

    const char* getName() const override { return "SRGBConversion"; }
    int IP(CImg& image) override { return SRGBConversion(image); }
    int IPFirst(CImg& image) override { return SRGBConversion(image); }
    int IPMiddle(CImg& image) override { return SRGBConversion(image); }
    int IPLast(CImg& image) override { return SRGBConversion(image); }
    // 2 for a null record or a size word other than 44; else the record is copied.
    int setInfo(CImg& image, void* info) override;

    // 0 (also for pages it leaves alone), or 2 for a matrix type other than 0, 1 and 2.
    int SRGBConversion(CImg& image);
    // One line of `width` pixels in place: each output sample is the rounded matrix row
    // applied to the pixel's original samples, limited to 0..255.
    static void SRGBConversionLine(uint8_t* line, int32_t width, const SRGBMatrix& matrix);

    const tagSRGBCONVERSIONINFO& info() const { return m_info; }

private:
    tagSRGBCONVERSIONINFO m_info;
};

}  // namespace Kdi::Ipvex::ZQNimbo
