// The preview frame widget: zoom inside its scroll area, the crop rectangle set in code and
// dragged with the mouse, the notifications it posts, the idle timer and panning.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <vector>

#include "Foundation/NotificationCenter.h"
#include "ui/ZQPreviewFrameView.h"

namespace {

// One received notification, with name and rectangle copied so that they can be checked after the
// post has ended.
struct CropPost {
    QString name;
    QRectF rect;
};

// Collects the crop notifications in the order they arrive. Tests create it after the first
// setCropRect, so that call is not among the posts. It registers under its own address, so it must
// not be copied or moved while it is registered.
class CropRecorder {
public:
    CropRecorder() {
        for (const char* name : {kPreviewFrameCropChangingNotification, kPreviewFrameCropChangedNotification})
            kd::NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), [this](kd::Notification& n) {
                // The notification carries an untyped pointer, here to a QVariant holding a
                // QRectF. A null pointer is recorded as an empty rectangle.
                const auto* object = static_cast<const QVariant*>(n.object);
                posts.push_back({n.name, object != nullptr ? object->toRectF() : QRectF()});
            });
    }
    // The callback captures this, so it has to be removed before the recorder is gone.
    ~CropRecorder() { kd::NotificationCenter::defaultCenter().removeObserver(this); }
    int count(const char* name) const {
        int n = 0;
        for (const CropPost& p : posts) n += p.name == QLatin1String(name) ? 1 : 0;
        return n;
    }
    std::vector<CropPost> posts;
};

// A 300 x 400 clip area holding the view; a square page of 1000 x 1000 base units, so at
// zoom 1 the page is the 260-point square at (20, 70) and 1 point is 1000/260 base units.
class PreviewFrameView : public ::testing::Test {
protected:
    // Frame and scroll bars are switched off so that the viewport is exactly 300 x 400; the
    // coordinates in the tests depend on it.
    void SetUp() override {
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area must not resize the view itself, because the zoom sets the view's size.
        area.setWidgetResizable(false);
        view = new ComKestoElectronicsT20ZQPreviewFrameView;
        // The scroll area takes ownership of the view; the member is a plain pointer that stays
        // valid as long as area does.
        area.setWidget(view);
        area.resize(300, 400);
        area.show();
        // Lets the show and resize events arrive before the page is laid out, so the zoom below
        // works with the real viewport size.
        QCoreApplication::processEvents();
        view->setBaseSize(QSizeF(1000, 1000));
        // 100 base units are 26 points at zoom 1.
        view->setMinCropSize(QSizeF(100, 100));
        view->setZoomRatio(1.0f);
    }

    QScrollArea area;
    ComKestoElectronicsT20ZQPreviewFrameView* view = nullptr;
};

}  // namespace

TEST_F(PreviewFrameView, ZoomResizesTheViewAndLaysThePageOutAgain) {
    ASSERT_EQ(area.viewport()->size(), QSize(300, 400));
    EXPECT_EQ(view->size(), QSize(300, 400));
    // The margin of 20 on both sides leaves 300 - 40 = 260 for the square, and (400 - 260) / 2 =
    // 70 centres it vertically.
    EXPECT_EQ(view->imageFrame(), QRectF(20, 70, 260, 260));

    view->setCropRect(QRectF(100, 100, 500, 500));
    view->setZoomRatio(2.0f);
    EXPECT_EQ(view->size(), QSize(600, 600));
    EXPECT_EQ(view->imageFrame(), QRectF(0, 0, 600, 600));
    // The crop rectangle is kept in base units, so the zoom only changes its place in the view:
    // 100 x 600 / 1000 = 60 and 500 x 600 / 1000 = 300.
    EXPECT_EQ(view->cropBounds(), QRectF(60, 60, 300, 300));

    // A new clip size re-applies the zoom.
    view->setZoomRatio(1.0f);
    // No zoom call follows; the view has to notice the resized clip area by itself.
    area.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(200, 300));
}

TEST_F(PreviewFrameView, SetCropRectLimitsKeepsAndReportsTheRectangle) {
    CropRecorder recorder;
    view->setCropRect(QRectF(900, 0, 300, 50));
    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_EQ(recorder.posts[0].name, QString::fromLatin1(kPreviewFrameCropChangedNotification));
    // The width is cut at the page edge, 1000 - 900 = 100, while the height of 50 is raised to the
    // minimum of 100.
    EXPECT_EQ(recorder.posts[0].rect, QRectF(900, 0, 100, 100));
    EXPECT_EQ(view->cropRect(), QRectF(900, 0, 100, 100));
    // In points, 900 x 0.26 is 234 and 100 x 0.26 is 26.
    EXPECT_EQ(view->cropBounds(), QRectF(20 + 234, 70, 26, 26));
}

