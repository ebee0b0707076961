// Pattern views: a plain colour, or tiles that line up across neighbouring views.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "ui/ZQPatternView.h"
#include "ui/ZQUIClasses.h"

namespace {

// A 4 x 4 tile whose pixel (x, y) has red x * 60 and green y * 60.
QPixmap Tile() {
    QImage image(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, QColor(x * 60, y * 60, 0));
    return QPixmap::fromImage(image);
}

TEST(PatternView, WhiteUntilAColourIsSet) {
    ComKestoElectronicsT20FPatternView view;
    view.resize(10, 10);
    ZQPatternViewSetPatternImage(&view, QPixmap());
    EXPECT_EQ(view.grab().toImage().pixelColor(5, 5), QColor(Qt::white));
    ZQPatternViewSetColor(&view, QColor(10, 20, 30));
    EXPECT_EQ(view.grab().toImage().pixelColor(5, 5), QColor(10, 20, 30));
}

TEST(PatternView, TilesOfAdjacentViewsJoinWithoutASeam) {
    QWidget window;
    window.resize(40, 20);
    auto* left = new ComKestoElectronicsT20FPatternView(&window);
    left->setGeometry(0, 0, 7, 10);  // an odd width: the neighbour starts mid-tile
    auto* right = new ComKestoElectronicsT20FPatternView(&window);
    right->setGeometry(7, 3, 13, 10);
    ZQPatternViewSetPatternImage(left, Tile());
    ZQPatternViewSetPatternImage(right, Tile());
    window.show();
    const QImage image = window.grab().toImage();
    for (const QPoint p : {QPoint(6, 5), QPoint(7, 5), QPoint(8, 4), QPoint(10, 12), QPoint(3, 9)}) {
        const QColor expected((p.x() % 4) * 60, (p.y() % 4) * 60, 0);
        EXPECT_EQ(image.pixelColor(p), expected) << p.x() << "," << p.y();
    }
}

}  // namespace
