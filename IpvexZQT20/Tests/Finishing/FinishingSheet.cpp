/*
 * Draws a synthetic A4 sheet as a duplex scanner would deliver it and runs it through the duplex
 * filter chain. The constructor samples one look per side, pixel by pixel, and interleaves the two
 * into raw bands of one inch, kept beside the template records. Each finish call works on copies
 * of these, so one sheet can be finished repeatedly from the same input. The bands must go in from
 * top to bottom, as the calls share one record and one pair of output pages.
 */
#include "FinishingSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "EntryPoints.h"
#include "TestImages.h"

namespace finishtest {

using namespace Kdi::Ipvex::ZQNimbo;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// One side of the sheet as its sensor sees it: the sheet turned by `deg` on the backing, with
// the shadow line of one edge (`shadowTop` or below the bottom edge), print on the paper.
class SideLook {
public:
    SideLook(int32_t res, double cx, double cy, double deg, bool shadowTop)
        : m_res(res), m_cx(cx), m_cy(cy), m_w(8.27 * res), m_h(11.69 * res), m_shadowTop(shadowTop) {
        const double r = deg * M_PI / 180.0;
        m_c = std::cos(r);
        m_s = std::sin(r);
        // Grows with the resolution, so the shadow keeps its physical thickness: 4 lines at 300
        // dpi, 8 at 600.
        m_shadow = 4.0 * res / 300.0;
    }

    // Turns the pixel's centre back by the sheet's angle about (m_cx, m_cy), which gives u and v
    // in pixels from the paper's left-top corner and makes the paper test a plain rectangle check.
    // A point off the paper is shadow only if it lies between the paper's sides and within
    // m_shadow of the chosen edge; otherwise it is backing.
    Rgb at(int32_t x, int32_t y) const {
        const double dx = x + 0.5 - m_cx, dy = y + 0.5 - m_cy;
        const double u = dx * m_c + dy * m_s + m_w / 2, v = -dx * m_s + dy * m_c + m_h / 2;
        if (u >= 0 && u < m_w && v >= 0 && v < m_h) return paper(u / m_res, v / m_res);
        const double beyond = m_shadowTop ? -v : v - m_h;
        if (u >= 0 && u < m_w && beyond > 0 && beyond <= m_shadow) return {50, 50, 50};
        return {180, 180, 180};
    }

    // Applies the inverse of the turn in at() to the four corners and keeps the largest y. At the
    // front's 1.5 degrees that is the right-bottom corner.
    double bottom() const {
        double b = 0;
        for (int i = 0; i < 4; ++i) {
            const double u = (i == 1 || i == 2 ? 0.5 : -0.5) * m_w, v = (i >= 2 ? 0.5 : -0.5) * m_h;
            b = std::max(b, m_cy + u * m_s + v * m_c);
        }
        return b;
    }

private:
    // The print in inches from the sheet's left-top corner: a colour picture in the upper
    // part and lines of dark words below it.
    static Rgb paper(double u, double v) {
        if (u >= 1.0 && u < 4.5 && v >= 1.0 && v < 3.5)
            return {uint8_t(40 + 45 * u), uint8_t(30 + 60 * v), uint8_t(200 - 30 * u)};  // each below 256
        if (u >= 1.0 && u < 7.27 && v >= 4.0 && v < 10.7) {
            // Text lines repeat every 0.25 inch with ink in the first 0.11. Two of three 0.03 inch
            // cells are dark, and every fifth 0.6 inch word is blank, its place shifting from line
            // to line.
            const double line = std::fmod(v - 4.0, 0.25);
            const int cell = int(u / 0.03);
            const bool word = (int(u / 0.6) + int(v / 0.25)) % 5 != 0;
            if (line < 0.11 && word && cell % 3 != 0) return {35, 35, 45};
        }
        return {235, 232, 225};
    }

    int32_t m_res;
    double m_cx, m_cy, m_w, m_h, m_c, m_s, m_shadow;
    bool m_shadowTop;
};

Kdi::tagIMAGEINFO descriptor(int32_t w, int32_t h, int32_t res) {
    Kdi::tagIMAGEINFO d{};
    d.ulSize = Kdi::IMAGEINFO_SIZE;
    d.lWidth = w;
    d.lHeight = h;
    d.lSync = w * 3;
    d.lBps = 8;
    d.lSpp = 3;
    d.ulRGBOrder = Kdi::PIXEL_ORDER;
    d.lXResolution = d.lYResolution = res;
    d.tImageSize = uint32_t(int64_t(d.lSync) * h);
    return d;
}

}  // namespace

