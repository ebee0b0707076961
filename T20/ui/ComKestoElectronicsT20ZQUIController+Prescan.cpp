// The settings window controller: the prescan image and the preview area (the box with the
// preview frame, the tool view above it and the scan-area strip at its bottom), the zoom and
// mode buttons and the prescan check box.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QWidget>

#include <cmath>
#include <limits>

#include "CCapPool.h"
#include "CapValueFunctions.h"
#include "Core/IZQDriver.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "ImageFilterParam.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPreviewFrameView.h"
#include "ui/ZQPreviewGeometry.h"
#include "ui/ZQScannerImage.h"
#include "ui/ZQToneFilterParam.h"
#include "ui/ZQUIClasses.h"

namespace {

constexpr int kTagPrescanBox = +ZQTag::PrescanBox;
constexpr int kTagZoomIn = +ZQTag::ZoomIn;
constexpr int kTagZoomOut = +ZQTag::ZoomOut;
constexpr int kTagCropMode = +ZQTag::CropMode;
constexpr int kTagDragImageMode = +ZQTag::DragImageMode;

// Resolution of a page measured in 1/1200 inch.
constexpr float kAreaResolution = 1200.0f;
// Resolution assumed while there is no prescan image.
constexpr int kEmptyPreviewResolution = 150;
// requestImageFilter drops the waiting run before it starts a new one, so a burst of changes
// filters the page once, one second after the last change.
constexpr double kImageFilterDelaySeconds = 1.0;
constexpr int kScanAreaAnimationMs = 200;
// Space between the upper edge of the preview box and the lower edge of the tool view.
constexpr int kToolViewGap = 2;

// The request and its cancellation must use the same key, otherwise a waiting filter run would not
// be found and would still fire.
const QString kImageFilterRequestKey = QStringLiteral("applyImageFilter");

// The function's own address finds the bundle that holds this code, so the texts come from there
// even when another program has loaded it. The main bundle is the fallback when no bundle contains
// the address.
QString PrescanLocalized(const char* key) {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&PrescanLocalized));
    return (bundle != nullptr ? *bundle : kd::Bundle::main()).localizedString(QString::fromLatin1(key), QString());
}

// A custom area needs all of this at once: no scanned image, a non-zero low byte in the
// custom-area setting, and the four settings below at 0. A stored 0x0100 counts as off, because
// the mask leaves 0.
bool CustomAreaAllowed(CCapPool* settings, bool image) {
    return !image && (GetCapSIntValue(settings, CCAP_KDIM_CUSTOM_SCANAREA) & 0xFF) != 0 &&
           GetCapSIntValue(settings, CCAP_KDI_DESKEW) == 0 && GetCapSIntValue(settings, CCAP_KDI_DETECTPAGESIZE) == 0 &&
           GetCapSIntValue(settings, CCAP_KDI_RECOGNIZE_DIRECTION) == 0 &&
           GetCapSIntValue(settings, CCAP_KDI_FOLDLARGESIZE) == 0;
}

