// The settings window's artwork: every image the window asks for is drawn in the data
// source's bundle at the size it is laid out for, and the loaded window shows it.
#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>

#include "EnhanceTestSupport.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQImages.h"
#include "ui/ZQRollOverButtonCell.h"

namespace {

struct SizeRule {
    const char* pattern;
    int width;
    int height;
};
const SizeRule kSizes[] = {
    {"^TPL_(DragMouse|GloveMouse)", 18, 18},  // cursors
    {"^TPL_", 20, 20},                        // tool-bar buttons
    {"^(SPL|DTL|SPN)_Scan_", 76, 24},         // scan buttons, behind their titles
    {"^SPL_(Brightness|Birghtness|Contrast)", 16, 16},
    {"^SPL_LineLink_N", 4, 2},
    {"^T20$", 128, 128},
};

QSize ExpectedSize(const QString& name) {
    for (const SizeRule& rule : kSizes)
        if (QRegularExpression(QString::fromLatin1(rule.pattern)).match(name).hasMatch()) return {rule.width, rule.height};
    return {};
}

TEST_F(EnhanceTest, EveryImageTheWindowAsksForIsDrawnAtItsSize) {
    const QStringList names = ZQImageNamesInUse();
    // Six tool buttons in two looks, three scan buttons in six, four marks in two, seven
    // cursors, the separator and the windows' icon.
    EXPECT_EQ(names.size(), 47);
    for (const QString& name : names) {
        const QSize expected = ExpectedSize(name);
        ASSERT_FALSE(expected.isEmpty()) << "no size stated for " << name.toStdString();
        const QImage image = ZQBundleImage(name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.deviceIndependentSize().toSize(), expected) << name.toStdString();
    }
}

TEST_F(EnhanceTest, TheLoadedWindowShowsItsToolBarArtAndItsIcon) {
    auto c = MakeSimple();
    // The zoom button of the preview's tool bar, wherever the window's views put it.
    QWidget* zoomIn = nullptr;
    const ComKestoElectronicsT20FRollOverButtonCell* cell = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->property("tag").toInt() != 701) continue;
        if ((cell = ComKestoElectronicsT20FRollOverButtonCell::cellOf(widget)) != nullptr) {
            zoomIn = widget;
            break;
        }
    }
    ASSERT_NE(zoomIn, nullptr) << "a zoom button with its roll-over cell";
    EXPECT_FALSE(cell->buttonImages()[kZQLookNormal].isNull());
    EXPECT_FALSE(cell->buttonImages()[kZQLookDisabled].isNull());
    // The button draws its picture: dark strokes in the middle of a light window.
    zoomIn->resize(std::max(zoomIn->width(), 28), std::max(zoomIn->height(), 26));
    const QImage drawn = zoomIn->grab().toImage();
    int strokes = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) strokes += qGray(drawn.pixel(x, y)) < 110 ? 1 : 0;
    EXPECT_GT(strokes, 8) << "the zoom picture is drawn";
    // The scan button's looks are all there.
    const auto* scan = ComKestoElectronicsT20FRollOverButtonCell::cellOf(ViewWithTag(c->simpleModeView(), 610));
    ASSERT_NE(scan, nullptr);
    for (const QPixmap& look : scan->buttonImages()) EXPECT_FALSE(look.isNull());
    EXPECT_FALSE(c->mainWindow()->windowIcon().isNull());
}

}  // namespace
