#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Detection/Frame/DetectWidth.h"
#include "Image/IpLastError.h"

using namespace KdiDetect;

namespace {

// An 8-bit grey or 1-bit picture owned by the test.
struct Pic {
    int32_t w, h, bps;
    std::vector<unsigned char> px;
    tagKDIIMAGEINFO info{};
    Pic(int32_t width, int32_t height, int32_t bits, int32_t dpi, unsigned char fill = 0)
        : w(width), h(height), bps(bits) {
        const int32_t sync = bits == 8 ? width : (width + 7) / 8;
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
    void grey(int32_t x0, int32_t y0, int32_t x1, int32_t y1, unsigned char v) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) px[static_cast<size_t>(y) * info.lSync + x] = v;
    }
    void bit(int32_t x, int32_t y, bool on) {
        unsigned char& b = px[static_cast<size_t>(y) * info.lSync + x / 8];
        const unsigned char m = static_cast<unsigned char>(0x80u >> (x % 8));
        b = on ? (b | m) : (b & ~m);
    }
    void bits(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool on) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) bit(x, y, on);
    }
};

tagDETWAKUINFO Record(uint32_t size = DETWAKUINFO_SIZE) {
    tagDETWAKUINFO r{};
    r.dwSize = size;
    return r;
}

std::vector<unsigned char> LineOf(const std::vector<int>& pixels) {
    std::vector<unsigned char> b((pixels.size() + 7) / 8, 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i]) b[i / 8] |= static_cast<unsigned char>(0x80u >> (i % 8));
    return b;
}

}  // namespace

TEST(BWLen, TableEntries) {
    EXPECT_EQ(BWLenTable[0x00].count, 2);
    EXPECT_EQ(BWLenTable[0x00].runs[0], 0);
    EXPECT_EQ(BWLenTable[0x00].runs[1], 8);
    EXPECT_EQ(BWLenTable[0x80].count, 2);
    EXPECT_EQ(BWLenTable[0x80].runs[0], 1);
    EXPECT_EQ(BWLenTable[0x80].runs[1], 7);
    const uint16_t one[] = {0, 7, 1, 0};
    ASSERT_EQ(BWLenTable[0x01].count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(BWLenTable[0x01].runs[i], one[i]);
    EXPECT_EQ(BWLenTable[0x55].count, 10);
    EXPECT_EQ(BWLenTable[0xFF].count, 2);
    EXPECT_EQ(BWLenTable[0xFF].runs[0], 8);
    EXPECT_EQ(BWLenTable[0xFF].runs[1], 0);
    for (int v = 0; v < 256; ++v) {
        int sum = 0;
        for (int k = 0; k < BWLenTable[v].count; ++k) sum += BWLenTable[v].runs[k];
        EXPECT_EQ(sum, 8) << v;
        EXPECT_EQ(BWLenTable[v].count % 2, 0);
    }
}

TEST(BWLen, PartialByteAndMerge) {
    // 11 pixels: 1 1 0 0 0 | 0 0 0 1 1 1 (last byte partial, trailing padding bits set)
    const unsigned char bits[] = {0xC0, 0xFF};
    std::vector<tagBWT> work(20);
    int32_t n = MakeBWLenData(work.data(), bits, 11);
    EXPECT_EQ(n, 1 + 5);
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += work[i].set + work[i].clear;
    EXPECT_EQ(total, 11);
    n = CheckBWLenData(work.data(), n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(work[0].set, 2);
    EXPECT_EQ(work[0].clear, 6);
    EXPECT_EQ(work[1].set, 3);
    EXPECT_EQ(work[1].clear, 0);
}

TEST(BWLen, DotEraseRemovesShortGapsThenShortSpecks) {
    // set 10, clear 3, set 10, clear 20, set 2, clear 20, set 10  (L = 5)
    std::vector<tagBWT> p = {{10, 3}, {10, 20}, {2, 20}, {10, 0}};
    const int32_t n = BWTDotErase(p.data(), 4, 5, 4);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(p[0].set, 23);
    EXPECT_EQ(p[0].clear, 42);
    EXPECT_EQ(p[1].set, 10);
    EXPECT_EQ(p[1].clear, 0);
}

TEST(BWLen, LineExtents) {
    tagDETWAKUINFO r{};
    std::vector<tagBWT> work(64);
    // All clear: the whole line.
    std::vector<int> px(40, 0);
    auto b = LineOf(px);
    DetectWidthBin(work.data(), b.data(), 40, &r, 7, 7);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 40);
    // All set: nothing.
    px.assign(40, 1);
    b = LineOf(px);
    DetectWidthBin(work.data(), b.data(), 40, &r, 7, 7);
    EXPECT_EQ(r.width, 0);
    // Margins of 5 and 8 set pixels around 27 clear ones.
    px.assign(40, 0);
    for (int i = 0; i < 5; ++i) px[i] = 1;
    for (int i = 32; i < 40; ++i) px[i] = 1;
    b = LineOf(px);
    DetectWidthBin(work.data(), b.data(), 40, &r, 7, 7);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 27);
    // A 3-pixel set speck inside the clear run does not split it.
    for (int i = 15; i < 18; ++i) px[i] = 1;
    b = LineOf(px);
    DetectWidthBin(work.data(), b.data(), 40, &r, 7, 7);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 27);
}

