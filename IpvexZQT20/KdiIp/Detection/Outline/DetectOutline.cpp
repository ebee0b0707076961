/*
 * Finds the left and right outline of the content in a page and can blank everything outside it.
 * Grey and colour pages are first turned into a one-bit copy; each line then yields a left and a
 * right point, blank lines at both ends are cut off, and the remaining points are optionally
 * smoothed and reduced to the outer corners of a polygon. The public functions work on a local
 * copy of the caller's record, bounded by its size word. Detected point arrays belong to that
 * record until ReleaseOutline frees them, whereas ImageMask frees those it detected itself.
 */
#include "Detection/Outline/DetectOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Detection/Frame/DetectWidth.h"
#include "Image/CImageInfo.h"
#include "Image/IpLastError.h"

using Kdi::tagPOINT;

namespace KdiDetect {

namespace {

// Keeps the point lying farthest outside the chord from a to b, then repeats on both halves, which
// leaves the convex outer side of the outline. Distance is measured horizontally.
void EnumContactPoint(const CBuffer<tagPOINT>& pts, size_t a, size_t b, bool leftmost, std::vector<bool>& keep) {
    if (b <= a + 1) return;
    const int64_t dx = static_cast<int64_t>(pts[b].x) - pts[a].x;
    const int64_t dy = static_cast<int64_t>(pts[b].y) - pts[a].y;
    // A level chord has no x per line to measure against, and the division below needs dy.
    if (dy == 0) return;
    size_t best = a;
    int64_t bestKey = 0;
    for (size_t i = a; i <= b; ++i) {
        // The key is x less the chord's slope times y, so points on the chord share one key. For a
        // (10, 0) and b (20, 10) both ends give 10, while (12, 5) gives 7 and is kept as a
        // leftmost point.
        const int64_t key = pts[i].x - (dx * pts[i].y + dy / 2) / dy;
        // The comparison is strict, so a straight run keeps its first point as best and the
        // recursion ends there.
        if (i == a || (leftmost ? key < bestKey : key > bestKey)) {
            best = i;
            bestKey = key;
        }
    }
    if (best == a || best == b) return;
    keep[best] = true;
    EnumContactPoint(pts, a, best, leftmost, keep);
    EnumContactPoint(pts, best, b, leftmost, keep);
}

}  // namespace

void TraceOutline(CBuffer<tagPOINT>& points, bool leftmost) {
    const size_t n = points.Count();
    if (n <= 2) return;
    std::vector<bool> keep(n, false);
    // Both end points stay whatever their x, so the outline keeps its full span of lines.
    keep[0] = keep[n - 1] = true;
    EnumContactPoint(points, 0, n - 1, leftmost, keep);
    size_t out = 0;
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) points[out++] = points[i];
    points.Resize(out);
}

