// Pattern views: a plain colour, or tiles that line up across neighbouring views.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "ui/BundleNib.h"
#include "ui/ZQPatternView.h"
#include "ui/ZQUIClasses.h"

namespace {

// A 4 x 4 tile whose pixel (x, y) has red x * 60 and green y * 60.
QPixmap Tile() {
    // Red and green run over 0, 60, 120 and 180, so each of the 16 pixels has its own colour and a
    // shift by one pixel in either direction shows up.
    QImage image(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, QColor(x * 60, y * 60, 0));
    return QPixmap::fromImage(image);
}

TEST(PatternView, ANewViewPaintsWhiteOverItsParentsBackground) {
    QWidget window;
    window.resize(30, 30);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    window.setPalette(dark);
    // The parent fills itself with the dark colour, so a white pixel can only come from the view.
    window.setAutoFillBackground(true);
    auto* view = new ComKestoElectronicsT20FPatternView(&window);
    view->setGeometry(5, 5, 10, 10);
    const QImage image = window.grab().toImage();
    // The view covers 5 to 14 in both directions: (10, 10) lies inside it and (20, 20) outside.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(40, 40, 40)) << "only the view's bounds";
}

// The .ui files name it FPatternView; loading one gives the painting view.
TEST(PatternView, TheUiClassFPatternViewLoadsAsThePatternView) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Pattern.ui"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>Holder</class><widget class="QWidget" name="Holder">
 <widget class="QWidget" name="panel">
  <widget class="FPatternView" name="separator"><property name="geometry"><rect><x>0</x><y>0</y><width>8</width><height>8</height></rect></property></widget>
 </widget>
</widget></ui>)");
    // Closing writes out the buffered text before the loader opens the same path.
    file.close();
    QList<QWidget*> loaded;
    ASSERT_NE(LoadNibFile(path, ZQUIClassMap(), nullptr, &loaded), 0);
    // The loader hands back the panel itself, not the Holder around it, as the one top-level
    // widget.
    ASSERT_EQ(loaded.size(), 1);
    // Deletes the loaded panel at the end of the test, and the separator with it as its child.
    std::unique_ptr<QWidget> panel(loaded.first());
    // The child is looked up by name as a plain QWidget, so the cast is what proves that the class
    // name in the file was mapped to the painting class.
    auto* separator = dynamic_cast<ComKestoElectronicsT20FPatternView*>(
        panel->findChild<QWidget*>(QStringLiteral("separator")));
    ASSERT_NE(separator, nullptr);
    ZQPatternViewSetColor(separator, QColor(1, 2, 3));
    EXPECT_EQ(separator->grab().toImage().pixelColor(4, 4), QColor(1, 2, 3));
}

TEST(PatternView, WhiteUntilAColourIsSet) {
    ComKestoElectronicsT20FPatternView view;
    view.resize(10, 10);
    // A null pixmap counts as no pattern and leaves the view white.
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
    // This view starts at (7, 3), so its own top left pixel has to show tile pixel (3, 3), not (0,
    // 0).
    right->setGeometry(7, 3, 13, 10);
    ZQPatternViewSetPatternImage(left, Tile());
    ZQPatternViewSetPatternImage(right, Tile());
    window.show();
    const QImage image = window.grab().toImage();
    // The first two points lie on either side of the seam at x = 7. The others cover the inside
    // and the bottom lines of both views.
    for (const QPoint p : {QPoint(6, 5), QPoint(7, 5), QPoint(8, 4), QPoint(10, 12), QPoint(3, 9)}) {
        // The expected colour is worked out from window coordinates alone, which is what makes the
        // tiles join. Point (8, 4) is (1, 1) inside the right view but has to show tile pixel (0,
        // 0).
        const QColor expected((p.x() % 4) * 60, (p.y() % 4) * 60, 0);
        EXPECT_EQ(image.pixelColor(p), expected) << p.x() << "," << p.y();
    }
}

}  // namespace
