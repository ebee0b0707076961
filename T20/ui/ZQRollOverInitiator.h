// Watches the pointer over one window and tells the roll-over controls under it.
//
// Ten times a second (also while a modal panel runs) the initiator hit-tests the pointer in
// the window. While the window is visible and active, a control under the pointer that
// accepts roll-over becomes the roll-over control (the previous one resigns first);
// otherwise the current control resigns and none is kept.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kd {
class Timer;
}

class ComKestoElectronicsT20FRollOverInitiator {
public:
    ComKestoElectronicsT20FRollOverInitiator();
    ~ComKestoElectronicsT20FRollOverInitiator();
    ComKestoElectronicsT20FRollOverInitiator(const ComKestoElectronicsT20FRollOverInitiator&) = delete;
    ComKestoElectronicsT20FRollOverInitiator& operator=(const ComKestoElectronicsT20FRollOverInitiator&) = delete;

    // Drops a running timer and watches `window`; null only stops. The first test runs at
    // once, then every 0.1 s.
    void startWithWindow(QWidget* window);
    void stop();
    bool isRunning() const;
    // One tick of the timer.
    void testRollOverControls();

    QWidget* window() const { return mWindow; }
    QWidget* currentRollOverControl() const { return mCurrentRollOverButton; }
    // Where the pointer is, in global coordinates (QCursor::pos unless replaced).
    void setPointerLocationSource(std::function<QPoint()> source) { mPointerLocation = std::move(source); }

private:
    QPointer<QWidget> mWindow;
    std::shared_ptr<kd::Timer> mTimer;
    QPointer<QWidget> mCurrentRollOverButton;
    std::function<QPoint()> mPointerLocation;
};