// Replaces the points by medians of windows of m points, overlapping by about half. With 100
// points and m = 10, d is 90 and step 18, so the windows start at 0, 5, 10 and so on to 90.
void MedianOutline(CBuffer<tagPOINT>& points, int32_t m) {
    const int64_t n = static_cast<int64_t>(points.Count());
    if (m <= 0 || n < m) return;
    const int64_t d = n - m;
    const int64_t step = 2 * d / m;
    // Fewer than 2m points give a step of at most 1, and the outline is left as it was; this also
    // keeps zero out of the division below.
    if (step <= 1) return;
    std::vector<tagPOINT> kept;
    std::vector<tagPOINT> window(static_cast<size_t>(m));
    for (int64_t k = 0; k <= step; ++k) {
        const int64_t start = k * d / step;
        if (start > d) break;
        for (int32_t i = 0; i < m; ++i) window[static_cast<size_t>(i)] = points[static_cast<size_t>(start + i)];
        std::sort(window.begin(), window.end(),
                  [](const tagPOINT& a, const tagPOINT& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        const tagPOINT c = window[static_cast<size_t>(m / 2)];
        // The median is a real point with its own y, so neighbouring windows can pick the same
        // point or an earlier one. Dropping these keeps y strictly rising, as the outline's
        // segments need.
        if (!kept.empty() && c.y <= kept.back().y) continue;
        kept.push_back(c);
    }
    // Written back only after the last window is read, since the windows overlap and still need
    // the original points.
    for (size_t i = 0; i < kept.size(); ++i) points[i] = kept[i];
    points.Resize(kept.size());
}

namespace {

// x of the segment a → b at line y; a horizontal segment gives its midpoint.
int32_t GetMiddlePoint(tagPOINT a, tagPOINT b, int32_t y) {
    if (a.y == b.y) return static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2);
    if (a.x == b.x) return a.x;
    return static_cast<int32_t>(a.x + (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(y) - a.y) /
                                          (static_cast<int64_t>(b.y) - a.y));
}

void FillBits(unsigned char* row, int32_t x0, int32_t x1, bool on) {
    for (int32_t x = x0; x <= x1; ++x) {
        // The highest bit is the leftmost pixel: x = 9 is mask 0x40 in byte 1.
        const unsigned char m = static_cast<unsigned char>(0x80u >> (x & 7));
        row[x >> 3] = on ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
    }
}

}  // namespace

// Corners go left-top, right-top, right-bottom, left-bottom, and both the top and bottom edges
// must be level, otherwise nothing is drawn. Corners may lie outside the image, and both end lines
// are included.
void FillTrapezoid(tagKDIIMAGEINFO* image, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4, int32_t value) {
    if (p1.y != p2.y || p4.y != p3.y) return;
    const int32_t bits = KdiBitCount(*image);
    const int32_t last = image->lHeight - 1;
    for (int32_t y = std::max(p1.y, 0); y <= std::min(p4.y, last); ++y) {
        int32_t l = GetMiddlePoint(p1, p4, y);
        int32_t r = GetMiddlePoint(p2, p3, y);
        // Rows wholly beside the image or with crossed sides are skipped before clipping, which
        // would otherwise turn them into a false span at the border.
        if (r < 0 || l > image->lWidth - 1 || l > r) continue;
        l = std::max(l, 0);
        r = std::min(r, image->lWidth - 1);
        unsigned char* row = image->lpImage + static_cast<size_t>(y) * static_cast<size_t>(KdiRowStep(*image));
        const auto v = static_cast<unsigned char>(value);
        if (bits == 1) {
            FillBits(row, l, r, value != 0);
        } else if (image->lBps == 8 && image->lSpp == 1) {
            std::memset(row + l, v, static_cast<size_t>(r - l + 1));
        } else if (image->lBps == 8 && image->lSpp == 3 && image->dwRGBOrder == KDI_LINE_ORDER) {
            // In line order the three colours of a row follow each other lSync bytes apart, so the
            // same span is filled three times.
            for (int c = 0; c < 3; ++c)
                std::memset(row + static_cast<size_t>(c) * image->lSync + l, v, static_cast<size_t>(r - l + 1));
        } else if (image->lBps == 8 && image->lSpp == 3) {
            std::memset(row + 3 * static_cast<size_t>(l), v, 3 * static_cast<size_t>(r - l + 1));
        }
    }
}

}  // namespace KdiDetect

using namespace KdiDetect;

