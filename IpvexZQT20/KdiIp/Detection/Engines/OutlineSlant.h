// Slant of one edge profile from its convex outline, shared by the edge-scan engines. The
// outline is split at its apex (the smallest line for a top edge, the largest for a bottom
// edge); when the flat apex is at least as wide as both flanks the edge is level. Otherwise
// the vectors between consecutive outline points of the wider flank are kept when at least
// minLength long and close in gradient (within 0.1) to the longest, and summed.
#pragma once

#include <cstdint>
#include <vector>

#include "Detection/Common/DetectionTypes.h"

struct OutlineSlant {
    enum Kind { Failed, Level, Sloped } kind = Failed;
    // For Sloped: (sum dx, sum dline) for the right flank, (sum dline, sum dx) for the left.
    tagEDGEPOINT slant{1, 0};
    int32_t apexWidth = 0;  // columns between the first and the last apex point
};

// `longestByX`: the longest vector is the one with the largest |dx| (ties by |dline|);
// otherwise the one with the largest squared length.
OutlineSlant slant_from_outline(const int32_t* v, const std::vector<int32_t>& outline, bool top, int32_t minLength,
                                bool longestByX);