TEST(BWLen, BinaryHelpers) {
    const unsigned char grey[] = {10, 200, 79, 80, 0, 255, 1, 90, 5};
    unsigned char out[2] = {0xFF, 0xFF};
    Gray2Bin(out, grey, 9, 80);
    EXPECT_EQ(out[0], 0xAA);  // 10, 79, 0, 1 are below 80
    EXPECT_EQ(out[1], 0x80);
    const int32_t v[] = {1, 5, 9, 5};
    unsigned char o = 0xFF;
    MemLLarge2Bin(&o, v, 4, 5);
    EXPECT_EQ(o, 0x70);
    MemLSmall2Bin(&o, v, 4, 5);
    EXPECT_EQ(o, 0xD0);
    EXPECT_EQ(ReductionSize(300), 48);
    EXPECT_EQ(ReductionSize(0), 48);
    EXPECT_EQ(ReductionSize(1200), 192);
    EXPECT_EQ(ReductionSize(250), 0);
    CBlockLen a{10, 5}, c{30, 4};
    a.Marge(c);
    EXPECT_EQ(a.start, 10);
    EXPECT_EQ(a.End(), 34);
    EXPECT_EQ(c.len, 0);
}

TEST(DetectWidth, GreyPageDarkContentExtent) {
    // A bright page with a dark block: the binarised, inverted page's clear pixels are the
    // dark ones, so the extent is the block's.
    Pic p(400, 300, 8, 300, 240);
    p.grey(100, 50, 320, 250, 20);
    auto r = Record();
    nIpLastError = 99;
    int32_t* res = DetectWidth(&p.info, &r);
    ASSERT_EQ(res, &r.x);
    EXPECT_EQ(IpGetLastError(), 0);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.width, 220);
    EXPECT_EQ(r.y, 50);
    EXPECT_EQ(r.height, 200);
    EXPECT_EQ(p.info.tImageSize, p.px.size());
}

TEST(DetectWidth, BinaryPageSpecksIgnored) {
    // 1-bit: set is dark; clear (bright) area between dark margins, with a short speck of
    // clear pixels far outside it that is shorter than the speck length.
    Pic p(240, 200, 1, 300);
    p.bits(0, 0, 240, 200, true);
    p.bits(40, 30, 200, 170, false);
    p.bits(220, 100, 225, 101, false);  // 5 clear pixels, below A = 23
    auto r = Record();
    ASSERT_NE(DetectWidth(&p.info, &r), nullptr);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.width, 160);
    EXPECT_EQ(r.y, 30);
    EXPECT_EQ(r.height, 140);
}

TEST(DetectWidth, LineWithOnlyShortClearRunHasNoExtent) {
    Pic p(200, 40, 1, 300);
    p.bits(0, 0, 200, 40, true);
    p.bits(90, 10, 95, 30, false);
    auto r = Record();
    ASSERT_NE(DetectWidth(&p.info, &r), nullptr);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    // Explicit shorter speck lengths keep it: 100 um at 300 dpi gives max(1, 0) = 1 pixel.
    r.dwHSpeck = 100;
    r.dwVSpeck = 100;
    ASSERT_NE(DetectWidth(&p.info, &r), nullptr);
    EXPECT_EQ(r.x, 90);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.height, 20);
}

TEST(DetectWidth, RefusalsAndKinds) {
    Pic p(64, 64, 8, 300, 0);
    auto r = Record();
    EXPECT_EQ(DetectWidth(&p.info, nullptr), nullptr);
    EXPECT_EQ(IpGetLastError(), 87);
    auto small = Record(16);
    EXPECT_EQ(DetectWidth(&p.info, &small), nullptr);
    EXPECT_EQ(IpGetLastError(), 87);
    p.info.lBps = 16;
    EXPECT_EQ(DetectWidth(&p.info, &r), nullptr);
    EXPECT_EQ(IpGetLastError(), 0);
    // A record of 20 bytes gives defaults and is not read past its end.
    p.info.lBps = 8;
    std::vector<unsigned char> raw(20, 0);
    uint32_t sz = 20;
    std::memcpy(raw.data(), &sz, 4);
    EXPECT_NE(DetectWidth(&p.info, reinterpret_cast<tagDETWAKUINFO*>(raw.data())), nullptr);
}

TEST(DetectWaku, FrameOfDarkBlockOnGreyPage) {
    // 300 dpi, block 48: a dark rectangle of 10 x 8 blocks; a lone dark block elsewhere is
    // removed by the cleaning.
    Pic p(48 * 20, 48 * 16, 8, 300, 230);
    p.grey(48 * 4, 48 * 3, 48 * 14, 48 * 11, 30);
    p.grey(48 * 18, 48 * 14, 48 * 19, 48 * 15, 30);
    auto r = Record();
    r.reserved20 = 5;
    r.reserved24 = 6;
    int32_t* res = DetectWaku(&p.info, &r);
    ASSERT_EQ(res, &r.x);
    EXPECT_EQ(r.x, 48 * 4 + 24);
    EXPECT_EQ(r.y, 48 * 3 + 24);
    EXPECT_EQ(r.width, 48 * 9);
    EXPECT_EQ(r.height, 48 * 7);
    EXPECT_EQ(r.reserved20, 0);
    EXPECT_EQ(r.reserved24, 0);
}