TEST_F(PreviewFrameView, TheNewRectangleIsReportedBeforeItIsKept) {
    view->setMouseTrackerEnabled(true);
    view->setCropRect(QRectF(100, 100, 500, 500));
    // Collects what cropRect() returns at the moment of each post, not the rectangle that was
    // posted. Its address doubles as the observer key.
    std::vector<QRectF> keptAtPost;
    kd::NotificationCenter::defaultCenter().addObserver(
        &keptAtPost, QString::fromLatin1(kPreviewFrameCropChangedNotification),
        [&](kd::Notification&) { keptAtPost.push_back(view->cropRect()); });
    // In view points this rectangle starts at (72, 122) and is 78 wide and high, hence the corner
    // at (150, 200).
    view->setCropRect(QRectF(200, 200, 300, 300));
    // A drag of the bottom-right corner, now at (150, 200), by 10 points.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(150, 200));
    ASSERT_EQ(view->mouseRegion(), 2);
    QTest::mouseMove(view, QPoint(160, 210));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(160, 210));
    // The callback writes to a local vector, so it is removed before the test ends.
    kd::NotificationCenter::defaultCenter().removeObserver(&keptAtPost);
    // One post from setCropRect and one from the end of the drag; the notifications sent during
    // the drag have another name and are not observed here.
    ASSERT_EQ(keptAtPost.size(), 2u);
    EXPECT_EQ(keptAtPost[0], QRectF(100, 100, 500, 500));
    // At the end of the drag the view still returned the rectangle from before the drag, although
    // the new one was already being announced.
    EXPECT_EQ(keptAtPost[1], QRectF(200, 200, 300, 300));
    EXPECT_NE(view->cropRect(), QRectF(200, 200, 300, 300));
}

TEST_F(PreviewFrameView, DraggingTheBottomRightHandleReportsWhileDraggingAndAtTheEnd) {
    view->setMouseTrackerEnabled(true);
    view->setCropRect(QRectF(100, 100, 500, 500));
    ASSERT_EQ(view->cropBounds(), QRectF(46, 96, 130, 130));
    CropRecorder recorder;

    // The corner of the bounds is (46 + 130, 96 + 130), which is the middle of the bottom-right
    // handle.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(176, 226));
    EXPECT_TRUE(view->isTracking());
    EXPECT_EQ(view->mouseRegion(), 2);
    QTest::mouseMove(view, QPoint(196, 236));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(196, 236));
    EXPECT_FALSE(view->isTracking());

    // One move gives one changing post. The release comes at the same point, so it adds only the
    // changed post.
    ASSERT_EQ(recorder.count(kPreviewFrameCropChangingNotification), 1);
    ASSERT_EQ(recorder.count(kPreviewFrameCropChangedNotification), 1);
    const QRectF changed = recorder.posts.back().rect;
    // The origin did not move, so it keeps its exact base value.
    EXPECT_EQ(changed.x(), 100.0);
    EXPECT_EQ(changed.y(), 100.0);
    // The drag adds 20 and 10 points to the 130 x 130 bounds, giving 150 x 140 points, converted
    // at 1000 / 260.
    EXPECT_DOUBLE_EQ(changed.width(), 150.0 * 1000.0 / 260.0);
    EXPECT_DOUBLE_EQ(changed.height(), 140.0 * 1000.0 / 260.0);
    EXPECT_EQ(recorder.posts.front().rect, changed);
    EXPECT_EQ(view->cropRect(), changed);
}

TEST_F(PreviewFrameView, MovingTheRectangleStopsAtTheImageFrame) {
    view->setMouseTrackerEnabled(true);
    view->setCropRect(QRectF(100, 100, 500, 500));
    // A point well inside the bounds and away from the handles, so the press moves the whole
    // rectangle.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(120, 150));
    EXPECT_EQ(view->mouseRegion(), 8);
    // The pointer asks for 179 to the right and 249 down, but the bounds have just 104 points of
    // room each way.
    QTest::mouseMove(view, QPoint(299, 399));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(299, 399));
    // The bounds end at the frame's right and bottom edges (20 + 260, 70 + 260).
    EXPECT_EQ(view->cropBounds(), QRectF(150, 200, 130, 130));
    // The bounds now start 130 points from the left edge of the page, 150 - 20.
    EXPECT_DOUBLE_EQ(view->cropRect().x(), 130.0 * 1000.0 / 260.0);
    EXPECT_DOUBLE_EQ(view->cropRect().y(), 130.0 * 1000.0 / 260.0);
    EXPECT_EQ(view->cropRect().width(), 500.0);
}

TEST_F(PreviewFrameView, ADragEndingWhereItBeganPostsOnlyTheEnd) {
    view->setMouseTrackerEnabled(true);
    view->setCropRect(QRectF(100, 100, 500, 500));
    CropRecorder recorder;
    // No move event is sent between press and release, so there is no intermediate rectangle to
    // report, yet the end is still posted.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(120, 150));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(120, 150));
    EXPECT_EQ(recorder.count(kPreviewFrameCropChangingNotification), 0);
    ASSERT_EQ(recorder.count(kPreviewFrameCropChangedNotification), 1);
    EXPECT_EQ(recorder.posts[0].rect, QRectF(100, 100, 500, 500));
}

