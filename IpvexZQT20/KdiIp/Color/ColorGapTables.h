// Built-in tables of colour-gap correction.
#pragma once

#include <cstdint>

namespace ColorGapTables {

// Judge table: entry (class above << 5) | class here is 1 when that vertical transition may
// belong to a colour gap.
const uint8_t* ColorGapBoolMap();
// Class table indexed by colour word, used when the class table cannot be built (a resolution
// below 1): the classes the builder gives with the 201 to 300 dpi thresholds.
const uint8_t* ByteColorMap();

}  // namespace ColorGapTables
