/*
 * Moves and fades a list of widgets together, driven by one progress value from 0 to 1. start
 * shows the fade-in views, then ends at once or lets a QVariantAnimation feed apply; finish sets
 * the end frames, drops the opacity effects and runs the callback. finish and stop both clear
 * mRunning first, so a finished signal that comes after either does not end the run again.
 */
#include "KdViewAnimation.h"

#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVariantAnimation>

namespace {
QRect interpolate(const QRect& a, const QRect& b, double t)
{
    // Rounds to the nearest whole point: 10 to 13 at t = 0.5 gives 11.5, so 12.
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}

void setOpacity(QWidget* view, double opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    // A widget owns one graphics effect at a time, so later steps reuse it; setting a new one
    // deletes an effect of another type.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
}  // namespace

KdViewAnimation::KdViewAnimation(QList<Item> items, double durationSeconds)
    : mItems(std::move(items)), mDuration(durationSeconds)
{
}

KdViewAnimation::~KdViewAnimation()
{
    stop();
    delete mAnim;
}

bool KdViewAnimation::isAnimating() const
{
    return mRunning;
}

void KdViewAnimation::apply(double t)
{
    for (const Item& item : mItems) {
        if (!item.view)
            continue;
        if (item.start != item.end)
            item.view->setGeometry(interpolate(item.start, item.end, t));
        if (item.effect == Effect::FadeIn)
            setOpacity(item.view, t);
        else if (item.effect == Effect::FadeOut)
            setOpacity(item.view, 1.0 - t);
    }
}

void KdViewAnimation::finish()
{
    mRunning = false;
    for (const Item& item : mItems) {
        if (!item.view)
            continue;
        item.view->setGeometry(item.end);
        if (item.effect != Effect::None)
            item.view->setGraphicsEffect(nullptr);
        if (item.effect == Effect::FadeOut)
            item.view->hide();
    }
    if (mDidEnd) {
        // Runs a local copy, so the callback may call setDidEnd; isAnimating() already answers
        // false inside it.
        auto didEnd = mDidEnd;
        didEnd();
    }
}

void KdViewAnimation::start(bool blocking)
{
    mBlocking = blocking;
    for (const Item& item : mItems) {
        if (item.view && item.effect == Effect::FadeIn)
            item.view->show();
    }
    mRunning = true;
    if (mDuration <= 0.0) {
        finish();
        return;
    }
    apply(0.0);
    mAnim = new QVariantAnimation;
    mAnim->setStartValue(0.0);
    mAnim->setEndValue(1.0);
    mAnim->setDuration(int(mDuration * 1000.0));
    QObject::connect(mAnim, &QVariantAnimation::valueChanged, [this](const QVariant& v) { apply(v.toDouble()); });
    QObject::connect(mAnim, &QVariantAnimation::finished, [this] {
        if (mRunning)
            finish();
    });
    if (!blocking) {
        mAnim->start();
        return;
    }
    QEventLoop loop;
    QObject::connect(mAnim, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
    // The animation ends on its own; the guard only keeps a stalled timer from blocking.
    QTimer::singleShot(int(mDuration * 1000.0) + 2000, &loop, &QEventLoop::quit);
    mAnim->start();
    // A duration under 1 ms, such as 0.0005 s, truncates to 0 and finishes inside start();
    // entering the loop then would wait for the guard, as quit has already been called. User input
    // is held back until the loop ends.
    if (mRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Still running here means the loop ended before the animation did, for example by the guard,
    // which fires at 2300 ms for a 0.3 s run.
    if (mRunning) {
        mAnim->stop();
        finish();
    }
}

// Neither runs the callback nor hides a view. Dropping the effects makes a half-faded view fully
// opaque again, fade-outs included.
void KdViewAnimation::stop()
{
    if (!mRunning)
        return;
    mRunning = false;
    if (mAnim)
        mAnim->stop();
    for (const Item& item : mItems) {
        if (item.view && item.effect != Effect::None)
            item.view->setGraphicsEffect(nullptr);
    }
}
