// Pages made in code for the analysis steps' tests: white paper with a little sensor noise,
// text-like marks, bi-level dot patterns, and an independent edge count to compare with.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Core/CImg.h"
#include "PipelineFixtures.h"

namespace analysistest {

using Kdi::Ipvex::CImg;

// Deterministic noise in -amplitude..amplitude for a sample position.
int noise(int x, int y, int c, int amplitude);

// White paper (level about 232) with noise of +-6 and a slight tint per channel.
pipetest::Sample whitePaper();
// Dark strokes shaped like lines of text on white paper, in `ink` (per channel).
pipetest::Sample textPage(int ink0 = 20, int ink1 = 20, int ink2 = 20);

// A 1-bit page (set bit = dark) with the given dark pixels.
CImg bilevelPage(int32_t w, int32_t h, int32_t res, const std::vector<std::pair<int, int>>& dark);
void setDark(CImg& page, int x, int y);

// Edge transitions of the page counted by the algorithm layer alone, inside a frame 5 mm in
// from every border (the whole page when that leaves nothing), slice levels 128.
int32_t layerEdgeCount(CImg& page);

}  // namespace analysistest
