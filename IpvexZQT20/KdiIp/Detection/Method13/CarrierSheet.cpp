/*
 * Supports finding a known carrier sheet and working on its cut-outs. A dark belt below the
 * sheet's top edge is tested against a list entry's limits, and page pixels become a tightly
 * packed grey image whose two resolutions can be made equal by reducing the finer axis. The
 * geometry part builds slant vectors, carries corners found in a deskewed cut-out back to page
 * coordinates, and boxes the overlap of two quadrilaterals. The functions keep no state between
 * calls; a grey image owns its pixels, and its header points into them.
 */
#include "Detection/Method13/CarrierSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Log/KdiLogger.h"

namespace carrier {

namespace {

constexpr int64_t kFix = 65536;

// Samples of one pixel of row y at column x into s[0..n); n the samples per pixel.
int PixelSamples(const tagKDIIMAGEINFO& im, int32_t x, int32_t y, uint8_t s[3]) {
    const uint8_t* base = im.lpImage;
    if (im.lBps != 8) return 0;
    if (im.lSpp == 1) {
        s[0] = base[int64_t(y) * im.lSync + x];
        return 1;
    }
    if (im.lSpp != 3) return 0;
    // In line order each image row takes three consecutive lines of lSync bytes, one per sample;
    // otherwise the three samples of a pixel lie side by side.
    if (im.dwRGBOrder == KDI_LINE_ORDER) {
        for (int k = 0; k < 3; ++k) s[k] = base[(int64_t(y) * 3 + k) * im.lSync + x];
    } else {
        for (int k = 0; k < 3; ++k) s[k] = base[int64_t(y) * im.lSync + int64_t(x) * 3 + k];
    }
    return 3;
}

// A pixel is dark when every sample lies strictly below its own limit; sample k is compared with
// byte k of colour, counted from the lowest. An unsupported layout counts as not dark.
bool Dark(const tagKDIIMAGEINFO& im, int32_t x, int32_t y, uint32_t colour) {
    uint8_t s[3];
    const int n = PixelSamples(im, x, y, s);
    if (n == 0) return false;
    for (int k = 0; k < n; ++k)
        if (s[k] >= uint8_t(colour >> (8 * k))) return false;
    return true;
}

}  // namespace

// Counts dark pixels in the strip between the entry's belt start and end, measured down from the
// top edge, and compares their share with the entry's ratio. The count is cleared first, so
// rejected input reports zeros.
bool FindBelt(const tagKDIIMAGEINFO* image, tagEDGEPOINT leftTop, tagEDGEPOINT rightTop, tagEDGEPOINT slant,
              const tagCARRIERSHEETINFO13* entry, bool front, int32_t lineOffset, BeltCount* count) {
    if (count) *count = BeltCount{};
    if (!image || !entry || !image->lpImage || image->lXResolution <= 0 || image->lYResolution <= 0) return false;
    // Pixels per millimetre, rounded down: 300 dpi gives 11. It keeps the strip clear of both side
    // edges.
    const int32_t mm = image->lXResolution * 1000 / 25400;
    const int32_t x0 = leftTop.x + mm;
    const int32_t x1 = std::min(image->lWidth, rightTop.x - mm);
    const int32_t yres = image->lYResolution;
    // Both ends are converted before subtracting, so the height agrees with the rounded start row:
    // 5000 to 8000 at 300 dpi gives 94 - 59 = 35 rows. A very thin belt still gets one row.
    const int32_t rows =
        std::max<int32_t>(1, int32_t(int64_t(entry->lBeltEnd) * yres / 25400 - int64_t(entry->lBeltStart) * yres / 25400));
    int32_t row = leftTop.y + int32_t(int64_t(entry->lBeltStart) * yres / 25400);
    // The offset shifts one side at a time: the front for a negative value, the back for a
    // positive one.
    const bool lags = front ? lineOffset < 0 : lineOffset > 0;
    if (lags) row += std::abs(lineOffset);

    // The rows follow the top edge: a 16.16 step of rows per column.
    int64_t step = 0;
    int direction = 0;
    if (slant.y != 0 && slant.x != 0) {
        // A slant with the larger x runs along the top edge, so rows change by y/x per column.
        // Otherwise it runs down the side edge, and the perpendicular top edge changes by -x/y.
        // For example (1000, 10) gives a step of 655, and the row first moves down on the 101st
        // advance.
        if (slant.x >= slant.y) {
            step = int64_t(slant.y) * kFix / slant.x;
            direction = 1;
        } else {
            step = int64_t(slant.x) * kFix / slant.y;
            direction = -1;
        }
        if (step < 0) {
            step = -step;
            direction = -direction;
        }
    }
    int64_t fraction = 0;
    auto advance = [&] {
        fraction += step;
        while (fraction > kFix) {
            row += direction;
            fraction -= kFix;
        }
    };
    // The scan starts mm columns to the right of the corner, so the row has to be carried along
    // the edge by as many steps first.
    for (int32_t i = 0; i < mm; ++i) advance();

    int64_t black = 0;
    const int64_t columns = std::max<int32_t>(0, x1 - x0);
    for (int32_t x = x0; x < x1; ++x) {
        // Columns left of the image are not read, but they still advance the row, or the strip
        // would leave the edge.
        if (x >= 0) {
            int64_t dark = 0, checked = 0;
            for (int32_t y = row; y < row + rows; ++y) {
                if (y < 0 || y >= image->lHeight) continue;
                ++checked;
                if (Dark(*image, x, y, front ? entry->dwFrontDark : entry->dwBackDark)) ++dark;
            }
            // A column contributes its dark pixels when more than three quarters of its checked
            // rows are dark, which drops isolated specks. With 10 rows, 8 dark ones count and 7 do
            // not.
            if (checked > 0 && dark * 4 > checked * 3) black += dark;
        }
        advance();
    }
    // Cells outside the image that the loops skip stay in the total, so a belt partly off the
    // image has a lower share.
    const int64_t total = int64_t(rows) * columns;
    Kdi::KdiLogger::writeLog("Page:%s, black count = %d, Threashold = %d, total count = %d.", front ? "FRONT" : "BACK",
                             int(black), int(entry->lBlackRatio), int(total));
    if (count) *count = BeltCount{black, total};
    // lBlackRatio is a fraction of 65536, so 32768 asks for more than half. An empty strip
    // compares 0 with 0 and is not a belt.
    return black * kFix > total * int64_t(entry->lBlackRatio);
}

// Lines are packed without padding, so lSync equals the width. The header borrows the buffer of
// pixels and must be set again whenever that buffer is replaced. A size of zero or less leaves the
// object untouched.
bool GreyImage::Make(int32_t w, int32_t h, int32_t xres, int32_t yres, uint8_t fill) {
    if (w <= 0 || h <= 0) return false;
    try {
        pixels.assign(size_t(w) * size_t(h), fill);
    } catch (const std::bad_alloc&) {
        pixels.clear();
        return false;
    }
    info = tagKDIIMAGEINFO{};
    info.dwSize = KDIIMAGEINFO_SIZE;
    info.lpImage = pixels.data();
    info.lWidth = w;
    info.lHeight = h;
    info.lSync = w;
    info.tImageSize = uint32_t(pixels.size());
    info.lBps = 8;
    info.lSpp = 1;
    info.dwRGBOrder = KDI_PIXEL_ORDER;
    info.lXResolution = xres;
    info.lYResolution = yres;
    return true;
}

// Grey is the second sample of a three-sample pixel, not a weighted mix. The source must not
// describe the pixels of out, because Make overwrites them before the copy.
bool ToGrey(const tagKDIIMAGEINFO& src, GreyImage* out) {
    if (!out || !src.lpImage || src.lBps != 8 || (src.lSpp != 1 && src.lSpp != 3)) return false;
    if (!out->Make(src.lWidth, src.lHeight, src.lXResolution, src.lYResolution, 0)) return false;
    for (int32_t y = 0; y < src.lHeight; ++y) {
        uint8_t* dst = out->pixels.data() + size_t(y) * size_t(src.lWidth);
        if (src.lSpp == 1) {
            std::copy_n(src.lpImage + int64_t(y) * src.lSync, src.lWidth, dst);
        } else if (src.dwRGBOrder == KDI_LINE_ORDER) {
            std::copy_n(src.lpImage + (int64_t(y) * 3 + 1) * src.lSync, src.lWidth, dst);
        } else {
            const uint8_t* line = src.lpImage + int64_t(y) * src.lSync;
            for (int32_t x = 0; x < src.lWidth; ++x) dst[x] = line[3 * x + 1];
        }
    }
    return true;
}

namespace {

// Overlap-weighted reduction of n source samples (stride `stride`) to m: source sample i
// spans [i·s, (i+1)·s) and destination j spans [j·L, (j+1)·L), so the weights of one
// destination sample add up to L.
void Reduce(const uint8_t* src, int64_t stride, int32_t n, uint8_t* dst, int64_t dstStride, int32_t m, int32_t s,
            int32_t L) {
    for (int32_t j = 0; j < m; ++j) {
        const int64_t lo = int64_t(j) * L, hi = lo + L;
        int64_t sum = 0;
        for (int64_t i = lo / s; i < n && i * s < hi; ++i) {
            const int64_t w = std::min(hi, (i + 1) * s) - std::max(lo, i * s);
            if (w > 0) sum += w * src[i * stride];
        }
        dst[j * dstStride] = uint8_t(std::min<int64_t>(255, (sum + L / 2) / L));
    }
}

int32_t Scale(int32_t v, int32_t s, int32_t L) { return int32_t(int64_t(v) * s / L); }

}  // namespace

// Returns 0 on success or when the resolutions already match, 87 for unusable input or a result
// without pixels, and 14 when the buffer cannot be allocated. Image and rotation change together
// after the reduction has succeeded, so a failure leaves both as they were.
int32_t EqualiseResolution(GreyImage* image, tagROTATEINFO* rotation) {
    if (!image || image->empty() || !rotation) return 87;
    const int32_t xr = image->info.lXResolution, yr = image->info.lYResolution;
    if (xr <= 0 || yr <= 0) return 87;
    if (xr == yr) return 0;
    const bool horizontal = xr > yr;
    const int32_t L = horizontal ? xr : yr, s = horizontal ? yr : xr;
    const int32_t w = image->info.lWidth, h = image->info.lHeight;
    // The finer axis shrinks to the coarser resolution: 1000 columns at 600 by 300 dpi become 500.
    const int32_t nw = horizontal ? int32_t(int64_t(w) * s / L) : w;
    const int32_t nh = horizontal ? h : int32_t(int64_t(h) * s / L);
    GreyImage out;
    if (nw <= 0 || nh <= 0) return 87;
    if (!out.Make(nw, nh, s, s, 0)) return 14;
    if (horizontal) {
        for (int32_t y = 0; y < h; ++y)
            Reduce(image->pixels.data() + size_t(y) * w, 1, w, out.pixels.data() + size_t(y) * nw, 1, nw, s, L);
    } else {
        for (int32_t x = 0; x < w; ++x) Reduce(image->pixels.data() + x, w, h, out.pixels.data() + x, nw, nh, s, L);
    }
    *image = std::move(out);
    // The header must address the buffer the image owns after the move.
    image->info.lpImage = image->pixels.data();
    // Corners and slant follow the pixels, on the reduced axis alone.
    for (KdiPoint32* p : {&rotation->ptLeftTop, &rotation->ptLeftBottom, &rotation->ptRightTop, &rotation->ptRightBottom}) {
        if (horizontal) p->x = Scale(p->x, s, L);
        else p->y = Scale(p->y, s, L);
    }
    if (horizontal) rotation->lSlantX = Scale(rotation->lSlantX, s, L);
    else rotation->lSlantY = Scale(rotation->lSlantY, s, L);
    // Truncation can wipe out a short slant, as (1, 0) halved becomes (0, 0); a unit x keeps a
    // usable direction.
    if (rotation->lSlantX == 0 && rotation->lSlantY == 0) rotation->lSlantX = 1;
    return 0;
}

// Gives a vector of the requested physical length along the slant, in each axis's own pixels. At
// 300 dpi on both axes, 25400 micrometres along (3, 4) gives (180, 240). Without a usable
// resolution or direction, or when the vertical part rounds to zero, the result is a vertical
// vector.
tagEDGEPOINT BuildSlant(tagEDGEPOINT slant, int32_t lengthUm, int32_t xdpi, int32_t ydpi) {
    const int32_t r = std::min(xdpi, ydpi);
    const tagEDGEPOINT straight{0, int32_t(int64_t(lengthUm) * ydpi / 25400)};
    if (r <= 0) return straight;
    // The slant at resolution r on both axes, scaled to the length, then back to each axis.
    const double sx = double(slant.x) * r / xdpi, sy = double(slant.y) * r / ydpi;
    const double g = std::hypot(sx, sy);
    if (g == 0) return straight;
    const double len = double(lengthUm) * r / 25400.0;
    const double vx = sx * len / g, vy = sy * len / g;
    if (std::lround(vy) == 0) return straight;
    return tagEDGEPOINT{int32_t(std::lround(vx * xdpi / r)), int32_t(std::lround(vy * ydpi / r))};
}

// Rotates the points about the coordinate origin by the slant's angle and truncates the results.
// With slant (4, 3) the point (5, 0) becomes (4, 3). A slant with a zero component leaves the
// points alone.
void TurnBySlant(tagEDGEPOINT* pts, int count, tagEDGEPOINT slant) {
    int64_t x = slant.x, y = slant.y;
    if (x == 0 || y == 0) return;
    // A side-edge slant is turned a quarter to the matching top-edge direction, so (-3, 4) acts
    // like (4, 3) and the rotation stays below a quarter turn.
    if (x < y) {
        const int64_t t = x;
        x = y;
        y = -t;
    }
    const double d = std::sqrt(double(x * x + y * y));
    for (int i = 0; i < count; ++i) {
        const int64_t px = pts[i].x, py = pts[i].y;
        pts[i] = tagEDGEPOINT{int32_t(double(x * px - y * py) / d), int32_t(double(x * py + y * px) / d)};
    }
}

// Takes the corners in any order and returns them as left top, left bottom, right top, right
// bottom. The origin is added after the turn and before scaling, so it must be given in the turned
// frame at the cut-out's resolution.
void MapCorners(tagEDGEPOINT pts[4], tagEDGEPOINT rotationSlant, KdiPoint32 origin, int32_t cutRes, int32_t pageXdpi,
                int32_t pageYdpi) {
    TurnBySlant(pts, 4, rotationSlant);
    // Two smallest y make the top pair; each pair ordered by x.
    std::sort(pts, pts + 4, [](const tagEDGEPOINT& a, const tagEDGEPOINT& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
    tagEDGEPOINT top[2] = {pts[0], pts[1]}, bottom[2] = {pts[2], pts[3]};
    if (top[0].x > top[1].x) std::swap(top[0], top[1]);
    if (bottom[0].x > bottom[1].x) std::swap(bottom[0], bottom[1]);
    const tagEDGEPOINT sorted[4] = {top[0], bottom[0], top[1], bottom[1]};
    for (int i = 0; i < 4; ++i) {
        int64_t px = int64_t(sorted[i].x) + origin.x, py = int64_t(sorted[i].y) + origin.y;
        // From a 200 dpi cut-out to a 600 dpi page, coordinates are multiplied by 3. A cutRes of
        // zero or less skips the scaling.
        if (cutRes > 0) {
            px = px * pageXdpi / cutRes;
            py = py * pageYdpi / cutRes;
        }
        pts[i] = tagEDGEPOINT{int32_t(px), int32_t(py)};
    }
}

namespace {

struct P {
    double x, y;
};

// Orders the corners around their centre, so either figure is a proper convex polygon.
std::vector<P> Around(const tagEDGEPOINT q[4]) {
    std::vector<P> v;
    double cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
        v.push_back(P{double(q[i].x), double(q[i].y)});
        cx += q[i].x / 4.0;
        cy += q[i].y / 4.0;
    }
    std::sort(v.begin(), v.end(),
              [&](const P& a, const P& b) { return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx); });
    return v;
}

double Cross(const P& a, const P& b, const P& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

}  // namespace

// Yields the upright bounding box of the common area, truncated to whole pixels, not the area
// itself. The outputs are written on success alone.
bool OverlapBox(const tagEDGEPOINT a[4], const tagEDGEPOINT b[4], tagEDGEPOINT* topLeft, tagEDGEPOINT* bottomRight) {
    // Clips a by each edge of b (both convex, same winding).
    std::vector<P> poly = Around(a);
    const std::vector<P> clip = Around(b);
    for (size_t e = 0; e < clip.size() && !poly.empty(); ++e) {
        const P& c0 = clip[e];
        const P& c1 = clip[(e + 1) % clip.size()];
        std::vector<P> next;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P& p0 = poly[i];
            const P& p1 = poly[(i + 1) % poly.size()];
            const double d0 = Cross(c0, c1, p0), d1 = Cross(c0, c1, p1);
            // Ordering by rising angle puts the inside of each clip edge on the non-negative side
            // of Cross. Points on the edge itself are kept.
            if (d0 >= 0) next.push_back(p0);
            if ((d0 >= 0) != (d1 >= 0)) {
                // The signs differ here, so the divisor cannot be zero; distances 30 and -10 place
                // the crossing at 0.75 of the way.
                const double t = d0 / (d0 - d1);
                next.push_back(P{p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)});
            }
        }
        poly = std::move(next);
    }
    if (poly.empty()) return false;
    double minX = poly[0].x, maxX = poly[0].x, minY = poly[0].y, maxY = poly[0].y;
    for (const P& p : poly) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Figures that merely touch leave a line or a point after clipping, which does not count as
    // overlap.
    if (maxX - minX <= 0 || maxY - minY <= 0) return false;
    *topLeft = tagEDGEPOINT{int32_t(minX), int32_t(minY)};
    *bottomRight = tagEDGEPOINT{int32_t(maxX), int32_t(maxY)};
    return true;
}

}  // namespace carrier
