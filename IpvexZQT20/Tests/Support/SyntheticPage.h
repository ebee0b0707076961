// Synthetic scanned pages for the detection engine tests: a bright convex sheet (given by
// its four corners) on a duller backing, with dark shadow lines along its top and bottom
// edges; 8-bit, or 24-bit with the picture only in the green samples.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Detection/Image/CImg.h"

namespace synth {

struct Pt {
    double x, y;
};

// Corners of a w x h sheet centred at (cx, cy), turned by deg degrees (positive: the right
// end of the top edge lies lower), in the order left-top, right-top, right-bottom,
// left-bottom.
inline std::vector<Pt> turnedSheet(double cx, double cy, double w, double h, double deg) {
    const double r = deg * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    const double dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    std::vector<Pt> out;
    for (int i = 0; i < 4; ++i) out.push_back({cx + dx[i] * c - dy[i] * s, cy + dx[i] * s + dy[i] * c});
    return out;
}

inline bool inside(const std::vector<Pt>& poly, double x, double y) {
    if (poly.size() < 3) return false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt& a = poly[i];
        const Pt& b = poly[(i + 1) % poly.size()];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
    }
    return true;
}

struct Page {
    int width = 0, height = 0, bpp = 8, order = 0, dpi = 200;
    std::vector<uint8_t> pixels;
    int sync() const { return bpp == 8 ? width : width * 3; }
    CImg::tagIMGSET set() { return CImg::tagIMGSET{pixels.data(), width, height, sync(), dpi, dpi, bpp, order}; }
    // Lines [from, from + n) as a band.
    CImg::tagIMGSET band(int from, int n) {
        auto s = set();
        s.buffer = pixels.data() + static_cast<size_t>(from) * sync();
        s.height = n;
        return s;
    }
};

// How the scan looks: the backing, the paper, and the dark shadow lines that the sheet casts
// just before its top edge and just after its bottom edge (widths in pixels, 0 none).
struct Look {
    uint8_t backing = 180;
    uint8_t paper = 230;
    uint8_t shadow = 50;
    double topShadow = 4;
    double bottomShadow = 4;
};

// Distance of (x, y) beyond the edge a->b on its outer side, when its foot lies on the edge;
// -1 otherwise.
inline double beyond(const Pt& a, const Pt& b, double x, double y) {
    const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
    const double t = ((x - a.x) * ex + (y - a.y) * ey) / (len * len);
    if (t < 0 || t > 1) return -1;
    return -((ex) * (y - a.y) - (ey) * (x - a.x)) / len;
}

// The sheet's corners in the order left-top, right-top, right-bottom, left-bottom; the top
// edge runs from corner 0 to 1, the bottom edge from 2 to 3.
inline Page makePage(int w, int h, const std::vector<Pt>& sheet, int bpp = 8, int order = 0, int dpi = 200,
                     const Look& look = Look(), bool mirror = false) {
    Page p;
    p.width = w;
    p.height = h;
    p.bpp = bpp;
    p.order = order;
    p.dpi = dpi;
    p.pixels.assign(static_cast<size_t>(p.sync()) * h, 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* line = p.pixels.data() + static_cast<size_t>(y) * p.sync();
        for (int col = 0; col < w; ++col) {
            const double x = col + 0.5, yy = y + 0.5;
            uint8_t v = look.backing;
            if (inside(sheet, x, yy)) {
                v = look.paper;
            } else if (sheet.size() >= 4) {
                const double top = beyond(sheet[0], sheet[1], x, yy);
                const double bottom = beyond(sheet[2], sheet[3], x, yy);
                if ((top > 0 && top <= look.topShadow) || (bottom > 0 && bottom <= look.bottomShadow)) v = look.shadow;
            }
            const int px = mirror ? w - 1 - col : col;
            if (bpp == 8) {
                line[px] = v;
            } else if (order == 0) {
                // Red and blue carry the opposite picture: only green may be read.
                line[3 * px] = static_cast<uint8_t>(255 - v);
                line[3 * px + 1] = v;
                line[3 * px + 2] = static_cast<uint8_t>(255 - v);
            } else {
                line[px] = static_cast<uint8_t>(255 - v);
                line[w + px] = v;
                line[2 * w + px] = static_cast<uint8_t>(255 - v);
            }
        }
    }
    return p;
}

}  // namespace synth