Sheet::Sheet(int32_t res) : m_res(res) {
    // Rounds an odd width up to an even one: 1305 would become 1306, while 2610 stays.
    m_width = (int32_t(8.7 * res) + 1) & ~1;
    m_height = int32_t(12.3 * res);
    const int32_t delay = getOffset(res);
    const double cx = m_width / 2.0 + 0.05 * res, cy = 0.2 * res + 11.69 * res / 2;
    const SideLook front(res, cx, cy, 1.5, false);
    // The back sensor sees the sheet mirrored, its shadow before the top edge, `delay` lines later.
    const SideLook back(res, m_width - cx, cy + delay, -1.5, true);

    std::memset(&m_front, 0, sizeof m_front);
    m_front.ulSize = 100;
    // The raw lines left below the sheet's lowest corner; rounding that corner up keeps the margin
    // off the paper.
    m_front.lBottomMargin = m_height - int32_t(std::ceil(front.bottom()));
    m_back = m_front;

    std::memset(&m_rec, 0, sizeof m_rec);
    m_rec.ulSize = FILTERDUPLEXINFO_SIZE;
    m_rec.RawImageInfo = descriptor(m_width, m_height, res);
    m_rec.OutImageInfo = descriptor(m_width, m_height, res);
    for (auto* n : {&m_rec.FrontNormalFilterInfo, &m_rec.BackNormalFilterInfo}) {
        n->ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
        n->bSkewCorrection = 1;
        n->bAutoSize = 1;
    }
    m_rec.FrontSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    m_rec.BackSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;

    // Line order, one row per colour, the front mirrored at even positions, the back at odd.
    std::vector<Rgb> f(m_width), b(m_width);
    // The 12.3 inches make 13 bands: at 300 dpi, twelve of 300 lines and a last one of 90.
    for (int32_t first = 0; first < m_height; first += res) {
        const int32_t lines = std::min(res, m_height - first);
        CImg band;
        if (!band.createImg(2 * m_width, lines, 2 * m_width, 8, 3, Kdi::LINE_ORDER, res, res) || band.isNull())
            throw std::runtime_error("raw band not created");
        auto& i = ipvextest::info(band);
        for (int32_t y = 0; y < lines; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                f[x] = front.at(x, first + y);
                b[x] = back.at(x, first + y);
            }
            for (int c = 0; c < 3; ++c) {
                unsigned char* row = i.pImage + (int64_t(y) * 3 + c) * i.lSync;
                for (int32_t k = 0; k < m_width; ++k) {
                    const Rgb& fp = f[m_width - 1 - k];
                    const Rgb& bp = b[k];
                    row[2 * k] = c == 0 ? fp.r : c == 1 ? fp.g : fp.b;
                    row[2 * k + 1] = c == 0 ? bp.r : c == 1 ? bp.g : bp.b;
                }
            }
        }
        m_bands.push_back(std::move(band));
    }
}

int Sheet::finish(CImg& front, CImg& back) { return finish(front, back, m_rec); }

// Repeats the 0.2 inch top and 11.69 inch length the constructor places the sheet with, leaving
// out its tilt, so these numbers must change together.
tagREMOVESHADOWINFO Sheet::shadowRecord() const {
    const int32_t top = int32_t(0.2 * m_res);
    const int32_t length = int32_t(11.69 * m_res);
    return {16, length, top, std::max(0, m_height - top - length)};
}

// The copy of the record is shallow: apart from the corner records replaced here, whatever it
// points to stays the caller's, and anything the chain writes there outlasts the call.
int Sheet::finish(CImg& front, CImg& back, const tagFILTERDUPLEXINFO& steps) {
    tagFILTERDUPLEXINFO rec = steps;
    tagDETECT4POINTSINFO f = m_front, b = m_back;
    rec.FrontSpecialFilterInfo.pDetect4PointsInfo = &f;
    rec.BackSpecialFilterInfo.pDetect4PointsInfo = &b;
    for (std::size_t k = 0; k < m_bands.size(); ++k) {
        // A new band for every call, filled with the scanner's bytes, as the driver makes it.
        CImg band = m_bands[k];
        const bool first = k == 0, last = k + 1 == m_bands.size();
        // With 13 bands, k = 0 goes to First, 1 to 11 to Middle and 12 to Last.
        const int rc = first && last ? FilterDuplex(front, back, band, &rec)
                       : first       ? FilterDuplexFirst(front, back, band, &rec)
                       : last        ? FilterDuplexLast(front, back, band, &rec)
                                     : FilterDuplexMiddle(front, back, band, &rec);
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace finishtest
