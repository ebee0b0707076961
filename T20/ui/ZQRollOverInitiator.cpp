/*
 * Polls the pointer on a repeating timer and keeps at most one control of the watched window as
 * the current roll-over control. startWithWindow and stop manage the timer, and each tick runs
 * testRollOverControls, which compares the control under the pointer with the current one. Both
 * the window and that control are held by QPointer, so they read as null once destroyed between
 * ticks.
 */
#include "ui/ZQRollOverInitiator.h"

#include <QCursor>

#include "Foundation/Timer.h"
#include "ui/ZQRollOverButtonCell.h"

namespace {
constexpr double kRollOverPollSeconds = 0.1;
}

ComKestoElectronicsT20FRollOverInitiator::ComKestoElectronicsT20FRollOverInitiator()
    : mPointerLocation([] { return QCursor::pos(); }) {}

// The timer's callback captures this, so the timer has to be invalidated before the object goes.
ComKestoElectronicsT20FRollOverInitiator::~ComKestoElectronicsT20FRollOverInitiator() { stop(); }

void ComKestoElectronicsT20FRollOverInitiator::startWithWindow(QWidget* window) {
    if (mTimer) {
        mTimer->invalidate();
        mTimer.reset();
    }
    mWindow = window;
    if (window == nullptr) return;
    mTimer = kd::Timer::schedule(
        kRollOverPollSeconds, true, [this](kd::Timer&) { testRollOverControls(); }, kd::RunLoopMode::Common);
    testRollOverControls();
}

void ComKestoElectronicsT20FRollOverInitiator::stop() {
    if (mTimer) {
        mTimer->invalidate();
        mTimer.reset();
    }
    mWindow = nullptr;
}

bool ComKestoElectronicsT20FRollOverInitiator::isRunning() const { return mTimer && mTimer->isValid(); }

void ComKestoElectronicsT20FRollOverInitiator::testRollOverControls() {
    QWidget* hit = nullptr;
    if (mWindow != nullptr && mWindow->isVisible() && mWindow->isActiveWindow()) {
        const QPoint local = mWindow->mapFromGlobal(mPointerLocation());
        hit = mWindow->childAt(local);
        // A click lands on the button even when a label or icon inside it is hit.
        while (hit != nullptr && hit != mWindow && ComKestoElectronicsT20FRollOverButtonCell::cellOf(hit) == nullptr)
            hit = hit->parentWidget();
        // The climb ends at a control with a cell, at the window or at null; the last two count as
        // no hit.
        if (hit == mWindow || !ComKestoElectronicsT20AcceptsRollOverControl(hit)) hit = nullptr;
    }
    if (hit != nullptr) {
        // Leaving early while the pointer rests on one control avoids a repaint at every tick.
        if (hit == mCurrentRollOverButton) return;
        if (mCurrentRollOverButton != nullptr) ComKestoElectronicsT20ResignRollOverControl(mCurrentRollOverButton);
        ComKestoElectronicsT20BecomeRollOverControl(hit);
        mCurrentRollOverButton = hit;
        return;
    }
    if (mCurrentRollOverButton != nullptr) {
        ComKestoElectronicsT20ResignRollOverControl(mCurrentRollOverButton);
        mCurrentRollOverButton = nullptr;
    }
}
