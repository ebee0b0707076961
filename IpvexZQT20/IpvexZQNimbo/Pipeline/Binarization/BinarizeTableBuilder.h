// The bi-level threshold table of this scanner model: brightness (0 to 255) to the slice
// level of the binarisation step. The deskew step takes its threshold from the same table.
//
// Both operations read one table; the second is the one the adaptive (whole-page) method
// consults, kept apart so a model can tune the two independently.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

namespace Kdi::Ipvex::ZQLumo {

class IPVEX_EXPORT BinarizeTableBuilder {
public:
    static uint8_t getThresholdTable(uint8_t brightness);
    static uint8_t getThresholdTableQLR2(uint8_t brightness);
};

}  // namespace Kdi::Ipvex::ZQLumo
