// The streaming resampler: whole images pushed line by line against the direct 2-D
// computation, and the owner-visible protocol (ready lines, resend, refusals).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "FGZoomReference.h"

namespace {

// Pushes images through the resampler one source line at a time and compares the delivered lines
// with a reference that sees the whole source at once. Pixel data starts as seeded random bytes,
// goes through a send-and-read loop, and is unpacked to one value per sample, so that every depth
// is compared in the same form. Further tests fix small inputs whose results can be worked by
// hand, and the rules of the line protocol: a line can be read only once it is ready, and a source
// line can be refused while an earlier one waits.
struct Image {
    int32_t width = 0, height = 0, bpp = 0;
    std::vector<uint8_t> bytes;

    int32_t spp() const { return bpp == 24 || bpp == 48 ? 3 : bpp == 32 || bpp == 64 ? 4 : 1; }
    bool wide() const { return bpp == 16 || bpp == 48 || bpp == 64; }
    // Rows are packed without alignment padding: 13 one-bit pixels take 2 bytes, and 10 pixels of
    // 24 bits take 30.
    std::size_t rowBytes() const {
        return bpp == 1 ? (static_cast<std::size_t>(width) + 7) / 8
                        : static_cast<std::size_t>(width) * spp() * (wide() ? 2 : 1);
    }
    const uint8_t* row(int32_t y) const { return bytes.data() + rowBytes() * y; }
    uint8_t* row(int32_t y) { return bytes.data() + rowBytes() * y; }

