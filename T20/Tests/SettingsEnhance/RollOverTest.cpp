// Roll-over buttons: the looks a cell draws and the initiator that polls the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include "ui/ZQRollOverButtonCell.h"
#include "ui/ZQRollOverInitiator.h"

namespace {

QPixmap Solid(const QColor& colour, int size = 10) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

// A window with two roll-over buttons side by side, each 40 x 30, and a plain button.
struct RollOverWindow {
    // Builds and shows the window, so a test only has to move the pointer and start the initiator.
    // The plain button gets no cell and serves as the control that must not react.
    RollOverWindow() {
        window.resize(200, 60);
        first = new QPushButton(QStringLiteral("One"), &window);
        first->setGeometry(0, 0, 40, 30);
        second = new QPushButton(QStringLiteral("Two"), &window);
        second->setGeometry(40, 0, 40, 30);
        plain = new QPushButton(QStringLiteral("Plain"), &window);
        plain->setGeometry(100, 0, 40, 30);
        for (QPushButton* button : {first, second}) {
            auto* cell = new ComKestoElectronicsT20FRollOverButtonCell();
            cell->installOn(button);
            // The images stand in the order normal, rolled over, focused, rolled over and focused,
            // disabled, pressed. One colour for each makes the drawn look readable from a single
            // pixel.
            cell->setButtonImages({Solid(Qt::red), Solid(Qt::green), Solid(Qt::blue), Solid(Qt::yellow),
                                   Solid(Qt::gray), Solid(Qt::black)});
            cell->setRollOverEnabled(true);
            // Keeps the buttons from taking focus when the window is shown, which would draw the
            // focused image instead of the normal one.
            button->setFocusPolicy(Qt::NoFocus);
        }
        window.show();
        // The initiator resigns its control when its window is not active, so the window has to be
        // active before any test starts it.
        QApplication::setActiveWindow(&window);
        // The initiator asks this function instead of the real cursor, so the tests do not depend
        // on the mouse. The function reads the pointer field at every call and holds this, so the
        // struct must stay where it was built.
        initiator.setPointerLocationSource([this] { return window.mapToGlobal(pointer); });
    }
    ComKestoElectronicsT20FRollOverButtonCell* cell(QWidget* button) {
        return ComKestoElectronicsT20FRollOverButtonCell::cellOf(button);
    }
    QWidget window;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QPushButton* plain = nullptr;
    // In window coordinates. The start value lies outside the 200 x 60 window, so no button is
    // under the pointer until a test moves it.
    QPoint pointer{300, 300};
    // Declared last and so destroyed first, while the window and the pointer that its function
    // reads still exist.
    ComKestoElectronicsT20FRollOverInitiator initiator;
};

// Uses the size of the grabbed image, not that of the button, so the centre is also right on a
// screen with scaled pixels.
QColor CentrePixel(QWidget* button) {
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The argument says whether the button has focus. Being disabled wins over being pressed, and
// pressed wins over rolled over and focus, so the states are piled up here without taking the
// earlier ones back.
TEST(RollOverCell, LookFollowsEnabledPressedRolledOverAndFocus) {
    QPushButton button(QStringLiteral("Scan"));
    ComKestoElectronicsT20FRollOverButtonCell cell;
    cell.installOn(&button);
    EXPECT_EQ(cell.currentLook(false), kZQLookNormal);
    EXPECT_EQ(cell.currentLook(true), kZQLookFocused);
    cell.setRollOver(true);
    EXPECT_EQ(cell.currentLook(false), kZQLookRolledOver);
    EXPECT_EQ(cell.currentLook(true), kZQLookRolledOverFocused);
    button.setDown(true);
    EXPECT_EQ(cell.currentLook(true), kZQLookPressed);
    button.setEnabled(false);
    EXPECT_EQ(cell.currentLook(true), kZQLookDisabled);
}

TEST(RollOverCell, DrawsTheImageOfItsLookCentred) {
    RollOverWindow w;
    EXPECT_EQ(CentrePixel(w.first), QColor(Qt::red));
    w.cell(w.first)->setRollOver(true);
    EXPECT_EQ(CentrePixel(w.first), QColor(Qt::green));
    // The fixture gave the button NoFocus. Here it takes focus, so that both focused looks are
    // drawn: yellow while rolled over, blue after that ends.
    w.first->setFocusPolicy(Qt::StrongFocus);
    w.first->setFocus();
    EXPECT_EQ(CentrePixel(w.first), QColor(Qt::yellow));
    w.cell(w.first)->setRollOver(false);
    EXPECT_EQ(CentrePixel(w.first), QColor(Qt::blue));
    w.first->setDown(true);
    EXPECT_EQ(CentrePixel(w.first), QColor(Qt::black));
    w.first->setDown(false);
    w.first->setEnabled(false);
    EXPECT_EQ(CentrePixel(w.first), QColor(Qt::gray));
    // The image is centred: a 10 x 10 image in a 40 x 30 button leaves the corner alone.
    const QImage image = w.first->grab().toImage();
    EXPECT_NE(image.pixelColor(2, 2), QColor(Qt::gray));
    // The image covers x from (40 - 10) / 2 = 15 to 24 and y from (30 - 10) / 2 = 10 to 19, so
    // (15, 10) is its first pixel.
    EXPECT_EQ(image.pixelColor(15, 10), QColor(Qt::gray));
}

TEST(RollOverCell, ADisabledButtonWithoutItsImageDrawsTheNormalImageWithoutBackground) {
    QWidget window;
    window.resize(60, 40);
    auto* button = new QPushButton(QString(), &window);
    button->setGeometry(0, 0, 40, 30);
    auto* cell = new ComKestoElectronicsT20FRollOverButtonCell();
    cell->installOn(button);
    // Only the normal image is given. The other five are null, so the disabled look has to fall
    // back on the normal one.
    cell->setButtonImages({Solid(Qt::red), {}, {}, {}, {}, {}});
    button->setEnabled(false);
    window.show();
    const QImage image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::red));
    // Nothing is drawn around the image: the edge keeps the window's background.
    const QImage windowImage = window.grab().toImage();
    // Window point (50, 35) lies right of and below the 40 x 30 button, so it shows the bare
    // background to compare with.
    EXPECT_EQ(image.pixelColor(1, 15), windowImage.pixelColor(50, 35));
}

