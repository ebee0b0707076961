#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AnalysisTestImage.h"
#include "Analysis/Gray/CDetectGray.h"
#include "Analysis/Gray/DetectGray_FunctionSpace.h"
#include "Analysis/Gray/IsGrayImage.h"
#include "Image/IpLastError.h"

using atest::Pic;
namespace dg = DetectGray_FunctionSpace;

namespace {

tagDETECT_GRAY_INFO grayRecord(uint8_t split, uint8_t a, uint8_t b, int32_t level = 2) {
    tagDETECT_GRAY_INFO r{};
    r.dwSize = DETECT_GRAY_INFO_SIZE;
    r.lGrayCount = 12345;
    r.bySplitLevel = split;
    r.lBlockLevel = level;
    r.byWhiteLevel = 240;
    r.byGrayLevelA = a;
    r.byGrayLevelB = b;
    return r;
}

// A white page (level 250) with sixteen black squares of 16 × 16 pixels.
void textPage(Pic& p) {
    std::fill(p.bytes.begin(), p.bytes.end(), 250);
    for (int i = 0; i < 16; ++i)
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) p.g(20 + 60 * (i % 4) + x, 20 + 60 * (i / 4) + y) = 10;
}

}  // namespace

TEST(GaussianFilter, WeightsOfVarianceOne) {
    std::vector<uint32_t> v(15, 0);
    v[7] = 2048;
    dg::GaussianFilter(v.data(), 15, 1.0);
    const uint32_t expected[15] = {0, 0, 0, 0, 9, 110, 495, 817, 495, 110, 9, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(v[i], expected[i]) << i;
    std::vector<uint32_t> same{5, 6, 7};
    dg::GaussianFilter(same.data(), 3, 0.0);
    EXPECT_EQ(same, (std::vector<uint32_t>{5, 6, 7}));
}

TEST(GrayWindows, DilationErosionAndWrapping) {
    // One row of two bytes; bit 7 set: horizontal dilation by 2 sets bits 5 to 9.
    uint8_t row[2] = {0x01, 0x00};
    ASSERT_EQ(dg::ExtendWnd(row, 2, 1, 2, 0), 0);
    EXPECT_EQ(row[0], 0x07);
    EXPECT_EQ(row[1], 0xC0);
    // Right of the row's last byte the row's first byte follows.
    uint8_t wrap[2] = {0x80, 0x00};
    ASSERT_EQ(dg::ExtendWnd(wrap, 2, 1, 1, 0), 0);
    EXPECT_EQ(wrap[1], 0x01);
    // Erosion: the bits left of the row count as 0, so the first two pixels always clear.
    uint8_t full[1] = {0xFF};
    ASSERT_EQ(dg::CompressWnd(full, 1, 1, 2, 0), 0);
    EXPECT_EQ(full[0], 0x3F);  // the right side wraps into the row itself (all set)
    // Vertical: rows wrap from the last to the first.
    uint8_t col[4] = {0x10, 0, 0, 0};
    ASSERT_EQ(dg::ExtendWnd(col, 1, 4, 0, 1), 0);
    EXPECT_EQ(col[0], 0x10);
    EXPECT_EQ(col[1], 0x10);
    EXPECT_EQ(col[2], 0x00);
    EXPECT_EQ(col[3], 0x10);
    EXPECT_EQ(dg::CompressWnd(col, 1, 4, 8, 0), IP_ERR_BAD_IMAGE);
}

TEST(GrayWindows, HistgramToWhite) {
    uint32_t h[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(dg::HistgramToWhite(h, 6, 3), 1);
    EXPECT_EQ(h[3], 15u);
    EXPECT_EQ(h[4], 0u);
    EXPECT_EQ(dg::HistgramToWhite(h, 6, 6), 0);
    EXPECT_EQ(dg::HistgramToWhite(nullptr, 6, 2), 0);
}

TEST(CDetectGray, BlockLevelsAndResolutionScaling) {
    CDetectGray d;
    d.SetBlockThreshold(3);
    EXPECT_EQ(d.MinGrayCount(), 4608u);
    EXPECT_EQ(d.NoiseDivisor(), 32768u);
    d.SetBlockThreshold(9);
    EXPECT_EQ(d.BlockLevel(), 2);
    EXPECT_EQ(d.MinGrayCount(), 2304u);
    EXPECT_EQ(d.NoiseDivisor(), 65536u);

    Pic page(200, 1000, 8, 1, 250, 0, 300);
    d.SetBlockThreshold(3);
    d.SetImageBorder(0, 1000);
    d.SetSideMargin(150, 50);
    EXPECT_EQ(d.InitFromImage(&page.info), 1);
    EXPECT_EQ(d.MinGrayCount(), 18432u);  // 4608 × 300² / 22500
    EXPECT_EQ(d.Top(), 59);               // 5 mm at 300 dpi
    EXPECT_EQ(d.Bottom(), 941);
    EXPECT_EQ(d.LeftMargin(), 0);  // margins that reach the width are dropped
    EXPECT_EQ(d.RightMargin(), 0);

    CDetectGray e;
    e.SetImageBorder(-5, -1);
    Pic low(10, 40, 8, 1, 250, 0, 100);
    e.InitFromImage(&low.info);
    EXPECT_EQ(e.Top(), 0);
    EXPECT_EQ(e.Bottom(), 40);  // an empty band is the whole height
    page.info.lXResolution = 0;
    EXPECT_EQ(e.InitFromImage(&page.info), 0);
}

TEST(CDetectGray, FinalDecisionUsesTheUnscaledMinimum) {
    // Half the page black: enough dark pixels to pass the white test's scaled minimum.
    Pic page(300, 300, 8, 1, 250, 0, 300);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 150; ++x) page.g(x, y) = 10;
    CDetectGray d;
    d.SetBinarizeThreshold(160);
    d.SetBlockThreshold(3);
    ASSERT_EQ(d.Process(&page.info), 0);
    EXPECT_EQ(d.MinGrayCount(), 4608u);
    EXPECT_EQ(d.BlockLevel(), 3);
    EXPECT_EQ(d.GetGrayBlockCount(), 0);
    // A text page at 300 dpi holds fewer dark pixels than 4608 × 4: white.
    Pic text(300, 300, 8, 1, 250, 0, 300);
    textPage(text);
    CDetectGray w;
    w.SetBinarizeThreshold(160);
    w.SetBlockThreshold(3);
    ASSERT_EQ(w.Process(&text.info), 0);
    EXPECT_EQ(w.GetGrayBlockCount(), -1);
}

TEST(CDetectGray, TonesOfATextPage) {
    Pic page(300, 300, 8, 1, 250, 0, 100);
    textPage(page);
    uint32_t h[256] = {};
    CDetectGray d;
    d.SetBinarizeThreshold(160);
    d.SetWhiteThreshold(240);
    d.SetBlockThreshold(1);
    d.InitFromImage(&page.info);
    d.GetHistgram(&page.info, h);
    EXPECT_EQ(h[10], 4096u);
    EXPECT_EQ(h[250], 90000u - 4096u);
    KdiToneRanges r{};
    EXPECT_EQ(d.DetectHistgram(h, r), 1);
    EXPECT_EQ(h[240], 90000u - 4096u);  // white folded into the white level
    EXPECT_EQ(r.darkLow, 0);
    EXPECT_EQ(r.darkHigh, 160);
    EXPECT_EQ(r.lightLow, 160);
    EXPECT_EQ(r.lightHigh, 255);

    d.SetGrayThreshold(100);
    d.SetGrayThreshold(200);
    uint32_t h2[256] = {};
    d.GetHistgram(&page.info, h2);
    d.DetectHistgram(h2, r);
    EXPECT_EQ(r.darkHigh, 100);
    EXPECT_EQ(r.lightLow, 200);
}

TEST(CDetectGray, FlagImageDropsSpecksAndKeepsAreas) {
    // Levels 60 to 180 lie outside both ranges. A 3 × 3 speck goes, a 24 × 24 area stays.
    Pic page(64, 60, 8, 1, 250, 0, 100);
    for (int32_t y = 10; y < 13; ++y)
        for (int32_t x = 4; x < 7; ++x) page.g(x, y) = 120;
    for (int32_t y = 20; y < 44; ++y)
        for (int32_t x = 24; x < 48; ++x) page.g(x, y) = 120;
    CDetectGray d;
    d.InitFromImage(&page.info);
    std::vector<uint8_t> storage;
    tagKDIIMAGEINFO flags{};
    ASSERT_EQ(d.GetGrayFlagImage(&page.info, storage, &flags, KdiToneRanges{0, 59, 181, 255}), 0);
    EXPECT_EQ(flags.lBps, 1);
    EXPECT_EQ(flags.lSync, 8);
    EXPECT_EQ(d.GetGrayFieldCount(&flags), 24u * 24u);
    // With margins the flag image narrows and only whole groups of eight pixels are judged.
    d.SetSideMargin(0, 60);
    ASSERT_EQ(d.GetGrayFlagImage(&page.info, storage, &flags, KdiToneRanges{0, 59, 181, 255}), 0);
    EXPECT_EQ(flags.lWidth, 4);
    EXPECT_EQ(d.GetGrayFieldCount(&flags), 0u);
}

TEST(IsGrayImage, RecordAndImageChecks) {
    Pic page(16, 16, 8, 1, 250);
    auto r = grayRecord(160, 160, 160);
    EXPECT_EQ(IsGrayImage(nullptr, &r), IP_ERR_BAD_IMAGE);
    EXPECT_EQ(IsGrayImage(&page.info, nullptr), IP_ERR_BAD_IMAGE);
    r.dwSize = 42;
    EXPECT_EQ(IsGrayImage(&page.info, &r), IP_ERR_BAD_IMAGE);
    EXPECT_EQ(r.lGrayCount, 12345);

    Pic bilevel(16, 16, 1, 1, 0xFF);
    auto b = grayRecord(160, 160, 160);
    b.lGrayFlag = 7;
    EXPECT_EQ(IsGrayImage(&bilevel.info, &b), 0);
    EXPECT_EQ(b.lGrayFlag, 0);
    EXPECT_EQ(b.lGrayCount, 12345);  // not written

    Pic sixteen(16, 16, 16, 1, 0);
    auto s = grayRecord(160, 160, 160);
    EXPECT_EQ(IsGrayImage(&sixteen.info, &s), IP_ERR_BAD_IMAGE);
}

TEST(IsGrayImage, WhitePagesAndTextPagesAreNotGrey) {
    struct Case {
        const char* name;
        int32_t spp;
        bool text;
        int32_t count;
    } cases[] = {
        {"white grey page", 1, false, -1},
        {"white colour page", 3, false, -1},
        {"text page", 1, true, 0},
    };
    for (const auto& c : cases) {
        Pic page(300, 300, 8, c.spp, 250, 0, 100);
        if (c.text) textPage(page);
        auto r = grayRecord(160, 160, 160);
        ASSERT_EQ(IsGrayImage(&page.info, &r), 0) << c.name;
        EXPECT_EQ(r.lGrayFlag, 0) << c.name;
        EXPECT_EQ(r.lGrayCount, c.count) << c.name;
    }
    // A short record (43 bytes) reads no band and no margins.
    Pic page(300, 300, 8, 1, 250, 0, 100);
    textPage(page);
    auto r = grayRecord(160, 100, 200);
    r.dwSize = DETECT_GRAY_INFO_MIN_SIZE;
    r.lDocLength = 5;
    r.lLeftMargin = 299;
    ASSERT_EQ(IsGrayImage(&page.info, &r), 0);
    EXPECT_EQ(r.lGrayFlag, 0);
    EXPECT_EQ(r.lGrayCount, 0);
}

TEST(IsGrayImage, PhotoPagesAreGrey) {
    // A gradient through every level, and a page with several tone peaks below the split:
    // no level gives a result that counts, so the whole page is grey.
    Pic gradient(256, 256, 8, 1, 0, 0, 100);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) gradient.g(x, y) = static_cast<unsigned char>(x);
    Pic peaks(300, 300, 8, 3, 250, 0, 100);
    peaks.fillRgb(250, 250, 250);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            peaks.rgb(x, y, 20, 20, 20);
            peaks.rgb(x + 60, y, 80, 80, 80);
            peaks.rgb(x + 120, y, 140, 140, 140);
        }
    for (Pic* p : {&gradient, &peaks}) {
        auto r = grayRecord(160, 100, 200);
        ASSERT_EQ(IsGrayImage(&p->info, &r), 0);
        EXPECT_EQ(r.lGrayFlag, 1);
        EXPECT_EQ(r.lGrayCount, p->info.lWidth * p->info.lHeight);
    }
}
