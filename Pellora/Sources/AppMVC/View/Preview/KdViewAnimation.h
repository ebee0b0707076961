// A frame and fade animation of several views at once, run to its end before returning
// (blocking) or from the event loop. A duration of 0 puts every view at its end at once.
// A fade-out hides its view at the end; a fade-in shows it first.
#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QVariantAnimation;

class KdViewAnimation {
public:
    enum class Effect { None, FadeIn, FadeOut };
    struct Item {
        QPointer<QWidget> view;
        QRect start;
        QRect end;
        Effect effect = Effect::None;
    };

    KdViewAnimation(QList<Item> items, double durationSeconds);
    ~KdViewAnimation();
    KdViewAnimation(const KdViewAnimation&) = delete;
    KdViewAnimation& operator=(const KdViewAnimation&) = delete;

    // Called once when the animation reaches its end (not when stopped).
    void setDidEnd(std::function<void()> didEnd) { mDidEnd = std::move(didEnd); }
    void start(bool blocking);
    // Leaves every view where it is now.
    void stop();
    bool isAnimating() const;
    double duration() const { return mDuration; }
    bool isBlocking() const { return mBlocking; }

private:
    void apply(double progress);
    void finish();

    QList<Item> mItems;
    double mDuration;
    bool mBlocking = false;
    bool mRunning = false;
    QVariantAnimation* mAnim = nullptr;
    std::function<void()> mDidEnd;
};
