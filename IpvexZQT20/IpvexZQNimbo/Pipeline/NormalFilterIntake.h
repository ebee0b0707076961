// The settings intake record of the generic filter chain: the head of the model pipeline's
// interface records. The model pipeline always builds the two-sided form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/ImageInfo.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex {

struct tagNORMALFILTERINTAKE1 {
    uint32_t ulSize;  // header plus the settings record's own size
    Kdi::tagIMAGEINFO RawImageInfo;
    Kdi::tagIMAGEINFO OutImageInfo;
    tagNORMALFILTERINFO NormalFilterInfo;  // may be shorter: its own ulSize counts
};

struct tagNORMALFILTERINTAKE2 {
    uint32_t ulSize;
    Kdi::tagIMAGEINFO RawImageInfo;
    Kdi::tagIMAGEINFO OutImageInfo;
    tagNORMALFILTERINFO FrontNormalFilterInfo;  // always in the full block
    tagNORMALFILTERINFO BackNormalFilterInfo;
    uint8_t bFolio;
};

inline constexpr uint32_t NORMALFILTERINTAKE1_HEAD = offsetof(tagNORMALFILTERINTAKE1, NormalFilterInfo);
inline constexpr uint32_t NORMALFILTERINTAKE1_SIZE = NORMALFILTERINTAKE1_HEAD + NORMALFILTERINFO_SIZE_FULL;
inline constexpr uint32_t NORMALFILTERINTAKE2_SIZE = sizeof(tagNORMALFILTERINTAKE2);

// The accepted size words: the single-sided form grows with its settings record; the older
// two-sided forms were shorter by twice the settings record's growth.
inline constexpr bool isIntake1Size(uint32_t size) {
    return size > NORMALFILTERINTAKE1_HEAD && isNormalFilterInfoSize(size - NORMALFILTERINTAKE1_HEAD);
}
inline constexpr bool isIntake2Size(uint32_t size) {
    if (size > NORMALFILTERINTAKE2_SIZE) return false;
    const uint32_t shorter = NORMALFILTERINTAKE2_SIZE - size;
    if (shorter % 2 != 0) return false;
    return isNormalFilterInfoSize(NORMALFILTERINFO_SIZE_FULL - shorter / 2);
}

}  // namespace Kdi::Ipvex
