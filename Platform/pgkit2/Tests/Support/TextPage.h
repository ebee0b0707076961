// Pages with printed text for tests, drawn with Qt: grey, colour (blue, green, red) and
// bi-level (1 = black) forms, optionally turned clockwise by quarter turns.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTransform>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pgktest {

// One packed raster: `height` rows that start `stride` bytes apart, of which the pixels may fill
// fewer. The vector owns the bytes, so the struct must outlive a page record that points into it.
struct RawPage {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Lines of text, 12 pt at `dpi`, on a white page `widthInch` wide.
inline QImage drawText(const QStringList& lines, int dpi = 200, double widthInch = 6.0) {
    const int w = static_cast<int>(widthInch * dpi);
    // At 200 dpi a line takes 50 pixels and the letters 33, a sixth of an inch or 12 pt. Two spare
    // line heights leave margins: six lines give a height of 400, with baselines from 100 to 350.
    const int lineHeight = dpi / 4;
    const int h = lineHeight * (static_cast<int>(lines.size()) + 2);
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter p(&img);
    QFont font("DejaVu Serif");
    font.setPixelSize(dpi / 6);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(dpi / 3, lineHeight * (i + 2), lines[i]);
    p.end();
    return img;
}

// Turns clockwise by `degrees` (a multiple of 90).
inline QImage turned(const QImage& img, int degrees) {
    if (degrees % 360 == 0) return img;
    // Qt's y axis points down, so a positive angle turns clockwise.
    return img.transformed(QTransform().rotate(degrees));
}

inline RawPage greyPage(const QImage& g) {
    RawPage r{{}, g.width(), g.height(), g.width() + 3};  // rows padded on purpose
    // The three extra bytes of each row stay 0xEE, so code that takes the width for the row length
    // drifts by three bytes a row.
    r.pixels.assign(static_cast<std::size_t>(r.stride) * r.height, 0xEE);
    for (int y = 0; y < r.height; ++y) std::memcpy(&r.pixels[static_cast<std::size_t>(y) * r.stride], g.constScanLine(y), r.width);
    return r;
}

inline RawPage colourPage(const QImage& g, uint8_t tintBlue = 255, uint8_t tintRed = 255) {
    RawPage r{{}, g.width(), g.height(), g.width() * 3};
    r.pixels.resize(static_cast<std::size_t>(r.stride) * r.height);
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* s = g.constScanLine(y);
        uint8_t* d = &r.pixels[static_cast<std::size_t>(y) * r.stride];
        for (int x = 0; x < r.width; ++x) {
            // Scales white to the tint and leaves black at 0: with a tint of 128, 255 becomes 128.
            // The default 255 keeps the grey value.
            d[3 * x] = static_cast<uint8_t>(s[x] * tintBlue / 255);
            d[3 * x + 1] = s[x];
            d[3 * x + 2] = static_cast<uint8_t>(s[x] * tintRed / 255);
        }
    }
    return r;
}

inline RawPage bilevelPage(const QImage& g) {
    RawPage r{{}, g.width(), g.height(), (g.width() + 7) / 8};
    // Starts all white, since the loop only sets bits. Pixel 10 lands in byte 1 as 0x80 >> 2 =
    // 0x20.
    r.pixels.assign(static_cast<std::size_t>(r.stride) * r.height, 0);
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* s = g.constScanLine(y);
        uint8_t* d = &r.pixels[static_cast<std::size_t>(y) * r.stride];
        for (int x = 0; x < r.width; ++x)
            if (s[x] < 128) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return r;
}

inline QStringList sampleText() {
    return {"The quick brown fox jumps over the lazy dog.",
            "Scanning turns paper into searchable documents.",
            "Every page keeps its words in an invisible layer.",
            "Orientation is found from the shapes of the letters.",
            "Pack my box with five dozen liquor jugs today.",
            "Bright vixens jump; dozy fowl quack at the river."};
}

}  // namespace pgktest
