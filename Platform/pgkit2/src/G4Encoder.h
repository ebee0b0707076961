// CCITT Group 4 (T.6) data of bi-level rows, as PDF's CCITTFaxDecode with K -1 reads it.
// Input rows are packed most significant bit first with 1 = black; the output decodes with
// BlackIs1 false to 0 = black, which DeviceGray shows as black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pgk {

// Encodes `height` rows of `width` pixels, `stride` bytes apart, and ends the data with the
// end-of-facsimile-block code, padded to a whole byte. Empty when the encoder fails.
std::vector<uint8_t> encodeG4(const uint8_t* rows, int width, int height, std::size_t stride);

}  // namespace pgk