namespace {

// Copies no more than the caller's size word covers; fields beyond it read as zero.
tagDETOUTLINEINFO CopyOf(const tagDETOUTLINEINFO* info) {
    tagDETOUTLINEINFO c{};
    std::memcpy(&c, info, std::min<size_t>(info->dwSize, DETOUTLINEINFO_SIZE));
    return c;
}

void WriteBack(tagDETOUTLINEINFO* info, const tagDETOUTLINEINFO& c) {
    std::memcpy(info, &c, std::min<size_t>(info->dwSize, DETOUTLINEINFO_SIZE));
}

// True when the caller's form reaches to the end of the field; optional fields are tested with
// this before use.
bool Holds(const tagDETOUTLINEINFO& c, size_t offset, size_t size) { return c.dwSize >= offset + size; }

int Fail(int32_t code) {
    IpSetLastError(code);
    return -1;
}

// Detection into the copy; the caller writes it back.
int DetectInto(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO& c) {
    // A record that already holds a result is refused, since new arrays would overwrite the
    // pointers to the old ones.
    if (c.dwResult != 0) return Fail(IP_ERR_BAD_PARAMETER);
    if (!Holds(c, offsetof(tagDETOUTLINEINFO, lRightCount), 4)) return Fail(IP_ERR_BAD_PARAMETER);
    const int64_t h = c.dwHSpeck ? c.dwHSpeck : 2;
    const int64_t v = c.dwVSpeck ? c.dwVSpeck : 2;
    // Speck sizes are micrometres: 200 at 300 dpi gives 200 × 300 / 25400 = 2 pixels, rounded
    // down.
    const auto a = static_cast<int32_t>(h * image->lXResolution / 25400);
    const auto b = static_cast<int32_t>(v * image->lYResolution / 25400);
    const int32_t w = image->lWidth;
    const int32_t lines = image->lHeight;
    // The run buffer serves first for the pixels of a line and later for the lines of the page,
    // hence the larger of the two dimensions.
    CBuffer<tagBWT> work((static_cast<size_t>(std::max(w, lines)) / 8 + 2) * 5);
    CBuffer<tagPOINT> left(static_cast<size_t>(lines));
    CBuffer<tagPOINT> right(static_cast<size_t>(lines));
    // One bit per line, set meaning blank; a line with content clears its bit below.
    CBuffer<unsigned char> mask(static_cast<size_t>((lines + 7) / 8), 0xFF);
    if (work.Empty() || left.Empty() || right.Empty() || mask.Empty()) return Fail(IP_ERR_MEMORY);
    tagDETWAKUINFO found{};
    found.dwSize = DETWAKUINFO_SIZE;
    for (int32_t j = 0; j < lines; ++j) {
        const unsigned char* row = image->lpImage + static_cast<size_t>(j) * static_cast<size_t>(image->lSync);
        DetectWidthBin(work.Get(), row, w, &found, a, b);
        if (found.width > 0) {
            left[static_cast<size_t>(j)] = tagPOINT{found.x, j};
            // The right point is the last content pixel, not the one after it: x 100 and width 50
            // give 149.
            right[static_cast<size_t>(j)] = tagPOINT{found.x + found.width - 1, j};
            mask[static_cast<size_t>(j) >> 3] &= static_cast<unsigned char>(~(0x80u >> (j & 7)));
        } else {
            left[static_cast<size_t>(j)] = tagPOINT{-1, j};
            right[static_cast<size_t>(j)] = tagPOINT{-1, j};
        }
    }
    // The line span: unlike a line's extent, a single content line is a span of its own.
    int32_t first = 0;
    int32_t count = 0;
    {
        // The line mask is now treated like a pixel row, so the same run functions that work on
        // pixels find the span of lines, with specks judged by the same two sizes.
        int32_t n = MakeBWLenData(work.Get(), mask.Get(), lines);
        n = CheckBWLenData(work.Get(), n);
        n = BWTDotErase(work.Get(), n, a, b);
        int32_t s = 0;
        int32_t i = 0;
        // Blank runs add up until one is followed by content. Runs of 20 blank, 60 content and 20
        // blank lines give s = 20 and, from the other end, e = 99 - 20 = 79, a count of 60.
        for (; i < n; ++i) {
            s += work[static_cast<size_t>(i)].set;
            if (work[static_cast<size_t>(i)].clear != 0) break;
        }
        int32_t e = lines - 1;
        for (int32_t k = n - 1; k >= 0 && work[static_cast<size_t>(k)].clear == 0; --k) e -= work[static_cast<size_t>(k)].set;
        // A page without content returns -1 with last error 0, which tells it apart from a real
        // error.
        if (i >= n || s > e) return Fail(0);
        first = s;
        count = e - s + 1;
    }
    size_t n = 0;
    // Blank lines inside the span are dropped by moving points down in place; n never passes j, so
    // no unread point is overwritten.
    for (int32_t j = first; j < first + count && j < lines; ++j) {
        if (left[static_cast<size_t>(j)].x < 0) continue;
        left[n] = left[static_cast<size_t>(j)];
        right[n] = right[static_cast<size_t>(j)];
        ++n;
    }
    left.Resize(n);
    right.Resize(n);
    if (n == 0) return Fail(0);
    if (Holds(c, offsetof(tagDETOUTLINEINFO, dwFlags), 4) && (c.dwFlags & 1)) {
        // The window is 600 micrometres in rounded pixels, 7 at 300 dpi, and at least 3, as at 100
        // dpi where the sum gives 2.
        int32_t m = static_cast<int32_t>((static_cast<int64_t>(image->lXResolution) * 600 + 12700) / 25400);
        if (m < 4) m = 3;
        MedianOutline(left, m);
        MedianOutline(right, m);
    }
    if (left.Empty() || right.Empty()) return Fail(0);
    TraceOutline(left, true);
    TraceOutline(right, false);
    c.lLeftCount = static_cast<int32_t>(left.Count());
    c.lRightCount = static_cast<int32_t>(right.Count());
    // Detach hands the arrays over to the record, so from here on they must be freed through it.
    c.pLeft = left.Detach();
    c.pRight = right.Detach();
    c.dwResult = 1;
    return 0;
}

bool UsableImage(const tagKDIIMAGEINFO* image) {
    return image && image->lpImage && image->lWidth > 0 && image->lHeight > 0 && image->lWidth <= 0xFFFF &&
           image->lHeight <= 0xFFFF;
}

// Detection needs one bit per pixel. Other images are converted into a temporary of the same size
// and resolution, so the points fit the source, whose pixels stay as they are.
int DetectAny(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO& c) {
    if (image->lBps == 1 && image->lSpp == 1) return DetectInto(image, c);
    if (image->lBps != 8 || (image->lSpp != 1 && image->lSpp != 3)) return Fail(IP_ERR_BAD_PARAMETER);
    tagKDIIMAGEINFO view = *image;
    CImageInfo src(&view);
    CImageInfo bin(image->lWidth, image->lHeight, 1, 1, KDI_PIXEL_ORDER);
    if (!bin.GetPtr()) return Fail(IP_ERR_MEMORY);
    bin.SetResolution(image->lXResolution, image->lYResolution);
    const int32_t level = Holds(c, offsetof(tagDETOUTLINEINFO, lLevel), 4) ? c.lLevel : 0;
    if (Binalise(bin, src, false, level) != 0) return Fail(IP_ERR_MEMORY);
    bin.Reverse();
    return DetectInto(bin.Info(), c);
}

}  // namespace

