// Expected bi-level pages computed independently of the binarisers: a set bit is dark,
// leftmost pixel in the most significant bit, rows of (width + 7) / 8 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/CImg.h"
#include "Core/NormalFilterInfo.h"

namespace bintest {

using Kdi::Ipvex::CImg;

// Rows of a 1-bit page, trimmed to (width + 7) / 8 bytes each.
std::vector<uint8_t> bitRows(CImg& page);

// The 8-bit grey page thresholded: dark where the sample is below `slice`.
std::vector<uint8_t> thresholded(CImg& grey, int slice);

// Number of dark pixels of a 1-bit page.
int darkCount(CImg& page);

// A grey page of width × height whose samples come from f(x, y), at `res` dots per inch.
template <class F>
CImg greyPage(int32_t w, int32_t h, int32_t res, F f) {
    CImg img;
    img.createImg(w, h, 8, 1, Kdi::PIXEL_ORDER, res, res);
    auto& i = *static_cast<Kdi::tagIMAGEINFO*>(img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) i.pImage[static_cast<int64_t>(y) * i.lSync + x] = static_cast<uint8_t>(f(x, y));
    return img;
}

// Lines [first, first + n) of `page` as a band of its own.
CImg band(CImg& page, int32_t first, int32_t n);

inline Kdi::Ipvex::tagGRAYTOBINARYINFO g2bRecord(uint32_t method, uint32_t brightness, uint32_t contrast = 0) {
    return {sizeof(Kdi::Ipvex::tagGRAYTOBINARYINFO), method, brightness, contrast};
}

}  // namespace bintest
