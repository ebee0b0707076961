// Scanned sheets made in code for the sheet-finding tests: a bright sheet, turned by a few
// degrees, on the duller backing, with the dark shadow line the sheet's edge casts; and a
// shading step whose platen colour is known.
#pragma once

#include <cstdint>
#include <memory>

#include "Calibration/CShading.h"
#include "Core/CImg.h"
#include "PipelineFixtures.h"

namespace geotest {

using Kdi::Ipvex::CImg;

struct Pt {
    double x, y;
};

// A w x h sheet centred at (cx, cy), turned by deg degrees clockwise on the page (the right
// end of its top edge lies lower).
struct Sheet {
    double cx, cy, w, h, deg;
    // Corners: 0 left-top, 1 right-top, 2 right-bottom, 3 left-bottom.
    Pt corner(int i) const;
    bool inside(double x, double y) const;
    // Distance of (x, y) outside the top (or bottom) edge along its normal; negative inside.
    double beyondTop(double x, double y) const;
    double beyondBottom(double x, double y) const;
    // Bounding box of the turned sheet.
    double left() const;
    double top() const;
    double right() const;
    double bottom() const;
};

struct Look {
    int backing = 180;
    int paper = 230;
    int shadow = 50;
    double topShadow = 4;     // shadow line widths in pixels, 0 none
    double bottomShadow = 4;
    int mark = 0;             // non-zero: a 40 x 40 block of this level near the sheet's left-top corner
};

// The sample at (x, y) of the scan of `sheet` with `look`; the sheet's own pixels come from
// `content` (the paper level when null) in sheet coordinates (u across, v down).
int sampleAt(const Sheet& sheet, const Look& look, double x, double y);

// A whole raw simplex scan of the sheet (line order, rows mirrored as the sensor sends them).
CImg rawScan(const Sheet& sheet, const Look& look, int32_t w, int32_t firstLine, int32_t lines, int32_t res);

// A shading step with a grey platen colour (anything but 0) and no page shading data.
std::unique_ptr<Kdi::Ipvex::ZQNimbo::CShading> greyPlatenShading();

uint8_t px(CImg& img, int x, int y, int c = 0);

}  // namespace geotest
