/*
 * Turns a skip sensitivity into an edge-count limit. The bit depth picks a table, the resolution
 * picks its row, and the sensitivity picks the two neighbouring points that GetThreshFrom2Point
 * joins. No state is kept, so calls may come in any order.
 */
#include "Pipeline/Analysis/BlankSkipThresh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kdi::Ipvex {

int32_t BlankSkipThresh::GetThresh(int32_t sensitivity, int32_t bitsPerPixel, int32_t resolution) {
    switch (bitsPerPixel) {
    case 1: return GetThreshBin(sensitivity, resolution);
    case 8: return GetThreshGray(sensitivity, resolution);
    case 24: return GetThreshColor(sensitivity, resolution);
    default: return 0;
    }
}

int32_t BlankSkipThresh::GetThreshBin(int32_t sensitivity, int32_t resolution) {
    return fromTable(kBinTable, sensitivity, resolution);
}
int32_t BlankSkipThresh::GetThreshGray(int32_t sensitivity, int32_t resolution) {
    return fromTable(kGrayTable, sensitivity, resolution);
}
int32_t BlankSkipThresh::GetThreshColor(int32_t sensitivity, int32_t resolution) {
    return fromTable(kColorTable, sensitivity, resolution);
}

int32_t BlankSkipThresh::GetThreshFrom2Point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x) {
    // The products stay in 32 bits: the table's points keep them well inside that range.
    const int32_t cross = y1 * x2 - x1 * y2;
    const double v = static_cast<double>(cross) / (x2 - x1) + static_cast<double>(y1 - y2) / (x1 - x2) * x;
    // Far-out sensitivities extend the line beyond 32 bits; they get the nearest value.
    return static_cast<int32_t>(std::clamp(std::trunc(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

int32_t BlankSkipThresh::fromTable(const int32_t (&table)[5][5], int32_t sensitivity, int32_t resolution) {
    int row = 4;
    // Only an exact match gets its own row; 240 dpi, for example, stays on row 4 and is scaled at
    // the end.
    for (int i = 0; i < 4; ++i)
        if (resolution == kResolutions[i]) row = i;
    int segment;
    // A sensitivity equal to an inner point belongs to the segment below it. Bi-level at 300 dpi
    // with sensitivity 30 uses (20, 2922) and (50, 7823), giving 4555.67, cut to 4555.
    if (sensitivity <= kSensitivities[1])
        segment = 0;
    else if (sensitivity <= kSensitivities[2])
        segment = 1;
    else if (sensitivity > kSensitivities[3])
        segment = 3;
    else
        segment = 2;
    const int32_t* y = table[row];
    int32_t v = GetThreshFrom2Point(kSensitivities[segment], y[segment], kSensitivities[segment + 1],
                                    y[segment + 1], sensitivity);
    // Widened because an extrapolated value times the resolution can exceed 32 bits. Bi-level
    // sensitivity 10 at 240 dpi gives 3270 * 240 / 600 = 1308.
    if (row == 4) v = static_cast<int32_t>(static_cast<int64_t>(v) * resolution / kOtherRowResolution);
    return v;
}

}  // namespace Kdi::Ipvex
