// Small image fixtures made in code for the library's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/CImg.h"

namespace ipvextest {

using Kdi::Ipvex::CImg;

inline Kdi::tagIMAGEINFO& info(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }

// An 8-bit grey image whose byte at (line, column) is (seed + line * 31 + column) & 0xFF.
void makeGrey(CImg& img, int32_t width, int32_t height, int seed = 0, int32_t res = 300);
// The image's bytes, tImageSize of them.
std::vector<uint8_t> bytesOf(CImg& img);
// Fills an image's buffer with the given bytes (sizes must match).
void fill(CImg& img, const std::vector<uint8_t>& bytes);

}  // namespace ipvextest
