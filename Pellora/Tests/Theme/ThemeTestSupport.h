// Theme images made in code for the engine's tests: each test names the images it needs
// (solid colours of chosen sizes, so a sampled pixel tells which part was drawn), and every
// look-up is recorded. Drawings render into a transparent canvas painted y-up.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QStringList>
#include <functional>

#include "KdFlip.h"
#include "KdUI.h"

inline QImage solidImage(int w, int h, const QColor& c) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}

// An image whose top half and bottom half differ, to see which way up it was drawn.
inline QImage twoToneImage(int w, int h, const QColor& top, const QColor& bottom) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(bottom);
    QPainter p(&image);
    p.fillRect(0, 0, w, h / 2, top);
    return image;
}

// A filled circle on a transparent square.
inline QImage discImage(int size, const QColor& c) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(0, 0, size, size));
    return image;
}

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KdUI::setImageLookup([this](const QString& name) {
            requested.append(name);
            return images.value(name);
        });
        reload();
    }
    void TearDown() override {
        KdUI::setImageLookup({});
        KdUI::setBackgroundTheme(0, false);
        KdUI::setItemTheme(1, false);
    }
    // Loads dark background, blue items with the images set so far.
    void reload(int background = 0, int item = 1) {
        requested.clear();
        KdUI::setBackgroundTheme(background, false);
        KdUI::setItemTheme(item, false);
    }
    void set(const QString& name, const QImage& image) { images.insert(name, image); }

    // Renders with y-up coordinates over a w x h canvas.
    static QImage render(int w, int h, const std::function<void(QPainter&)>& draw) {
        QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        KdFlip::beginUnflipped(p, h);
        draw(p);
        p.end();
        return canvas;
    }
    // Renders in Qt's own y-down coordinates (a flipped view).
    static QImage renderFlipped(int w, int h, const std::function<void(QPainter&)>& draw) {
        QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        draw(p);
        p.end();
        return canvas;
    }
    // The pixel at y-up point (x, y) of a canvas.
    static QColor at(const QImage& canvas, int x, int y) { return canvas.pixelColor(x, canvas.height() - 1 - y); }
    static bool same(const QImage& a, int part) {
        return !a.isNull() && a.cacheKey() == KdUI::partImage(part).cacheKey();
    }

    QMap<QString, QImage> images;
    QStringList requested;
};

// Colour comparison ignoring rounding of premultiplied alpha.
inline ::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 3) {
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue()), std::abs(actual.alpha() - expected.alpha())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.name(QColor::HexArgb).toStdString() << " expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}
