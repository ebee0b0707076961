// The fixed three-to-two horizontal reduction of an 8-bit single-sample line: every three
// input pixels p0, p1, p2 give (2 p0 + p1) / 3 and (2 p2 + p1) / 3, looked up in a pair
// table built once; the few pixels left at the line's end are interpolated linearly.
#pragma once

#include <array>

#include "Resolution/CStretchLinearData.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertNormal::CStretchFix2_3Data : public CStretchLinearData {
public:
    CStretchFix2_3Data();

    // -1 and nothing written when the line is too short for one full group beside the
    // linear remainder (fewer than 6 input or 4 output pixels); else 0. The table is not
    // used.
    int32_t StretchDataProc(unsigned char* dst, int32_t dstCount, const unsigned char* src,
                            int32_t srcCount, const int32_t* table) override;

    // Whether lines of these lengths are long enough for this stretcher.
    static bool fits(int32_t dstCount, int32_t srcCount);
    // Groups of three taken by the pair path: min(src / 3, dst / 2) - 1.
    static int32_t groups(int32_t dstCount, int32_t srcCount);

    // (2 x i + j) / 3, limited to 255.
    unsigned char pair(int i, int j) const { return m_pair[static_cast<std::size_t>(i) * 256 + j]; }

private:
    std::array<unsigned char, 65536> m_pair;
};

}  // namespace Kdi::Ipvex