TEST(DetectWaku, ErrorsAndEmpty) {
    Pic p(200, 200, 8, 250, 230);
    auto r = Record();
    EXPECT_EQ(DetectWaku(&p.info, &r), nullptr);
    EXPECT_EQ(IpGetLastError(), 2);
    Pic bin(200, 200, 1, 300);
    EXPECT_EQ(DetectWaku(&bin.info, &r), nullptr);
    EXPECT_EQ(IpGetLastError(), -1);
    Pic blank(480, 480, 8, 300, 230);
    r.x = r.y = r.width = r.height = 7;
    EXPECT_EQ(DetectWaku(&blank.info, &r), nullptr);
    EXPECT_EQ(IpGetLastError(), 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
}

TEST(DetectWaku, FilterClosesAndOpens) {
    CImageInfoDetect d(10, 1);
    for (int x : {1, 3}) d.PSET2(x, 0, true);
    EXPECT_TRUE(d.HFilter(0, 2, true));  // the gap at 2 closes
    EXPECT_TRUE(d.Get(2, 0));
    CImageInfoDetect e(10, 1);
    e.PSET2(5, 0, true);
    EXPECT_TRUE(e.HFilter(0, 2, false));  // the lone pixel opens
    EXPECT_FALSE(e.Get(5, 0));
    EXPECT_FALSE(e.HFilter(0, 2, false));
}

TEST(DetectLineWidth, ReportsLastColumn) {
    Pic p(300, 3, 8, 300, 20);
    p.grey(50, 0, 250, 1, 200);  // bright (above level 80) is clear
    auto r = Record();
    r.width = -5;
    ASSERT_EQ(DetectLineWidth(&p.info, &r), &r.x);
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.width, 249);
    // Nothing found: the pointer, with x and the end word untouched.
    Pic dark(300, 1, 8, 300, 20);
    r.x = 11;
    r.width = 12;
    ASSERT_EQ(DetectLineWidth(&dark.info, &r), &r.x);
    EXPECT_EQ(r.x, 11);
    EXPECT_EQ(r.width, 12);
    // Three samples are refused, last error untouched.
    nIpLastError = 55;
    p.info.lSpp = 3;
    EXPECT_EQ(DetectLineWidth(&p.info, &r), nullptr);
    EXPECT_EQ(IpGetLastError(), 55);
}

TEST(DetectLinesWidth, ThreeLinesUnion) {
    // Height 5: lines 0, 2 and 4 are measured.
    Pic p(300, 5, 8, 300, 20);
    p.grey(100, 0, 150, 1, 200);
    p.grey(60, 2, 120, 3, 200);
    p.grey(130, 4, 210, 5, 200);
    p.grey(0, 1, 300, 2, 200);  // line 1 is not measured
    auto r = Record();
    ASSERT_EQ(DetectLinesWidth(&p.info, &r), &r.x);
    EXPECT_EQ(r.x, 60);
    EXPECT_EQ(r.width, 150);
    Pic dark(300, 5, 8, 300, 20);
    EXPECT_EQ(DetectLinesWidth(&dark.info, &r), nullptr);
}

TEST(DetectWidth, ColourPageUsesAllThreeSamples) {
    // Colour: a pixel is dark only when all three samples are below the level (75 by
    // default); a block dark in two samples only stays bright.
    const int32_t w = 300, h = 200;
    std::vector<unsigned char> px(static_cast<size_t>(w) * 3 * h, 230);
    auto paint = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, unsigned char r, unsigned char g, unsigned char b) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    };
    paint(60, 40, 200, 150, 20, 20, 20);
    paint(220, 40, 280, 150, 20, 20, 200);
    tagKDIIMAGEINFO info{};
    info.dwSize = KDIIMAGEINFO_SIZE;
    info.lpImage = px.data();
    info.lWidth = w;
    info.lHeight = h;
    info.lSync = w * 3;
    info.tImageSize = static_cast<uint32_t>(px.size());
    info.lBps = 8;
    info.lSpp = 3;
    info.lXResolution = 300;
    info.lYResolution = 300;
    auto r = Record();
    ASSERT_NE(DetectWidth(&info, &r), nullptr);
    EXPECT_EQ(r.x, 60);
    EXPECT_EQ(r.width, 140);
    EXPECT_EQ(r.y, 40);
    EXPECT_EQ(r.height, 110);
    // At level 210 the second block (blue 200) is dark in every sample as well.
    r.lLevel = 210;
    ASSERT_NE(DetectWidth(&info, &r), nullptr);
    EXPECT_EQ(r.x, 60);
    EXPECT_EQ(r.width, 220);
}
