#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Detection/Rotate/RotateImage.h"
#include "Image/IpLastError.h"

namespace {

struct Img {
    int32_t w, h, ch;
    std::vector<unsigned char> px;
    tagKDIIMAGEINFO info{};
    Img(int32_t width, int32_t height, int32_t channels, unsigned char fill = 0, int32_t dpi = 200)
        : w(width), h(height), ch(channels) {
        px.assign(static_cast<size_t>(width) * channels * height, fill);
        info.dwSize = KDIIMAGEINFO_SIZE;
        info.lpImage = px.data();
        info.lWidth = width;
        info.lHeight = height;
        info.lSync = width * channels;
        info.tImageSize = static_cast<uint32_t>(px.size());
        info.lBps = 8;
        info.lSpp = channels;
        info.lXResolution = dpi;
        info.lYResolution = dpi;
    }
    unsigned char& at(int32_t x, int32_t y, int32_t c = 0) {
        return px[static_cast<size_t>(y) * w * ch + static_cast<size_t>(x) * ch + c];
    }
};

tagROTATEINFO Corners(KdiPoint32 lt, KdiPoint32 lb, KdiPoint32 rt, KdiPoint32 rb, int32_t bits, int32_t srcWidth) {
    tagROTATEINFO r{};
    r.dwSize = ROTATEINFO_SIZE;
    r.ptLeftTop = lt;
    r.ptLeftBottom = lb;
    r.ptRightTop = rt;
    r.ptRightBottom = rb;
    r.lBitCount = bits;
    r.lSrcWidth = srcWidth;
    r.bInterpolate = 1;
    r.bPage = 1;
    return r;
}

}  // namespace

TEST(RotatePaperSize, ShortRuleAndSquareRoot) {
    auto r = Corners({0, 0}, {0, 500}, {300, 0}, {300, 500}, 8, 1000);
    ASSERT_EQ(GetRotateImagePaperSize(&r), 0);
    EXPECT_EQ(r.lPaperWidth, 300);
    EXPECT_EQ(r.lPaperHeight, 500);
    r.ptRightTop = {300, 40};
    r.ptLeftBottom = {-3, 4};
    GetRotateImagePaperSize(&r);
    EXPECT_EQ(r.lPaperWidth, 302);
    EXPECT_EQ(r.lPaperHeight, 5);
    EXPECT_EQ(GetRotateImagePaperSize(nullptr), IP_ERR_BAD_IMAGE);
}

TEST(RotateHandle, RefusesImproperCorners) {
    auto r = Corners({100, 10}, {100, 200}, {50, 10}, {300, 200}, 8, 400);
    r.lPaperWidth = 100;
    r.lPaperHeight = 100;
    EXPECT_EQ(CreateRotateImageHandle(&r), IP_ERR_BAD_IMAGE);
    EXPECT_EQ(r.hHandle, nullptr);
    // Vertical top edge: a quarter turn.
    r = Corners({100, 100}, {0, 100}, {100, 400}, {0, 400}, 8, 400);
    r.ptLeftBottom = {0, 100};
    r.ptRightBottom = {100, 400};
    r.ptRightTop = {100, 400};
    r.ptLeftTop = {100, 100};
    r.lPaperWidth = 300;
    r.lPaperHeight = 100;
    // left-bottom x 0 < left-top x: the box is proper, the top edge (0, 300) is vertical.
    r.ptRightBottom = {100, 500};
    EXPECT_EQ(CreateRotateImageHandle(&r), IP_ERR_80000001);
    r = Corners({0, 0}, {0, 10}, {10, 0}, {10, 10}, 8, 0);
    r.lPaperWidth = 10;
    r.lPaperHeight = 10;
    EXPECT_EQ(CreateRotateImageHandle(&r), IP_ERR_BAD_IMAGE);  // zero source width
    r.lSrcWidth = 20;
    r.dwSize = 136;
    EXPECT_EQ(CreateRotateImageHandle(&r), IP_ERR_BAD_IMAGE);
    r.dwSize = ROTATEINFO_SIZE;
    r.lBitCount = 4;
    EXPECT_EQ(CreateRotateImageHandle(&r), IP_ERR_BAD_IMAGE);
    EXPECT_EQ(ReleaseRotateImageHandle(nullptr), 0);
    EXPECT_EQ(CreateRotateImageHandle(nullptr), IP_ERR_BAD_IMAGE);
}