    // One value per sample (1-bit pixels as 0 or 255).
    std::vector<uint32_t> samples() const {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* r = row(y);
            if (bpp == 1) {
                // The leftmost pixel is the highest bit, so x = 9 tests mask 0x40 of byte 1.
                // Unused bits at the end of a row are never looked at, so the comparison does not
                // depend on them.
                for (int32_t x = 0; x < width; ++x) out.push_back((r[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0);
            } else if (wide()) {
                for (int32_t k = 0; k < width * spp(); ++k) {
                    uint16_t v;
                    // Copied rather than cast, because a byte buffer may not be read through a
                    // uint16_t pointer; the value is in the machine's own byte order.
                    std::memcpy(&v, r + 2 * k, 2);
                    out.push_back(v);
                }
            } else {
                for (int32_t k = 0; k < width * spp(); ++k) out.push_back(r[k]);
            }
        }
        return out;
    }
};

// The fixed seed gives the same bytes on every run, so a failing case can be repeated. For 1-bit
// images the unused bits at a row's end are random as well.
Image makeImage(int32_t w, int32_t h, int32_t bpp, unsigned seed) {
    Image im{w, h, bpp, {}};
    im.bytes.resize(im.rowBytes() * h);
    std::mt19937 rng(seed);
    for (auto& b : im.bytes) b = static_cast<uint8_t>(rng());
    return im;
}

// The owner's loop: every source line, reading whatever is ready after each call.
Image stream(const Image& src, int32_t dw, int32_t dh, int* sends = nullptr) {
    Image dst{dw, dh, src.bpp, {}};
    // The filler keeps a line that was never delivered from passing as a black one.
    dst.bytes.assign(dst.rowBytes() * dh, 0xEE);
    FG_Zoom zoom;
    EXPECT_EQ(zoom.Open(dw, dh, src.width, src.height, src.bpp, 2), 0);
    int32_t next = 0;
    for (int32_t y = 0; y < src.height; ++y) {
        int rc = zoom.Send(src.row(y));
        EXPECT_EQ(rc, 0) << "line " << y;
        if (sends) ++*sends;
        // One Send can make several lines ready, or none, so this drains them all before the next
        // source line. A failed Read ends the loop, which could otherwise spin on a line that
        // stays ready.
        while (rc == 0 && zoom.readyLines() > 0) {
            // Stops before a surplus line would be written past the end of dst.bytes.
            if (next >= dh) {
                ADD_FAILURE() << "more destination lines than the destination height";
                return dst;
            }
            rc = zoom.Read(dst.row(next++));
        }
    }
    EXPECT_EQ(next, dh) << "every destination line delivered after the last source line";
    zoom.Close();
    return dst;
}

// For 1-bit images the cut to black or white comes after both axes are resampled at 0 to 255, not
// between them: a final 127 becomes 0 and 128 becomes 255.
std::vector<uint32_t> expected(const Image& src, int32_t dw, int32_t dh) {
    auto v = zoomref::resample(src.samples(), src.width, src.height, dw, dh, src.spp());
    if (src.bpp == 1)
        for (auto& s : v) s = s >= 128 ? 255 : 0;
    return v;
}

struct Case {
    const char* name;
    int32_t sw, sh, dw, dh, bpp;
};

// The two axes are chosen independently, so the list mixes reduction on one with enlargement on
// the other. Widths such as 203 and 13 at 1 bit leave a partly used last byte.
const Case kCases[] = {
    {"equal grey", 9, 7, 9, 7, 8},
    {"reduce both grey", 97, 61, 23, 17, 8},
    {"enlarge both grey", 7, 6, 19, 23, 8},
    {"wider and shorter", 11, 40, 31, 9, 8},
    {"narrower and taller", 40, 9, 13, 31, 8},
    {"reduce colour", 120, 80, 50, 33, 24},
    {"enlarge colour", 6, 8, 17, 20, 24},
    {"four samples", 33, 21, 10, 50, 32},
    {"16-bit grey reduce", 64, 50, 20, 7, 16},
    {"16-bit colour enlarge", 7, 9, 30, 28, 48},
    {"16-bit four samples", 30, 30, 8, 45, 64},
    {"bi-level reduce", 203, 77, 50, 19, 1},
    {"bi-level enlarge", 13, 5, 40, 17, 1},
    {"one source line", 20, 1, 9, 4, 8},
    {"one source column", 1, 12, 5, 5, 24},
    {"to one pixel", 37, 29, 1, 1, 8},
    {"page to thumbnail", 827, 1169, 35, 50, 24},
};

}  // namespace

// Equality is exact, with no tolerance, so the engine's truncation must agree with the reference
// on both axes.
TEST(FGZoomStream, MatchesTheDirectComputation) {
    unsigned seed = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Image src = makeImage(c.sw, c.sh, c.bpp, seed++);
        const Image dst = stream(src, c.dw, c.dh);
        EXPECT_EQ(dst.samples(), expected(src, c.dw, c.dh));
    }
}

TEST(FGZoomStream, DoublePrecisionAxisAveragesALongLine) {
    // A 70,000-pixel line reduced to 3 pixels: weight sums pass 65,536, so the horizontal
    // pass switches to doubles; the result must still be the exact area average.
    Image src{70000, 1, 8, {}};
    src.bytes.resize(70000);
    // The step at 35,000 lies in the middle of destination pixel 1, which takes 35,000 weight
    // units of each value: (35000 * 200 + 35000 * 10) / 70000 = 105. Pixels 0 and 2 each lie
    // wholly on one side and must stay 200 and 10.
    for (int32_t x = 0; x < 70000; ++x) src.bytes[static_cast<std::size_t>(x)] = static_cast<uint8_t>(x < 35000 ? 200 : 10);
    FG_ZoomBilinear engine;
    ASSERT_EQ(engine.Open(3, 1, 70000, 1, 8, 2), 0);
    // The choice of arithmetic is made per axis at Open: one line to one line needs no doubles
    // vertically.
    EXPECT_TRUE(engine.horizontalDouble());
    EXPECT_FALSE(engine.verticalDouble());
    engine.Close();
    const Image dst = stream(src, 3, 1);
    EXPECT_EQ(dst.samples(), expected(src, 3, 1));
    EXPECT_EQ(dst.bytes[0], 200);
    EXPECT_EQ(dst.bytes[2], 10);
}

