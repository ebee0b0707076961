/*
 * Runs detection method 13 on synthetic pages holding a turned sheet, and checks the corner
 * trimming on its own. A page wrapped by InfoOf goes to DetectSlantAndSizeEx, driven by lCommand:
 * 5 takes a whole page at once, while 0 starts a run, 1, 2 and 3 feed the first, middle and last
 * band, and 6 asks for the result. Front answers land in rec.head, back answers in scan. The
 * handle in rec.head carries the state between calls until it is released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SyntheticPage.h"
#include "Detection/Interface/DetectSlantAndSizeEx.h"
#include "Detection/Method13/CDetectSlantAndSize_OneRadiateEx.h"
#include "Image/IpLastError.h"

namespace {

// rec points at its sibling records, so a copy would still refer to the original's. pOption stays
// null until a test sets it, which leaves the defaults in force.
struct Records {
    tagDETECTPAPERINFO13 paper{28, {-1, -1, -1, -1}, 0, 0};
    tagDETECTSCANINFO13 scan{};
    tagDETECTOPTION13 option{};
    tagDETECTSLANTSIZEEX_ONERADIATE_EX rec{};
    Records() {
        scan.dwSize = DETECTSCANINFO13_SIZE;
        rec.head.dwSize = ONERADIATE_EX_SIZE;
        rec.head.lMethod = 13;
        rec.head.lResultFlags = kResultRect | kResultPoints | kResultSlant;
        rec.pPaper = &paper;
        rec.pScan = &scan;
        option.dwSize = sizeof(option);
        // Zero is a real trim, so a merely zeroed option record would switch the trims off.
        for (int i = 0; i < 4; ++i) option.lFrontTrim[i] = option.lBackTrim[i] = -1;
        option.lLineDistance = option.lThreshold1 = option.lThreshold2 = -1;
        option.lThresholdF = option.lThresholdB = option.lDarkLevelF = option.lDarkLevelB = -1;
        option.lMinRun = -1;
    }
};

// The image borrows the page's pixels, so the page must outlive it and its pixel vector must not
// be reallocated.
tagKDIIMAGEINFO InfoOf(synth::Page& p) {
    tagKDIIMAGEINFO i{};
    i.dwSize = KDIIMAGEINFO_SIZE;
    i.lpImage = p.pixels.data();
    i.lWidth = p.width;
    i.lHeight = p.height;
    i.lSync = p.sync();
    i.lBps = 8;
    i.lSpp = p.bpp / 8;
    i.lXResolution = p.dpi;
    i.lYResolution = p.dpi;
    return i;
}

// The distance holds both trim and detection error. At 200 dpi, trims of 7 and 7 pixels move a
// corner by 9.9, under the limit of 14; 7 and 14 move it by 15.7, under 22.
double Dist(tagEDGEPOINT a, synth::Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// The four trims run top, left, right, bottom. One edge per side gets twice the default: the
// bottom on the front and the top on the back, swapped when lSide is 1.
TEST(Method13Trim, DefaultsDoublingAndOptionTrims) {
    synth::Page p;
    p.width = 100;
    p.height = 10;
    p.dpi = 300;
    p.pixels.assign(1000, 200);
    tagKDIIMAGEINFO img = InfoOf(p);
    Records r;
    CDetectSlantAndSize_OneRadiateEx d;
    ASSERT_EQ(d.InitProc(&img, &r.rec.head), 0);
    EXPECT_EQ(std::vector<int>(d.frontTrim(), d.frontTrim() + 4), (std::vector<int>{11, 11, 11, 22}));
    EXPECT_EQ(std::vector<int>(d.backTrim(), d.backTrim() + 4), (std::vector<int>{22, 11, 11, 11}));
    r.scan.lSide = 1;
    ASSERT_EQ(d.InitProc(&img, &r.rec.head), 0);
    EXPECT_EQ(std::vector<int>(d.frontTrim(), d.frontTrim() + 4), (std::vector<int>{22, 11, 11, 11}));
    EXPECT_EQ(std::vector<int>(d.backTrim(), d.backTrim() + 4), (std::vector<int>{11, 11, 11, 22}));
    r.option.lFrontTrim[1] = 0;  // left off; -1 keeps the default
    r.rec.pOption = &r.option;
    ASSERT_EQ(d.InitProc(&img, &r.rec.head), 0);
    EXPECT_EQ(std::vector<int>(d.frontTrim(), d.frontTrim() + 4), (std::vector<int>{22, 0, 11, 11}));
    // A wrong record size fails the whole initialisation, so the size is restored before the next
    // step.
    r.option.dwSize = 60;
    EXPECT_EQ(d.InitProc(&img, &r.rec.head), IP_ERR_BAD_IMAGE);
    // Black background: nothing doubled.
    r.option.dwSize = sizeof(r.option);
    // lSide is still 1, which doubled the top just before, so 11 at both ends is due to the black
    // background.
    r.paper.lBlackBack = 1;
    ASSERT_EQ(d.InitProc(&img, &r.rec.head), 0);
    EXPECT_TRUE(d.blackBack());
    EXPECT_EQ(d.frontTrim()[0], 11);
    EXPECT_EQ(d.frontTrim()[3], 11);
    // Short paper record: the switch is not read.
    r.paper.dwSize = 24;
    // lBlackBack is still 1 in memory; only the declared size has changed.
    ASSERT_EQ(d.InitProc(&img, &r.rec.head), 0);
    EXPECT_FALSE(d.blackBack());
    EXPECT_EQ(d.InitProc(&img, nullptr), 87);
    r.rec.pScan = nullptr;
    EXPECT_EQ(d.InitProc(&img, &r.rec.head), 87);
}

TEST(Method13Trim, PixelAndResolutionForms) {
    const int32_t trim[4] = {10, 20, 30, 40};
    const tagTRIMCORNERS square{{100, 100}, {100, 500}, {400, 500}, {400, 100}};
    tagTRIMCORNERS q = square;
    // Without resolutions the trims are pixels: left 20 and top 10 take (100, 100) to (120, 110),
    // right 30 and bottom 40 take (400, 500) to (370, 460).
    TrimFourPoint(q, trim, tagEDGEPOINT{100, 0});
    EXPECT_EQ(q.leftTop, (tagEDGEPOINT{120, 110}));
    EXPECT_EQ(q.rightTop, (tagEDGEPOINT{370, 110}));
    EXPECT_EQ(q.leftBottom, (tagEDGEPOINT{120, 460}));
    EXPECT_EQ(q.rightBottom, (tagEDGEPOINT{370, 460}));
    q = square;
    // With resolutions the trims are scaled, at 300 dpi to half: 20 and 10 become 10 and 5, 30 and
    // 40 become 15 and 20.
    TrimFourPoint(q, trim, tagEDGEPOINT{100, 0}, 300, 300);
    EXPECT_EQ(q.leftTop, (tagEDGEPOINT{110, 105}));
    EXPECT_EQ(q.rightBottom, (tagEDGEPOINT{385, 480}));
    // A slanted document moves along its own axes: the left-top corner goes right and down
    // along (3, 4)/5 and its normal (-4, 3)/5.
    q = square;
    const int32_t five[4] = {5, 5, 5, 5};
    // The vector (4, 3) has length 5, so the left trim adds (4, 3) and the top trim (-3, 4): the
    // corner ends at (101, 107).
    TrimFourPoint(q, five, tagEDGEPOINT{4, 3});
    EXPECT_EQ(q.leftTop, (tagEDGEPOINT{100 + (5 * 4 - 5 * 3) / 5, 100 + (5 * 3 + 5 * 4) / 5}));
    // Trims beyond half the document: nothing moves.
    q = square;
    // Top and bottom ask for 600 of 400 lines, left and right for 400 of 300 columns.
    const int32_t huge[4] = {300, 200, 200, 300};
    TrimFourPoint(q, huge, tagEDGEPOINT{100, 0});
    EXPECT_EQ(q.leftTop, square.leftTop);
    EXPECT_EQ(q.rightBottom, square.rightBottom);
    // No resolution: nothing.
    q = square;
    TrimFourPoint(q, trim, tagEDGEPOINT{100, 3}, 0, 300);
    EXPECT_EQ(q.leftTop, square.leftTop);
}

TEST(Method13, SimplexWholePageThroughTheEntryPoint) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 3);
    auto page = synth::makePage(400, 600, sheet);
    tagKDIIMAGEINFO img = InfoOf(page);
    Records r;
    r.scan.lBottomMargin = 39;  // 5 mm at 200 dpi; no nominal length
    r.rec.head.lCommand = 5;
    ASSERT_EQ(DetectSlantAndSizeEx(&img, &r.rec.head), 0);
    ASSERT_NE(r.rec.head.hHandle, nullptr);
    const auto& h = r.rec.head;
    // The corners lie inside the sheet by about the trims (7 pixels, 14 at the bottom).
    EXPECT_LT(Dist(h.leftTop, sheet[0]), 14);
    EXPECT_LT(Dist(h.rightTop, sheet[1]), 14);
    EXPECT_LT(Dist(h.rightBottom, sheet[2]), 22);
    EXPECT_LT(Dist(h.leftBottom, sheet[3]), 22);
    // Distance alone would also accept corners outside the sheet; these four checks show that they
    // moved inwards.
    EXPECT_GT(h.leftTop.x, sheet[0].x);
    EXPECT_GT(h.leftTop.y, sheet[0].y);
    EXPECT_LT(h.rightBottom.x, sheet[2].x);
    EXPECT_LT(h.rightBottom.y, sheet[2].y);
    EXPECT_NEAR(std::atan2(h.slantVector.y, h.slantVector.x) * 180 / M_PI, 3.0, 0.5);
    EXPECT_GT(h.rectSize.cx, 250);
    EXPECT_GT(h.rectSize.cy, 450);
    r.rec.head.lCommand = 4;
    EXPECT_EQ(DetectSlantAndSizeEx(nullptr, &r.rec.head), 0);
    EXPECT_EQ(r.rec.head.hHandle, nullptr);
}

TEST(Method13, BlackBackgroundInBands) {
    const auto sheet = synth::turnedSheet(400, 500, 560, 760, -2);
    auto page = synth::makePage(800, 1000, sheet, 8, 0, 200, synth::Look{8, 220, 8, 0, 0});
    tagKDIIMAGEINFO img = InfoOf(page);
    Records r;
    r.paper.lBlackBack = 1;
    r.rec.head.lCommand = 0;
    ASSERT_EQ(DetectSlantAndSizeEx(&img, &r.rec.head), 0);
    // Bands of 200 lines divide the 1000 exactly: y 0 sends command 1, 200 to 600 send 2 and 800
    // sends 3. With a height that 200 does not divide, the last band would reach past the pixels.
    for (int y = 0; y < page.height; y += 200) {
        tagKDIIMAGEINFO band = img;
        band.lpImage = page.pixels.data() + static_cast<size_t>(y) * page.width;
        band.lHeight = 200;
        r.rec.head.lCommand = y == 0 ? 1 : (y + 200 >= page.height ? 3 : 2);
        ASSERT_EQ(DetectSlantAndSizeEx(&band, &r.rec.head), 0);
    }
    r.rec.head.lCommand = 6;
    ASSERT_EQ(DetectSlantAndSizeEx(&img, &r.rec.head), 0);
    const auto& h = r.rec.head;
    EXPECT_LT(Dist(h.leftTop, sheet[0]), 14);
    EXPECT_LT(Dist(h.rightTop, sheet[1]), 14);
    // The bottom corners get the tight limit too, since a black background doubles no trim.
    EXPECT_LT(Dist(h.rightBottom, sheet[2]), 14);
    EXPECT_LT(Dist(h.leftBottom, sheet[3]), 14);
    // The rectangle is not trimmed.
    EXPECT_NEAR(h.rectXY.cx, std::min(sheet[0].x, sheet[3].x), 6);
    EXPECT_NEAR(h.rectXY.cy, std::min(sheet[0].y, sheet[1].y), 6);
    ReleaseSlantSizeExHandle(&r.rec.head);
}

TEST(Method13, SlantOnlyAndTwoSidedPaths) {
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 0);
    auto page = synth::makePage(400, 600, sheet);
    tagKDIIMAGEINFO img = InfoOf(page);
    Records r;
    r.scan.lBottomMargin = 39;
    r.rec.head.lResultFlags = kResultSlant;
    // Marker values that survive the run, because corners are not among the requested results.
    r.rec.head.leftTop = tagEDGEPOINT{-5, -5};
    r.rec.head.lCommand = 5;
    ASSERT_EQ(DetectSlantAndSizeEx(&img, &r.rec.head), 0);
    EXPECT_EQ(r.rec.head.leftTop, (tagEDGEPOINT{-5, -5}));
    EXPECT_EQ(r.rec.head.rectSize.cx, 0);
    EXPECT_GT(r.rec.head.slantVector.x, 0);
    ReleaseSlantSizeExHandle(&r.rec.head);
    // The carrier-sheet path needs the duplex switch and the corner and slant results.
    r.scan.lCarrierSheet = 1;
    r.rec.head.lCommand = 0;
    EXPECT_EQ(DetectSlantAndSizeEx(&img, &r.rec.head), 87);
    ReleaseSlantSizeExHandle(&r.rec.head);
    r.scan.bDuplex = 1;
    EXPECT_EQ(DetectSlantAndSizeEx(&img, &r.rec.head), 87);  // flags 4 only
    ReleaseSlantSizeExHandle(&r.rec.head);
    r.rec.head.lResultFlags = kResultPoints | kResultSlant;
    // pBack is still null, so starting a run does not depend on a back image.
    EXPECT_EQ(DetectSlantAndSizeEx(&img, &r.rec.head), 0);
    ReleaseSlantSizeExHandle(&r.rec.head);
}

TEST(Method13, DuplexFrontAndBack) {
    // The front shows the shadow after the bottom edge, the back (mirrored) the one before
    // the top edge.
    const auto sheet = synth::turnedSheet(200, 310, 300, 520, 2);
    synth::Look f;
    f.topShadow = 0;
    synth::Look b;
    b.bottomShadow = 0;
    auto front = synth::makePage(400, 600, sheet, 8, 0, 200, f);
    auto back = synth::makePage(400, 600, sheet, 8, 0, 200, b, true);
    tagKDIIMAGEINFO fi = InfoOf(front), bi = InfoOf(back);
    Records r;
    r.scan.lBottomMargin = 39;
    r.scan.bDuplex = 1;
    r.scan.pBack = &bi;
    r.rec.head.lCommand = 5;
    ASSERT_EQ(DetectSlantAndSizeEx(&fi, &r.rec.head), 0);
    const auto& h = r.rec.head;
    EXPECT_LT(Dist(h.leftTop, sheet[0]), 14);
    EXPECT_LT(Dist(h.rightTop, sheet[1]), 14);
    EXPECT_LT(Dist(h.rightBottom, sheet[2]), 22);
    EXPECT_LT(Dist(h.leftBottom, sheet[3]), 22);
    // The back answer lies in the mirrored back image.
    const auto mirrored = [](synth::Pt p) { return synth::Pt{400 - p.x, p.y}; };
    // Mirroring swaps left and right, so the back's left top is the sheet's right top. The back's
    // doubled trim is at the top, hence the limit of 22 here.
    EXPECT_LT(Dist(r.scan.backLeftTop, mirrored(sheet[1])), 22);
    EXPECT_LT(Dist(r.scan.backRightBottom, mirrored(sheet[3])), 22);
    EXPECT_GT(r.scan.backSlantVector.x, 0);
    ReleaseSlantSizeExHandle(&r.rec.head);

    // The carrier-sheet path in bands (the pipeline's way) is duplex detection.
    Records c;
    c.scan.bDuplex = 1;
    c.scan.pBack = &bi;
    c.scan.lCarrierSheet = 1;
    c.rec.head.lCommand = 0;
    ASSERT_EQ(DetectSlantAndSizeEx(&fi, &c.rec.head), 0);
    c.rec.head.lCommand = 1;
    ASSERT_EQ(DetectSlantAndSizeEx(&fi, &c.rec.head), 0);
    tagKDIIMAGEINFO none{};
    // The whole page went in as the first band, so the last-band command only closes the input.
    // Both sides get an empty image; leaving pBack on bi would hand over the back page again.
    c.scan.pBack = &none;
    c.rec.head.lCommand = 3;
    ASSERT_EQ(DetectSlantAndSizeEx(&none, &c.rec.head), 0);
    c.rec.head.lCommand = 6;
    ASSERT_EQ(DetectSlantAndSizeEx(&fi, &c.rec.head), 0);
    EXPECT_LT(Dist(c.rec.head.leftTop, sheet[0]), 14);
    EXPECT_LT(Dist(c.rec.head.rightTop, sheet[1]), 14);
    ReleaseSlantSizeExHandle(&c.rec.head);

    // Reversed first image needs the whole page: bands are refused.
    r.option.dwFlags = 1;
    r.rec.pOption = &r.option;
    r.rec.head.lCommand = 0;
    ASSERT_EQ(DetectSlantAndSizeEx(&fi, &r.rec.head), 0);
    // The start is accepted with this flag; the refusal comes with the first band.
    r.rec.head.lCommand = 1;
    EXPECT_EQ(DetectSlantAndSizeEx(&fi, &r.rec.head), 87);
    ReleaseSlantSizeExHandle(&r.rec.head);
}