int DetectOutlineBin(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO* info) {
    IpSetLastError(0);
    if (!info || !UsableImage(image) || image->lBps != 1 || image->lSpp != 1) return Fail(IP_ERR_BAD_PARAMETER);
    tagDETOUTLINEINFO c = CopyOf(info);
    const int rc = DetectInto(image, c);
    // Written back only on success; after a failure the caller's record is as it was.
    if (rc == 0) WriteBack(info, c);
    return rc;
}

int DetectOutline(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO* info) {
    IpSetLastError(0);
    if (!info || !UsableImage(image)) return Fail(IP_ERR_BAD_PARAMETER);
    tagDETOUTLINEINFO c = CopyOf(info);
    const int rc = DetectAny(image, c);
    if (rc == 0) WriteBack(info, c);
    return rc;
}

// Frees the arrays and clears the result word, without which the record would be refused for a new
// detection. The cleared pointers make a second call free null, which does nothing.
int ReleaseOutline(tagDETOUTLINEINFO* info) {
    if (!info) return 0;
    tagDETOUTLINEINFO c = CopyOf(info);
    if (Holds(c, offsetof(tagDETOUTLINEINFO, pLeft), sizeof(void*))) std::free(c.pLeft);
    if (Holds(c, offsetof(tagDETOUTLINEINFO, pRight), sizeof(void*))) std::free(c.pRight);
    c.dwResult = 0;
    c.pLeft = nullptr;
    c.lLeftCount = 0;
    c.pRight = nullptr;
    c.lRightCount = 0;
    WriteBack(info, c);
    return 0;
}