TEST(RollOverCell, APressedButtonWithoutPressedImageGetsTheDarkerBackgroundAndItsTitleMoves) {
    QWidget window;
    window.resize(120, 40);
    auto* pressed = new QPushButton(QStringLiteral("Go"), &window);
    pressed->setGeometry(0, 0, 50, 30);
    auto* rolled = new QPushButton(QStringLiteral("Go"), &window);
    rolled->setGeometry(60, 0, 50, 30);
    for (QPushButton* button : {pressed, rolled}) {
        auto* cell = new ComKestoElectronicsT20FRollOverButtonCell();
        cell->installOn(button);
        // A transparent normal image puts no colour of its own on the button, and the null ones
        // leave the pressed and the rolled-over look to the drawn background.
        cell->setButtonImages({Solid(Qt::transparent, 4), {}, {}, {}, {}, {}});
    }
    // A light ground lets the two rims be compared by lightness and makes the dark title stand
    // out. It is set before the first grab.
    window.setStyleSheet(QStringLiteral("background: white"));
    window.show();
    pressed->setDown(true);
    ComKestoElectronicsT20FRollOverButtonCell::cellOf(rolled)->setRollOver(true);
    // Pixel (25, 0) is the middle of the top rim. Over pure white, black at 0.24 leaves a
    // lightness of about 194 and black at 0.16 about 214, so the pressed button has to be the
    // darker one.
    const QImage a = pressed->grab().toImage();
    const QImage b = rolled->grab().toImage();
    // The outer rim is black at 0.24 for a pressed button, 0.16 when rolled over.
    EXPECT_LT(a.pixelColor(25, 0).lightness(), b.pixelColor(25, 0).lightness());

    // The title of the pressed button is drawn one point lower and to the right.
    auto firstInk = [](const QImage& image) {
        // Scans line by line for the first dark pixel and skips 2 pixels on each side, so that the
        // rim is not taken for the title.
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                if (image.pixelColor(x, y).lightness() < 60) return QPoint(x, y);
        // Reached when the title left no pixel dark enough.
        return QPoint(-1, -1);
    };
    // The same button is measured up and then down, so the title's shape and place are equal and
    // only the shift remains.
    pressed->setDown(false);
    const QPoint up = firstInk(pressed->grab().toImage());
    pressed->setDown(true);
    const QPoint down = firstInk(pressed->grab().toImage());
    // Without ink in the first image the difference below would mean nothing.
    ASSERT_NE(up, QPoint(-1, -1));
    EXPECT_EQ(down - up, QPoint(1, 1));
}

TEST(RollOverCell, ImageOnlyCellsNameThemselvesByTheirTitle) {
    QToolButton button;
    button.setText(QStringLiteral("Zoom In"));
    // Starts from an empty name, so the one found later can only have been set by setImageOnly.
    button.setAccessibleName(QString());
    ComKestoElectronicsT20FRollOverButtonCell cell;
    cell.installOn(&button);
    // The title is already reported before the cell is image only; the switch must not change
    // that, and it also copies the title to the button's accessible name.
    EXPECT_EQ(cell.accessibilityAttributeValue(QStringLiteral("AXTitle")), QStringLiteral("Zoom In"));
    cell.setImageOnly(true);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Zoom In"));
    EXPECT_EQ(cell.accessibilityAttributeValue(QStringLiteral("AXTitle")), QStringLiteral("Zoom In"));
}

