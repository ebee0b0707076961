/*
 * Checks the preview's picture view: where it draws its picture, when a mouse drag pans it and
 * when the hand cursor is offered. Drawing is tested on a bare view by painting into a transparent
 * image and reading pixels back. Panning and cursor tests put the view in a scroll area, whose
 * scroll bar policy decides what isShowScroller() answers. Mouse events go straight to the view,
 * while changes of the scrollers are told through the shared notification centre with the scroll
 * area as sender.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KdPreImageView.h"
#include "KdScroller.h"

namespace {
QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    // The held buttons come from the caller, so a release is sent with NoButton. sendEvent returns
    // after the view has handled the event, which lets the tests check right away.
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

struct ScrolledView {
    QScrollArea area;
    KdPreImageView* view = new KdPreImageView;
    explicit ScrolledView(Qt::ScrollBarPolicy policy)
    {
        area.resize(300, 300);
        area.setHorizontalScrollBarPolicy(policy);
        area.setVerticalScrollBarPolicy(policy);
        // The area owns the view from here on and deletes it, so the tests only borrow the
        // pointer.
        area.setWidget(view);
        view->resize(1200, 1200);
        area.show();
    }
};
}  // namespace

TEST(PreImageView, StartsEmptyAtFitWithHighQuality)
{
    KdPreImageView view;
    EXPECT_TRUE(view.image().isNull());
    EXPECT_TRUE(view.isUseHighQualityInDraw());
    EXPECT_EQ(view.getScale(), 0);
    EXPECT_TRUE(view.getFitSize().isNull());
    EXPECT_FALSE(view.isShowScroller()) << "no scroll view";
}

TEST(PreImageView, DrawsThePictureCentredAtTheScaledFitSize)
{
    KdPreImageView view;
    view.resize(1000, 1000);
    // The fit size and not the 40 x 30 picture sets the drawn size: (1000 - 400) / 2 = 300 and
    // (1000 - 300) / 2 = 350 give the corner.
    view.setFitSize(QSizeF(400, 300));
    view.setPreviewImage(solid({40, 30}, Qt::red));
    EXPECT_EQ(view.drawTargetRect(), QRectF(300, 350, 400, 300));

    QImage canvas(1000, 1000, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        view.drawPicture(painter);
    }
    EXPECT_EQ(canvas.pixelColor(500, 500), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(301, 351), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(290, 500).alpha(), 0) << "left of the picture";
    EXPECT_EQ(canvas.pixelColor(500, 340).alpha(), 0) << "above the picture";

    view.resize(2000, 1500);
    // The scale is a step and not a factor: step 2 draws at four times the fit size, 1600 x 1200,
    // which leaves (2000 - 1600) / 2 = 200 and (1500 - 1200) / 2 = 150 around it.
    view.setScale(2);
    EXPECT_EQ(view.drawTargetRect(), QRectF(200, 150, 1600, 1200));
}

TEST(PreImageView, QuarterTurnDrawsInTurnedBounds)
{
    KdPreImageView view;
    view.resize(400, 200);
    view.setFitSize(QSizeF(100, 300));
    view.setBoundsRotation(90);
    // The turned coordinates see a 200 x 400 view about the same centre; the picture is
    // centred in them.
    EXPECT_EQ(view.rotatedBounds(), QRectF(100, -100, 200, 400));
    EXPECT_EQ(view.drawTargetRect(), QRectF(150, -50, 100, 300));
}

TEST(PreImageView, NothingIsDrawnWithoutAPicture)
{
    KdPreImageView view;
    view.resize(100, 100);
    view.setFitSize(QSizeF(50, 50));
    QImage canvas(100, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    view.drawPicture(painter);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(50, 50).alpha(), 0);
}

TEST(PreImageView, PanningMovesTheZoomedPictureOnlyBeyondSmallMoves)
{
    ScrolledView s(Qt::ScrollBarAlwaysOn);
    KdPreImageView* view = s.view;
    ASSERT_TRUE(view->isShowScroller());
    view->setScale(1);
    const QPoint origin = view->pos();
    sendMouse(view, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor);
    sendMouse(view, QEvent::MouseMove, {51, 50}, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, {52, 51}, Qt::LeftButton);
    EXPECT_EQ(view->pos(), origin) << "moves of 1 point never pan";
    // Small moves still advance the remembered point: this step is counted from 52, giving 55 - 52
    // = 3, where counting from the press would give 5.
    sendMouse(view, QEvent::MouseMove, {55, 51}, Qt::LeftButton);
    EXPECT_EQ(view->pos(), origin + QPoint(3, 0));
    sendMouse(view, QEvent::MouseButtonRelease, {55, 51}, Qt::NoButton);
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
}

TEST(PreImageView, FitModeNeverPans)
{
    ScrolledView s(Qt::ScrollBarAlwaysOn);
    const QPoint origin = s.view->pos();
    // This drag of 30 x 40 points is far beyond a small move, so the scale of 0 is what holds the
    // view still.
    sendMouse(s.view, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    sendMouse(s.view, QEvent::MouseMove, {80, 90}, Qt::LeftButton);
    EXPECT_EQ(s.view->pos(), origin);
}

TEST(PreImageView, HiddenScrollersGiveNoHandAndStoreNoPoint)
{
    ScrolledView s(Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(s.view->isShowScroller());
    sendMouse(s.view, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    EXPECT_EQ(s.view->lastPoint(), QPointF());
    // cursor() would answer with an inherited shape, so the attribute is read to tell whether the
    // viewport has a cursor of its own.
    EXPECT_FALSE(s.area.viewport()->testAttribute(Qt::WA_SetCursor));
}

TEST(PreImageView, ScrollerNoticeOnlyFromItsOwnScrollView)
{
    ScrolledView s(Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(s.area.viewport()->cursor().shape(), Qt::OpenHandCursor) << "the scrollers showed";
    // A cursor out of step with the scrollers shows which notices are taken.
    s.area.viewport()->setCursor(Qt::CrossCursor);
    QScrollArea other;
    auto& center = kd::NotificationCenter::defaultCenter();
    center.post(QString::fromLatin1(kScrollerHideDidChange), static_cast<QAbstractScrollArea*>(&other));
    EXPECT_EQ(s.area.viewport()->cursor().shape(), Qt::CrossCursor) << "another scroll view changes nothing";
    center.post(QString::fromLatin1(kScrollerHideDidChange), static_cast<QAbstractScrollArea*>(&s.area));
    EXPECT_EQ(s.area.viewport()->cursor().shape(), Qt::OpenHandCursor);
}

TEST(PreImageView, TheHandFollowsTheScrollersAsTheScrollAreaShowsAndHidesThem)
{
    ScrolledView s(Qt::ScrollBarAsNeeded);
    // 100 x 100 fits into the 300 x 300 area and needs no bars, while 1200 x 1200 does. The bars
    // may change after resize returns, so the event loop is run until the view reports the new
    // state.
    s.view->resize(100, 100);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !s.view->isShowScroller(); }, 2.0, 0.02));
    EXPECT_FALSE(s.area.viewport()->testAttribute(Qt::WA_SetCursor));
    s.view->resize(1200, 1200);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return s.view->isShowScroller(); }, 2.0, 0.02));
    EXPECT_EQ(s.area.viewport()->cursor().shape(), Qt::OpenHandCursor);
    s.view->resize(100, 100);
    ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !s.view->isShowScroller(); }, 2.0, 0.02));
    EXPECT_FALSE(s.area.viewport()->testAttribute(Qt::WA_SetCursor));
}

TEST(PreImageView, SettingTheSamePictureKeepsIt)
{
    KdPreImageView view;
    const QImage picture = solid({10, 10}, Qt::blue);
    view.setPreviewImage(picture);
    // Equal cache keys mean the view holds the same pixel data, not a converted or scaled copy.
    EXPECT_EQ(view.image().cacheKey(), picture.cacheKey());
    view.setPreviewImage(QImage());
    EXPECT_TRUE(view.image().isNull());
}
