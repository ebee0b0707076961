// The interface records of the library's pipeline as the driver fills them: one side's
// normal filter record from the scan settings, and the record of the final and preview
// filters from the image-filter parameters. Each record points into an SSideRecords, which
// must outlive every use of the record.
#pragma once

#include <cstdint>

#include "Calibration/CShading.h"
#include "Core/CImg.h"
#include "Core/SpecialFilterInfo.h"
#include "ImageFilterParam.h"
#include "Rotation/RotationInfo.h"
#include "ScanParam.h"

namespace kestzq {

// Contrast index 0..7 to the tone step's contrast; 0 ("none") above 7.
uint8_t ContrastValue(uint32_t index);

// Every record one side's settings can point to; they live as long as the page's records.
struct SSideRecords {
    Kdi::Ipvex::tagDETECTCOLORORGRAYINFO detect{};
    Kdi::Ipvex::tagDROPOUTCOLORINFO dropOut{};
    Kdi::Ipvex::tagEMPHASISCOLORINFO emphasisColor{};
    Kdi::Ipvex::tagERASEBACKPAGEINFO eraseBack{};
    Kdi::Ipvex::tagGRCINFO grc{};
    Kdi::Ipvex::tagEMPHASISEDGEINFO edge{};
    Kdi::Ipvex::tagTEXTIMAGEDIRECTIONINFO textDirection{};
    Kdi::Ipvex::tagROTATE90XINFO rotate{};
    Kdi::Ipvex::tagGRAYTOBINARYINFO binarize{};
    Kdi::Ipvex::tagBLANKPAGEINFO blank{};
    Kdi::Ipvex::tagEPUBFILTERINFO epub{};
    Kdi::Ipvex::tagSKEWCORRECTIONINFO skew{};
    Kdi::Ipvex::ZQNimbo::tagDETECT4POINTSINFO points{};
    Kdi::Ipvex::ZQNimbo::tagSHADINGINFO shading;
};

struct SOutputDepth {
    int32_t bits;
    int32_t samples;
};
// Pixel type 1: 8 bits, 1 sample; 2: 8 bits, 3 samples; 0 and 128: 1 bit, 1 sample.
SOutputDepth OutputDepth(uint32_t pixelType);

// One side's settings record for a scanned page. A protected buffer (scan with preview)
// leaves out tone, edge, rotation, text direction, colour saturation and e-book filter.
void BuildNormalFilterInfo(const tagScanParam& p, bool back, bool isProtected, SSideRecords& r,
                           Kdi::Ipvex::tagNORMALFILTERINFO& n);

// The simplex record of the final and preview filters for a finished page `in`: no shading,
// the sRGB record of type 0, the output depth 1 bit when the page is binarised.
void BuildFilterRecord(const SImageFilterParam& f, const Kdi::Ipvex::CImg& in, SSideRecords& r,
                       Kdi::Ipvex::ZQNimbo::tagSRGBCONVERSIONINFO& srgb,
                       Kdi::Ipvex::ZQNimbo::tagFILTERSIMPLEXINFO& rec);

}  // namespace kestzq