// Runs both frame moves at once for 0.2 s and returns when they are over.
void AnimateFrames(const QList<QPair<QWidget*, QRect>>& moves) {
    // The group lives on the stack and owns its animations, so they go when the function returns.
    // Other events are handled while it waits, so the state a caller read beforehand may have
    // changed afterwards.
    QParallelAnimationGroup group;
    for (const auto& [view, target] : moves) {
        auto* animation = new QPropertyAnimation(view, "geometry", &group);
        animation->setDuration(kScanAreaAnimationMs);
        animation->setEndValue(target);
        group.addAnimation(animation);
    }
    QEventLoop loop;
    QObject::connect(&group, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    group.start();
    // An empty list of moves is over as soon as the group starts. The quit signal would then come
    // before exec(), have no effect, and leave the loop waiting for ever.
    if (group.state() == QAbstractAnimation::Running) loop.exec();
    // Sets the end frames outright, so the final layout does not depend on the last animation
    // step.
    for (const auto& [view, target] : moves) view->setGeometry(target);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------

ComKestoElectronicsT20ZQPreviewFrameView* ComKestoElectronicsT20ZQUIController::previewFrame() const {
    // The accessors load the panel first, so the order of first use does not matter. The result
    // can still be null when there is no main window or the panel has no view of that name.
    loadPrescanViews();
    return mPrescan->previewFrameView;
}

QScrollArea* ComKestoElectronicsT20ZQUIController::previewScrollView() const {
    loadPrescanViews();
    return mPrescan->previewFrame;
}

QWidget* ComKestoElectronicsT20ZQUIController::previewFrameBox() const {
    loadPrescanViews();
    return mPrescan->previewFrameBox;
}

QWidget* ComKestoElectronicsT20ZQUIController::toolView() const {
    loadPrescanViews();
    return mPrescan->toolView;
}

// Loading changes no setting, so it may run from the const accessors on first use.
void ComKestoElectronicsT20ZQUIController::loadPrescanViews() const {
    // A set holder marks the load as done. Without a main window nothing is loaded and the next
    // call tries again. The holder is set early in the load, so accessors used during the rest of
    // it return here at once.
    if (mPrescan->views != nullptr || mainWindow() == nullptr) return;
    auto* self = const_cast<ComKestoElectronicsT20ZQUIController*>(this);
    self->loadPrescanViewsNow();
}

void ComKestoElectronicsT20ZQUIController::loadPrescanViewsNow() {
    const QList<QWidget*> loaded = loadPanelNib(QStringLiteral("KestZQUI+Prescan"));
    for (QWidget* view : loaded)
        if (view->objectName() == QLatin1String("mPrescanViews")) mPrescan->views = view;
    if (mPrescan->views == nullptr) return;
    // A name that is not found leaves a null pointer. The layout methods test for it and leave out
    // the part that needs the view.
    mPrescan->toolView = mPrescan->views->findChild<QWidget*>(QStringLiteral("mToolView"));
    mPrescan->previewFrameBox = mPrescan->views->findChild<QWidget*>(QStringLiteral("mPreviewFrameBox"));
    mPrescan->previewFrame = mPrescan->views->findChild<QScrollArea*>(QStringLiteral("mPreviewFrame"));
    mPrescan->simPreviewControlSeparator2 = mPrescan->views->findChild<QWidget*>(QStringLiteral("mSimPreviewControlSeparator2"));
    mPrescan->simPreviewControllerView = mPrescan->views->findChild<QWidget*>(QStringLiteral("mSimPreviewControllerView"));
    if (mPrescan->previewFrame != nullptr) {
        // The scroll area leaves the frame view at the view's own size, so a page larger than the
        // visible part can be scrolled. setWidget also makes the scroll area the owner of the
        // frame view.
        mPrescan->previewFrame->setWidgetResizable(false);
        mPrescan->previewFrameView = new ComKestoElectronicsT20ZQPreviewFrameView;
        mPrescan->previewFrame->setWidget(mPrescan->previewFrameView);
    }
    if (mPrescan->previewFrameBox != nullptr) {
        // The box starts out of the window; its frame is kept bottom-up, as the window's
        // layout arithmetic wants it, against the window's height at set-up.
        const QRect box = mPrescan->previewFrameBox->geometry();
        // This is the gap above the box, while the y of the bottom-up frame is the gap below it.
        // In a window 600 high, a box at y 40 and 500 high gives 40 here and 60 there.
        // showPreviewArea works out the box height from both.
        mPrescan->previewFramePos = box.y();
        mPrescan->previewBoxFrame = zqpreview::flipRect(QRectF(box), mainWindow()->height()).toRect();
    }
    if (auto* simple = mPrescan->views->findChild<QWidget*>(QStringLiteral("mSimplePrescanView")))
        insertPanel(simpleModeView(), simple);
    if (auto* advance = mPrescan->views->findChild<QWidget*>(QStringLiteral("mAdvancePrescanView")))
        insertPanel(advanceModeView(), advance);
    // The prescan check boxes are looked up by tag inside the mode views, so their panels have to
    // be inserted before this call.
    wirePrescanActions();
}

void ComKestoElectronicsT20ZQUIController::wirePrescanActions() {
    // A tag that is missing or does not belong to a button is skipped. The button is also the
    // context of the connection, which therefore ends with it. Qt sends clicked for a user's click
    // but not for setChecked.
    auto connectTag = [](QWidget* container, int tag, auto action) {
        if (auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(container, tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, action);
    };
    connectTag(mPrescan->toolView, kTagZoomIn, [this] { changePreviewZoom(kTagZoomIn); });
    connectTag(mPrescan->toolView, kTagZoomOut, [this] { changePreviewZoom(kTagZoomOut); });
    connectTag(mPrescan->toolView, kTagCropMode, [this] { changePreviewMode(kTagCropMode); });
    connectTag(mPrescan->toolView, kTagDragImageMode, [this] { changePreviewMode(kTagDragImageMode); });
    // Both mode views carry a check box with the same tag. The handler reads the one in the
    // current view.
    for (QWidget* modeView : {simpleModeView(), advanceModeView()})
        connectTag(modeView, kTagPrescanBox, [this] { changePrescanControls(); });
}

// Setting the same view again does nothing, and neither does a call made before the holder exists.
// Null just forgets the present view without moving it.
void ComKestoElectronicsT20ZQUIController::setScanAreaSettingView(QWidget* view) {
    loadPrescanViews();
    if (view == mPrescan->scanAreaSettingView || mPrescan->views == nullptr) return;
    mPrescan->scanAreaSettingView = view;
    if (view == nullptr) return;
    // Taking the view onto the holder makes the controller's holder its owner, so it goes
    // away once, with the window or the holder, wherever it is then.
    insertPanel(mPrescan->views, view);
    // It stays hidden until showScanAreaSettingView moves it into the preview box and shows it.
    view->hide();
}

void ComKestoElectronicsT20ZQUIController::initPrescanUI() {
    loadPrescanViews();
    // A negative value means not yet read. The width must be taken before syncPrescanUI runs,
    // because showPreviewArea overwrites the window's minimum width when it takes the preview
    // away, and a later reading would return that pinned width.
    if (mPrescan->minWindowWidth < 0 && mainWindow() != nullptr) mPrescan->minWindowWidth = mainWindow()->minimumWidth();
    updatePrescanControls();
    updatePreviewMode();
    syncPrescanUI();
}

// ---------------------------------------------------------------------------------------
// The prescan image
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::setScanImage(const QImage& image, const QVariantList& params) {
    mPrescan->scanImage = QImage();
    // The parameters hold the resolution first and the positioning flag second. A list without the
    // second entry gives an invalid variant, which reads as false.
    mPositioningPrescanMode = !image.isNull() && params.value(1).toBool();
    int resolution = kEmptyPreviewResolution;
    QSizeF size(0, 0);
    if (!image.isNull()) {
        resolution = params.value(0).toInt();
        size = QSizeF(image.size());
        mPrescan->scanImage = image;
    }
    ComKestoElectronicsT20ZQPreviewFrameView* view = mPrescan->previewFrameView;
    if (view != nullptr) {
        if (!image.isNull() && !mPositioningPrescanMode) {
            view->setBaseResolution(static_cast<float>(resolution));
        } else {
            // Without an image, or with a positioning image, the page size comes from the scan
            // area in 1/1200 inch. A page of 8.5 by 11 inches is 10200 by 13200, and orientation 2
            // or 4 swaps this to 13200 by 10200.
            const int orientation = GetCapSIntValue(settings(), CCAP_KDI_DATAORIENTATION);
            const float width = GetCapFloatValue(settings(), CCAP_KDIM_SCANAREA_WIDTH);
            const float height = GetCapFloatValue(settings(), CCAP_KDIM_SCANAREA_HEIGHT);
            size = (orientation == 2 || orientation == 4) ? QSizeF(height, width) : QSizeF(width, height);
            view->setBaseResolution(kAreaResolution);
            // Zoom and drag mode go back to their start values just when the image is cleared. A
            // positioning image keeps them.
            if (image.isNull()) {
                view->setZoomRatio(1.0f);
                view->setDragImageMode(false);
            }
        }
    }
    // The filter reads the image and the positioning flag set above, and it has to run before the
    // base size is set, because its result can decide that size.
    applyImageFilter();
    if (view == nullptr) return;
    // The filter may have turned the page: the shown image's size wins.
    if (view->hasPreviewImage() && !mPositioningPrescanMode) size = QSizeF(view->previewImage().size());
    view->setBaseSize(size);
    view->setPreviewResolution(static_cast<float>(resolution));
    // The ratio itself does not change. The call comes last so that it works with the new base
    // size and resolution.
    view->setZoomRatio(view->zoomRatio());
    // A positioning image ends here and leaves the setting panels as they are. A normal image and
    // a cleared one both go on to bring the panels up to date.
    if (mPositioningPrescanMode) return;
    syncPrescanOtherPanels();
}

// An empty list is enough, since the parameters are read just for an image that is not null.
void ComKestoElectronicsT20ZQUIController::clearScanImage() { setScanImage(QImage(), QVariantList()); }

// Runs the driver's filter on a deep copy, so the stored scan stays unfiltered and each later
// change of settings starts from it again. An empty result means failure: no driver, an unusable
// image or an error code from the filter.
std::optional<QImage> ComKestoElectronicsT20ZQUIController::filterPreviewImage(const QImage& image) {
    IZQDriver* driver = scanner();
    QImage copy = image.copy();
    ZQImageGeometry geometry;
    if (driver == nullptr || copy.isNull() || !ZQImageGeometryOf(copy, &geometry)) return std::nullopt;
    // The address is kept to tell the two kinds of result apart: the same pointer after the call
    // means filtering in place, a different one means a new buffer.
    uint8_t* const original = copy.bits();
    uint8_t* pixels = original;
    uint32_t width = static_cast<uint32_t>(copy.width());
    uint32_t height = static_cast<uint32_t>(copy.height());
    uint32_t bytesPerLine = static_cast<uint32_t>(copy.bytesPerLine());
    const uint32_t rc =
        driver->ApplyImageFilter(&pixels, &width, &height, &bytesPerLine, geometry.bitsPerSample,
                                 geometry.samplesPerPixel, GetCapUIntValue(settings(), ICAP_XRESOLUTION),
                                 ZQToneImageFilterParam(currentImageFilterParam()));
    // Pixels filtered in place are a result like any other: the copy now shows them.
    if (pixels == original) return rc == 0 ? std::optional<QImage>(copy) : std::nullopt;
    // The driver has put its result in a new buffer, whose width, height and row length may differ
    // from the input. This method must free that buffer, also when the filter reports an error.
    // The image built from it has to hold its own pixels, as the buffer is gone before the image
    // is returned.
    QImage result;
    if (rc == 0) result = ZQImageFromPixels(pixels, width, height, bytesPerLine, geometry.samplesPerPixel);
    delete[] pixels;
    if (result.isNull()) return std::nullopt;
    return result;
}

// Shows the stored scan in the preview: nothing when there is none, the raw image while
// positioning, and the filtered image otherwise. When filtering fails, the preview is emptied and
// the user is told.
void ComKestoElectronicsT20ZQUIController::applyImageFilter() {
    ComKestoElectronicsT20ZQPreviewFrameView* view = mPrescan->previewFrameView;
    if (view == nullptr) return;
    if (mPrescan->scanImage.isNull()) {
        view->setPreviewImage(QImage());
    } else if (mPositioningPrescanMode) {
        view->setPreviewImage(mPrescan->scanImage);
    } else {
        const std::optional<QImage> filtered = filterPreviewImage(mPrescan->scanImage);
        if (!filtered) {
            view->setPreviewImage(QImage());
            mHasPreviewImage = false;
            showPreviewMemoryAlert();
            return;
        }
        // A filter that turns a page from 1700 by 2200 to 2200 by 1700 needs a new base size. For
        // a first image there is no earlier one to compare with, and setScanImage sets the size
        // after this method returns.
        if (view->hasPreviewImage() && view->previewImage().size() != filtered->size())
            view->setBaseSize(QSizeF(filtered->size()));
        view->setPreviewImage(*filtered);
    }
    mHasPreviewImage = view->hasPreviewImage();
    view->setZoomRatio(view->zoomRatio());
    view->update();
}

void ComKestoElectronicsT20ZQUIController::showPreviewMemoryAlert() {
    if (runPreviewAlert(PrescanLocalized("Memory Error Message"), PrescanLocalized("Memory Error Info"), false)) {
        // The window closes once the alert is over, outside the caller's stack.
        QPointer<QWidget> window(mainWindow());
        kd::Delayed::performAfterDelay(
            this, QStringLiteral("performClose"),
            [window] {
                // The window may be deleted during the delay. The guarded pointer is null then,
                // and nothing is closed.
                if (window != nullptr) window->close();
            },
            0.001);
    }
}

// Shows a modal alert and returns true when the user chose OK. With a Cancel button, Return and
// Escape both lead to false, so going on takes a deliberate click.
bool ComKestoElectronicsT20ZQUIController::runPreviewAlert(const QString& message, const QString& info,
                                                           bool withCancel) {
    QMessageBox box(mainWindow());
    box.setIcon(QMessageBox::Critical);
    box.setText(message);
    box.setInformativeText(info);
    QPushButton* ok = box.addButton(PrescanLocalized("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if (withCancel) {
        cancel = box.addButton(PrescanLocalized("Cancel"), QMessageBox::RejectRole);
        // Return belongs to Cancel; OK has no key of its own.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
    } else {
        // With OK as the sole button, Return may dismiss the alert.
        box.setDefaultButton(ok);
    }
    kd::runModal(box);
    return box.clickedButton() == ok;
}

// True means that the user wants the prescan although page type detection is on. On false,
// changePrescanControls takes the tick away again.
bool ComKestoElectronicsT20ZQUIController::confirmPrescanWithColorDetect() {
    return runPreviewAlert(PrescanLocalized("ColorModeDetectWarning Message"),
                           PrescanLocalized("ColorModeDetectWarning Info"), true);
}

void ComKestoElectronicsT20ZQUIController::requestImageFilter() {
    // Dropping the waiting request first restarts the delay, so at most one run is pending.
    cancelImageFilterRequest();
    kd::Delayed::performAfterDelay(this, kImageFilterRequestKey, [this] { applyImageFilter(); },
                                   kImageFilterDelaySeconds);
}

void ComKestoElectronicsT20ZQUIController::cancelImageFilterRequest() {
    kd::Delayed::cancelPreviousPerformRequests(this, kImageFilterRequestKey);
}

// ---------------------------------------------------------------------------------------
// Synchronising
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::syncPrescanOtherPanels() {
    syncBasicSettingUI();
    syncAreaSelectionUI();
    syncImageEnhanceUI();
    // The gamma controls are built first, then given their values, and then the change handler
    // runs with null in place of a control. changePrescanControls treats the colour mode controls
    // in the same order.
    buildGammaControls();
    updateGammaControls();
    changeGammaControls(nullptr, true);
    syncToneSettingUI();
    syncExtraSettingUI();
    syncPrescanUI();
    syncPreferencePalette();
    updateFavoriteControls();
}

// Derives the state of the buttons, the strip and the preview area from the settings and the
// image. It can run again at any time: the two show methods compare the wanted state with the
// present parent of their view and do nothing when they agree.
void ComKestoElectronicsT20ZQUIController::syncPrescanUI() {
    QWidget* window = mainWindow();
    if (window == nullptr) return;
    const bool image = hasScanImage();
    const bool prescan = GetCapSIntValue(settings(), CCAP_KDI_PRESCAN) == 1;
    const bool setup = isSetupSequence();
    const bool area = CustomAreaAllowed(settings(), image);

    // Without prescan and outside a setup sequence, both buttons are hidden. With prescan on and
    // no image yet they are visible but disabled, and the image enables them. In a setup sequence
    // they are usable from the start.
    SetItemHidden(window, kZQTagCancel, !prescan && !setup);
    SetItemHidden(window, kZQTagOK, !prescan && !setup);
    SetItemEnabled(window, kZQTagCancel, image || setup);
    SetItemEnabled(window, kZQTagOK, image || setup);
    // While an image is held, prescan cannot be switched, so the setting and the shown image stay
    // in step.
    SetItemEnabled(currentView(), kTagPrescanBox, !image);

    bool showArea = false;
    if (isSimpleMode()) {
        if (mPrescan->simPreviewControlSeparator2 != nullptr) mPrescan->simPreviewControlSeparator2->setHidden(!prescan);
        if (mPrescan->simPreviewControllerView != nullptr) mPrescan->simPreviewControllerView->setHidden(!prescan);
        // The two buttons take turns: scanning starts while there is no image, and continuing
        // needs one.
        SetItemEnabled(currentView(), kZQTagSimpleScan, !image);
        SetItemEnabled(currentView(), kZQTagSimpleContinueScan, image);
        showScanAreaSettingView(false, prescan);
        showArea = prescan;
    } else {
        SetItemHidden(currentView(), kZQTagAdvancedScan, setup && !image);
        SetItemString(currentView(), kZQTagAdvancedScan,
                      PrescanLocalized(image ? "AdvContinueScanTitle" : "AdvScanTitle"));
        // The preview opens for prescan outside a setup sequence, for an existing image, or for a
        // custom area. In a setup sequence with prescan on, but neither image nor custom area, it
        // stays closed.
        const bool x = (prescan && !setup) || image || area;
        // The strip is settled before the preview area is. While the box still belongs to another
        // top-level window, the strip is placed without animation, so the box appears with its
        // layout finished.
        showScanAreaSettingView(area, x);
        showArea = x;
    }
    showPreviewArea(showArea, true);
    RecalcKeyViewLoop(window);

    ComKestoElectronicsT20ZQPreviewFrameView* view = mPrescan->previewFrameView;
    const bool shown = view != nullptr && view->hasPreviewImage();
    const float zoom = view != nullptr ? view->zoomRatio() : 1.0f;
    // The limits depend on the shown image. At the smallest zoom, zooming out and dragging are
    // off; at the largest, zooming in is off; without a preview image all three are off.
    SetItemEnabled(window, kTagZoomIn, shown && zoom < zqpreview::kMaxZoom);
    SetItemEnabled(window, kTagZoomOut, shown && zoom > zqpreview::kMinZoom);
    SetItemEnabled(window, kTagDragImageMode, shown && zoom > zqpreview::kMinZoom);
    SetItemEnabled(window, kTagCropMode, area);
    // With an image the mode follows the zoom, whatever was set before: a ratio of 2 drags the
    // page, a ratio of 1 does not. The crop button is disabled then, because a custom area needs
    // the image to be absent.
    if (image && view != nullptr) view->setDragImageMode(zoom > 1.0f);
    // The mode may have changed just above, so the two mode buttons are written again.
    updatePreviewMode();
    ComKestoElectronicsT20FStaticTextField::syncStaticTextInView(currentView());
}

// Writes the two mode buttons as opposites, so exactly one of them is on. Without a frame view,
// crop mode counts as chosen.
void ComKestoElectronicsT20ZQUIController::updatePreviewMode() {
    const bool drag = mPrescan->previewFrameView != nullptr && mPrescan->previewFrameView->dragImageMode();
    SetItemIntValue(mPrescan->toolView, kTagDragImageMode, drag ? 1 : 0);
    SetItemIntValue(mPrescan->toolView, kTagCropMode, drag ? 0 : 1);
}

// Writes both mode views, so the check box is right after a switch between them. Just the value 1
// counts as on.
void ComKestoElectronicsT20ZQUIController::updatePrescanControls() {
    const int on = GetCapSIntValue(settings(), CCAP_KDI_PRESCAN) == 1 ? 1 : 0;
    SetItemIntValue(simpleModeView(), kTagPrescanBox, on);
    SetItemIntValue(advanceModeView(), kTagPrescanBox, on);
}

// ---------------------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::changePreviewZoom(int tag) {
    ComKestoElectronicsT20ZQPreviewFrameView* view = mPrescan->previewFrameView;
    if (view == nullptr) return;
    // Any tag other than zoom-in steps down.
    const int zoom = zqpreview::steppedZoom(view->zoomRatio(), tag == kTagZoomIn ? 1 : -1);
    view->setZoomRatio(static_cast<float>(zoom));
    view->update();
    // syncPrescanUI disables the drag button at this zoom, so drag mode must not stay on behind
    // it.
    if (zoom == zqpreview::kMinZoom) view->setDragImageMode(false);
    updatePreviewMode();
    syncPrescanUI();
}

void ComKestoElectronicsT20ZQUIController::changePreviewMode(int tag) {
    if (mPrescan->previewFrameView != nullptr) mPrescan->previewFrameView->setDragImageMode(tag == kTagDragImageMode);
    updatePreviewMode();
    syncPrescanUI();
}

void ComKestoElectronicsT20ZQUIController::changePrescanControls() {
    const int v = GetItemIntValue(currentView(), kTagPrescanBox) != 0 ? 1 : 0;
    // The question comes up when prescan is switched on while page type detection is active. A
    // refusal clears the check box and returns before any setting is written.
    if (v == 1 && GetCapSIntValue(settings(), CCAP_KDI_DETECTPAGETYPE) != 0 && !confirmPrescanWithColorDetect()) {
        SetItemIntValue(currentView(), kTagPrescanBox, 0);
        return;
    }
    // The setting must be stored before the calls below, since they read it to work out what to
    // show.
    SetCapSIntValue(settings(), CCAP_KDI_PRESCAN, v);
    // Switching prescan off in simple mode also resets brightness and contrast of both sides and
    // the text enhancement values. In advanced mode they are kept.
    if (v == 0 && isSimpleMode()) {
        for (uint16_t capId : {ICAP_BRIGHTNESS, kdBackSideCap(ICAP_BRIGHTNESS), CCAP_KDIM_BACKBRIGHTNESSENABLED,
                               ICAP_CONTRAST, kdBackSideCap(ICAP_CONTRAST), CCAP_KDIM_BACKCONTRASTENABLED,
                               CCAP_KDI_TEXTENHANCE_BRIGHTNESS, CCAP_KDI_TEXTENHANCE_CONTRAST})
            ResetCapValue(settings(), capId);
    }
    buildColorModeControls();
    updateColorModeControls();
    changeColorModeControls(nullptr);
    syncBasicSettingUI();
    syncToneSettingUI();
    syncPrescanUI();
    changeFavoriteControls(nullptr);
}

// ---------------------------------------------------------------------------------------
// Layout: the scan-area strip and the preview area
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::showScanAreaSettingView(bool show, bool animate) {
    // The strip's parent tells whether it is shown: the box while it is, the holder while it is
    // not. A call that asks for the present state falls through both branches and changes nothing.
    QWidget* box = mPrescan->previewFrameBox;
    QWidget* preview = mPrescan->previewFrame;
    QWidget* strip = mPrescan->scanAreaSettingView;
    if (box == nullptr || preview == nullptr || strip == nullptr) return;
    // Frames here are bottom-up inside the box, as the layout is written; flipRect turns
    // them into the box's top-down geometry.
    const double boxHeight = box->height();
    auto place = [boxHeight](QWidget* view, const QRectF& upFrame) {
        view->setGeometry(zqpreview::flipRect(upFrame, boxHeight).toRect());
    };
    auto upFrame = [boxHeight](const QWidget* view) {
        return zqpreview::flipRect(QRectF(view->geometry()), boxHeight);
    };
    const QRectF b(0, 0, box->width(), box->height());
    // The preview is moved one pixel left and one down against the box. In a box 300 wide and 400
    // high, its full frame is x -1 and y -1 bottom-up, which is y 1 in Qt's coordinates.
    const QRectF bb = b.translated(-1, -1);
    const double s = strip->height();
    const bool inBox = strip->parentWidget() == box;
    // The slide runs just when the box is part of the visible main window. Otherwise the views go
    // straight to their end frames, without waiting in an event loop for a movement nobody sees.
    const bool animated = animate && box->window() != nullptr && box->window()->isVisible() &&
                          mainWindow() != nullptr && box->window() == mainWindow();

    if (show && !inBox) {
        if (!animated) {
            // In a box 400 high with a strip of 60, the preview gets y 59 and height 340, and the
            // strip takes y 0 to 60 below it, all counted from the bottom.
            place(preview, QRectF(bb.x(), bb.y() + s, bb.width(), bb.height() - s));
            strip->setParent(box);
            place(strip, QRectF(b.x(), b.y(), b.width(), s));
            // Qt hides a widget when its parent changes, so it has to be shown again after each
            // move.
            strip->show();
            return;
        }
        // The slide starts with the preview at full height and the strip just below the box, where
        // the box clips it. Starting from the full frame keeps the strip's height from being
        // subtracted twice.
        place(preview, bb);
        strip->setParent(box);
        place(strip, QRectF(b.x(), b.y() - s, b.width(), s));
        strip->show();
        const QRectF p = upFrame(preview);
        AnimateFrames({{preview, zqpreview::flipRect(QRectF(p.x(), p.y() + s, p.width(), p.height() - s), boxHeight).toRect()},
                       {strip, zqpreview::flipRect(QRectF(b.x(), b.y(), b.width(), s), boxHeight).toRect()}});
        return;
    }
    if (!show && inBox) {
        if (!animated) {
            strip->hide();
            strip->setParent(mPrescan->views);
            place(preview, bb);
            return;
        }
        const QRectF f = upFrame(strip);
        // The strip slides down by its own height while the preview grows back to the full frame.
        // It still belongs to the box at this point.
        AnimateFrames({{preview, zqpreview::flipRect(bb, boxHeight).toRect()},
                       {strip, zqpreview::flipRect(QRectF(f.x(), f.y() - f.height(), f.width(), f.height()), boxHeight).toRect()}});
        animationDidEnd();
    }
}

void ComKestoElectronicsT20ZQUIController::animationDidEnd() {
    // Events were handled during the slide, so the parent is checked again. The strip goes back to
    // the holder just when it is still in the box.
    if (mPrescan->scanAreaSettingView != nullptr && mPrescan->scanAreaSettingView->parentWidget() == mPrescan->previewFrameBox) {
        mPrescan->scanAreaSettingView->hide();
        mPrescan->scanAreaSettingView->setParent(mPrescan->views);
    }
}

// The other views of the window keep their place against its right edge while it grows or
// shrinks on its left side.
void ComKestoElectronicsT20ZQUIController::shiftWindowContent(int dx) {
    QWidget* window = mainWindow();
    if (window == nullptr || dx == 0) return;
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // showPreviewArea places the box and the tool view itself. Child windows such as dialogs
        // have screen coordinates and must not move along.
        if (child == mPrescan->previewFrameBox || child == mPrescan->toolView || child->isWindow()) continue;
        child->move(child->x() + dx, child->y());
    }
}

// Grows the window to the left to make room for the preview, or cuts that part off again, while
// the right edge stays in place. The box's parent tells which state holds, so repeated calls do
// not widen the window twice.
void ComKestoElectronicsT20ZQUIController::showPreviewArea(bool show, bool adjustFrame) {
    QWidget* window = mainWindow();
    QWidget* box = mPrescan->previewFrameBox;
    if (window == nullptr || box == nullptr) return;
    const bool inWindow = box->parentWidget() == window;
    const QRect w = window->geometry();
    const int maxH = window->maximumHeight();
    const int minH = window->minimumHeight();

    if (show && !inWindow) {
        const QRect p = mPrescan->previewBoxFrame;  // bottom-up, kept from when the box was last in the window
        const int d = p.x() + p.width() + 2;
        // Hiding the preview pins the window to one width. That limit must be lifted before the
        // window is widened, or Qt would hold it at the old width.
        window->setMaximumSize(QWIDGETSIZE_MAX, maxH);
        window->setMinimumSize(std::max(0, mPrescan->minWindowWidth), minH);
        // With a box at x 10 and 300 wide, the shift is 312. A window at x 500 and 600 wide goes
        // to x 188 and 912 wide, so its right edge stays at 1100.
        window->setGeometry(w.x() - d, w.y(), w.width() + d, w.height());
        shiftWindowContent(d);
        // The gaps above and below the box are fixed and the height takes the rest: with 40 above
        // and 60 below, a window of 700 gives a box of 600. This way the box follows height
        // changes made while it was out of the window.
        const int height = w.height() - (mPrescan->previewFramePos + p.y());
        const QRectF boxUp(p.x(), p.y(), p.width(), height);
        box->setParent(window);
        box->setGeometry(zqpreview::flipRect(boxUp, w.height()).toRect());
        box->show();
        if (mPrescan->toolView != nullptr) {
            const QRectF toolUp(p.x(), p.y() + height + kToolViewGap, mPrescan->toolView->width(), mPrescan->toolView->height());
            mPrescan->toolView->setParent(window);
            mPrescan->toolView->setGeometry(zqpreview::flipRect(toolUp, w.height()).toRect());
            mPrescan->toolView->show();
        }
        if (adjustFrame) fitWindowToScreen();
        return;
    }
    if (!show && inWindow) {
        const QRectF boxUp = zqpreview::flipRect(QRectF(box->geometry()), w.height());
        // The frame and the gap above it are saved in the same form as at loading, so the next
        // show can restore the box from them.
        mPrescan->previewBoxFrame = boxUp.toRect();
        box->hide();
        box->setParent(mPrescan->views);
        if (mPrescan->toolView != nullptr) {
            mPrescan->toolView->hide();
            mPrescan->toolView->setParent(mPrescan->views);
        }
        mPrescan->previewFramePos = static_cast<int>(w.height() - (boxUp.height() + boxUp.y()));
        QTabWidget* tab = settingModeTab();
        // The tab's left edge marks the width the preview has taken up. With the tab at x 312 in a
        // window of 912, the window shrinks to 600 and the tab moves to x 0. Without a tab the
        // width stays as it is.
        const int tabX = tab != nullptr ? tab->x() : 0;
        const int nw = w.width() - tabX;
        window->setGeometry(w.x() + tabX, w.y(), nw, w.height());
        shiftWindowContent(-tabX);
        // Equal limits fix the width while the preview is away. The height limits stay as they
        // were.
        window->setMaximumSize(nw, maxH);
        window->setMinimumSize(nw, minH);
    }
}

// Keeps the grown window on the main screen's visible part, worked out bottom-up as the
// screen's coordinates run there.
void ComKestoElectronicsT20ZQUIController::fitWindowToScreen() {
    QWidget* window = mainWindow();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (window == nullptr || screen == nullptr) return;
    const double screenHeight = screen->geometry().height();
    const QRectF v = zqpreview::flipRect(QRectF(screen->availableGeometry()), screenHeight);
    QRectF f = zqpreview::flipRect(QRectF(window->geometry()), screenHeight);
    // Moves the left and lower edges into the visible part first, keeping the size. A window that
    // grew to x -212 goes to x 0 with its width of 912 kept, where cutting straight away would
    // have lost 212.
    f.moveLeft(std::max(f.x(), v.x()));
    f.moveTop(std::max(f.y(), v.y()));
    QRectF r = v.intersected(f);
    // The cut can leave less than the window's minimum size, so that size is restored. If the
    // window then sticks out at the top, it is moved down, even when its lower edge leaves the
    // visible part.
    r.setWidth(std::max<double>(r.width(), window->minimumWidth()));
    r.setHeight(std::max<double>(r.height(), window->minimumHeight()));
    if (r.y() + r.height() > v.y() + v.height()) r.moveTop(v.y() + v.height() - r.height());
    window->setGeometry(zqpreview::flipRect(r, screenHeight).toRect());
}
