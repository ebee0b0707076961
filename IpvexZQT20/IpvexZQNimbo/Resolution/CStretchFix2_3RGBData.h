// The fixed three-to-two horizontal reduction of a three-sample pixel-order line: the
// single-sample rule applied to each sample, with the same pair table.
#pragma once

#include <array>

#include "Resolution/CStretchLinearRGBData.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchFix2_3RGBData : public CStretchLinearRGBData {
public:
    CStretchFix2_3RGBData();

    // Counts are pixels; -1 and nothing written for lines that are too short (see
    // CStretchFix2_3Data::fits); else 0.
    int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                            int32_t srcCount, const int32_t* table) override;

    unsigned char pair(int i, int j) const { return m_pair[static_cast<std::size_t>(i) * 256 + j]; }

private:
    std::array<unsigned char, 65536> m_pair;
};

}  // namespace Kdi::Ipvex
