/*
 * Builds 8-bit pages from a formula and drives the resolution step over them, either as one whole
 * page or as copied bands whose outputs are joined. Samples are reached through the raw record
 * behind a CImg, with lSync as the line stride and lSpp samples to a pixel. A band run keeps one
 * step and one record for all its bands, because the step carries open lines from call to call.
 * Set-up failures throw, while the step's own result codes go back to the test.
 */
#include "ConvertPages.h"

#include <cstring>
#include <stdexcept>

namespace restest {

using ipvextest::info;

CImg makePage(int32_t width, int32_t height, int32_t spp, int32_t xres, int32_t yres, const Sample& f) {
    CImg img;
    if (!img.createImg(width, height, 8, spp, Kdi::PIXEL_ORDER, xres, yres) || img.isNull())
        throw std::runtime_error("page not created");
    auto& d = info(img);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < spp; ++c)
                d.pImage[static_cast<int64_t>(y) * d.lSync + x * spp + c] = static_cast<uint8_t>(f(x, y, c) & 0xFF);
    return img;
}

int at(CImg& img, int32_t x, int32_t y, int32_t c) {
    auto& d = info(img);
    return d.pImage[static_cast<int64_t>(y) * d.lSync + x * d.lSpp + c];
}

// Copies only lWidth x lSpp samples, so padding up to lSync never enters a comparison.
std::vector<uint8_t> lineOf(CImg& img, int32_t y) {
    auto& d = info(img);
    const uint8_t* p = d.pImage + static_cast<int64_t>(y) * d.lSync;
    return std::vector<uint8_t>(p, p + d.lWidth * d.lSpp);
}

tagRESOLUTIONCONVERTINFO recordFor(CImg& page, int32_t outX, int32_t outY) {
    return Kdi::Ipvex::makeResolutionConvertInfo(info(page), outX, outY);
}

int convertWhole(CImg& page, int32_t outX, int32_t outY) {
    Kdi::Ipvex::CResolutionConvertNormal step;
    auto rec = recordFor(page, outX, outY);
    return step.IPInterface(page, &rec);
}

int convertBands(CImg& page, int32_t outX, int32_t outY, const std::vector<int32_t>& heights, CImg& out,
                 bool emptyLast) {
    Kdi::Ipvex::CResolutionConvertNormal step;
    auto rec = recordFor(page, outX, outY);
    auto& d = info(page);
    out.deleteImg();
    int32_t y = 0;
    std::size_t k = 0;
    bool first = true;
    while (y < d.lHeight) {
        // Once the list runs out, the rest of the page is one band: {7, 13} over 47 lines gives 7,
        // 13 and 27.
        int32_t h = k < heights.size() ? heights[k++] : d.lHeight - y;
        if (h > d.lHeight - y) h = d.lHeight - y;
        const bool lastBand = !emptyLast && y + h == d.lHeight;
        CImg band;
        // The band takes the page's stride, which lets one memcpy move all its lines.
        if (!band.createImg(d.lWidth, h, d.lSync, 8, d.lSpp, Kdi::PIXEL_ORDER, d.lXResolution, d.lYResolution) ||
            band.isNull())
            throw std::runtime_error("band not created");
        std::memcpy(info(band).pImage, d.pImage + static_cast<int64_t>(y) * d.lSync,
                    static_cast<std::size_t>(d.lSync) * h);
        int rc;
        if (lastBand)
            rc = first ? step.IPInterface(band, &rec) : step.IPLastInterface(band, &rec);
        else
            rc = first ? step.IPFirstInterface(band, &rec) : step.IPMiddleInterface(band, &rec);
        if (rc) return rc;
        if (!out.appendImg(band)) throw std::runtime_error("band output not appended");
        first = false;
        y += h;
    }
    if (emptyLast) {
        CImg none;
        if (int rc = step.IPLastInterface(none, &rec)) return rc;
        if (!out.appendImg(none)) throw std::runtime_error("flush not appended");
    }
    return 0;
}

}  // namespace restest
