// Reduces a raw calibration strip, as the scanner delivers it, to one averaged line per side.
// The strip is line-order raw data (rows of one colour after another within each line, 8-bit
// or packed 12-bit samples, every row read from the far end of the sensor); a duplex strip
// interleaves front and back samples, front first, and its width counts both sides.
#pragma once

#include "Calibration/AdjustInfo.h"
#include "Core/CImg.h"

namespace Kdi::Ipvex::ZQNimbo {

class CAdjustLightLines {
 public:
  // Every sample position of the strip's lines, un-mirrored and (duplex) split by side,
  // becomes the mean of that position over all lines (truncated). The lines keep the strip's
  // samples per pixel, order, position and resolutions; 12-bit data becomes 16-bit words
  // (sync 2 x width), 8-bit stays 8-bit. `front` takes the front line; with info->bDuplex
  // `back` takes the back line, otherwise `back` is left alone. On success raw is emptied.
  // 0; 2 a null record or a strip it cannot read (pixel order, odd or short rows, a buffer
  // shorter than its lines, bits other than 8 or 12); 3 no memory. On failure nothing changes.
  static int Reduce(CImg& front, CImg& back, CImg& raw, const tagADJUSTINFO* info);

  // Unpacks n packed 12-bit samples (two in three bytes; an odd last sample is the low 12
  // bits of a little-endian word).
  static void Extend12To16BitCore(uint16_t* dst, const unsigned char* src, int64_t n);
};

}  // namespace Kdi::Ipvex::ZQNimbo
