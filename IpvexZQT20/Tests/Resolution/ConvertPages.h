// Pages made in code and conversion drivers for the resolution tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Core/CImg.h"
#include "Resolution/CResolutionConvertNormal.h"
#include "TestImages.h"

namespace restest {

using Kdi::Ipvex::CImg;
using Kdi::Ipvex::tagRESOLUTIONCONVERTINFO;
using Sample = std::function<int(int x, int y, int c)>;

// An 8-bit page in pixel order whose sample (x, y, c) is f(x, y, c) & 0xFF.
CImg makePage(int32_t width, int32_t height, int32_t spp, int32_t xres, int32_t yres, const Sample& f);
// Sample (x, y, c) of an 8-bit pixel-order page.
int at(CImg& img, int32_t x, int32_t y, int32_t c = 0);
// Line y of an 8-bit page (width x spp samples).
std::vector<uint8_t> lineOf(CImg& img, int32_t y);

tagRESOLUTIONCONVERTINFO recordFor(CImg& page, int32_t outX, int32_t outY);

// Converts a whole page with a fresh step (setInfo, then IP); the step's result.
int convertWhole(CImg& page, int32_t outX, int32_t outY);
// Converts a copy of `page` fed in bands of the given heights (the last band takes what is
// left, followed by an empty last band when `emptyLast`), joining the band outputs into
// `out`. The first non-zero result, or 0.
int convertBands(CImg& page, int32_t outX, int32_t outY, const std::vector<int32_t>& heights, CImg& out,
                 bool emptyLast = false);

}  // namespace restest
