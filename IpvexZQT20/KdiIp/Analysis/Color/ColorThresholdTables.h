// The colour test's built-in threshold tables (256 entries, indexed by a pixel's largest
// sample): a pixel is colour when its largest minus its smallest sample exceeds the entry.
#pragma once

#include <cstdint>

// Sensitivity 1, 2 (the default) and 3.
const uint8_t* ColorThresholdLow();
const uint8_t* ColorThresholdMiddle();
const uint8_t* ColorThresholdHigh();