TEST(RotateLevel, CutOutIsAnExactCopy) {
    for (int ch : {1, 3}) {
        Img src(120, 90, ch);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                for (int c = 0; c < ch; ++c) src.at(x, y, c) = static_cast<unsigned char>(x * 7 + y * 13 + c * 50);
        auto r = Corners({20, 15}, {20, 75}, {100, 15}, {100, 75}, 8 * ch, 120);
        GetRotateImagePaperSize(&r);
        Img dst(r.lPaperWidth, r.lPaperHeight, ch);
        ASSERT_EQ(RotateImagePage(&src.info, &dst.info, &r), 0);
        EXPECT_EQ(r.hHandle, nullptr);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                for (int c = 0; c < ch; ++c) ASSERT_EQ(dst.at(x, y, c), src.at(x + 20, y + 15, c)) << x << "," << y;
    }
}

namespace {

// A page whose document, turned by deg about its left-top corner, carries a smooth ramp in
// its own coordinates, so bilinear sampling reproduces it closely.
struct TurnedDoc {
    Img src;
    tagROTATEINFO rec;
    // At most 30 + 262 * 0.45 + 242 * 0.4 < 256 over the document and its margin.
    static unsigned char Ramp(double u, double v) { return static_cast<unsigned char>(30 + u * 0.45 + v * 0.4); }
    TurnedDoc(double deg, int ch) : src(400, 360, ch, 0) {
        const double a = deg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        const double x0 = 60, y0 = 50, W = 260, H = 240;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                const double u = (x - x0) * c + (y - y0) * s;
                const double v = -(x - x0) * s + (y - y0) * c;
                if (u < -2 || v < -2 || u > W + 2 || v > H + 2) continue;
                for (int k = 0; k < ch; ++k) src.at(x, y, k) = Ramp(u, v);
            }
        auto pt = [&](double u, double v) {
            return KdiPoint32{static_cast<int32_t>(std::lround(x0 + u * c - v * s)),
                              static_cast<int32_t>(std::lround(y0 + u * s + v * c))};
        };
        rec = Corners(pt(0, 0), pt(0, H), pt(W, 0), pt(W, H), 8 * ch, src.w);
        GetRotateImagePaperSize(&rec);
    }
};

void ExpectRamp(Img& dst, int margin, int tolerance) {
    int worst = 0;
    for (int y = margin; y < dst.h - margin; ++y)
        for (int x = margin; x < dst.w - margin; ++x)
            for (int c = 0; c < dst.ch; ++c)
                worst = std::max(worst, std::abs(dst.at(x, y, c) - TurnedDoc::Ramp(x, y)));
    EXPECT_LE(worst, tolerance);
}

}  // namespace

TEST(RotateTurned, WholePageStraightensTheDocument) {
    for (double deg : {2.0, -3.5, 8.0}) {
        TurnedDoc doc(deg, 1);
        Img dst(doc.rec.lPaperWidth, doc.rec.lPaperHeight, 1);
        ASSERT_EQ(RotateImage(&doc.src.info, &dst.info, &doc.rec), 0) << deg;
        EXPECT_EQ(doc.rec.lLinesDrawn, doc.rec.lPaperHeight);
        ExpectRamp(dst, 3, 2);
    }
    TurnedDoc colour(-2.0, 3);
    Img dst(colour.rec.lPaperWidth, colour.rec.lPaperHeight, 3);
    ASSERT_EQ(RotateImagePage(&colour.src.info, &dst.info, &colour.rec), 0);
    ExpectRamp(dst, 3, 2);
}

