// CBinFilter2: the level form of the bi-level pattern filter. Level 1 to 6 pattern sets of
// growing reach remove small black specks (with BINFILTER_LEVEL_BLACK) or, complemented, fill
// small white ones. Codes come from the unfiltered rows; the row's last pixel never changes.
// Levels 0 and 7 are not served: Start refuses them.
#pragma once

#include "Enhance/BinFilter/CBinFilter.h"

// The pixels of a row's last byte that the level form may change, by width mod 8.
extern const uint8_t bMask_BinFilter2[8];

// Codes of the level patterns 1 to 6 (all with the pixel itself set); each level holds the
// one below. Index 0 is unused.
bool BinFilterLevelHasCode(int level, uint32_t code);

class CBinFilter2 : public CBinFilter {
public:
    using CBinFilter::Start;
    void Line() override;
    void SetMode(uint32_t mode) override;
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) override;

private:
    int32_t m_widthMod8 = 0;
    int32_t m_width = 0;
};
