/*
 * Draws synthetic test pages, slices them into bands and feeds those through a step's controller.
 * runBands takes consecutive slices from bandOf, passes them to execIP with their place in the
 * sequence, and gathers the results through usedBytes, so a banded run can be compared byte for
 * byte with a whole-page one. The page generators compute pixels from coordinates alone, so equal
 * arguments give equal pages.
 */
#include "ColorSupport.h"

#include <cstring>
#include <stdexcept>

namespace coltest {

using ipvextest::info;

std::vector<uint8_t> usedBytes(CImg& img) {
    std::vector<uint8_t> out;
    if (img.isNull()) return out;
    auto& i = info(img);
    if (i.ulRGBOrder == Kdi::LINE_ORDER) {
        // In line order a line is lSpp rows, each lSync apart: 10 lines of 3 samples give 30 rows
        // of lWidth bytes.
        for (int64_t row = 0; row < static_cast<int64_t>(i.lHeight) * i.lSpp; ++row) {
            const uint8_t* line = i.pImage + row * i.lSync;
            out.insert(out.end(), line, line + i.lWidth);
        }
        return out;
    }
    // Packed lines round up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2.
    const int64_t perLine = i.lBps == 8 ? static_cast<int64_t>(i.lWidth) * i.lSpp : (i.lWidth * i.lBps + 7) / 8;
    for (int32_t y = 0; y < i.lHeight; ++y) {
        const uint8_t* line = i.pImage + static_cast<int64_t>(y) * i.lSync;
        out.insert(out.end(), line, line + perLine);
    }
    return out;
}

CImg bandOf(CImg& page, int32_t first, int32_t count) {
    CImg band;
    // An empty band is a null image, which runBands still hands to the controller.
    if (count <= 0) return band;
    auto& p = info(page);
    // The band keeps the page's lSync, so one memcpy can move whole lines with their padding.
    if (!band.createImg(p.lXpos, p.lYpos, p.lWidth, count, p.lSync, p.lBps, p.lSpp, p.ulRGBOrder, p.lXResolution,
                        p.lYResolution) ||
        band.isNull())
        throw std::runtime_error("band not created");
    const int64_t rows = p.ulRGBOrder == Kdi::LINE_ORDER ? p.lSpp : 1;
    std::memcpy(info(band).pImage, p.pImage + static_cast<int64_t>(first) * rows * p.lSync,
                static_cast<size_t>(count * rows * p.lSync));
    return band;
}

BandRun runBands(Kdi::Ipvex::CIPControllerBase& controller, CImg& page, const std::vector<int32_t>& heights,
                 void* record) {
    BandRun run;
    int32_t first = 0;
    for (size_t k = 0; k < heights.size(); ++k) {
        // The first position wins, so a list with one height is sent as FIRST and gets no LAST
        // call.
        const int32_t state = k == 0 ? Kdi::Ipvex::IMAGESTATE_FIRST
                                     : (k + 1 == heights.size() ? Kdi::Ipvex::IMAGESTATE_LAST
                                                                : Kdi::Ipvex::IMAGESTATE_MIDDLE);
        CImg band = bandOf(page, first, heights[k]);
        first += heights[k];
        const int rc = Kdi::Ipvex::execIP(controller, band, record, state);
        // Later bands still run after a failure, but the earliest code is kept.
        if (rc != 0 && run.rc == 0) run.rc = rc;
        // The height is read after the call, because a step may hold lines back or change their
        // number.
        run.heights.push_back(band.isNull() ? 0 : band.getHeight());
        run.lines += run.heights.back();
        auto bytes = usedBytes(band);
        run.bytes.insert(run.bytes.end(), bytes.begin(), bytes.end());
    }
    return run;
}

CImg fringePage(int32_t w, int32_t h, int32_t res) {
    return pipetest::makePage(
        [](int, int y, int c) {
            if (y % 20 == 4) return c == 0 ? 80 : 40;
            if (y % 20 == 5) return c == 2 ? 72 : 40;
            return c == 0 ? 208 : 200;
        },
        w, h, 3, res, res);
}

CImg edgePage(int32_t w, int32_t h, int32_t spp) {
    return pipetest::makePage(
        [](int x, int y, int c) {
            // Blocks of 4 x 3 pixels; the brightest value is 210 + 14 + 4 = 228, so nothing wraps
            // in a byte.
            const bool dark = ((x / 4) + (y / 3)) % 2 == 0;
            return (dark ? 40 : 210) + c * 7 + ((x * y) % 5);
        },
        w, h, spp, 300, 300);
}

CImg saturationPage(int32_t w, int32_t h, int32_t spp) {
    return pipetest::makePage(
        [](int x, int y, int c) {
            if (x >= 2 && x < 5 && y >= 2 && y < 5) return 20;
            if (x >= 16 && x < 20 && y >= 16 && y < 20) return 250;
            if (x == 5 && y == 20) return 103 + c;
            return 100;
        },
        w, h, spp, 300, 300);
}

CImg bottomShadowPage(int32_t w, int32_t h, int32_t bandTop) {
    return pipetest::makePage(
        [bandTop](int, int y, int) { return y < bandTop ? 200 : (y < bandTop + 5 ? 100 : 230); }, w, h, 1, 300,
        300);
}

}  // namespace coltest