TEST(RollOverPath, NegativeRadiusKeepsTheCornersFilledAndPositiveRoundsThem) {
    const QRectF frame(0, 0, 40, 30);
    const QPainterPath square = ComKestoElectronicsT20FRollOverButtonCell::bezierPathWithRoundingRect(frame, -2.0);
    const QPainterPath round = ComKestoElectronicsT20FRollOverButtonCell::bezierPathWithRoundingRect(frame, 6.0);
    // Each point lies 0.3 inside a corner. With radius 6 the arc's centre is (6, 6), and (0.3,
    // 0.3) is about 8.1 away from it, so the round path leaves it out.
    for (const QPointF corner : {QPointF(0.3, 0.3), QPointF(39.7, 0.3), QPointF(39.7, 29.7), QPointF(0.3, 29.7)}) {
        EXPECT_TRUE(square.contains(corner)) << corner.x() << "," << corner.y();
        EXPECT_FALSE(round.contains(corner)) << corner.x() << "," << corner.y();
    }
    EXPECT_TRUE(round.contains(QPointF(20, 15)));
    EXPECT_TRUE(square.contains(QPointF(20, 15)));
    // The path starts on the left edge, radius below the top of the frame as drawn.
    EXPECT_EQ(square.elementAt(0).x, 0.0);
    // The start is at height minus radius: 30 - (-2) = 32, which is 2 beyond the frame's edge at y
    // 30.
    EXPECT_EQ(square.elementAt(0).y, 32.0);
    // The bounds of a curved path are computed in floating point, hence the tolerance.
    EXPECT_NEAR(round.boundingRect().width(), 40.0, 1e-6);
}

TEST(RollOverInitiator, MovingFromOneButtonToAnotherResignsTheFirstBeforeTheSecondBecomes) {
    RollOverWindow w;
    // The first button covers x 0 to 39 and the second 40 to 79, so 20 and 60 fall well inside
    // them.
    w.pointer = QPoint(20, 15);
    w.initiator.startWithWindow(&w.window);  // the first test runs at once
    EXPECT_EQ(w.initiator.currentRollOverControl(), w.first);
    EXPECT_TRUE(w.cell(w.first)->isRollOver());

    w.pointer = QPoint(60, 15);
    // Called directly in place of a timer tick, so the test need not wait. One call has to do both
    // halves of the change: end the roll-over on the first button and begin it on the second.
    w.initiator.testRollOverControls();
    EXPECT_EQ(w.initiator.currentRollOverControl(), w.second);
    EXPECT_FALSE(w.cell(w.first)->isRollOver());
    EXPECT_TRUE(w.cell(w.second)->isRollOver());

    w.pointer = QPoint(120, 15);  // a button without roll-over
    w.initiator.testRollOverControls();
    // Moving onto a control that does not accept roll-over counts as leaving: the old one resigns
    // and none takes its place.
    EXPECT_EQ(w.initiator.currentRollOverControl(), nullptr);
    EXPECT_FALSE(w.cell(w.second)->isRollOver());
}

TEST(RollOverInitiator, ADisabledButtonNeverBecomesTheRollOverControl) {
    RollOverWindow w;
    w.first->setEnabled(false);
    w.pointer = QPoint(20, 15);
    w.initiator.startWithWindow(&w.window);
    EXPECT_EQ(w.initiator.currentRollOverControl(), nullptr);
    EXPECT_FALSE(w.cell(w.first)->isRollOver());
    // The initiator's result is confirmed by asking about the control itself. A button is refused
    // for being disabled, and also for having no roll-over cell, as the plain one shows.
    EXPECT_FALSE(ComKestoElectronicsT20AcceptsRollOverControl(w.first));
    EXPECT_FALSE(ComKestoElectronicsT20AcceptsRollOverControl(w.plain));
}

TEST(RollOverInitiator, WhenTheWindowStopsBeingActiveTheNextTickResigns) {
    RollOverWindow w;
    w.pointer = QPoint(20, 15);
    w.initiator.startWithWindow(&w.window);
    ASSERT_EQ(w.initiator.currentRollOverControl(), w.first);
    QWidget other;
    other.show();
    // The pointer stays over the first button, so the loss of the active window is the only reason
    // left to resign.
    QApplication::setActiveWindow(&other);
    w.initiator.testRollOverControls();
    EXPECT_EQ(w.initiator.currentRollOverControl(), nullptr);
    EXPECT_FALSE(w.cell(w.first)->isRollOver());
}

TEST(RollOverInitiator, StopEndsTheTimerAndForgetsTheWindow) {
    RollOverWindow w;
    w.initiator.startWithWindow(&w.window);
    EXPECT_TRUE(w.initiator.isRunning());
    w.initiator.stop();
    EXPECT_FALSE(w.initiator.isRunning());
    EXPECT_EQ(w.initiator.window(), nullptr);
    // Starting with no window must leave the timer stopped.
    w.initiator.startWithWindow(nullptr);
    EXPECT_FALSE(w.initiator.isRunning());
}

}  // namespace