TEST(RotateTurned, BandsMatchTheWholePageAndMayReuseTheirBuffer) {
    TurnedDoc doc(3.0, 1);
    Img whole(doc.rec.lPaperWidth, doc.rec.lPaperHeight, 1);
    tagROTATEINFO pageRec = doc.rec;
    ASSERT_EQ(RotateImagePage(&doc.src.info, &whole.info, &pageRec), 0);

    tagROTATEINFO rec = doc.rec;
    rec.bPage = 0;
    ASSERT_EQ(CreateRotateImageHandle(&rec), 0);
    ASSERT_NE(rec.hHandle, nullptr);
    EXPECT_GT(rec.lWindowLines, 4);
    Img out(rec.lPaperWidth, rec.lPaperHeight, 1);
    const int bandLines = 37;
    std::vector<unsigned char> band(static_cast<size_t>(doc.src.w) * bandLines);
    int srcLine = 0, dstLine = 0;
    while (srcLine < doc.src.h && dstLine < rec.lPaperHeight) {
        const int n = std::min(bandLines, doc.src.h - srcLine);
        std::memcpy(band.data(), doc.src.px.data() + static_cast<size_t>(srcLine) * doc.src.w,
                    static_cast<size_t>(n) * doc.src.w);
        tagKDIIMAGEINFO s = doc.src.info;
        s.lpImage = band.data();
        s.lHeight = n;
        tagKDIIMAGEINFO d = out.info;
        d.lpImage = out.px.data() + static_cast<size_t>(dstLine) * out.w;
        d.lHeight = rec.lPaperHeight - dstLine;
        ASSERT_EQ(RotateImage(&s, &d, &rec), 0);
        EXPECT_LE(rec.lLinesUsed, n);
        srcLine += rec.lLinesUsed;
        dstLine += rec.lLinesDrawn;
        std::fill(band.begin(), band.end(), 0xAB);  // the caller reuses its band memory
    }
    ReleaseRotateImageHandle(&rec);
    EXPECT_EQ(rec.hHandle, nullptr);
    // Away from the bottom (which the page form finishes from its last lines) both agree.
    for (int y = 0; y < out.h - 3; ++y)
        for (int x = 0; x < out.w; ++x) ASSERT_EQ(out.at(x, y), whole.at(x, y)) << x << "," << y;
}

namespace {

// The destination by the drawing's definition: line k starts at the left-top corner moved
// down by k along the edge's normal, steps along the top edge, each sample the bilinear mix
// (or the nearest sample) of the four source samples around it in 1/4096 pixel; samples
// outside the source are left alone, the last column and line stand in for their missing
// neighbours. A line whose higher end lies on the source's last line is left alone.
Img Reference(Img& src, const tagROTATEINFO& r, bool nearest, unsigned char fill) {
    Img out(r.lPaperWidth, r.lPaperHeight, src.ch, fill);
    const int64_t dx = r.ptRightTop.x - r.ptLeftTop.x, dy = r.ptRightTop.y - r.ptLeftTop.y;
    int64_t len = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    while (len * len > dx * dx + dy * dy) --len;
    while ((len + 1) * (len + 1) <= dx * dx + dy * dy) ++len;
    const int64_t cs = dx * 4096 / len, sn = dy * 4096 / len;
    const int64_t rise = sn * r.lPaperWidth;  // the top edge's fall over the paper's width
    const int64_t rightTop = r.ptLeftTop.y + (rise >= 0 ? (rise + 4095) / 4096 : -((-rise + 4095) / 4096));
    for (int64_t k = 0; k < out.h; ++k) {
        const int64_t higherEnd = std::min<int64_t>(r.ptLeftTop.y, rightTop) * 4096 + k * cs;
        if (higherEnd >= 0 && higherEnd / 4096 >= src.h - 1) break;
        for (int64_t i = 0; i < out.w; ++i) {
            const int64_t px = r.ptLeftTop.x * int64_t{4096} - k * sn + i * cs;
            const int64_t py = r.ptLeftTop.y * int64_t{4096} + k * cs + i * sn;
            if (px < 0 || py < 0 || px > (src.w - 1) * int64_t{4096} || py / 4096 >= src.h) continue;
            const int x0 = static_cast<int>(px / 4096), y0 = static_cast<int>(py / 4096);
            const int x1 = std::min(x0 + 1, src.w - 1), y1 = std::min(y0 + 1, src.h - 1);
            const int64_t fx = px % 4096, fy = py % 4096;
            for (int c = 0; c < src.ch; ++c) {
                const int64_t top = src.at(x0, y0, c) * (4096 - fx) + src.at(x1, y0, c) * fx;
                const int64_t bottom = src.at(x0, y1, c) * (4096 - fx) + src.at(x1, y1, c) * fx;
                out.at(static_cast<int>(i), static_cast<int>(k), c) = static_cast<unsigned char>(
                    nearest ? src.at(x0, y0, c) : (top * (4096 - fy) + bottom * fy) >> 24);
            }
        }
    }
    return out;
}

}  // namespace