// Blanks what lies outside the outline, in the image itself. A record with a result is used as it
// is; otherwise the outline is detected here and the caller's record stays unchanged.
int ImageMask(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO* info) {
    IpSetLastError(0);
    if (!info || !UsableImage(image)) return Fail(IP_ERR_BAD_PARAMETER);
    tagDETOUTLINEINFO c = CopyOf(info);
    bool own = false;
    if (c.dwResult == 0) {
        if (int rc = DetectAny(image, c)) return rc;
        own = true;
    }
    const int32_t value = KdiBitCount(*image) == 1 ? 0 : 255;
    const int32_t margin = Holds(c, offsetof(tagDETOUTLINEINFO, lMargin), 4) ? c.lMargin : 0;
    // Only a negative margin counts, moving the blanking inward: -1000 micrometres at 300 dpi
    // gives 11 pixels.
    const int32_t d =
        margin < 0 ? static_cast<int32_t>(-static_cast<int64_t>(margin) * image->lXResolution / 25400) : 0;
    const int32_t last = image->lHeight - 1;
    const int32_t right = image->lWidth - 1;
    // Horizontal shift of a side that moves the segment a → b by d along its normal.
    auto shift = [d](tagPOINT a, tagPOINT b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        // Moving a slanted side by d along its normal needs a larger shift along the line: d = 8,
        // dx = 3, dy = 4 gives 8 × 5 / 4 = 10. dy must not be 0, so the callers skip level
        // segments.
        return static_cast<int32_t>(std::lround(d * std::sqrt(dx * dx + dy * dy) / dy));
    };
    if (c.lLeftCount > 1 && c.pLeft) {
        const tagPOINT first = c.pLeft[0];
        const tagPOINT lastPt = c.pLeft[c.lLeftCount - 1];
        if (first.y != 0) FillTrapezoid(image, {0, 0}, {right, 0}, {right, first.y + d - 1}, {0, first.y + d - 1}, value);
        if (lastPt.y != last)
            FillTrapezoid(image, {0, lastPt.y + 1 - d}, {right, lastPt.y + 1 - d}, {right, last}, {0, last}, value);
        for (int32_t i = 0; i + 1 < c.lLeftCount; ++i) {
            const tagPOINT a = c.pLeft[i], b = c.pLeft[i + 1];
            if (a.y == b.y) continue;
            const int32_t s = shift(a, b);
            // With no shift the fill stops one pixel short of the outline, so the outline's own
            // pixels survive.
            FillTrapezoid(image, {0, a.y}, {a.x - 1 + s, a.y}, {b.x - 1 + s, b.y}, {0, b.y}, value);
        }
    }
    if (c.lRightCount > 1 && c.pRight) {
        for (int32_t i = 0; i + 1 < c.lRightCount; ++i) {
            const tagPOINT a = c.pRight[i], b = c.pRight[i + 1];
            if (a.y == b.y) continue;
            const int32_t s = shift(a, b);
            // Mirror of the left side: the fill starts one pixel beyond the outline, and the shift
            // is subtracted to move inward.
            FillTrapezoid(image, {a.x + 1 - s, a.y}, {right, a.y}, {right, b.y}, {b.x + 1 - s, b.y}, value);
        }
    }
    // Only arrays detected here are freed; the caller's stay valid for further use.
    if (own) {
        std::free(c.pLeft);
        std::free(c.pRight);
    }
    return 0;
}
