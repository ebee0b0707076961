/*
 * Fills one engine record, with the page corners and the edge level, and runs the saturation
 * engine on the page in a single call; no state is kept between pages.
 */
#include "Pipeline/Color/CColorSaturate.h"

#include <cstring>

#include "Color/ColorSaturation.h"
#include "Image/KdiImageInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {
constexpr int32_t kEngineNoMemory = 8;
}

int CColorSaturate::IP(CImg& image) { return ColorSaturate(image, COLOR_SATURATION_CMD_ALL); }

int CColorSaturate::ColorSaturate(CImg& image, int32_t operation) {
    // A side that came without lines has no background to repaint.
    if (image.isNull()) return RTN_OK;
    if (image.getBps() != 8) return RTN_PAR;
    const int32_t w = image.getWidth();
    const int32_t h = image.getHeight();
    tagCOLOR_SATURATION_INFO rec;
    std::memset(&rec, 0, sizeof rec);
    rec.dwSize = COLOR_SATURATION_INFO_SIZE;
    rec.lCommand = operation;
    rec.hHandle = nullptr;
    rec.lSpareLevel = -1;
    rec.lEdgeLevel = kEdgeLevel;
    // The corners are top left, top right, bottom left and bottom right, with w and h one past the
    // last pixel: a 100 by 50 page ends at {100, 50}.
    rec.ptA = {0, 0};
    rec.ptB = {w, 0};
    rec.ptC = {0, h};
    rec.ptD = {w, h};
    rec.lPaintMode = COLOR_SATURATION_PAINT_BACKGROUND;
    tagKDIIMAGEINFO page = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(image));
    const int32_t rc = ColorSaturation(&page, &rec);
    if (rc == 0) return RTN_OK;
    return rc == kEngineNoMemory ? RTN_MEMORY : RTN_PAR;
}

}  // namespace Kdi::Ipvex::ZQNimbo
