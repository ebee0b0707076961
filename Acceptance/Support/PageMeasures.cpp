/*
 * Measures a finished page from its pixels, keeping nothing between calls. PaperLevel comes first
 * in most paths: ContentAngle, InkShare and DarkEdges call a pixel dark when twice its grey is
 * below that level, so the cut-off follows the page's own paper. ContentAngle turns dark pixels
 * into points and passes them to BestAngle, which scores a range of tilts with ProjectionScore and
 * is run on ever finer grids.
 */
#include "PageMeasures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace acceptance {

namespace {

struct Point {
    float x, y;
};

// Sum of squared row counts of the points projected onto rows tilted by `degrees`: largest
// when the tilt matches the text lines, whose rows then hold all their ink.
double ProjectionScore(const std::vector<Point>& points, double degrees, int height, int width) {
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // y * cos - x * sin can fall below 0 or past the height by at most the width, so this margin
    // at both ends holds every point at any tilt.
    const int offset = width + 2;
    std::vector<uint32_t> rows(size_t(height + 2 * offset), 0);
    for (const Point& p : points) {
        // At 1 degree a line falling to the right drops about 17.5 pixels over 1000, and x * sin
        // takes the same amount off again, so both its ends land in one row.
        const int r = int(std::lround(p.y * c - p.x * s)) + offset;
        if (r >= 0 && r < int(rows.size())) ++rows[size_t(r)];
    }
    double score = 0;
    // The number of points is the same at every tilt, so squaring rewards concentration: ten
    // points in one row score 100, split over two rows only 50.
    for (uint32_t n : rows) score += double(n) * double(n);
    return score;
}

double BestAngle(const std::vector<Point>& points, double from, double to, double step, int height, int width) {
    double best = from, bestScore = -1;
    // Rounded, because 0.6 / 0.05 may come out just under 12 and would lose the last angle if cut
    // off.
    const int count = int(std::lround((to - from) / step));
    for (int i = 0; i <= count; ++i) {
        const double a = from + i * step;
        const double score = ProjectionScore(points, a, height, width);
        // On equal scores the lowest angle stays.
        if (score > bestScore) {
            bestScore = score;
            best = a;
        }
    }
    return best;
}

}  // namespace

double ContentAngle(const Page& page, int inset) {
    const int paper = PaperLevel(page);
    std::vector<Point> ink;
    for (int y = inset; y < page.height - inset; ++y)
        for (int x = inset; x < page.width - inset; ++x)
            if (page.grey(x, y) * 2 < paper) ink.push_back({float(x), float(y)});
    // Too little ink to judge reads as straight, as does a page no larger than twice the inset.
    if (ink.size() < 100) return 0.0;
    // Keep the search quick on full pages: every n-th ink pixel is plenty.
    if (ink.size() > 300000) {
        // 700000 points give a stride of 3 and leave 233334; the + 1 keeps the rest below 300000.
        const size_t stride = ink.size() / 300000 + 1;
        std::vector<Point> fewer;
        for (size_t i = 0; i < ink.size(); i += stride) fewer.push_back(ink[i]);
        ink.swap(fewer);
    }
    // The passes try 121, 13 and 25 angles instead of some 6000 at the finest step. Each window
    // reaches a little past one step of the pass before, so a peak between two of its angles is
    // still covered.
    const double coarse = BestAngle(ink, -15.0, 15.0, 0.25, page.height, page.width);
    const double medium = BestAngle(ink, coarse - 0.3, coarse + 0.3, 0.05, page.height, page.width);
    return BestAngle(ink, medium - 0.06, medium + 0.06, 0.005, page.height, page.width);
}

double WidthMm(const Page& page, double dpi) { return page.width / dpi * 25.4; }
double HeightMm(const Page& page, double dpi) { return page.height / dpi * 25.4; }

int PaperLevel(const Page& page) {
    std::array<size_t, 256> histogram{};
    for (int y = 0; y < page.height; y += 2)
        for (int x = 0; x < page.width; x += 2) ++histogram[page.grey(x, y)];
    size_t total = 0;
    for (size_t n : histogram) total += n;
    size_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[size_t(level)];
        // With 1000 samples this is the level of the 101st darkest. At least 1, so that on a black
        // page 0 * 2 < 1 still counts as dark.
        if (seen * 10 > total) return std::max(level, 1);  // 10% darker, 90% at this level or brighter
    }
    // Reached only when there were no pixels to sample.
    return 255;
}

double InkShare(const Page& page) {
    const int paper = PaperLevel(page);
    size_t dark = 0, all = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x, ++all)
            if (page.grey(x, y) * 2 < paper) ++dark;
    return all ? double(dark) / double(all) : 0.0;
}

double MeanBrightness(const Page& page) {
    double sum = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) sum += page.grey(x, y);
    // 255.0 makes the product a double; as int it would overflow at 35 million pixels.
    return page.empty() ? 0.0 : sum / (255.0 * page.width * page.height);
}

std::vector<std::string> DarkEdges(const Page& page, int depth) {
    const int paper = PaperLevel(page);
    auto darkShare = [&](bool row, int index) {
        const int n = row ? page.width : page.height;
        int dark = 0;
        for (int i = 0; i < n; ++i)
            if ((row ? page.grey(i, index) : page.grey(index, i)) * 2 < paper) ++dark;
        return double(dark) / n;
    };
    std::vector<std::string> edges;
    auto check = [&](const char* name, bool row, int first, int step) {
        for (int k = 0; k < depth; ++k) {
            // One such line is enough: a row 2480 pixels wide needs more than 620 dark ones.
            if (darkShare(row, first + k * step) > 0.25) {
                edges.emplace_back(name);
                return;
            }
        }
    };
    check("top", true, 0, 1);
    check("bottom", true, page.height - 1, -1);
    check("left", false, 0, 1);
    check("right", false, page.width - 1, -1);
    return edges;
}

double ColourShare(const Page& page) {
    size_t coloured = 0;
    const size_t pixels = size_t(page.width) * size_t(page.height);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &page.rgb[i * 3];
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        if (hi - lo > 40) ++coloured;
    }
    return pixels ? double(coloured) / double(pixels) : 0.0;
}

}  // namespace acceptance
