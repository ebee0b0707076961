// Pages, bands and reference runs for the colour and enhancement step tests.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/CIPController.h"
#include "Core/CImg.h"
#include "Image/KdiImageInfo.h"
#include "PipelineFixtures.h"

namespace coltest {

using Kdi::Ipvex::CImg;

// The used bytes of every line (width x samples, each colour row of a line-order line, or
// the packed bytes of a bi-level line),
// without the padding, one vector for the whole image.
std::vector<uint8_t> usedBytes(CImg& img);

// A copy of lines [first, first + count) of page, with the page's geometry.
CImg bandOf(CImg& page, int32_t first, int32_t count);

// What a run of bands gave: the code of the first failing call, the heights each band came
// back with, and the concatenated used bytes.
struct BandRun {
    int rc = 0;
    std::vector<int32_t> heights;
    std::vector<uint8_t> bytes;
    int32_t lines = 0;
};

// Feeds page through controller in bands of the given heights as the chain does (first,
// middle, last); a height of 0 is an empty band. The same record goes with every call.
BandRun runBands(Kdi::Ipvex::CIPControllerBase& controller, CImg& page, const std::vector<int32_t>& heights,
                 void* record);

// The layer's record of a page.
inline tagKDIIMAGEINFO layer(CImg& img) { return KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(img)); }

// Neutral colour page with a dark red and a dark blue row every 20 lines: colour fringes the
// colour-gap engine greys.
CImg fringePage(int32_t w, int32_t h, int32_t res);
// Grey page with strong edges for the edge kernels.
CImg edgePage(int32_t w, int32_t h, int32_t spp);
// Background 100 with a dark and a bright block and a near-background pixel at (5, 20).
CImg saturationPage(int32_t w, int32_t h, int32_t spp);
// At 300 dpi: paper above, a 5-line shadow from line bandTop, backing (230) below it.
CImg bottomShadowPage(int32_t w, int32_t h, int32_t bandTop);

}  // namespace coltest
