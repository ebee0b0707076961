// The bi-level clean-up step: removes isolated dots of both colours and applies the
// notch-and-bump pattern filter to a 1-bit page, in place. Whole pages only: the band forms
// answer 1, and the chain runs the step in the whole-page mode.
#pragma once

#include <cstdint>

#include "Core/CWholePageStep.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CBinIPFilter : public CWholePageStep {
public:
    static constexpr uint32_t kEraseDots = 0x1;
    static constexpr uint32_t kPatternFilter = 0x2;

    CBinIPFilter() = default;

    const char* getName() const override { return "BinIPFilter"; }

    int IP(CImg& image) override { return BinIPFilter(image); }

    // Takes a tagBINIPFILTERINFO: 2 when null or its size is not 8; keeps the flags.
    int setInfo(CImg& image, void* info) override;

    // 0; 2 for a page that is not 1-bit or a filter that failed (the page may then be
    // partly cleaned).
    int BinIPFilter(CImg& image) const;

    uint32_t flags() const { return m_ulFlags; }

private:
    uint32_t m_ulSize = 0;
    uint32_t m_ulFlags = 0;
};

}  // namespace Kdi::Ipvex
