/*
 * Tests an animated image view in two ways: by stepping its frames by hand, and by running its
 * drawing thread in a shown window. In the threaded cases a hook reports each drawn frame to a log
 * guarded by a mutex, while the test runs the main event loop until enough frames have arrived or
 * ten seconds have passed. The picture is set before the thread is started, since its frame count
 * and duration decide whether and how fast the thread runs. Stopping, hiding, reparenting and
 * deleting the view are then checked by the thread's state or by a log that no longer grows.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <mutex>
#include <vector>

#include "Foundation/MainThread.h"
#include "KdAnimationImageView.h"

namespace {
QList<QImage> frames(int n)
{
    QList<QImage> list;
    for (int i = 0; i < n; ++i) {
        QImage image(8, 8, QImage::Format_ARGB32);
        // Each frame gets its own shade of red. The largest list used here has 12 frames and ends
        // at 11 * 20 = 220; more than 13 frames would exceed 255.
        image.fill(QColor(i * 20, 0, 0));
        list.append(image);
    }
    return list;
}

// Frames the drawing thread reports, read from the main thread.
struct FrameLog {
    std::mutex lock;
    std::vector<int> drawn;
    void add(int f)
    {
        std::lock_guard guard(lock);
        drawn.push_back(f);
    }
    size_t size()
    {
        std::lock_guard guard(lock);
        return drawn.size();
    }
    std::vector<int> copy()
    {
        // Returns a copy so that the caller can walk through the frames without holding the lock.
        std::lock_guard guard(lock);
        return drawn;
    }
};

struct Shown {
    QWidget window;
    // The window is the parent and deletes the view, unless a test takes the view out of it.
    KdAnimationImageView* view = new KdAnimationImageView(&window);
    FrameLog log;
    Shown()
    {
        window.resize(100, 100);
        view->setGeometry(0, 0, 50, 50);
        view->setFrameDrawnHook([this](int f) { log.add(f); });
        window.show();
    }
    bool waitForFrames(size_t n)
    {
        // Gives false when ten seconds pass without n frames, so a stuck thread fails the test
        // instead of hanging it.
        return kd::MainThread::runEventLoopUntil([&] { return log.size() >= n; }, 10.0, 0.01);
    }
};
}  // namespace

TEST(AnimationImageView, SpinnerFramesAreRepresentations)
{
    KdAnimationImageView view;
    view.setImage(KdAnimationPicture::fromFrames(frames(12), 0.1));
    EXPECT_FALSE(view.isGifFormat());
    EXPECT_EQ(view.frameCount(), 12);
    EXPECT_FLOAT_EQ(view.duration(), 0.1f);
}

TEST(AnimationImageView, FramesAdvanceAndWrap)
{
    KdAnimationImageView view;
    view.setImage(KdAnimationPicture::fromFrames(frames(3), 0.1));
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        view.incrementCurrentFrame();
        seen.push_back(view.currentFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST(AnimationImageView, GifPictureUsesItsFrameCount)
{
    auto gif = KdAnimationPicture::fromFrames(frames(5), 0.05);
    // Setting frameCount is what makes the view treat the picture as a GIF; the spinner test
    // leaves it unset.
    gif->frameCount = 5;
    KdAnimationImageView view;
    view.setImage(gif);
    EXPECT_TRUE(view.isGifFormat());
    EXPECT_EQ(view.frameCount(), 5);
    for (int i = 0; i < 5; ++i)
        view.incrementCurrentFrame();
    EXPECT_EQ(view.currentFrame(), 0);
}

TEST(AnimationImageView, PictureWithoutBitmapKeepsModeAndDuration)
{
    KdAnimationImageView view;
    auto gif = KdAnimationPicture::fromFrames(frames(4), 0.2);
    gif->frameCount = 4;
    // The GIF comes first so that there is a mode and a duration to keep; the bare picture after
    // it must not reset them.
    view.setImage(gif);
    auto bare = std::make_shared<KdAnimationPicture>();
    bare->hasBitmap = false;
    view.setImage(bare);
    EXPECT_TRUE(view.isGifFormat());
    EXPECT_FLOAT_EQ(view.duration(), 0.2f);
}

TEST(AnimationImageView, SettingTheSamePictureAgainChangesNothing)
{
    KdAnimationImageView view;
    auto picture = KdAnimationPicture::fromFrames(frames(3), 0.1);
    view.setImage(picture);
    // Moves off frame 0, so that a restart by the second setImage() would show.
    view.incrementCurrentFrame();
    view.setImage(picture);
    EXPECT_EQ(view.currentFrame(), 1);
}

TEST(AnimationImageView, DrawingThreadCyclesThroughEveryFrameInOrder)
{
    Shown s;
    s.view->setImage(KdAnimationPicture::fromFrames(frames(12), 0.001));
    s.view->startThreadAnimation();
    // 14 is more than the 12 frames of the picture, so the log includes the step from 11 back to
    // 0.
    ASSERT_TRUE(s.waitForFrames(14));
    s.view->stopThreadAnimation();
    const std::vector<int> drawn = s.log.copy();
    // Each frame is compared with the one before it, so it does not matter which frame was drawn
    // first.
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i], (drawn[i - 1] + 1) % 12) << "at " << i;
    EXPECT_FALSE(s.view->isThreadAlive());
}

TEST(AnimationImageView, SecondStartWhileRunningChangesNothingAndStopEndsTheThread)
{
    Shown s;
    s.view->setImage(KdAnimationPicture::fromFrames(frames(4), 0.01));
    s.view->startThreadAnimation();
    ASSERT_TRUE(s.waitForFrames(2));
    s.view->startThreadAnimation();
    EXPECT_TRUE(s.view->isThreadAlive());
    s.view->stopThreadAnimation();
    EXPECT_FALSE(s.view->isThreadAlive()) << "the stop waits for the thread";
    const size_t afterStop = s.log.size();
    kd::MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(s.log.size(), afterStop) << "nothing is drawn after the stop";

    s.view->startThreadAnimation();
    EXPECT_TRUE(s.waitForFrames(afterStop + 2)) << "a new start works once the thread has ended";
    s.view->stopThreadAnimation();
}

TEST(AnimationImageView, StopRightAfterStartStillEndsTheThread)
{
    Shown s;
    // With frames of one second the stop comes long before the next frame is due. Repeating it
    // gives different timings of start and stop a chance to occur.
    s.view->setImage(KdAnimationPicture::fromFrames(frames(4), 1.0));
    for (int i = 0; i < 20; ++i) {
        s.view->startThreadAnimation();
        s.view->stopThreadAnimation();
        ASSERT_FALSE(s.view->isThreadAlive());
    }
}

TEST(AnimationImageView, OneFramePictureStartsNoDrawingThread)
{
    // Nothing would ever change: nothing is redrawn.
    Shown s;
    s.view->setImage(KdAnimationPicture::fromFrames(frames(1), 0.01));
    s.view->startThreadAnimation();
    EXPECT_FALSE(s.view->isThreadAlive());
    kd::MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(s.log.size(), 0u);
}

TEST(AnimationImageView, PictureWithoutFrameDurationStillPausesBetweenFrames)
{
    // Without a pause the drawing thread would keep the main thread repainting.
    Shown s;
    s.view->setImage(KdAnimationPicture::fromFrames(frames(4), std::nullopt));
    const auto start = std::chrono::steady_clock::now();
    s.view->startThreadAnimation();
    ASSERT_TRUE(s.waitForFrames(7));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.view->stopThreadAnimation();
    // Seven frames have six pauses between them, so at 1/60 second each at least 0.1 second must
    // pass.
    EXPECT_GE(elapsed, 6.0 / 60.0) << "six pauses of at least a screen refresh";
}

TEST(AnimationImageView, HidingTheViewEndsTheThreadAtItsNextFrame)
{
    Shown s;
    s.view->setImage(KdAnimationPicture::fromFrames(frames(4), 0.01));
    s.view->startThreadAnimation();
    ASSERT_TRUE(s.waitForFrames(1));
    s.view->hide();
    // Unlike stopThreadAnimation(), hiding does not wait for the thread, so its end is polled for.
    EXPECT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !s.view->isThreadAlive(); }, 10.0, 0.01));
    EXPECT_FALSE(s.view->isThreadRunning());
}

TEST(AnimationImageView, LeavingTheWindowStopsTheAnimation)
{
    Shown s;
    s.view->setImage(KdAnimationPicture::fromFrames(frames(4), 0.01));
    s.view->startThreadAnimation();
    ASSERT_TRUE(s.waitForFrames(1));
    s.view->setParent(nullptr);
    EXPECT_FALSE(s.view->isThreadAlive());
    // Without a parent the view is no longer deleted by the window, so the test has to do it.
    delete s.view;
}

TEST(AnimationImageView, DestroyingARunningViewJoinsItsThread)
{
    // Declared outside the block so that it outlives the view and the thread that writes to it.
    FrameLog log;
    {
        QWidget window;
        auto* view = new KdAnimationImageView(&window);
        view->setFrameDrawnHook([&log](int f) { log.add(f); });
        view->setImage(KdAnimationPicture::fromFrames(frames(4), 0.0));
        window.show();
        view->startThreadAnimation();
        ASSERT_TRUE(kd::MainThread::runEventLoopUntil([&] { return log.size() > 3; }, 10.0, 0.01));
    }
    const size_t after = log.size();
    kd::MainThread::runEventLoopFor(0.05);
    EXPECT_EQ(log.size(), after);
}

TEST(AnimationImageView, NotDrawableViewDoesNotAnimate)
{
    KdAnimationImageView view;  // never shown
    view.setImage(KdAnimationPicture::fromFrames(frames(4), 0.01));
    view.startThreadAnimation();
    // The thread may start and then end by itself, so the test waits for its end instead of
    // expecting it at once.
    EXPECT_TRUE(kd::MainThread::runEventLoopUntil([&] { return !view.isThreadAlive(); }, 10.0, 0.01));
}
