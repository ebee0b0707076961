// The progress window: a modal run with one Cancel button (tag 2), pumped one step at a
// time from the data source's idle timer. Cancel's enabled state is the cancel flag:
// showing the window enables it, pressing it disables it.
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include "Foundation/MainThread.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQUIClasses.h"

namespace {

// The longest one idle step may spend on events.
constexpr int kIdleStepMilliseconds = 100;

// Whether the Cancel button (or the widget) is disabled by its own state, not by a shield
// or a disabled window above it.
bool IsOwnEnabled(const QWidget* widget, const QWidget* window) { return widget->isEnabledTo(window); }

}  // namespace

// Qt applies a modality change at the next show, so a visible window is shown again.
void ComKestoElectronicsT20ZQUIController::setWindowModal(QWidget* window, bool modal) {
    const Qt::WindowModality modality = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (window->windowModality() == modality) return;
    const bool visible = window->isVisible();
    if (visible) window->hide();
    window->setWindowModality(modality);
    if (visible) window->show();
}

void ComKestoElectronicsT20ZQUIController::setShieldWindow(QWidget* window, bool on) {
    if (on) ComKestoElectronicsT20FWindow::setShieldWindow(window, true);
    else ComKestoElectronicsT20FWindow::removeShieldWindow(window);
}

bool ComKestoElectronicsT20ZQUIController::hasShieldWindow(const QWidget* window) {
    return ComKestoElectronicsT20FWindow::shieldWindow(window) != nullptr;
}

void ComKestoElectronicsT20ZQUIController::setShield(bool on) {
    // The palettes get their shields with the panels that own them.
    if (mWindow == nullptr || !mWindow->isVisible()) return;
    if (on != hasShieldWindow(mWindow)) setShieldWindow(mWindow, on);
}

void ComKestoElectronicsT20ZQUIController::showProgressWindow() {
    if (mProgressWindow == nullptr) return;
    SetItemEnabled(mProgressWindow, kZQTagCancel, true);
    if (mProgressWindow->isVisible()) return;
    if (mProgressSession) {
        mProgressWindow->show();
        mProgressWindow->raise();
        return;
    }
    mProgressSession = std::make_unique<kd::ModalSession>();
    setWindowModal(mProgressWindow, true);
    mProgressWindow->show();
    mProgressWindow->raise();
    mProgressWindow->activateWindow();
    idleProgress();
}

void ComKestoElectronicsT20ZQUIController::hideProgressWindow() {
    if (mProgressWindow == nullptr || !mProgressWindow->isVisible()) return;
    mProgressWindow->hide();
    setWindowModal(mProgressWindow, false);
    mProgressSession.reset();
}

void ComKestoElectronicsT20ZQUIController::suspendProgressWindow() {
    if (!mProgressSession || QApplication::activeModalWidget() != mProgressWindow) return;
    setWindowModal(mProgressWindow, false);
    mProgressSession.reset();
}

void ComKestoElectronicsT20ZQUIController::resumeProgressWindow() {
    if (mProgressWindow == nullptr || !mProgressWindow->isVisible() || mProgressSession) return;
    QWidget* key = QApplication::activeWindow();
    mProgressSession = std::make_unique<kd::ModalSession>();
    setWindowModal(mProgressWindow, true);
    if (key != nullptr && key != mProgressWindow && key == mScanPanel && mScanPanelWorksWhenModal) key->activateWindow();
}

bool ComKestoElectronicsT20ZQUIController::idleProgress() {
    if (mProgressWindow == nullptr || QApplication::activeModalWidget() != mProgressWindow) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, kIdleStepMilliseconds);
    QWidget* cancel = ViewWithTag(mProgressWindow, kZQTagCancel);
    return cancel != nullptr && !IsOwnEnabled(cancel, mProgressWindow);
}

void ComKestoElectronicsT20ZQUIController::abortScan() {
    SetItemEnabled(mProgressWindow, kZQTagCancel, false);
}
