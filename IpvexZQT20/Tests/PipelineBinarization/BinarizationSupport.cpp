/*
 * Reduces pages to plain vectors, counts and bands that the binarisation tests can compare.
 * bitRows and thresholded produce the same packed layout, so a filter's output and the expected
 * page can be matched directly.
 */
#include "BinarizationSupport.h"

#include <cstring>

namespace bintest {

namespace {
Kdi::tagIMAGEINFO& d(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }
}  // namespace

std::vector<uint8_t> bitRows(CImg& page) {
    const auto& i = d(page);
    const int32_t row = (i.lWidth + 7) / 8;
    std::vector<uint8_t> out;
    for (int y = 0; y < i.lHeight; ++y) {
        const uint8_t* p = i.pImage + static_cast<int64_t>(y) * i.lSync;
        out.insert(out.end(), p, p + row);
    }
    return out;
}

// The comparison is strict: with a slice of 143 a sample of 142 is dark and 143 is light.
std::vector<uint8_t> thresholded(CImg& grey, int slice) {
    const auto& i = d(grey);
    const int32_t row = (i.lWidth + 7) / 8;
    std::vector<uint8_t> out(static_cast<size_t>(row) * i.lHeight, 0);
    for (int y = 0; y < i.lHeight; ++y)
        for (int x = 0; x < i.lWidth; ++x)
            if (i.pImage[static_cast<int64_t>(y) * i.lSync + x] < slice)
                out[static_cast<size_t>(y) * row + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    return out;
}

int darkCount(CImg& page) {
    const auto& i = d(page);
    int n = 0;
    for (int y = 0; y < i.lHeight; ++y)
        for (int x = 0; x < i.lWidth; ++x)
            n += (i.pImage[static_cast<int64_t>(y) * i.lSync + x / 8] >> (7 - x % 8)) & 1;
    return n;
}

// Keeping the page's lSync lets a single copy move all rows. The caller must keep first + n within
// the page height.
CImg band(CImg& page, int32_t first, int32_t n) {
    const auto& i = d(page);
    CImg b;
    b.createImg(i.lWidth, n, i.lSync, i.lBps, i.lSpp, i.ulRGBOrder, i.lXResolution, i.lYResolution);
    std::memcpy(d(b).pImage, i.pImage + static_cast<int64_t>(first) * i.lSync, static_cast<size_t>(n) * i.lSync);
    return b;
}

}  // namespace bintest
