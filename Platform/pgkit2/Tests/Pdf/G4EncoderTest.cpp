// The Group 4 data against libtiff's decoder: every row must come back bit for bit, for drawn
// patterns, noise and the virtual scanner's sheets as a black-and-white scan sees them.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "G4Encoder.h"
#include "VirtualSheet.h"

namespace {

// One bit per pixel, 1 for black, the leftmost pixel in the top bit, and each row padded to a
// whole byte.
struct Bitmap {
    int width, height;
    std::size_t stride;
    std::vector<uint8_t> bits;
    // Pixel 10 is in byte 1 under mask 0x80 >> 2 = 0x20. Coordinates are not checked, so the
    // caller keeps them inside the bitmap.
    void set(int x, int y) { bits[y * stride + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
};

// The width rounds up to whole bytes, 13 pixels taking 2, and the zeroed bits make the page white.
Bitmap blank(int w, int h) { return Bitmap{w, h, (static_cast<std::size_t>(w) + 7) / 8, std::vector<uint8_t>(((w + 7) / 8) * static_cast<std::size_t>(h), 0)}; }

// Decodes a Group 4 strip with libtiff (1 = black, as written).
std::vector<uint8_t> decodeWithLibtiff(const std::vector<uint8_t>& g4, int w, int h) {
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/g4check.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // The whole page is a single strip, so the encoder's output can go in unsplit as strip 0.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    // The raw write bypasses libtiff's own encoder; what is read back below is therefore decoded
    // from the bytes under test.
    TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(g4.data()), static_cast<tmsize_t>(g4.size()));
    TIFFClose(t);
    t = TIFFOpen(path.c_str(), "r");
    if (!t) return {};
    const std::size_t stride = (static_cast<std::size_t>(w) + 7) / 8;
    std::vector<uint8_t> out(stride * h);
    for (int y = 0; y < h; ++y) {
        // A row that fails to decode empties the result, which the caller's size check then
        // reports.
        if (TIFFReadScanline(t, out.data() + stride * y, static_cast<uint32_t>(y)) < 0) {
            out.clear();
            break;
        }
    }
    TIFFClose(t);
    return out;
}

// A fatal assertion leaves only this helper, so the loops in the tests carry on with their next
// case.
void expectRoundTrip(const Bitmap& b, const char* what) {
    const std::vector<uint8_t> g4 = pgk::encodeG4(b.bits.data(), b.width, b.height, b.stride);
    ASSERT_FALSE(g4.empty()) << what;
    const std::vector<uint8_t> back = decodeWithLibtiff(g4, b.width, b.height);
    ASSERT_EQ(back.size(), b.bits.size()) << what;
    // Bits past the width in the last byte of a row are padding.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // Pixel 10 is read from byte 1 shifted right by 5, the reverse of Bitmap::set.
            const int want = (b.bits[y * b.stride + (x >> 3)] >> (7 - (x & 7))) & 1;
            const int got = (back[y * b.stride + (x >> 3)] >> (7 - (x & 7))) & 1;
            ASSERT_EQ(want, got) << what << " at " << x << "," << y;
        }
}

TEST(G4Encoder, PatternsDecodeToTheSameBits) {
    struct Case {
        const char* name;
        int width, height;
        void (*draw)(Bitmap&);
    };
    // Widths such as 37, 9, 13 and 1 end inside a byte. In the 6000-pixel case, row 1 has a white
    // run of 2700 and a black one of 3100; the longest make-up code covers 2560, so the black run
    // needs 2560 + 512 + 28.
    const Case cases[] = {
        {"all white", 100, 5, [](Bitmap&) {}},
        {"all black", 37, 4, [](Bitmap& b) { for (int y = 0; y < b.height; ++y) for (int x = 0; x < b.width; ++x) b.set(x, y); }},
        {"black first pixel", 9, 3, [](Bitmap& b) { b.set(0, 0); b.set(0, 1); b.set(1, 2); }},
        {"black last pixel", 13, 3, [](Bitmap& b) { b.set(12, 0); b.set(12, 2); }},
        {"one pixel wide", 1, 6, [](Bitmap& b) { b.set(0, 1); b.set(0, 2); b.set(0, 5); }},
        {"checkerboard", 64, 16, [](Bitmap& b) { for (int y = 0; y < b.height; ++y) for (int x = 0; x < b.width; ++x) if ((x + y) & 1) b.set(x, y); }},
        {"slanted edges", 200, 60, [](Bitmap& b) { for (int y = 0; y < b.height; ++y) for (int x = y; x < y * 2 + 10 && x < b.width; ++x) b.set(x, y); }},
        {"runs beyond the make-up tables", 6000, 3, [](Bitmap& b) { for (int x = 2700; x < 5800; ++x) b.set(x, 1); b.set(5999, 2); }},
        {"widest page", 10200, 2, [](Bitmap& b) { for (int x = 0; x < 10200; ++x) if (x % 997 < 3) b.set(x, 0); }},
    };
    for (const Case& c : cases) {
        Bitmap b = blank(c.width, c.height);
        c.draw(b);
        expectRoundTrip(b, c.name);
    }
}

TEST(G4Encoder, RandomNoiseDecodesToTheSameBits) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // 31 and 203 are not multiples of 8, so the noise also fills the padding bits, which must not
    // disturb the decoded pixels; 1728 fills its 216 bytes exactly.
    for (int w : {31, 203, 1728}) {
        Bitmap b = blank(w, 40);
        for (auto& byte : b.bits) byte = static_cast<uint8_t>(rng());
        expectRoundTrip(b, "noise");
    }
}

// Every kind of sheet the virtual scanner generates, front and back, at 150 dpi and cut at half
// reflectance: the pages a black-and-white job writes.
TEST(G4Encoder, VirtualSheetsDecodeToTheSameBits) {
    using VirtualScanner::VirtualSheet;
    for (const VirtualSheet::Kind kind : {VirtualSheet::Kind::Text, VirtualSheet::Kind::Blank, VirtualSheet::Kind::Slanted,
                                          VirtualSheet::Kind::Card, VirtualSheet::Kind::Long}) {
        const auto sheet = VirtualSheet::Generate(kind, 3);
        ASSERT_TRUE(sheet);
        // One pixel spans 1200 / 150 = 8 sheet units, so pixel 10 is sampled at 80.
        const double step = 1200.0 / 150.0;
        // The cast drops a partial pixel at the edge, which keeps the samples within the sheet.
        const int w = static_cast<int>(sheet->width() / step);
        const int h = static_cast<int>(sheet->feedLength() / step);
        for (int side : {0, 1}) {
            Bitmap b = blank(w, h);
            int black = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (sheet->atFeed(side, x * step, y * step, 0, sheet->width()) < 0.5) {
                        b.set(x, y);
                        ++black;
                    }
            // A front side that came out all white would make the round trip prove little, so it
            // must hold some black; blank sheets and back sides are exempt.
            if (kind != VirtualSheet::Kind::Blank && side == 0) {
                EXPECT_GT(black, 0) << sheet->name();
            }
            expectRoundTrip(b, sheet->name().c_str());
        }
    }
}

}  // namespace