TEST_F(PreviewFrameView, APressOutsideEveryRegionStartsNoDrag) {
    view->setMouseTrackerEnabled(true);
    view->setCropRect(QRectF(100, 100, 500, 500));
    CropRecorder recorder;
    // This point lies outside the bounds and their handles, and outside the page as well.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(view->isTracking());
    // Without a drag in progress, neither the move nor the release may post or change anything.
    QTest::mouseMove(view, QPoint(50, 50));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(recorder.posts.empty());
    EXPECT_EQ(view->cropRect(), QRectF(100, 100, 500, 500));
}

TEST_F(PreviewFrameView, WithTheTrackerOffTheHandlesDoNotMove) {
    // The fixture never enables the tracker, so it is off here. The press hits the same corner
    // that starts a drag in the test with the tracker on.
    view->setCropRect(QRectF(100, 100, 500, 500));
    CropRecorder recorder;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(176, 226));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(196, 236));
    EXPECT_FALSE(view->isTracking());
    EXPECT_TRUE(recorder.posts.empty());
}

TEST_F(PreviewFrameView, IdleTurnsMarchTheDashesAndFindTheRegionUnderThePointer) {
    view->setMouseTrackerEnabled(true);
    view->setCropRect(QRectF(100, 100, 500, 500));
    // mouseIdle() takes no position and looks at the real pointer, which therefore has to be put
    // over the view first.
    QCursor::setPos(view->mapToGlobal(QPoint(120, 150)));
    view->mouseIdle();
    EXPECT_EQ(view->linePhase(), 1);
    EXPECT_EQ(view->mouseRegion(), 8);
    // Whether the window becomes active depends on the platform the test runs on; an inactive
    // window keeps the arrow even though the region is found.
    const int expectedCursor =
        view->window()->isActiveWindow() ? 8 : ComKestoElectronicsT20ZQPreviewFrameView::kCursorArrow;
    EXPECT_EQ(view->documentCursorIndex(), expectedCursor);
    // With the first turn this makes six, and the phase wraps: it runs through 0 to 5.
    for (int i = 0; i < 5; ++i) view->mouseIdle();
    EXPECT_EQ(view->linePhase(), 0);

    // Without the tracker the dashes stand still.
    view->setMouseTrackerEnabled(false);
    view->mouseIdle();
    EXPECT_EQ(view->linePhase(), 0);
}

TEST_F(PreviewFrameView, PanningAZoomedImageScrollsByTheZoomedDistance) {
    view->setDragImageMode(true);
    // The view is four times the clip width, and as the page is square its height is 1200 too.
    // That leaves 900 and 800 points to scroll, so the values below never reach an end.
    view->setZoomRatio(4.0f);
    ASSERT_EQ(view->size(), QSize(1200, 1200));
    area.horizontalScrollBar()->setValue(100);
    area.verticalScrollBar()->setValue(100);
    QCoreApplication::processEvents();

    // Press at (50, 60) of the clip area, then move 10 left and 10 up.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(150, 160));
    EXPECT_TRUE(view->isTracking());
    EXPECT_EQ(view->documentCursorIndex(), ComKestoElectronicsT20ZQPreviewFrameView::kCursorClosedHand);
    QTest::mouseMove(view, QPoint(140, 150));
    // The page follows the hand on both axes: 100 - 1 + (50 - 40) x 4 and 100 - 1 + (60 - 50) x 4.
    EXPECT_EQ(area.horizontalScrollBar()->value(), 139);
    EXPECT_EQ(area.verticalScrollBar()->value(), 139);
    // The view has scrolled since the press, so the same clip position has new view coordinates:
    // (40, 50) plus the offset of 139 gives (179, 189).
    const QPoint release = view->mapFrom(&area, QPoint(40, 50));
    QTest::mouseRelease(view, Qt::LeftButton, {}, release);
    // The release handles the pan once more with no movement, 139 - 1 + 0, so one point is lost on
    // each axis.
    EXPECT_EQ(area.horizontalScrollBar()->value(), 138);
    EXPECT_EQ(area.verticalScrollBar()->value(), 138);

    // Moving the hand back down brings the page back down.
    QTest::mousePress(view, Qt::LeftButton, {}, view->mapFrom(&area, QPoint(40, 50)));
    QTest::mouseMove(view, view->mapFrom(&area, QPoint(40, 70)));
    // The hand moves 20 down, which the zoom multiplies to 80: 138 - 1 - 80 = 57.
    EXPECT_EQ(area.verticalScrollBar()->value(), 138 - 1 - 20 * 4);
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFrom(&area, QPoint(40, 70)));
    EXPECT_FALSE(view->isTracking());
    EXPECT_EQ(view->documentCursorIndex(), ComKestoElectronicsT20ZQPreviewFrameView::kCursorOpenHand);
}

TEST_F(PreviewFrameView, LeavingDragImageModeWithoutTheTrackerRestoresTheArrow) {
    view->setDragImageMode(true);
    view->setZoomRatio(2.0f);
    // A press and release without movement brings the open hand up, so that the change back to the
    // arrow can be seen.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_EQ(view->documentCursorIndex(), ComKestoElectronicsT20ZQPreviewFrameView::kCursorOpenHand);
    view->setDragImageMode(false);
    EXPECT_EQ(view->documentCursorIndex(), ComKestoElectronicsT20ZQPreviewFrameView::kCursorArrow);
}
