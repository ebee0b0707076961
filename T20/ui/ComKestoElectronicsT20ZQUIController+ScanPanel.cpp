// The scan panel: a small floating panel with Scan (ScanPanelScan), Stop (ScanPanelStop) and a
// status text (ScanPanelText), used while the scanner waits for paper or for the user. Each button keeps a
// pressed mark (its "representedObject" property, a bool) until the marks are cleared;
// the text keeps the last flags word it was given.
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "Host/IZQUIController.h"
#include "driver/IDriverSettingsWindow.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQControlsByTag.h"

namespace {

// Upper bound for one call to idleScanPanel(); processEvents() returns sooner once nothing is
// pending, so an idle step does not wait out the full 100 ms.
constexpr int kIdleStepMilliseconds = 100;
const char* const kMarkProperty = "representedObject";

void SetMark(QWidget* panel, int tag, bool pressed) {
    if (QWidget* button = ViewWithTag(panel, tag)) button->setProperty(kMarkProperty, pressed);
}

// A missing button or one never marked reads as not pressed, because an unset property converts to
// false.
bool Marked(QWidget* panel, int tag) {
    QWidget* button = ViewWithTag(panel, tag);
    return button != nullptr && button->property(kMarkProperty).toBool();
}

// The address of a function in this module finds the bundle this code was loaded from; the main
// bundle is used only when that lookup gives null.
QString Localized(const char* key) {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&SetMark));
    return (bundle != nullptr ? *bundle : kd::Bundle::main()).localizedString(QString::fromLatin1(key), QString());
}

}  // namespace

// The early return leaves an open panel's mScanPanelWorksWhenModal alone, while each real opening
// sets it back to true, so a value of false has to be set after showing.
void ComKestoElectronicsT20ZQUIController::showScanPanel() {
    if (mScanPanel == nullptr || mScanPanel->isVisible()) return;
    mScanPanelWorksWhenModal = true;
    mScanPanel->show();
    mScanPanel->raise();
    mScanPanel->activateWindow();
    postWindowNotification(kShowZQWindowNotification, mScanPanel);
}

// The notification is posted while the panel is still visible, and a panel already hidden posts
// none.
void ComKestoElectronicsT20ZQUIController::hideScanPanel() {
    if (mScanPanel == nullptr || !mScanPanel->isVisible()) return;
    postWindowNotification(kHideZQWindowNotification, mScanPanel);
    mScanPanel->hide();
}

bool ComKestoElectronicsT20ZQUIController::isScanPanelVisible() const {
    return mScanPanel != nullptr && mScanPanel->isVisible();
}

void ComKestoElectronicsT20ZQUIController::updateScanPanel(uint32_t flags) {
    if (mScanPanel == nullptr) return;
    SetItemEnabled(mScanPanel, kZQTagScanPanelScan, (flags & kScanPanelScanEnabled) != 0);
    SetItemEnabled(mScanPanel, kZQTagScanPanelStop, (flags & kScanPanelStopEnabled) != 0);
    SetItemString(mScanPanel, kZQTagScanPanelText,
                  Localized((flags & kScanPanelScanningText) != 0 ? "Scanning" : "Wainting"));
    if (QWidget* text = ViewWithTag(mScanPanel, kZQTagScanPanelText)) {
        // Paints at once, so the new text appears even if the caller does not return to the event
        // loop soon.
        text->repaint();
        // setScanPanelEnabled() reads this word back to restore the buttons.
        text->setProperty(kMarkProperty, QVariant::fromValue<uint>(flags));
    }
}

// Stop is tested first, so it wins if both buttons are marked.
int ComKestoElectronicsT20ZQUIController::scanPanelStatus() const {
    if (Marked(mScanPanel, kZQTagScanPanelStop)) return kScanPanelStopPressed;
    if (Marked(mScanPanel, kZQTagScanPanelScan)) return kScanPanelScanPressed;
    return kScanPanelIdle;
}

// Clearing first leaves at most one button marked; a null sender just clears both.
void ComKestoElectronicsT20ZQUIController::pressScanPanelButton(QWidget* sender) {
    clearScanPanelButtonStatus();
    if (sender != nullptr) sender->setProperty(kMarkProperty, true);
}

void ComKestoElectronicsT20ZQUIController::clearScanPanelButtonStatus() {
    SetMark(mScanPanel, kZQTagScanPanelScan, false);
    SetMark(mScanPanel, kZQTagScanPanelStop, false);
}

int ComKestoElectronicsT20ZQUIController::beginScanPanelModalSession() {
    if (mProgressWindow != nullptr && mProgressWindow->isVisible() && !hasShieldWindow(mProgressWindow))
        setShieldWindow(mProgressWindow, true);
    clearScanPanelButtonStatus();
    if (mScanPanel != nullptr) setWindowModal(mScanPanel, true);
    mScanPanelSession = std::make_unique<kd::ModalSession>();
    // A new token makes earlier ones stale: if one begin returns 5 and the next 6, ending with 5
    // no longer closes the session that 6 stands for.
    mScanPanelSessionToken = ++mLastScanPanelToken;
    return mScanPanelSessionToken;
}

void ComKestoElectronicsT20ZQUIController::endScanPanelModalSession(int token) {
    if (token == mScanPanelSessionToken) {
        mScanPanelSession.reset();
        mScanPanelSessionToken = 0;
        if (mScanPanel != nullptr) setWindowModal(mScanPanel, false);
    }
    clearScanPanelButtonStatus();
    setShieldWindow(mProgressWindow, false);
}

void ComKestoElectronicsT20ZQUIController::idleScanPanel() {
    QWidget* modal = QApplication::activeModalWidget();
    // Another modal window keeps its place in front: the step then neither raises the panel nor
    // pumps events.
    if (modal != nullptr && modal != mScanPanel) return;
    if (isScanPanelVisible()) {
        mScanPanel->raise();
        mScanPanel->activateWindow();
    }
    // Handlers run inside this call, so a mark set by a press can be read through
    // scanPanelStatus() once the step returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kIdleStepMilliseconds);
}

// resumeProgressWindow() consults this before giving activation back to the scan panel.
void ComKestoElectronicsT20ZQUIController::setScanPanelWorksWhenModal(bool works) { mScanPanelWorksWhenModal = works; }

// Enabling restores the buttons from the last flags given to updateScanPanel() rather than turning
// both on; with none stored, both stay disabled. Disabling leaves the stored word untouched, so a
// disable and enable pair, as around the continue mode alert, brings back the earlier state.
void ComKestoElectronicsT20ZQUIController::setScanPanelEnabled(bool enabled) {
    if (mScanPanel == nullptr) return;
    uint32_t flags = 0;
    if (enabled) {
        if (QWidget* text = ViewWithTag(mScanPanel, kZQTagScanPanelText)) flags = text->property(kMarkProperty).toUInt();
    }
    SetItemEnabled(mScanPanel, kZQTagScanPanelScan, (flags & kScanPanelScanEnabled) != 0);
    SetItemEnabled(mScanPanel, kZQTagScanPanelStop, (flags & kScanPanelStopEnabled) != 0);
}
