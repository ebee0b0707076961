// The electronic-publication filter: the bi-level pattern filter in its level form, at the
// level the settings give, applied in place to a 1-bit page. Whole pages only: the band
// forms answer 1, and the chain runs the step in the whole-page mode.
#pragma once

#include <cstdint>

#include "Core/CWholePageStep.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CEPubFilter : public CWholePageStep {
public:
    CEPubFilter() = default;

    const char* getName() const override { return "EPubFilter"; }

    int IP(CImg& image) override { return EPubFilter(image); }

    // Takes a tagEPUBFILTERINFO: 2 when null or its size is not 8; keeps the level.
    int setInfo(CImg& image, void* info) override;

    // 0; 2 for a page that is not 1-bit or a failed filter.
    int EPubFilter(CImg& image) const;

    uint32_t level() const { return m_ulLevel; }

private:
    uint32_t m_ulSize = sizeof(tagEPUBFILTERINFO);
    uint32_t m_ulLevel = 0;
};

}  // namespace Kdi::Ipvex
