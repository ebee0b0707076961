/*
 * Draws turned sheets by geometry instead of from image files, so that tests can compare found
 * corners with exact ones. Sheet::corner is the base: the inside test, the distances beyond the
 * top and bottom edges and the bounding box all follow from it. sampleAt combines these into one
 * grey level per pixel, and rawScan passes it to the raw band builder. greyPlatenShading and px
 * stand apart; they supply a shading step for fill colours and read back single samples.
 */
#include "GeometryFixtures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TestImages.h"

namespace geotest {

using ipvextest::info;

// Turns the offset of the unturned corner about the sheet centre. With y pointing down, a positive
// angle lowers the right end: for a 300 x 500 sheet at (200, 300) turned by 3 degrees, the top
// corners lie at about (63.3, 42.5) and (362.9, 58.2).
Pt Sheet::corner(int i) const {
    const double r = deg * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    const double dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    return Pt{cx + dx[i] * c - dy[i] * s, cy + dx[i] * s + dy[i] * c};
}

namespace {
// Signed distance of (x, y) to the left of the edge a -> b (positive outside for a clockwise
// walk in y-down coordinates).
double outside(Pt a, Pt b, double x, double y) {
    // The cross product divided by the edge length gives the distance. For the edge (0, 0) to (10,
    // 0) and the point (3, -2), it is -(10 * -2) / 10 = 2, so a point above a top edge counts as
    // outside.
    const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
    return -(ex * (y - a.y) - ey * (x - a.x)) / len;
}
// t is the position of the perpendicular foot along the edge, 0 at a and 1 at b, with both ends
// included.
bool footOnEdge(Pt a, Pt b, double x, double y) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double t = ((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey);
    return t >= 0 && t <= 1;
}
}  // namespace

// The corners are walked clockwise, as outside requires, and a point exactly on an edge counts as
// inside.
bool Sheet::inside(double x, double y) const {
    for (int i = 0; i < 4; ++i)
        if (outside(corner(i), corner((i + 1) % 4), x, y) > 0) return false;
    return true;
}

// A foot beside the edge gives -1, which callers testing for a value above 0 take as no shadow.
// This keeps the shadow from running past the corners.
double Sheet::beyondTop(double x, double y) const {
    if (!footOnEdge(corner(0), corner(1), x, y)) return -1;
    return outside(corner(0), corner(1), x, y);
}

double Sheet::beyondBottom(double x, double y) const {
    if (!footOnEdge(corner(2), corner(3), x, y)) return -1;
    return outside(corner(2), corner(3), x, y);
}

double Sheet::left() const { return std::min({corner(0).x, corner(1).x, corner(2).x, corner(3).x}); }
double Sheet::top() const { return std::min({corner(0).y, corner(1).y, corner(2).y, corner(3).y}); }
double Sheet::right() const { return std::max({corner(0).x, corner(1).x, corner(2).x, corner(3).x}); }
double Sheet::bottom() const { return std::max({corner(0).y, corner(1).y, corner(2).y, corner(3).y}); }

int sampleAt(const Sheet& sheet, const Look& look, double x, double y) {
    // Samples are taken at pixel centres. For a level top edge at y = 50 and a shadow of 4, rows
    // 46 to 49 lie 3.5 to 0.5 away and are dark, while row 45 at 4.5 is backing.
    const double cx = x + 0.5, cy = y + 0.5;
    if (sheet.inside(cx, cy)) {
        if (look.mark) {
            const double r = sheet.deg * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
            const double dx = cx - sheet.cx, dy = cy - sheet.cy;
            // Turns the point back by the sheet's angle and moves the origin to its left-top
            // corner, so the mark stays fixed to the paper at any angle.
            const double u = dx * c + dy * s + sheet.w / 2, v = -dx * s + dy * c + sheet.h / 2;
            if (u >= 20 && u < 60 && v >= 20 && v < 60) return look.mark;
        }
        return look.paper;
    }
    const double t = sheet.beyondTop(cx, cy), b = sheet.beyondBottom(cx, cy);
    if ((t > 0 && t <= look.topShadow) || (b > 0 && b <= look.bottomShadow)) return look.shadow;
    return look.backing;
}

CImg rawScan(const Sheet& sheet, const Look& look, int32_t w, int32_t firstLine, int32_t lines, int32_t res) {
    return pipetest::rawSimplexBand([&](int x, int y, int) { return sampleAt(sheet, look, x, y); }, w, firstLine,
                                    lines, 1, res);
}

std::unique_ptr<Kdi::Ipvex::ZQNimbo::CShading> greyPlatenShading() {
    auto shading = std::make_unique<Kdi::Ipvex::ZQNimbo::CShading>();
    CImg white, black, whiteBefore, blackBefore;
    // Fatal gtest assertions need a function returning void, so failures here are thrown instead.
    for (CImg* line : {&white, &black, &whiteBefore, &blackBefore})
        if (!line->createImg(8, 1, 16, 1, Kdi::PIXEL_ORDER, 300, 300) || line->isNull())
            throw std::runtime_error("reference line not created");
    auto* w = reinterpret_cast<uint16_t*>(info(white).pImage);
    auto* wb = reinterpret_cast<uint16_t*>(info(whiteBefore).pImage);
    for (int i = 0; i < 8; ++i) {
        // Levels are stored multiplied by 16, so 200 becomes 3200.
        w[i] = 200 << 4;  // the white strip at level 200
        wb[i] = 90 << 4;  // the bare backing seen before the light-curve correction
    }
    if (shading->makeShadingData(white, black, whiteBefore, blackBefore) != 0)
        throw std::runtime_error("shading data not made");
    return shading;
}

// Fits 8-bit pixel-order images, where the samples of a pixel lie side by side. Coordinates are
// not checked.
uint8_t px(CImg& img, int x, int y, int c) {
    auto& i = info(img);
    return i.pImage[static_cast<int64_t>(y) * i.lSync + static_cast<int64_t>(x) * i.lSpp + c];
}

}  // namespace geotest
