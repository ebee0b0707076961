/*
 * Builds in memory the filter records, raw scanner bands and finished pages used by the pipeline
 * tests. Page content comes from a Sample function asked by page column, line and channel, so a
 * raw band and a finished page made from the same function can be compared. The band makers write
 * line order, mirrored or interleaved, while makePage, mapThrough and pixel work in pixel order. A
 * failed image creation throws, so a test cannot go on with an empty image.
 */
#include "PipelineFixtures.h"

#include <cstring>
#include <stdexcept>

#include "Resolution/CResolutionConvertNormal.h"
#include "Resolution/ResolutionConvertInfo.h"

namespace pipetest {

using namespace Kdi::Ipvex::ZQNimbo;
using ipvextest::info;

Kdi::tagIMAGEINFO descriptor(int32_t w, int32_t h, int32_t res, int32_t spp) {
    Kdi::tagIMAGEINFO d{};
    d.ulSize = Kdi::IMAGEINFO_SIZE;
    d.lWidth = w;
    d.lHeight = h;
    d.lXResolution = res;
    d.lYResolution = res;
    d.lBps = 8;
    d.lSpp = spp;
    return d;
}

tagFILTERSIMPLEXINFO simplexRecord(int32_t w, int32_t h, int32_t res, int32_t spp) {
    tagFILTERSIMPLEXINFO rec;
    // Zeroing has to come first, as it would wipe the size fields set below; whatever is not set
    // here stays 0.
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = FILTERSIMPLEXINFO_SIZE;
    rec.RawImageInfo = descriptor(w, h, res, spp);
    rec.OutImageInfo = descriptor(w, h, res, spp);
    rec.NormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
    rec.SpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    return rec;
}

tagFILTERDUPLEXINFO duplexRecord(int32_t sideWidth, int32_t h, int32_t res, int32_t spp) {
    tagFILTERDUPLEXINFO rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = FILTERDUPLEXINFO_SIZE;
    rec.RawImageInfo = descriptor(sideWidth, h, res, spp);
    rec.OutImageInfo = descriptor(sideWidth, h, res, spp);
    rec.FrontNormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
    rec.BackNormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
    rec.FrontSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    rec.BackSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    return rec;
}

void askResolution(Kdi::tagIMAGEINFO& out, const Kdi::tagIMAGEINFO& raw, int32_t outX, int32_t outY) {
    out.lXResolution = outX;
    out.lYResolution = outY;
    // The product is taken in 64 bits so that it cannot overflow, and the division drops the
    // fraction: 100 pixels at 300 asked at 200 give 20000 / 300 = 66. A raw resolution of 0 or
    // less gives size 0 instead of a division by zero.
    out.lWidth = raw.lXResolution > 0 ? static_cast<int32_t>(static_cast<int64_t>(raw.lWidth) * outX / raw.lXResolution) : 0;
    out.lHeight =
        raw.lYResolution > 0 ? static_cast<int32_t>(static_cast<int64_t>(raw.lHeight) * outY / raw.lYResolution) : 0;
}

CImg rawSimplexBand(const Sample& f, int32_t w, int32_t firstLine, int32_t lines, int32_t spp, int32_t res) {
    CImg img;
    // The line length is rounded up to an even number, so 5 pixels ask for 6 bytes; the loop below
    // leaves the padding byte alone.
    if (!img.createImg(w, lines, w + (w % 2), 8, spp, Kdi::LINE_ORDER, res, res) || img.isNull())
        throw std::runtime_error("raw band not created");
    auto& i = info(img);
    for (int y = 0; y < lines; ++y)
        for (int c = 0; c < spp; ++c) {
            unsigned char* row = i.pImage + (static_cast<int64_t>(y) * spp + c) * i.lSync;
            for (int x = 0; x < w; ++x) row[w - 1 - x] = static_cast<uint8_t>(f(x, firstLine + y, c) & 0xFF);
        }
    return img;
}

CImg rawSimplexBand(int32_t w, int32_t firstLine, int32_t lines) {
    return rawSimplexBand([](int x, int y, int) { return y * 16 + x; }, w, firstLine, lines);
}

CImg rawDuplexBand(const Sample& front, const Sample& back, int32_t sideWidth, int32_t firstLine,
                   int32_t lines, int32_t res, int32_t spp) {
    CImg img;
    if (!img.createImg(2 * sideWidth, lines, 2 * sideWidth, 8, spp, Kdi::LINE_ORDER, res, res) || img.isNull())
        throw std::runtime_error("raw band not created");
    auto& i = info(img);
    for (int y = 0; y < lines; ++y)
        for (int c = 0; c < spp; ++c) {
            unsigned char* row = i.pImage + (static_cast<int64_t>(y) * spp + c) * i.lSync;
            for (int k = 0; k < sideWidth; ++k) {
                row[2 * k] = static_cast<uint8_t>(front(sideWidth - 1 - k, firstLine + y, c) & 0xFF);
                row[2 * k + 1] = static_cast<uint8_t>(back(k, firstLine + y, c) & 0xFF);
            }
        }
    return img;
}

CImg rawDuplexBand(int32_t sideWidth, int32_t firstLine, int32_t lines, int32_t res) {
    return rawDuplexBand([](int x, int y, int) { return y * 16 + x; },
                         [](int x, int y, int) { return 128 + y * 8 + x; }, sideWidth, firstLine, lines, res);
}

Sample sheetScan(const LevelSheet& s) {
    // The sheet is captured by value, so the returned function stays usable after the caller's
    // LevelSheet is gone.
    return [s](int x, int y, int) {
        const bool across = x >= s.left && x < s.left + s.width;
        if (across && y >= s.top && y < s.top + s.height) {
            const int32_t u = x - s.left, v = y - s.top;
            // On a sheet 80 wide the block covers u from 10 to 29, clear of the sheet's edges.
            if (s.mark >= 0 && u >= s.width / 8 && u < s.width * 3 / 8 && v >= s.height / 8 && v < s.height * 3 / 8)
                return s.mark;
            return s.paper;
        }
        if (across && ((y >= s.top - s.shadowLines && y < s.top) ||
                       (y >= s.top + s.height && y < s.top + s.height + s.shadowLines)))
            return s.shadow;
        return s.backing;
    };
}

CImg makePage(const Sample& f, int32_t w, int32_t h, int32_t spp, int32_t xres, int32_t yres) {
    CImg img;
    if (!img.createImg(w, h, 8, spp, Kdi::PIXEL_ORDER, xres, yres) || img.isNull())
        throw std::runtime_error("page not created");
    auto& i = info(img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < spp; ++c)
                i.pImage[static_cast<int64_t>(y) * i.lSync + x * spp + c] = static_cast<uint8_t>(f(x, y, c) & 0xFF);
    return img;
}

int convertAlone(CImg& page, int32_t outX, int32_t outY) {
    Kdi::Ipvex::tagRESOLUTIONCONVERTINFO rec = Kdi::Ipvex::makeResolutionConvertInfo(info(page), outX, outY);
    Kdi::Ipvex::CResolutionConvertNormal step;
    return step.IPInterface(page, &rec);
}

void mapThrough(CImg& page, const std::vector<const uint8_t*>& tables) {
    auto& i = info(page);
    const int spp = i.lSpp;
    for (int y = 0; y < i.lHeight; ++y)
        for (int x = 0; x < i.lWidth; ++x)
            for (int c = 0; c < spp; ++c) {
                uint8_t& s = i.pImage[static_cast<int64_t>(y) * i.lSync + x * spp + c];
                // The modulo lets a single table serve every channel, while three tables go one to
                // a channel. The list must not be empty, and a table needs 256 entries because the
                // sample itself is the index.
                s = tables[c % tables.size()][s];
            }
}

uint8_t pixel(CImg& img, int x, int y, int c) {
    auto& i = info(img);
    // Holds for 8-bit pixel order only; the caller keeps x, y and c within the page.
    return i.pImage[static_cast<int64_t>(y) * i.lSync + x * i.lSpp + c];
}

}  // namespace pipetest
