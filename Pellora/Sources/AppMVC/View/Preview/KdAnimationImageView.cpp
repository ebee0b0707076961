/*
 * Plays a picture of several frames in a loop by letting a worker thread advance a frame index
 * while the main thread does the painting. setImage installs the picture and sets both indexes to
 * frame 0; startThreadAnimation then runs performAnimation, which steps the index, queues a
 * repaint and sleeps for the frame's duration. mImageLock guards the picture, the indexes and the
 * hook, while atomics carry visibility and stop requests between the threads. A hidden view ends
 * the loop, and showing it again does not restart it: startThreadAnimation has to be called again.
 */
#include "KdAnimationImageView.h"

#include <QEvent>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <chrono>

namespace {
// In seconds, about 16.7 ms. A duration of 0 is raised to this, while 0.1 stays 0.1.
constexpr double kMinimumFramePause = 1.0 / 60.0;
}  // namespace

std::shared_ptr<KdAnimationPicture> KdAnimationPicture::fromFrames(const QList<QImage>& frames,
                                                                   std::optional<double> frameDuration)
{
    // frameCount stays unset here, which is what makes setImage choose one representation per
    // frame instead of GIF mode.
    auto picture = std::make_shared<KdAnimationPicture>();
    picture->representations = frames;
    picture->frameDuration = frameDuration;
    picture->hasBitmap = !frames.isEmpty();
    return picture;
}

std::shared_ptr<KdAnimationPicture> KdAnimationPicture::fromAnimatedFile(const QString& path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return nullptr;
    auto picture = std::make_shared<KdAnimationPicture>();
    if (reader.supportsAnimation()) {
        // Zero only marks the picture as animated; the real count replaces it once the frames are
        // read. A still format leaves frameCount unset.
        picture->frameCount = 0;
        // The reader reports milliseconds, so 100 becomes 0.1 s. This one delay serves for all
        // frames.
        picture->frameDuration = reader.nextImageDelay() / 1000.0;
    }
    QImage frame;
    while (reader.read(&frame))
        picture->representations.append(frame);
    if (picture->representations.isEmpty())
        return nullptr;
    if (picture->frameCount)
        picture->frameCount = int(picture->representations.size());
    return picture;
}

const KdAnimationPicture* GetBitmapImage(const KdAnimationPicture* picture)
{
    if (!picture || !picture->hasBitmap || picture->representations.isEmpty())
        return nullptr;
    return picture;
}

KdAnimationImageView::KdAnimationImageView(QWidget* parent) : QWidget(parent) {}

KdAnimationImageView::~KdAnimationImageView()
{
    // The thread must be gone before the lock and the picture go.
    stopThreadAnimation();
}

void KdAnimationImageView::setImage(std::shared_ptr<const KdAnimationPicture> picture)
{
    std::lock_guard guard(mImageLock);
    // Setting the same picture again keeps the frame it has reached.
    if (picture == mImage)
        return;
    mImage = std::move(picture);
    const KdAnimationPicture* rep = GetBitmapImage(mImage.get());
    if (rep != mImageRep && rep) {
        mImageRep = rep;
        if (rep->frameDuration)
            mDuration = float(*rep->frameDuration);
        if (rep->frameCount) {
            mIsGifFormat = true;
            mFrameCount = *rep->frameCount;
        } else {
            mIsGifFormat = false;
        }
        mGifCurrentFrame = 0;
    } else if (!rep) {
        // mImageRep is a raw pointer into the picture mImage owns, so it must not outlast a
        // replaced picture.
        mImageRep = nullptr;
    }
    if (!rep || !rep->frameCount)
        mFrameCount = mImage ? int(mImage->representations.size()) : 0;
    mCurrentFrame = 0;
}

std::shared_ptr<const KdAnimationPicture> KdAnimationImageView::image() const
{
    std::lock_guard guard(mImageLock);
    return mImage;
}

float KdAnimationImageView::duration() const
{
    std::lock_guard guard(mImageLock);
    return mDuration;
}

int KdAnimationImageView::frameCount() const
{
    std::lock_guard guard(mImageLock);
    return mFrameCount;
}

bool KdAnimationImageView::isGifFormat() const
{
    std::lock_guard guard(mImageLock);
    return mIsGifFormat;
}

int KdAnimationImageView::currentFrame() const
{
    std::lock_guard guard(mImageLock);
    return mIsGifFormat ? mGifCurrentFrame : mCurrentFrame;
}

void KdAnimationImageView::setFrameDrawnHook(std::function<void(int)> hook)
{
    std::lock_guard guard(mImageLock);
    mFrameDrawnHook = std::move(hook);
}

