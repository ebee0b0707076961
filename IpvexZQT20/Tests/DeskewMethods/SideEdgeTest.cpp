/*
 * Drives the side-edge detector over synthetic pages, bright sheets on a dark ground, and compares
 * what it finds with the drawn geometry. Page owns the pixels and the image record describing
 * them, SheetCorners and DrawSheet place a turned sheet on it, and MakeOption fills the settings.
 * The order of calls matters: Initialize takes the image format, Image takes the lines in one or
 * more bands, and then the edges are read per line, or Calc runs before GetResult.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Detection/SideEdge/CDetectSlantAndSize_SideEdge.h"
#include "Image/IpLastError.h"

namespace {

using Option = CDetectSlantAndSize_SideEdge::tagOPTION;

// Value-initialising zeroes the remaining fields, lNotKept included. The default level of 50 lies
// between Page's default background of 10 and the sheet's 220.
Option MakeOption(int32_t minRun, int32_t skip, int32_t bright = 50) {
    Option o{};
    o.ulSize = sizeof(Option);
    o.lBrightLevel = bright;
    o.lMinRun = minRun;
    o.lSkip = skip;
    return o;
}

// Lines are packed without padding. info.lpImage points into px, so px must not be resized, and a
// copied Page would still describe the pixels of its source.
struct Page {
    int32_t w, h, spp;
    std::vector<unsigned char> px;
    tagKDIIMAGEINFO info{};
    Page(int32_t width, int32_t height, int32_t samples, int32_t dpi, unsigned char fill = 10)
        : w(width), h(height), spp(samples) {
        px.assign(static_cast<size_t>(width) * samples * height, fill);
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = px.data();
        info.lWidth = width;
        info.lHeight = height;
        info.lSync = width * samples;
        info.tImageSize = static_cast<uint32_t>(px.size());
        info.lBps = 8;
        info.lSpp = samples;
        info.lXResolution = dpi;
        info.lYResolution = dpi;
    }
    void set(int32_t x, int32_t y, unsigned char v, int32_t sample = -1) {
        for (int32_t c = 0; c < spp; ++c)
            if (sample < 0 || sample == c) px[(static_cast<size_t>(y) * w + x) * spp + c] = v;
    }
};

// Corners (left-top, right-top, right-bottom, left-bottom) of a w x h sheet turned by deg.
std::vector<std::pair<double, double>> SheetCorners(double cx, double cy, double w, double h, double deg) {
    // y grows downwards, so a positive angle lowers the right end of the top edge: at 3 degrees a
    // 560 wide sheet falls about 29 pixels.
    const double r = deg * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    const double dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 4; ++i) out.emplace_back(cx + dx[i] * c - dy[i] * s, cy + dx[i] * s + dy[i] * c);
    return out;
}

// Fills the pixels on the inner side of all four edges, judged by the sign of the cross product.
// This relies on the corner order of SheetCorners; the reverse order would flip the signs and
// leave the sheet undrawn.
void DrawSheet(Page& p, const std::vector<std::pair<double, double>>& q) {
    for (int32_t y = 0; y < p.h; ++y)
        for (int32_t x = 0; x < p.w; ++x) {
            bool in = true;
            for (size_t i = 0; i < 4 && in; ++i) {
                const auto& a = q[i];
                const auto& b = q[(i + 1) % 4];
                in = (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first) >= 0;
            }
            if (in) p.set(x, y, 220);
        }
}

}  // namespace

TEST(SideEdge, RunLengthRulesForGreyAndColour) {
    // 254 dpi, 500 um: r = 5.
    const Option opt = MakeOption(500, 0);
    // A short run at 40 and the sheet from 60 to 90: the right scan stops where the left
    // one stopped, so the sheet supplies the right boundary.
    struct Case {
        int spp, runLength, left, right;
    } cases[] = {{1, 6, 60, 90}, {1, 7, 40, 90}, {3, 5, 59, 91}, {3, 6, 39, 91}};
    // With r = 5 a grey run of 6 is passed over and one of 7 is taken, while colour already takes
    // 6. Colour edges also land one pixel outside the run: 40 gives 39 and 90 gives 91.
    for (const Case& c : cases) {
        Page p(100, 1, c.spp, 254);
        for (int x = 40; x < 40 + c.runLength; ++x) p.set(x, 0, 200);
        for (int x = 60; x <= 90; ++x) p.set(x, 0, 200);
        CDetectSlantAndSize_SideEdge d;
        ASSERT_EQ(d.Initialize(&p.info, &opt), 0);
        ASSERT_EQ(d.Image(&p.info), 0);
        EXPECT_EQ(d.LineCount(), 1);
        EXPECT_EQ(d.LeftEdge(0), c.left) << c.spp << " " << c.runLength;
        EXPECT_EQ(d.RightEdge(0), c.right) << c.spp << " " << c.runLength;
    }
    // Colour: any sample at the level counts; grey needs a sample above it.
    Page colour(100, 1, 3, 254);
    for (int x = 40; x < 80; ++x) colour.set(x, 0, 50, 2);
    CDetectSlantAndSize_SideEdge d;
    d.Initialize(&colour.info, &opt);
    d.Image(&colour.info);
    EXPECT_EQ(d.LeftEdge(0), 39);
    Page grey(100, 1, 1, 254);
    for (int x = 40; x < 80; ++x) grey.set(x, 0, 50);
    d.Initialize(&grey.info, &opt);
    d.Image(&grey.info);
    EXPECT_EQ(d.LeftEdge(0), -1);
}

TEST(SideEdge, TurnedSheetOnBlack) {
    for (double deg : {3.0, -2.0, 0.0}) {
        Page p(800, 1000, 1, 200);
        const auto q = SheetCorners(400, 500, 560, 760, deg);
        DrawSheet(p, q);
        const Option opt = MakeOption(2000, 1500);
        CDetectSlantAndSize_SideEdge d;
        ASSERT_EQ(d.Initialize(&p.info, &opt), 0);
        for (int32_t y = 0; y < p.h; y += 128) {  // in bands
            tagKDIIMAGEINFO band = p.info;
            band.lpImage = p.px.data() + static_cast<size_t>(y) * p.w;
            band.lHeight = std::min(128, p.h - y);
            ASSERT_EQ(d.Image(&band), 0);
        }
        ASSERT_EQ(d.Calc(nullptr), 0);
        int32_t rect[4];
        tagEDGEPOINT slant{}, corners[4];
        d.GetResult(rect, &slant, corners);
        ASSERT_GE(slant.x, 0);
        ASSERT_GE(slant.y, 0);
        // Both components are non-negative, so the vector may follow either edge. At 3 degrees it
        // is the top edge, with x the larger; at -2 degrees it is the side edge, about (sin 2, cos
        // 2), and atan2(-x, y) turns that back into -2.
        const double topAngle = slant.x >= slant.y ? std::atan2(slant.y, slant.x) : std::atan2(-slant.x, slant.y);
        EXPECT_NEAR(topAngle * 180 / M_PI, deg, 0.3) << deg;
        for (const auto& c : q) {
            double best = 1e9;
            // Takes the nearest reported corner, so the check does not depend on their order.
            for (const auto& k : corners) best = std::min(best, std::hypot(k.x - c.first, k.y - c.second));
            EXPECT_LT(best, 5.0) << deg << " corner " << c.first << "," << c.second;
        }
        // The rectangle bounds the sheet.
        EXPECT_NEAR(rect[0], std::min({q[0].first, q[3].first}), 6);
        EXPECT_NEAR(rect[2], std::max({q[1].first, q[2].first}), 6);
        EXPECT_NEAR(rect[3], std::min({q[0].second, q[1].second}), 6);
        EXPECT_NEAR(rect[1], std::max({q[2].second, q[3].second}), 6);
    }
}

TEST(SideEdge, BlackPageFallsBackToTheWholeImage) {
    Page p(300, 400, 3, 200, 0);
    const Option opt = MakeOption(2000, 1500);
    CDetectSlantAndSize_SideEdge d;
    ASSERT_EQ(d.Initialize(&p.info, &opt), 0);
    ASSERT_EQ(d.Image(&p.info), 0);
    ASSERT_EQ(d.Calc(nullptr), 0);
    int32_t rect[4];
    tagEDGEPOINT slant{}, corners[4];
    d.GetResult(rect, &slant, corners);
    EXPECT_EQ(slant, (tagEDGEPOINT{1, 0}));
    // The rectangle is ordered left, bottom, right, top. Right and bottom are the full width and
    // height, 300 and 400, not the index of the last pixel.
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 400);
    EXPECT_EQ(rect[2], 300);
    EXPECT_EQ(rect[3], 0);
    EXPECT_EQ(corners[0], (tagEDGEPOINT{0, 400}));
    EXPECT_EQ(corners[2], (tagEDGEPOINT{300, 0}));
}

TEST(SideEdge, ArgumentsAndLineLimit) {
    Page p(8, 65537, 1, 200, 0);
    Option opt = MakeOption(2000, 0);
    opt.lNotKept[0] = 7;  // inside the first 64 bytes
    opt.lNotKept[1] = 8;
    CDetectSlantAndSize_SideEdge d;
    EXPECT_EQ(d.Initialize(nullptr, &opt), IP_ERR_BAD_IMAGE);
    tagKDIIMAGEINFO bad = p.info;
    bad.lBps = 16;
    EXPECT_EQ(d.Initialize(&bad, &opt), IP_ERR_BAD_IMAGE);
    bad = p.info;
    bad.lXResolution = 0;
    EXPECT_EQ(d.Initialize(&bad, &opt), IP_ERR_BAD_IMAGE);
    ASSERT_EQ(d.Initialize(&p.info, &opt), 0);
    EXPECT_EQ(d.Image(nullptr), IP_ERR_BAD_IMAGE);
    tagKDIIMAGEINFO empty = p.info;
    empty.lHeight = 0;
    EXPECT_EQ(d.Image(&empty), 0);
    EXPECT_EQ(d.Image(&p.info), IP_ERR_BAD_IMAGE);  // line 65537
    // The call above fails, yet the lines taken before the limit stay counted.
    EXPECT_EQ(d.LineCount(), 65536);
    // The kept option is cut to 64 bytes; the caller's size word survives.
    Option back{};
    back.ulSize = 76;
    back.lNotKept[1] = 99;
    d.GetInformation(&back);
    EXPECT_EQ(back.ulSize, 76);
    EXPECT_EQ(back.lMinRun, 2000);
    EXPECT_EQ(back.lNotKept[0], 7);
    // This field lies past the 64 kept bytes, so the caller's 99 stays and the 8 given to
    // Initialize does not come back.
    EXPECT_EQ(back.lNotKept[1], 99);
}
