// How the edge-scan engines read a band: its stride, the one 8-bit channel they search (the
// grey samples, or the green ones of a colour band) and the loop that hands every line of a
// band to a simplex engine's searcher.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Detection/Image/CImg.h"

namespace BandFeed {

// The band's own stride, or the packed stride of its width and depth.
inline int32_t stride(const CImg::tagIMGSET& band) {
    return band.sync != 0 ? band.sync : CImg::defaultSync(band.width, band.bpp);
}

// First sample of the searched channel: the buffer itself for 8 bits; for 24 bits the second
// plane of a planar band (pixelorder 1), else the second byte of the first pixel.
inline const uint8_t* channel(const uint8_t* buffer, int32_t bpp, int32_t pixelorder, int32_t sync) {
    if (bpp == 24) buffer += pixelorder == 1 ? sync / 3 : 1;
    return buffer;
}

inline bool isEmpty(const CImg::tagIMGSET& band) { return !band.buffer && band.height <= 0; }
inline bool isFull(const CImg::tagIMGSET& band) { return band.buffer && band.height > 0; }

// Every line of a band through the searcher, then the band's end.
template <class Searcher>
void searchLines(Searcher& searcher, const uint8_t* line, int32_t lines, int32_t sync) {
    for (int32_t y = 0; y < lines; ++y) searcher.search(line + static_cast<size_t>(y) * sync);
    searcher.end();
}

}  // namespace BandFeed