void KdAnimationImageView::incrementCurrentFrame()
{
    std::lock_guard guard(mImageLock);
    int& current = mIsGifFormat ? mGifCurrentFrame : mCurrentFrame;
    // With 3 frames the index runs 0, 1, 2, 0; with a count of 0 it stays at 0.
    current = current + 1 < mFrameCount ? current + 1 : 0;
}

void KdAnimationImageView::drawImageInRect(QPainter& painter, const QRectF& bounds)
{
    std::lock_guard guard(mImageLock);
    if (!mImage || mImage->representations.isEmpty())
        return;
    if (mIsGifFormat) {
        if (!mImageRep)
            return;
        const int frame = std::clamp(mGifCurrentFrame, 0, int(mImageRep->representations.size()) - 1);
        // Source mode replaces the pixels below, so transparent parts of a frame do not let the
        // previous one show through. This branch scales to the bounds; the other draws at the
        // picture's own size from the top left corner.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(bounds, mImageRep->representations[frame]);
        return;
    }
    if (mCurrentFrame < 0 || mCurrentFrame >= mImage->representations.size())
        return;
    const QImage& rep = mImage->representations[mCurrentFrame];
    painter.drawImage(bounds.topLeft(), rep);
}

void KdAnimationImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawImageInRect(painter, QRectF(rect()));
}

void KdAnimationImageView::updateCanDraw()
{
    // The drawing thread may not query the widget, so the main thread leaves the visibility here
    // for it.
    mCanDraw.store(isVisible());
}

void KdAnimationImageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateCanDraw();
}

void KdAnimationImageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateCanDraw();
}

void KdAnimationImageView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    updateCanDraw();
}

bool KdAnimationImageView::event(QEvent* event)
{
    // Leaving the window: the drawing must stop before the view is moved.
    if (event->type() == QEvent::ParentAboutToChange)
        stopThreadAnimation();
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        updateCanDraw();
    return handled;
}

void KdAnimationImageView::joinFinishedThread()
{
    if (mThread.joinable())
        mThread.join();
}

void KdAnimationImageView::startThreadAnimation()
{
    if (mIsInvalidDetach.load())
        return;
    // A picture of one frame (or none) never changes: nothing to redraw.
    if (frameCount() < 2)
        return;
    // A thread that ended by itself is still joinable, and assigning a new std::thread over it
    // would terminate the program.
    joinFinishedThread();
    updateCanDraw();
    // Cleared only after the join, as a stop request left from the last run would end the new loop
    // at once.
    mStopRequested.store(false);
    mIsInvalidDetach.store(true);
    mThread = std::thread([this] { performAnimation(); });
}

// Must not be called from the frame hook, because the drawing thread cannot join itself. The hook
// must not wait for the main thread either, which may be blocked in this join.
void KdAnimationImageView::stopThreadAnimation()
{
    mThreadRunning.store(false);
    mStopRequested.store(true);
    {
        // Taking the lock after setting the flag means the thread either sees the flag before it
        // sleeps or is already waiting and gets the wake-up.
        std::lock_guard guard(mSleepLock);
        mSleepCond.notify_all();
    }
    joinFinishedThread();
}

void KdAnimationImageView::performAnimation()
{
    // This can overwrite the false of a stop that came first, so the loop tests mStopRequested as
    // well.
    mThreadRunning.store(true);
    try {
        while (!mStopRequested.load()) {
            incrementCurrentFrame();
            if (!mCanDraw.load()) {
                mThreadRunning.store(false);
                break;
            }
            int frame = 0;
            std::function<void(int)> hook;
            {
                std::lock_guard guard(mImageLock);
                frame = mIsGifFormat ? mGifCurrentFrame : mCurrentFrame;
                // Copied so that it runs without mImageLock, which is not recursive: a hook
                // calling currentFrame() would otherwise deadlock.
                hook = mFrameDrawnHook;
            }
            // Flush: the main thread repaints from the current frame; one request at a time.
            if (!mUpdatePending.exchange(true)) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before update(), so a later frame can queue the next request.
                        // While the main thread is busy one request waits, and its paint shows the
                        // newest frame.
                        mUpdatePending.store(false);
                        update();
                    },
                    Qt::QueuedConnection);
            }
            if (hook)
                hook(frame);
            // A picture without a frame duration turns at most once per screen refresh, never
            // in a loop that keeps the main thread repainting.
            const auto pause = std::chrono::duration<double>(std::max(double(duration()), kMinimumFramePause));
            std::unique_lock lock(mSleepLock);
            mSleepCond.wait_for(lock, pause, [this] { return mStopRequested.load(); });
            if (!mThreadRunning.load())
                break;
        }
    } catch (...) {
        // Nothing a frame does should end the program; the animation just stops.
    }
    mThreadRunning.store(false);
    // Comes last, since startThreadAnimation does nothing while this is true.
    mIsInvalidDetach.store(false);
}
