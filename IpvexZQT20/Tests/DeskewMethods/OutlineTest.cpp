/*
 * Checks outline detection on small drawn pages, the masking built on it, and the helpers for
 * medians, buffers and trapezoids. DetectOutlineBin works on 1-bit pages, where clear pixels are
 * content, and leaves a left and a right point list in the record with dwResult 1. That record
 * stays held until ReleaseOutline; ImageMask uses a held outline or detects its own, then paints
 * what lies outside.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Detection/Outline/DetectOutline.h"
#include "Image/IpLastError.h"

using namespace KdiDetect;

namespace {

// info points into px, so a copied Page would still describe the original's pixels.
struct Page {
    int32_t w, h, bps;
    std::vector<unsigned char> px;
    tagKDIIMAGEINFO info{};
    Page(int32_t width, int32_t height, int32_t bits, int32_t dpi, unsigned char fill)
        : w(width), h(height), bps(bits) {
        const int32_t sync = bits == 1 ? (width + 7) / 8 : width;
        px.assign(static_cast<size_t>(sync) * height, fill);
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = px.data();
        info.lWidth = width;
        info.lHeight = height;
        info.lSync = sync;
        info.tImageSize = static_cast<uint32_t>(px.size());
        info.lBps = bits;
        info.lSpp = 1;
        info.lXResolution = dpi;
        info.lYResolution = dpi;
    }
    // 1-bit: clear (bright) content in x0..x1 of line y.
    void clearRun(int32_t y, int32_t x0, int32_t x1) {
        // x1 is cleared as well. The leftmost pixel is the high bit: x 10 is mask 0x20 of byte 1.
        for (int32_t x = x0; x <= x1; ++x)
            px[static_cast<size_t>(y) * info.lSync + x / 8] &= static_cast<unsigned char>(~(0x80u >> (x % 8)));
    }
    unsigned char& at(int32_t x, int32_t y) { return px[static_cast<size_t>(y) * info.lSync + x]; }
};

tagDETOUTLINEINFO Record() {
    tagDETOUTLINEINFO r{};
    r.dwSize = DETOUTLINEINFO_SIZE;
    return r;
}

std::vector<std::pair<int, int>> Points(const Kdi::tagPOINT* p, int32_t n) {
    std::vector<std::pair<int, int>> v;
    for (int32_t i = 0; i < n; ++i) v.emplace_back(p[i].x, p[i].y);
    return v;
}

using PV = std::vector<std::pair<int, int>>;

}  // namespace

TEST(Outline, HullOfAWedge) {
    Page p(240, 200, 1, 200, 0xFF);
    for (int y = 40; y <= 160; ++y) p.clearRun(y, 20 + std::abs(y - 100), 200);
    auto r = Record();
    ASSERT_EQ(DetectOutlineBin(&p.info, &r), 0);
    EXPECT_EQ(r.dwResult, 1u);
    EXPECT_EQ(Points(r.pLeft, r.lLeftCount), (PV{{80, 40}, {20, 100}, {80, 160}}));
    EXPECT_EQ(Points(r.pRight, r.lRightCount), (PV{{200, 40}, {200, 160}}));
    // Held: detection is refused until released.
    EXPECT_EQ(DetectOutlineBin(&p.info, &r), -1);
    EXPECT_EQ(IpGetLastError(), 87);
    EXPECT_EQ(ReleaseOutline(&r), 0);
    EXPECT_EQ(r.dwResult, 0u);
    EXPECT_EQ(r.pLeft, nullptr);
    EXPECT_EQ(r.lRightCount, 0);
}

TEST(Outline, SingleLineAndGaps) {
    Page one(100, 50, 1, 200, 0xFF);
    one.clearRun(20, 10, 60);
    auto r = Record();
    ASSERT_EQ(DetectOutlineBin(&one.info, &r), 0);
    EXPECT_EQ(Points(r.pLeft, r.lLeftCount), (PV{{10, 20}}));
    EXPECT_EQ(Points(r.pRight, r.lRightCount), (PV{{60, 20}}));
    ReleaseOutline(&r);

    Page gaps(100, 150, 1, 200, 0xFF);
    for (int y = 20; y <= 60; ++y) gaps.clearRun(y, 30, 70);
    for (int y = 80; y <= 120; ++y) gaps.clearRun(y, 10, 70);
    ASSERT_EQ(DetectOutlineBin(&gaps.info, &r), 0);
    EXPECT_EQ(Points(r.pLeft, r.lLeftCount), (PV{{30, 20}, {10, 80}, {10, 120}}));
    EXPECT_EQ(Points(r.pRight, r.lRightCount), (PV{{70, 20}, {70, 120}}));
    ReleaseOutline(&r);
}

TEST(Outline, FailuresSetTheLastError) {
    Page dark(100, 50, 1, 200, 0xFF);
    auto r = Record();
    // A stale value shows that the error is reset: -1 with error 0 means nothing was found, -1
    // with 87 a refused argument.
    nIpLastError = 9;
    EXPECT_EQ(DetectOutlineBin(&dark.info, &r), -1);
    EXPECT_EQ(IpGetLastError(), 0);
    EXPECT_EQ(r.dwResult, 0u);
    Page grey(100, 50, 8, 200, 255);
    EXPECT_EQ(DetectOutlineBin(&grey.info, &r), -1);
    EXPECT_EQ(IpGetLastError(), 87);
    EXPECT_EQ(DetectOutlineBin(&grey.info, nullptr), -1);
}

TEST(Outline, GreyPageAndMaskWithMargin) {
    // Dark content on a bright page; a margin of -1000 um at 254 dpi reaches 10 pixels in.
    Page p(200, 180, 8, 254, 255);
    for (int y = 40; y <= 139; ++y)
        for (int x = 50; x <= 149; ++x) p.at(x, y) = 0;
    p.at(5, 5) = 0;  // a dark dot outside the content is painted too
    auto r = Record();
    r.lMargin = -1000;
    ASSERT_EQ(ImageMask(&p.info, &r), 0);
    EXPECT_EQ(r.dwResult, 0u);  // the detection made here is not handed over
    EXPECT_EQ(r.pLeft, nullptr);
    EXPECT_EQ(p.at(5, 5), 255);
    EXPECT_EQ(p.at(59, 90), 255);
    EXPECT_EQ(p.at(60, 90), 0);
    EXPECT_EQ(p.at(140, 90), 255);
    EXPECT_EQ(p.at(139, 90), 0);
    EXPECT_EQ(p.at(100, 49), 255);
    EXPECT_EQ(p.at(100, 50), 0);
    EXPECT_EQ(p.at(100, 130), 255);
    EXPECT_EQ(p.at(100, 129), 0);
}

TEST(Outline, MaskUsesAHeldOutline) {
    Page p(100, 100, 8, 200, 0);
    Kdi::tagPOINT left[] = {{20, 10}, {20, 90}};
    Kdi::tagPOINT right[] = {{70, 10}, {70, 90}};
    auto r = Record();
    // Setting dwResult by hand marks the outline as held. The lists are the test's own arrays, so
    // this record is not passed to ReleaseOutline.
    r.dwResult = 1;
    r.pLeft = left;
    r.lLeftCount = 2;
    r.pRight = right;
    r.lRightCount = 2;
    ASSERT_EQ(ImageMask(&p.info, &r), 0);
    EXPECT_EQ(r.pLeft, left);
    EXPECT_EQ(p.at(19, 50), 255);
    EXPECT_EQ(p.at(20, 50), 0);
    EXPECT_EQ(p.at(70, 50), 0);
    EXPECT_EQ(p.at(71, 50), 255);
    EXPECT_EQ(p.at(50, 9), 255);
    EXPECT_EQ(p.at(50, 10), 0);
    EXPECT_EQ(p.at(50, 90), 0);
    EXPECT_EQ(p.at(50, 91), 255);
}

TEST(Outline, MedianAndBuffer) {
    CBuffer<Kdi::tagPOINT> pts(12);
    const int xs[] = {5, 5, 90, 5, 5, 5, 6, 6, 6, 0, 6, 6};
    for (int i = 0; i < 12; ++i) pts[static_cast<size_t>(i)] = Kdi::tagPOINT{xs[i], i};
    MedianOutline(pts, 3);  // d = 9, step = 6: windows at 0, 1, 3, 4, 6, 7, 9
    // The window at 7 gives line 7 again and is skipped; the outliers 90 and 0 never win.
    EXPECT_EQ(Points(pts.Get(), static_cast<int32_t>(pts.Count())), (PV{{5, 1}, {5, 3}, {5, 4}, {5, 5}, {6, 7}, {6, 10}}));
    CBuffer<Kdi::tagPOINT> shortList(4);
    MedianOutline(shortList, 3);  // step 2 * 1 / 3 = 0: unchanged
    EXPECT_EQ(shortList.Count(), 4u);

    CBuffer<int> b(5, 7);
    ASSERT_EQ(b.Count(), 5u);
    b[1] = 1;
    b[2] = 2;
    // Two elements go from index 1, closing the gap. A range past the end is refused, and growing
    // fills with 0, not with the first fill value 7.
    EXPECT_TRUE(b.Delete(1, 2));
    EXPECT_EQ(b.Count(), 3u);
    EXPECT_EQ(b[1], 7);
    EXPECT_FALSE(b.Delete(2, 5));
    EXPECT_TRUE(b.Resize(6));
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(b[5], 0);
}

TEST(Outline, TrapezoidFillsBitsAndColourLines) {
    Page bin(32, 4, 1, 200, 0xFF);
    FillTrapezoid(&bin.info, {4, 1}, {11, 1}, {11, 2}, {4, 2}, 0);
    EXPECT_EQ(bin.px[1 * 4 + 0], 0xF0);
    EXPECT_EQ(bin.px[1 * 4 + 1], 0x0F);
    EXPECT_EQ(bin.px[0], 0xFF);
    EXPECT_EQ(bin.px[3 * 4], 0xFF);
    // Top edge not level: nothing.
    FillTrapezoid(&bin.info, {0, 0}, {8, 1}, {8, 3}, {0, 3}, 0);
    EXPECT_EQ(bin.px[0], 0xFF);
}