TEST(FGZoomStream, EqualSizesGiveTheInputOneLinePerSend) {
    const Image src = makeImage(10, 6, 24, 99);
    FG_Zoom zoom;
    ASSERT_EQ(zoom.Open(10, 6, 10, 6, 24, 2), 0);
    std::vector<uint8_t> out(30);
    for (int32_t y = 0; y < 6; ++y) {
        ASSERT_EQ(zoom.Send(src.row(y)), 0);
        ASSERT_EQ(zoom.readyLines(), 1);
        ASSERT_EQ(zoom.Read(out.data()), 0);
        EXPECT_EQ(0, std::memcmp(out.data(), src.row(y), 30));
        EXPECT_EQ(zoom.readyLines(), 0);
    }
}

// Position c lies at c / 3 between the two pixels, so c = 1 gives (2 * 0 + 1 * 255) / 3 = 85 and c
// = 3 falls exactly on the second pixel.
TEST(FGZoomStream, TwoPixelsEnlargedToFour) {
    const uint8_t line[] = {0, 255};
    FG_Zoom zoom;
    ASSERT_EQ(zoom.Open(4, 1, 2, 1, 8, 2), 0);
    ASSERT_EQ(zoom.Send(line), 0);
    uint8_t out[4] = {};
    ASSERT_EQ(zoom.readyLines(), 1);
    ASSERT_EQ(zoom.Read(out), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 85, 170, 255}));
}

TEST(FGZoomStream, FourConstantLinesReducedToThreeWithAResend) {
    const uint8_t line[2] = {100, 100};
    FG_ZoomBilinear zoom;
    ASSERT_EQ(zoom.Open(2, 3, 2, 4, 8, 2), 0);
    uint8_t out[2];
    int reads = 0;
    ASSERT_EQ(zoom.Send(line), 0);
    ASSERT_EQ(zoom.readyLines(), 0);
    ASSERT_EQ(zoom.Send(line), 0);
    // The second source line completes destination line 0 and also begins line 1.
    EXPECT_EQ(zoom.readyLines(), 1);
    EXPECT_TRUE(zoom.resendPending());
    // Two lines were accepted, but the second still has work to do and is not counted yet.
    EXPECT_EQ(zoom.sourceLineCounter(), 1);
    // A new line is refused while one waits, and the counter stays.
    EXPECT_EQ(zoom.Send(line), FG_Zoom::kNotNow);
    EXPECT_EQ(zoom.sourceLineCounter(), 1);
    for (int y = 0; y < 4; ++y) {
        if (y >= 2) {
            ASSERT_EQ(zoom.Send(line), 0);
        }
        while (zoom.readyLines() > 0) {
            ASSERT_EQ(zoom.Read(out), 0);
            EXPECT_EQ(out[0], 100);
            EXPECT_EQ(out[1], 100);
            ++reads;
        }
    }
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(zoom.resendPending());
}

TEST(FGZoomStream, OneSourceLineMakesEveryDestinationLineReady) {
    const uint8_t line[3] = {10, 20, 30};
    FG_Zoom zoom;
    ASSERT_EQ(zoom.Open(3, 4, 3, 1, 8, 2), 0);
    ASSERT_EQ(zoom.Send(line), 0);
    EXPECT_EQ(zoom.readyLines(), 4);
    uint8_t out[3];
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(zoom.Read(out), 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{10, 20, 30}));
    }
    // The fifth Read is refused: the one source line yields exactly the destination height.
    EXPECT_EQ(zoom.Read(out), FG_Zoom::kNotNow);
}

TEST(FGZoomStream, BiLevelPixelsEnlargedAndPackedAgain) {
    const uint8_t line[1] = {0x80};  // pixels 1, 0
    FG_Zoom zoom;
    ASSERT_EQ(zoom.Open(4, 1, 2, 1, 1, 2), 0);
    ASSERT_EQ(zoom.Send(line), 0);
    // Starts with all bits set, so the four unused low bits show that Read clears them rather than
    // leaving them.
    uint8_t out[1] = {0xFF};
    ASSERT_EQ(zoom.Read(out), 0);
    // 255, 170, 85, 0 before packing: bits 1, 1, 0, 0 and the rest of the byte clear.
    EXPECT_EQ(out[0], 0xC0);
}

