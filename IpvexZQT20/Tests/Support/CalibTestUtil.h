// Small builders for the calibration tests: one-line 16-bit lines and 8-bit bands.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/CImg.h"
#include "Core/ImageInfo.h"

namespace calibtest {

using Kdi::Ipvex::CImg;

inline Kdi::tagIMAGEINFO& info(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }
inline const Kdi::tagIMAGEINFO& info(const CImg& img) {
  return *static_cast<const Kdi::tagIMAGEINFO*>(img);
}

// A one-line 16-bit line. Colour (rows.size() == 3) in line order, or grey (one row).
inline void makeLine16(CImg& img, const std::vector<std::vector<uint16_t>>& rows,
                       int32_t xres = 300, uint32_t order = Kdi::LINE_ORDER) {
  // `rows` must not be empty, and its rows need equal lengths, since the first one sets the width.
  const int32_t w = static_cast<int32_t>(rows[0].size());
  const int32_t spp = static_cast<int32_t>(rows.size());
  if (spp == 3 && order == Kdi::PIXEL_ORDER) {
    // Three samples of two bytes make 6 * w bytes per line; sample c of pixel j goes to word 3 * j
    // + c.
    img.createImg(w, 1, 6 * w, 16, 3, Kdi::PIXEL_ORDER, xres, xres);
    auto* p = reinterpret_cast<uint16_t*>(info(img).pImage);
    for (int32_t j = 0; j < w; ++j)
      for (int c = 0; c < 3; ++c) p[3 * j + c] = rows[c][j];
    return;
  }
  // Here the line length covers one channel, so channel c starts at byte c * 2 * w: for w = 4,
  // channel 2 begins at byte 16.
  img.createImg(w, 1, 2 * w, 16, spp, spp == 3 ? Kdi::LINE_ORDER : Kdi::PIXEL_ORDER, xres, xres);
  for (int c = 0; c < spp; ++c)
    std::memcpy(info(img).pImage + c * 2 * w, rows[c].data(), 2 * w);
}

inline std::vector<uint16_t> words(const CImg& img) {
  const auto& i = info(img);
  std::vector<uint16_t> v(i.tImageSize / 2);
  // An image without pixels leaves zeros in a vector sized from its record, whereas `bytes`
  // returns an empty one.
  if (i.pImage) std::memcpy(v.data(), i.pImage, v.size() * 2);
  return v;
}

inline std::vector<uint8_t> bytes(const CImg& img) {
  const auto& i = info(img);
  std::vector<uint8_t> v(i.pImage ? i.tImageSize : 0u);
  if (!v.empty()) std::memcpy(v.data(), i.pImage, v.size());
  return v;
}

}  // namespace calibtest
