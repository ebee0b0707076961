/*
 * Computes synthetic page content from sample positions, so the same coordinates give the same
 * page on each run. The paper and text pages are returned as functions of x, y and channel, while
 * the bi-level page is a real image with bits set in it. The edge count runs over such an image,
 * and creation or counting errors are thrown as exceptions.
 */
#include "AnalysisPages.h"

#include <stdexcept>

#include "Analysis/Edge/CountEdge.h"
#include "Image/KdiImageInfo.h"

namespace analysistest {

using ipvextest::info;

int noise(int x, int y, int c, int amplitude) {
    // Unsigned arithmetic lets the products wrap without undefined behaviour.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(c + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // For amplitude 6, h % 13 is 0 to 12, shifted to -6..6. The cast comes before the subtraction,
    // which would wrap if unsigned.
    return static_cast<int>(h % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
}

pipetest::Sample whitePaper() {
    return [](int x, int y, int c) { return 232 - c * 3 + noise(x, y, c, 6); };
}

pipetest::Sample textPage(int ink0, int ink1, int ink2) {
    return [=](int x, int y, int c) {
        const int ink = c == 0 ? ink0 : c == 1 ? ink1 : ink2;
        // Lines of text every 24 lines, glyph cells 10 wide, strokes 2 pixels thick.
        const int row = y % 24, col = x % 10;
        const int glyph = (x / 10 + y / 24 * 3) % 4;
        bool dark = false;
        if (row >= 4 && row < 18 && col < 8) {
            switch (glyph) {
            case 0: dark = col < 2 || row >= 16; break;                 // L
            case 1: dark = col < 2 || col >= 6 || (row >= 10 && row < 12); break;  // H
            case 2: dark = row < 6 || row >= 16 || col < 2; break;      // C
            default: dark = false; break;                               // space
            }
        }
        return dark ? ink + noise(x, y, c, 4) : 232 - c * 3 + noise(x, y, c, 6);
    };
}

CImg bilevelPage(int32_t w, int32_t h, int32_t res, const std::vector<std::pair<int, int>>& dark) {
    CImg img;
    if (!img.createImg(w, h, 1, 1, Kdi::PIXEL_ORDER, res, res) || img.isNull())
        throw std::runtime_error("bi-level page not created");
    for (const auto& [x, y] : dark) setDark(img, x, y);
    return img;
}

void setDark(CImg& page, int x, int y) {
    auto& i = info(page);
    // x and y must lie inside the page.
    i.pImage[static_cast<int64_t>(y) * i.lSync + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

int32_t layerEdgeCount(CImg& page) {
    tagKDIIMAGEINFO k = KdiImageInfoFrom(info(page));
    int32_t l = static_cast<int32_t>(k.lXResolution * 5.0 / 25.4);
    int32_t t = static_cast<int32_t>(k.lYResolution * 5.0 / 25.4);
    int32_t r = k.lWidth - l, b = k.lHeight - t;
    // At 300 dpi the margin truncates to 59 pixels, so a page 118 wide leaves no frame.
    if (l <= 0 || t <= 0 || l >= r || b <= t) {
        l = t = 0;
        r = k.lWidth;
        b = k.lHeight;
    }
    tagCOUNT_EDGE_INFO e{COUNT_EDGE_INFO_SIZE, 10, 128, 128, l, t, r, b, 0, 0};
    if (CountEdge(&k, &e) != 0) throw std::runtime_error("edge count failed");
    return e.lHorizontal + e.lVertical;
}

}  // namespace analysistest