TEST(RotateTurned, EverySampleFollowsTheDefinition) {
    // Busy content, both directions, documents reaching past every side of the source (left,
    // right, top and bottom), grey and colour, bilinear and nearest.
    struct Case {
        KdiPoint32 lt, lb, rt, rb;
    };
    const Case cases[] = {
        {{30, 12}, {18, 170}, {190, 24}, {178, 182}},     // inside, turned clockwise
        {{20, 40}, {35, 180}, {200, 22}, {215, 162}},     // counter-clockwise
        {{-15, 5}, {-30, 150}, {210, 30}, {195, 175}},    // past the left and right edges
        {{40, -8}, {28, 230}, {150, 3}, {138, 241}},      // above the first and below the last line
    };
    for (int ch : {1, 3}) {
        Img src(200, 220, ch);
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 0; c < ch; ++c)
                    src.at(x, y, c) = static_cast<unsigned char>((x * 37 + y * 91 + c * 53 + x * y) % 251);
        for (const Case& k : cases)
            for (bool nearest : {false, true}) {
                auto r = Corners(k.lt, k.lb, k.rt, k.rb, 8 * ch, src.w);
                r.bInterpolate = nearest ? 0 : 1;
                GetRotateImagePaperSize(&r);
                const Img want = Reference(src, r, nearest, 0xEE);
                Img dst(r.lPaperWidth, r.lPaperHeight, ch, 0xEE);
                ASSERT_EQ(RotateImagePage(&src.info, &dst.info, &r), 0);
                ASSERT_EQ(dst.px.size(), want.px.size());
                for (size_t n = 0; n < dst.px.size(); ++n)
                    ASSERT_EQ(dst.px[n], want.px[n]) << "channels " << ch << ", corner " << k.lt.x << "," << k.lt.y
                                                     << (nearest ? ", nearest" : "") << ", byte " << n;
            }
    }
}

