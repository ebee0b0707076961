// What a user sees on a finished page, measured from its pixels: how far its text lines
// lean, its size, dark lines along its edges, whether paper is white and print black, and
// whether it holds colour.
#pragma once

#include <string>
#include <vector>

#include "PageImage.h"

namespace acceptance {

// The angle in degrees (within +-15) at which the page's dark content lines up best in
// rows: 0 for straight text lines. Positive when the lines fall to the right (clockwise
// on screen). Content within `inset` pixels of an edge is left out.
double ContentAngle(const Page& page, int inset = 40);

// The page's size in millimetres at `dpi`.
double WidthMm(const Page& page, double dpi);
double HeightMm(const Page& page, double dpi);

// The brightness of the paper: the level that 90% of the page's pixels reach or pass.
int PaperLevel(const Page& page);
// Share of pixels darker than half the paper's brightness.
double InkShare(const Page& page);
double MeanBrightness(const Page& page);  // 0 black .. 1 white

// The edges ("top", "bottom", "left", "right") along which one of the outermost `depth`
// lines is mostly dark: more than a quarter of it darker than half the paper's brightness.
std::vector<std::string> DarkEdges(const Page& page, int depth = 8);

// Share of pixels whose channels differ by more than 40 levels: printed colour.
double ColourShare(const Page& page);

}  // namespace acceptance
