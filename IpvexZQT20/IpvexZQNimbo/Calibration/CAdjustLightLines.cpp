/*
 * Averages a raw strip over its scan lines. Reduce checks the layout against the buffer, widens
 * each colour row to 16-bit samples (through Extend12To16BitCore when packed), adds it to 64-bit
 * sums per side, and divides by the line count at the end. No state survives a call.
 */
#include "Calibration/CAdjustLightLines.h"

#include <cstring>
#include <new>
#include <vector>

#include "Core/PipelineTypes.h"

namespace Kdi::Ipvex::ZQNimbo {

// Bytes 0x34 0x12 0x56 give 0x234 and 0x561: the middle byte lends its low nibble to the first
// sample and its high nibble to the second.
void CAdjustLightLines::Extend12To16BitCore(uint16_t* dst, const unsigned char* src, int64_t n) {
  if (dst == nullptr || src == nullptr) return;
  int64_t i = 0;
  for (; i + 1 < n; i += 2, src += 3) {
    dst[i] = static_cast<uint16_t>(src[0] | ((src[1] & 0x0F) << 8));
    dst[i + 1] = static_cast<uint16_t>((src[1] >> 4) | (src[2] << 4));
  }
  // An odd count ends with two bytes rather than three, which agrees with the (3n + 1) / 2 row
  // size that Reduce checks: 5 samples take 8 bytes.
  if (i < n) dst[i] = static_cast<uint16_t>((src[0] | (src[1] << 8)) & 0x0FFF);
}

int CAdjustLightLines::Reduce(CImg& front, CImg& back, CImg& raw, const tagADJUSTINFO* info) {
  if (info == nullptr) return RTN_PAR;
  const Kdi::tagIMAGEINFO& r = *static_cast<const Kdi::tagIMAGEINFO*>(raw);
  if (r.pImage == nullptr || (r.lBps != 8 && r.lBps != 12) || (r.lSpp != 1 && r.lSpp != 3) ||
      r.ulRGBOrder == Kdi::PIXEL_ORDER || r.lWidth <= 0 || r.lHeight <= 0 || r.lSync <= 0 ||
      r.lSync % 2 != 0)
    return RTN_PAR;
  const int64_t n = r.lWidth;  // samples per raw row
  const int64_t rowBytes = r.lBps == 12 ? (3 * n + 1) / 2 : n;
  const int64_t rows = static_cast<int64_t>(r.lHeight) * r.lSpp;
  if (rowBytes > r.lSync || static_cast<int64_t>(r.lSync) * rows > static_cast<int64_t>(r.tImageSize))
    return RTN_PAR;
  const bool duplex = info->bDuplex != 0;
  // With an odd duplex width the last sample is dropped, so index 2k + 1 stays inside the row.
  const int64_t width = duplex ? n / 2 : n;
  if (width <= 0) return RTN_PAR;
  const int sides = duplex ? 2 : 1;
  const int32_t bps = r.lBps == 12 ? 16 : 8;
  const int32_t sync = bps == 16 ? static_cast<int32_t>(2 * width) : (duplex ? r.lSync / 2 : r.lSync);

  try {
    std::vector<uint64_t> sums[2];
    for (int s = 0; s < sides; ++s) sums[s].assign(static_cast<std::size_t>(width * r.lSpp), 0);
    std::vector<uint16_t> row(static_cast<std::size_t>(n));
    for (int64_t y = 0; y < r.lHeight; ++y) {
      for (int c = 0; c < r.lSpp; ++c) {
        const unsigned char* src = r.pImage + (y * r.lSpp + c) * static_cast<int64_t>(r.lSync);
        if (r.lBps == 12)
          Extend12To16BitCore(row.data(), src, n);
        else
          for (int64_t i = 0; i < n; ++i) row[i] = src[i];
        uint64_t* f = sums[0].data() + c * width;
        if (!duplex) {
          for (int64_t j = 0; j < width; ++j) f[j] += row[n - 1 - j];
        } else {
          uint64_t* b = sums[1].data() + c * width;
          for (int64_t k = 0; k < width; ++k) {
            // Front samples are stored in reverse and back samples in reading order. For n = 8,
            // row[0] goes to f[3] and row[1] to b[0]; row[6] goes to f[0] and row[7] to b[3].
            f[width - 1 - k] += row[2 * k];
            b[k] += row[2 * k + 1];
          }
        }
      }
    }
    // Both lines are built in locals first, so a failure on the second side leaves the caller's
    // images untouched.
    CImg lines[2];
    for (int s = 0; s < sides; ++s) {
      if (!lines[s].createImg(r.lXpos, r.lYpos, static_cast<int32_t>(width), 1, sync, bps, r.lSpp,
                              r.ulRGBOrder, r.lXResolution, r.lYResolution))
        return RTN_PAR;
      if (lines[s].isNull()) return RTN_MEMORY;
      unsigned char* dst = static_cast<Kdi::tagIMAGEINFO*>(lines[s])->pImage;
      for (int c = 0; c < r.lSpp; ++c) {
        for (int64_t j = 0; j < width; ++j) {
          const uint64_t mean = sums[s][c * width + j] / static_cast<uint64_t>(r.lHeight);
          if (bps == 16) {
            const uint16_t v = static_cast<uint16_t>(mean);
            std::memcpy(dst + c * static_cast<int64_t>(sync) + 2 * j, &v, 2);
          } else {
            dst[c * static_cast<int64_t>(sync) + j] = static_cast<unsigned char>(mean);
          }
        }
      }
    }
    front.attachImg(lines[0]);
    if (duplex) back.attachImg(lines[1]);
    // Emptied last, because r and the source rows belong to raw.
    raw.deleteImg();
  } catch (const std::bad_alloc&) {
    return RTN_MEMORY;
  }
  return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