TEST(RotateBackground, MeasuredFromTheBorder) {
    Img src(200, 200, 3, 250);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; x += 2) src.at(x, y, 0) = src.at(x, y, 1) = src.at(x, y, 2) = 100;
    auto r = Corners({50, 50}, {50, 150}, {150, 50}, {150, 150}, 24, 200);
    GetRotateImagePaperSize(&r);
    r.lBackMode = 1;
    r.dwBackColor = 0xC0C0C0;
    r.bPage = 0;
    ASSERT_EQ(CreateRotateImageHandle(&r), 0);
    Img dst(r.lPaperWidth, r.lPaperHeight, 3);
    EXPECT_EQ(RotateImage(&src.info, &dst.info, &r), IP_ERR_BAD_IMAGE);  // needs the whole page
    ReleaseRotateImageHandle(&r);

    // A slanted document leaves corners of the destination unfilled by the source: they
    // take the measured colour.
    for (uint32_t start : {0xC0C0C0u, 0x808080u}) {
        auto t = Corners({60, 40}, {50, 140}, {160, 50}, {150, 150}, 24, 200);
        GetRotateImagePaperSize(&t);
        t.lBackMode = 1;
        t.dwBackColor = start;
        Img out(t.lPaperWidth + 40, t.lPaperHeight + 40, 3, 7);
        ASSERT_EQ(RotateImagePage(&src.info, &out.info, &t), 0);
        const unsigned char want = start == 0xC0C0C0u ? 250 : 100;
        EXPECT_EQ(out.at(out.w - 1, out.h - 1, 0), want);
        EXPECT_EQ(out.at(out.w - 1, out.h - 1, 2), want);
    }
}

TEST(RotateTextSlant, MeasureOnlyAndGivenAngle) {
    // A grey page with a level document whose text lines fall one row per 57 pixels.
    Img src(480, 440, 1, 250, 100);
    for (int y = 20; y < 420; ++y)
        for (int x = 20; x < 460; ++x) {
            const int band = ((y - x / 57) % 24 + 24) % 24;
            if (band < 6 && (x / 20) % 4 != 3 && x > 36 && x < 444) src.at(x, y) = 10;
        }
    tagBINFUNCINFO bin{BINFUNCINFO_SIZE, BINMETHOD_FIXED, 128, 128, 0, nullptr};
    tagDETECTTEXTSLANTINFO ts{DETECTTEXTSLANTINFO_SIZE, &bin, 0, 0, 0.0};
    auto r = Corners({20, 20}, {20, 420}, {460, 20}, {460, 420}, 8, 480);
    GetRotateImagePaperSize(&r);
    r.dwFlags = ROTATE_FLAG_DETECT_TEXT_SLANT;
    r.pTextSlant = &ts;
    ASSERT_EQ(RotateImage(&src.info, nullptr, &r), 0);
    EXPECT_NEAR(ts.dAngle, std::atan(1.0 / 57), 0.1 * M_PI / 180);

    // The given angle turns the document; the destination corners are turned back.
    ts.dAngle = 0.05;
    r.dwFlags = ROTATE_FLAG_GIVEN_ANGLE;
    Img dst(r.lPaperWidth, r.lPaperHeight, 1);
    ASSERT_EQ(RotateImage(&src.info, &dst.info, &r), 0);
    EXPECT_EQ(r.lSin1024, static_cast<int32_t>(std::sin(-0.05) * 1024));
    EXPECT_EQ(r.lCos1024, static_cast<int32_t>(std::cos(-0.05) * 1024));
    // Centre (220, 200): the left-top corner (0, 0) turned by -0.05.
    const double c = std::cos(-0.05), s = std::sin(-0.05);
    EXPECT_EQ(r.ptDst[0].x, static_cast<int32_t>(220 + c * -220 - s * -200));
    EXPECT_EQ(r.ptDst[0].y, static_cast<int32_t>(200 + s * -220 + c * -200));
    EXPECT_EQ(r.ptDst[3].x, 440 - r.ptDst[0].x);
    EXPECT_EQ(r.lLinesDrawn, r.lPaperHeight);

    // Without a destination and without measuring there is nothing to do.
    EXPECT_EQ(RotateImage(&src.info, nullptr, &r), IP_ERR_BAD_IMAGE);
    r.bPage = 0;
    r.dwFlags = 0;
    EXPECT_EQ(RotateImage(&src.info, &dst.info, &r), IP_ERR_BAD_IMAGE);  // whole page needs the flag
    src.info.lBps = 16;
    EXPECT_EQ(RotateImage(&src.info, &dst.info, &r), IP_ERR_BAD_IMAGE);
}
