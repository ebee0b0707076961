// Edge-count thresholds of the blank-page judgement: a page is blank when its edge count is
// at most the threshold for the skip sensitivity, the page's resolution and its kind
// (bi-level, grey or colour). Each kind keeps five (sensitivity, threshold) points per
// resolution, joined by straight lines; sensitivities outside 0..100 extend the outer lines.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT BlankSkipThresh {
public:
    // The sensitivities of the five points, and the resolutions with a row of their own.
    static constexpr int32_t kSensitivities[5] = {0, 10, 20, 50, 100};
    static constexpr int32_t kResolutions[4] = {150, 200, 300, 400};
    // Rows for 150, 200, 300, 400 and any other resolution; the last row holds values for
    // kOtherRowResolution, scaled to the page's resolution.
    static constexpr int32_t kOtherRowResolution = 600;
    static constexpr int32_t kBinTable[5][5] = {
        {0, 676, 1356, 3686, 100000},  {0, 915, 1862, 5025, 150000},  {0, 1484, 2922, 7823, 220000},
        {0, 2026, 3951, 10541, 300000}, {0, 3270, 6187, 16108, 470000},
    };
    static constexpr int32_t kGrayTable[5][5] = {
        {0, 367, 647, 1834, 38000},   {0, 571, 1011, 2880, 75000},  {0, 1127, 2083, 5597, 100000},
        {0, 1879, 3150, 8566, 160000}, {0, 3491, 6281, 15525, 400000},
    };
    static constexpr int32_t kColorTable[5][5] = {
        {0, 357, 659, 1768, 37000},   {0, 557, 1034, 2869, 75000},  {0, 1118, 2069, 5599, 100000},
        {0, 1737, 3231, 8484, 160000}, {0, 3623, 6438, 15650, 400000},
    };

    // By bits per pixel: 1 bi-level, 8 grey, 24 colour; any other depth 0.
    static int32_t GetThresh(int32_t sensitivity, int32_t bitsPerPixel, int32_t resolution);
    static int32_t GetThreshBin(int32_t sensitivity, int32_t resolution);
    static int32_t GetThreshGray(int32_t sensitivity, int32_t resolution);
    static int32_t GetThreshColor(int32_t sensitivity, int32_t resolution);
    // The line through (x1, y1) and (x2, y2) at x, cut toward zero.
    static int32_t GetThreshFrom2Point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x);

private:
    static int32_t fromTable(const int32_t (&table)[5][5], int32_t sensitivity, int32_t resolution);
};

}  // namespace Kdi::Ipvex
