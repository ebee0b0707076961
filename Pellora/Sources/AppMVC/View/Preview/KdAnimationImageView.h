// KdAnimationImageView: plays a multi-frame picture in a loop from a drawing thread of its own,
// so the animation goes on while the main thread is busy. Two kinds of picture: several
// representations, one per frame (the theme's spinner), or one bitmap holding all frames with
// a frame-count property (an animated GIF), whose current-frame property selects the frame.
//
// The drawing thread renders each frame into the view's backing picture under the picture lock
// and asks the main thread to show it; widgets themselves are only touched on the main thread.
// Stopping wakes the thread from its frame sleep and joins it, so no thread outlives a stop or
// the view.
#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct KdAnimationPicture {
    // The representations; for a GIF, the frames inside its one bitmap.
    QList<QImage> representations;
    // Properties of the first bitmap: frame count (present for a GIF) and frame duration.
    std::optional<int> frameCount;
    std::optional<double> frameDuration;
    // False for a picture that has no bitmap representation at all.
    bool hasBitmap = true;

    // The theme spinner: one representation per frame, the duration on the first.
    static std::shared_ptr<KdAnimationPicture> fromFrames(const QList<QImage>& frames,
                                                          std::optional<double> frameDuration);
    // All frames of an animated image file; null when it cannot be read.
    static std::shared_ptr<KdAnimationPicture> fromAnimatedFile(const QString& path);
};

// The picture's first bitmap, or null when it has none.
const KdAnimationPicture* GetBitmapImage(const KdAnimationPicture* picture);

class KdAnimationImageView : public QWidget {
public:
    explicit KdAnimationImageView(QWidget* parent = nullptr);
    ~KdAnimationImageView() override;

    void setImage(std::shared_ptr<const KdAnimationPicture> picture);
    std::shared_ptr<const KdAnimationPicture> image() const;
    float duration() const;
    int frameCount() const;
    bool isGifFormat() const;
    // The frame shown: the bitmap's current frame in GIF mode, else the representation index.
    int currentFrame() const;

    void startThreadAnimation();
    void stopThreadAnimation();
    // A drawing thread exists (started and not yet ended).
    bool isThreadAlive() const { return mIsInvalidDetach.load(); }
    bool isThreadRunning() const { return mThreadRunning.load(); }

    // Called on the drawing thread after each frame drawn, with its number (tests, meters).
    void setFrameDrawnHook(std::function<void(int)> hook);

    void incrementCurrentFrame();
    // Draws the current frame into `painter` over `bounds`.
    void drawImageInRect(QPainter& painter, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void performAnimation();
    void joinFinishedThread();
    void updateCanDraw();

    mutable std::mutex mImageLock;
    std::shared_ptr<const KdAnimationPicture> mImage;
    const KdAnimationPicture* mImageRep = nullptr;
    float mDuration = 0;
    int mFrameCount = 0;
    int mCurrentFrame = 0;
    int mGifCurrentFrame = 0;
    bool mIsGifFormat = true;
    QImage mBacking;
    std::function<void(int)> mFrameDrawnHook;

    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mIsInvalidDetach{false};
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mCanDraw{false};
    std::atomic<bool> mUpdatePending{false};
    std::mutex mSleepLock;
    std::condition_variable mSleepCond;
    std::thread mThread;
};