// The unit repeated is the whole three-sample pixel, not a single byte.
TEST(FGZoomStream, ColourPixelOfOneColumnRepeated) {
    const uint8_t line[3] = {1, 2, 3};
    FG_Zoom zoom;
    ASSERT_EQ(zoom.Open(3, 1, 1, 1, 24, 2), 0);
    ASSERT_EQ(zoom.Send(line), 0);
    uint8_t out[9];
    ASSERT_EQ(zoom.Read(out), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 9), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST(FGZoomStream, OpenRefusals) {
    struct Bad {
        const char* name;
        int32_t dw, dh, sw, sh, bpp, mode, rc;
    } const cases[] = {
        {"destination height 0", 10, 0, 10, 10, 8, 2, FG_Zoom::kBadArgument},
        {"negative source width", 10, 10, -1, 10, 8, 2, FG_Zoom::kBadArgument},
        {"12 bits per pixel", 10, 10, 10, 10, 12, 2, FG_Zoom::kBadArgument},
        {"mode 0 without forcing", 20, 20, 10, 10, 8, 0, FG_Zoom::kBadArgument},
    };
    for (const Bad& b : cases) {
        FG_Zoom zoom;
        EXPECT_EQ(zoom.Open(b.dw, b.dh, b.sw, b.sh, b.bpp, b.mode), b.rc) << b.name;
        // A failed Open leaves the engine attached until Close.
        EXPECT_EQ(zoom.Open(10, 10, 10, 10, 8, 2), FG_Zoom::kNotNow) << b.name;
        zoom.Close();
        EXPECT_EQ(zoom.Open(10, 10, 10, 10, 8, 2), 0) << b.name;
    }
    // Forcing: a reduction, a small source and 1 bit per pixel all run as mode 2.
    FG_Zoom reduce, small, bilevel;
    // Each call meets one condition: the first halves the width, the second has a source only 5
    // wide. The third has the sizes of the refused mode 0 row above, so the depth alone makes the
    // difference.
    EXPECT_EQ(reduce.Open(5, 20, 10, 20, 8, 0), 0);
    EXPECT_EQ(small.Open(20, 20, 5, 20, 8, 0), 0);
    EXPECT_EQ(bilevel.Open(20, 20, 10, 10, 1, 0), 0);
    EXPECT_EQ(reduce.mode(), 2);
}

TEST(FGZoomStream, SecondOpenAndClosedObject) {
    FG_Zoom zoom;
    uint8_t buf[8] = {};
    EXPECT_EQ(zoom.Send(buf), FG_Zoom::kNotNow);
    EXPECT_EQ(zoom.Read(buf), FG_Zoom::kNotNow);
    EXPECT_EQ(zoom.readyLines(), 0);
    ASSERT_EQ(zoom.Open(4, 4, 8, 8, 8, 2), 0);
    EXPECT_EQ(zoom.Open(4, 4, 8, 8, 8, 2), FG_Zoom::kNotNow);
    EXPECT_EQ(zoom.Send(nullptr), FG_Zoom::kBadArgument);
    // No line is ready here, yet the answer is kBadArgument and not kNotNow: on an open object the
    // null pointer is reported first.
    EXPECT_EQ(zoom.Read(nullptr), FG_Zoom::kBadArgument);
    zoom.Close();
    EXPECT_EQ(zoom.Send(buf), FG_Zoom::kNotNow);
    // Reopened after Close, it streams a fresh image.
    const Image src = makeImage(8, 8, 8, 5);
    const Image dst = stream(src, 4, 4);
    EXPECT_EQ(dst.samples(), expected(src, 4, 4));
}
