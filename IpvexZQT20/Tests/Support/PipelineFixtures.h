// Interface records and raw scanner data made in code for the pipeline tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Core/CImg.h"
#include "Core/SpecialFilterInfo.h"
#include "TestImages.h"

namespace pipetest {

using Kdi::Ipvex::CImg;
using Kdi::Ipvex::ZQNimbo::tagFILTERDUPLEXINFO;
using Kdi::Ipvex::ZQNimbo::tagFILTERSIMPLEXINFO;

// Sample c of the page pixel at column x, line y (taken & 0xFF).
using Sample = std::function<int(int x, int y, int c)>;

// An 8-bit descriptor with equal resolutions and `spp` samples in pixel order.
Kdi::tagIMAGEINFO descriptor(int32_t w, int32_t h, int32_t res, int32_t spp = 1);

// Records whose output descriptor equals the raw one (no conversion asked).
tagFILTERSIMPLEXINFO simplexRecord(int32_t w, int32_t h, int32_t res = 300, int32_t spp = 1);
tagFILTERDUPLEXINFO duplexRecord(int32_t sideWidth, int32_t h, int32_t res, int32_t spp = 1);

// The output descriptor as the data source fills it for a page asked at other resolutions:
// the raw page's area (one side's width) measured at outX by outY.
void askResolution(Kdi::tagIMAGEINFO& out, const Kdi::tagIMAGEINFO& raw, int32_t outX, int32_t outY);

// Raw simplex band as the scanner sends it: line order, every colour row mirrored, lines
// firstLine .. firstLine + lines - 1 of the page `f`.
CImg rawSimplexBand(const Sample& f, int32_t w, int32_t firstLine, int32_t lines, int32_t spp = 1,
                    int32_t res = 300);
// The grey page y * 16 + x.
CImg rawSimplexBand(int32_t w, int32_t firstLine, int32_t lines);

// Raw duplex band: every colour row holds the front mirrored at even positions and the back
// at odd ones.
CImg rawDuplexBand(const Sample& front, const Sample& back, int32_t sideWidth, int32_t firstLine,
                   int32_t lines, int32_t res, int32_t spp = 1);
// Front pixel y * 16 + x, back pixel 128 + y * 8 + x.
CImg rawDuplexBand(int32_t sideWidth, int32_t firstLine, int32_t lines, int32_t res);

// A level sheet on the scanner's duller backing, as the sheet-finding step sees it: the paper,
// the dark shadow line its leading and trailing edges cast, and optionally a block of another
// level in its left-top quarter so that a turned page can be told from the original.
struct LevelSheet {
    int32_t left, top, width, height;  // scan pixels
    int backing = 180;
    int paper = 230;
    int shadow = 50;
    int32_t shadowLines = 4;  // above the top edge and below the bottom edge
    int mark = -1;            // level of the block; negative: none
};
Sample sheetScan(const LevelSheet& sheet);

// A finished 8-bit page in pixel order.
CImg makePage(const Sample& f, int32_t w, int32_t h, int32_t spp, int32_t xres, int32_t yres);

// `page` brought to the resolutions by a converter of its own (the step alone, no pipeline).
int convertAlone(CImg& page, int32_t outX, int32_t outY);

// Every sample of `page` put through the table of its channel (one table for grey pages,
// red, green and blue for colour pages).
void mapThrough(CImg& page, const std::vector<const uint8_t*>& tables);

uint8_t pixel(CImg& img, int x, int y, int c = 0);

}  // namespace pipetest
