// The prescan panel: the prescan image and the preview area (the box with the
// preview frame, the tool view above it and the scan-area strip at its bottom), the zoom and
// mode buttons and the prescan check box.
#include "ui/ZQPrescanPanel.h"

#include "ui/ComKestoElectronicsT20ZQUIController.h"

#include <QAbstractButton>
#include <QEvent>
#include <QEventLoop>
#include <QLayout>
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
#include <functional>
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
constexpr double kImageFilterDelaySeconds = 1.0;
constexpr int kScanAreaAnimationMs = 200;
constexpr int kToolViewGap = 2;

// Names the pending filter call; request and cancel must use the same key and the same target to
// meet.
const QString kImageFilterRequestKey = QStringLiteral("applyImageFilter");

// Looks the bundle up by the address of this very function, so the texts come from the module that
// holds this code and not from the program that loaded it. The main bundle serves when no bundle
// contains the address.
QString PrescanLocalized(const char* key) {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&PrescanLocalized));
    return (bundle != nullptr ? *bundle : kd::Bundle::main()).localizedString(QString::fromLatin1(key), QString());
}

// A custom area needs all of this at once: no prescan image, a non-zero low byte in the
// custom-area capability, and deskew, page-size detection, direction recognition and large-size
// folding all at 0. A capability value of 0x100 counts as off, since only the low byte is tested.
bool CustomAreaAllowed(CCapPool* settings, bool image) {
    return !image && (GetCapSIntValue(settings, CCAP_KDIM_CUSTOM_SCANAREA) & 0xFF) != 0 &&
           GetCapSIntValue(settings, CCAP_KDI_DESKEW) == 0 && GetCapSIntValue(settings, CCAP_KDI_DETECTPAGESIZE) == 0 &&
           GetCapSIntValue(settings, CCAP_KDI_RECOGNIZE_DIRECTION) == 0 &&
           GetCapSIntValue(settings, CCAP_KDI_FOLDLARGESIZE) == 0;
}

// Runs both frame moves at once for 0.2 s and returns when they are over.
void AnimateFrames(const QList<QPair<QWidget*, QRect>>& moves) {
    QParallelAnimationGroup group;
    for (const auto& [view, target] : moves) {
        auto* animation = new QPropertyAnimation(view, "geometry", &group);
        animation->setDuration(kScanAreaAnimationMs);
        // No start value is set, so each move begins at the geometry the view has when the group
        // starts.
        animation->setEndValue(target);
        group.addAnimation(animation);
    }
    // The local loop keeps handling events while the frames move, so other handlers of the window
    // can run before this function returns. Callers must check again whatever such a handler may
    // have changed.
    QEventLoop loop;
    QObject::connect(&group, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    group.start();
    // If the group were already over, its finished signal would have come before the loop started,
    // and exec() would then wait for a quit that has passed.
    if (group.state() == QAbstractAnimation::Running) loop.exec();
    // Sets the exact targets once more, because a resize of the box during the loop makes
    // layOutBox() place the same views.
    for (const auto& [view, target] : moves) view->setGeometry(target);
}

// Runs the handler after each resize of the watched view.
class ResizeFollower : public QObject {
public:
    // The watched view is the parent, so the follower lives as long as the view and nobody else
    // has to delete it.
    ResizeFollower(QWidget* watched, std::function<void()> handler) : QObject(watched), mHandler(std::move(handler)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) mHandler();
        return false;
    }

private:
    std::function<void()> mHandler;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------

// Loading changes no setting, so it may run from the const accessors on first use.
void ZQPrescanPanel::loadPrescanViews() const {
    // Does nothing once the holder is loaded or while there is no window. A load that finds no
    // holder leaves views null, so the next call tries again.
    if (views != nullptr || mCntlr.mainWindow() == nullptr) return;
    auto* self = const_cast<ZQPrescanPanel*>(this);
    self->loadPrescanViewsNow();
}

// Picks the holder out of the loaded views by its object name and then finds its parts by theirs.
// Parts that are missing stay null, which the other methods check for. The followers are installed
// before the mode panels go into the window, and the actions are connected last, when every button
// is in its place.
void ZQPrescanPanel::loadPrescanViewsNow() {
    const QList<QWidget*> loaded = mCntlr.loadPanelNib(QStringLiteral("KestZQUI+Prescan"));
    for (QWidget* view : loaded)
        if (view->objectName() == QLatin1String("mPrescanViews")) views = view;
    if (views == nullptr) return;
    toolView = views->findChild<QWidget*>(QStringLiteral("mToolView"));
    previewFrameBox = views->findChild<QWidget*>(QStringLiteral("mPreviewFrameBox"));
    previewFrame = views->findChild<QScrollArea*>(QStringLiteral("mPreviewFrame"));
    simPreviewControlSeparator2 = views->findChild<QWidget*>(QStringLiteral("mSimPreviewControlSeparator2"));
    simPreviewControllerView = views->findChild<QWidget*>(QStringLiteral("mSimPreviewControllerView"));
    if (previewFrame != nullptr) {
        // The scroll area leaves the frame view at its own size instead of stretching it to the
        // viewport, and setWidget() makes the scroll area its owner.
        previewFrame->setWidgetResizable(false);
        previewFrameView = new ComKestoElectronicsT20ZQPreviewFrameView;
        previewFrame->setWidget(previewFrameView);
    }
    if (previewFrameBox != nullptr) {
        // The box starts out of the window; its frame is kept bottom-up, as the window's
        // layout arithmetic wants it, against the holder it is laid out in (the window's
        // height may have changed since it was loaded: the box keeps its distance to the
        // bottom edge the layout gives it).
        const QRect box = previewFrameBox->geometry();
        // Two distances describe the box: previewFramePos to the top edge and previewBoxFrame.y()
        // to the bottom edge. In a holder 500 high, a box at y 20 with height 400 gives 20 and 80.
        // showPreviewArea() works out the box's height for the current window from these two.
        previewFramePos = box.y();
        previewBoxFrame = zqpreview::flipRect(QRectF(box), views->height()).toRect();
    }
    // The two followers form a chain: a window resize changes the height of the box, and the
    // resize of the box then lays out the preview and the strip inside it.
    if (previewFrameBox != nullptr) new ResizeFollower(previewFrameBox, [this] { layOutBox(); });
    new ResizeFollower(mCntlr.mainWindow(), [this] { followWindowResize(); });
    if (auto* simple = views->findChild<QWidget*>(QStringLiteral("mSimplePrescanView")))
        mCntlr.insertPanel(mCntlr.simpleModeView(), simple);
    if (auto* advance = views->findChild<QWidget*>(QStringLiteral("mAdvancePrescanView")))
        mCntlr.insertPanel(mCntlr.advanceModeView(), advance);
    wirePrescanActions();
}

// Connects by tag, and a tag without a button is skipped. The simple and the advanced view each
// have a prescan box under the same tag; both run changePrescanControls(), which reads the box of
// the current view.
void ZQPrescanPanel::wirePrescanActions() {
    auto connectTag = [](QWidget* container, int tag, auto action) {
        if (auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(container, tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, action);
    };
    connectTag(toolView, kTagZoomIn, [this] { changePreviewZoom(kTagZoomIn); });
    connectTag(toolView, kTagZoomOut, [this] { changePreviewZoom(kTagZoomOut); });
    connectTag(toolView, kTagCropMode, [this] { changePreviewMode(kTagCropMode); });
    connectTag(toolView, kTagDragImageMode, [this] { changePreviewMode(kTagDragImageMode); });
    for (QWidget* modeView : {mCntlr.simpleModeView(), mCntlr.advanceModeView()})
        connectTag(modeView, kTagPrescanBox, [this] { changePrescanControls(); });
}

// The strip is parked hidden on the holder until showScanAreaSettingView() moves it into the box,
// so the holder has to be loaded first. Without a holder the view is not taken at all. Passing
// null only forgets the earlier strip and does not delete it.
void ZQPrescanPanel::setScanAreaSettingView(QWidget* view) {
    loadPrescanViews();
    if (view == scanAreaSettingView || views == nullptr) return;
    scanAreaSettingView = view;
    if (view == nullptr) return;
    // Taking the view onto the holder makes the controller's holder its owner, so it goes
    // away once, with the window or the holder, wherever it is then.
    mCntlr.insertPanel(views, view);
    view->hide();
}

void ZQPrescanPanel::initPrescanUI() {
    loadPrescanViews();
    // A negative value means not yet taken. The set-up's minimum width has to be read before
    // syncPrescanUI() runs, because showPreviewArea() changes the window's minimum from then on.
    if (minWindowWidth < 0 && mCntlr.mainWindow() != nullptr) minWindowWidth = mCntlr.mainWindow()->minimumWidth();
    updatePrescanControls();
    updatePreviewMode();
    mCntlr.syncPrescanUI();
}

// ---------------------------------------------------------------------------------------
// The prescan image
// ---------------------------------------------------------------------------------------

void ZQPrescanPanel::setScanImage(const QImage& image, const QVariantList& params) {
    // Takes a new prescan image or, with a null one, goes back to the empty preview. params holds
    // the resolution at index 0 and the positioning flag at index 1; a missing entry reads as 0 or
    // false. The flag is set before the filter runs, because applyImageFilter() chooses its path
    // by it.
    scanImage = QImage();
    mCntlr.mPositioningPrescanMode = !image.isNull() && params.value(1).toBool();
    int resolution = kEmptyPreviewResolution;
    QSizeF size(0, 0);
    if (!image.isNull()) {
        resolution = params.value(0).toInt();
        size = QSizeF(image.size());
        scanImage = image;
    }
    ComKestoElectronicsT20ZQPreviewFrameView* view = previewFrameView;
    if (view != nullptr) {
        // A normal prescan is measured in its own pixels at its own resolution. With a positioning
        // image or no image the base is the scan area from the settings, in 1/1200 inch.
        if (!image.isNull() && !mCntlr.mPositioningPrescanMode) {
            view->setBaseResolution(static_cast<float>(resolution));
        } else {
            const int orientation = GetCapSIntValue(mCntlr.settings(), CCAP_KDI_DATAORIENTATION);
            const float width = GetCapFloatValue(mCntlr.settings(), CCAP_KDIM_SCANAREA_WIDTH);
            const float height = GetCapFloatValue(mCntlr.settings(), CCAP_KDIM_SCANAREA_HEIGHT);
            // Orientations 2 and 4 lay the page on its side, so an area of 10200 x 13200 becomes
            // 13200 x 10200.
            size = (orientation == 2 || orientation == 4) ? QSizeF(height, width) : QSizeF(width, height);
            view->setBaseResolution(kAreaResolution);
            if (image.isNull()) {
                view->setZoomRatio(1.0f);
                view->setDragImageMode(false);
            }
        }
    }
    // Has to come before the base size is set, since the filter decides which image is shown and
    // how large it is.
    mCntlr.applyImageFilter();
    if (view == nullptr) return;
    // The filter may have turned the page: the shown image's size wins.
    if (view->hasPreviewImage() && !mCntlr.mPositioningPrescanMode) size = QSizeF(view->previewImage().size());
    view->setBaseSize(size);
    view->setPreviewResolution(static_cast<float>(resolution));
    view->setZoomRatio(view->zoomRatio());
    // A positioning preview ends here, so the settings panels are not refreshed from this call.
    if (mCntlr.mPositioningPrescanMode) return;
    syncPrescanOtherPanels();
}

// A null image without parameters is what setScanImage() treats as no prescan: the kept image is
// dropped, positioning ends, and zoom and drag mode go back to their start values.
void ZQPrescanPanel::clearScanImage() { mCntlr.setScanImage(QImage(), QVariantList()); }

// The driver works on a deep copy because it may write into the pixels it gets; the caller's image
// stays unfiltered for the next run. The result is empty when there is no driver, the image cannot
// be copied or described, the driver returns non-zero, or no image can be made from its output.
std::optional<QImage> ZQPrescanPanel::filterPreviewImage(const QImage& image) {
    IZQDriver* driver = mCntlr.scanner();
    QImage copy = image.copy();
    ZQImageGeometry geometry;
    if (driver == nullptr || copy.isNull() || !ZQImageGeometryOf(copy, &geometry)) return std::nullopt;
    uint8_t* const original = copy.bits();
    // The driver may put another buffer into this pointer and change the three sizes with it.
    // Comparing it with the original afterwards tells whether the filter worked in place.
    uint8_t* pixels = original;
    uint32_t width = static_cast<uint32_t>(copy.width());
    uint32_t height = static_cast<uint32_t>(copy.height());
    uint32_t bytesPerLine = static_cast<uint32_t>(copy.bytesPerLine());
    const uint32_t rc =
        driver->ApplyImageFilter(&pixels, &width, &height, &bytesPerLine, geometry.bitsPerSample,
                                 geometry.samplesPerPixel, GetCapUIntValue(mCntlr.settings(), ICAP_XRESOLUTION),
                                 ZQToneImageFilterParam(mCntlr.tone().currentImageFilterParam()));
    // Pixels filtered in place are a result like any other: the copy now shows them.
    if (pixels == original) return rc == 0 ? std::optional<QImage>(copy) : std::nullopt;
    QImage result;
    if (rc == 0) result = ZQImageFromPixels(pixels, width, height, bytesPerLine, geometry.samplesPerPixel);
    // A buffer the driver put in place of the copy is freed here whether the filter succeeded or
    // not, and only after the image has been made from it.
    delete[] pixels;
    if (result.isNull()) return std::nullopt;
    return result;
}

// Decides what the frame view shows: nothing without a scan image, the raw image while
// positioning, otherwise the filtered one. mHasPreviewImage is set on every path past the null
// check, so it keeps in step with the view.
void ZQPrescanPanel::applyImageFilter() {
    ComKestoElectronicsT20ZQPreviewFrameView* view = previewFrameView;
    if (view == nullptr) return;
    if (scanImage.isNull()) {
        view->setPreviewImage(QImage());
    } else if (mCntlr.mPositioningPrescanMode) {
        view->setPreviewImage(scanImage);
    } else {
        // Filtering starts from the kept scan image and not from the one on show, so repeated
        // changes of the tone settings do not pile up.
        const std::optional<QImage> filtered = filterPreviewImage(scanImage);
        if (!filtered) {
            view->setPreviewImage(QImage());
            // Cleared before the alert, because the alert runs modally and the early return skips
            // the update further down.
            mCntlr.mHasPreviewImage = false;
            showPreviewMemoryAlert();
            return;
        }
        // Matters when the filter turns the page: if 1000 x 1400 is on show and 1400 x 1000 comes
        // back, the base size has to follow. For the first image setScanImage() sets the base size
        // itself.
        if (view->hasPreviewImage() && view->previewImage().size() != filtered->size())
            view->setBaseSize(QSizeF(filtered->size()));
        view->setPreviewImage(*filtered);
    }
    mCntlr.mHasPreviewImage = view->hasPreviewImage();
    view->setZoomRatio(view->zoomRatio());
    view->update();
}

void ZQPrescanPanel::showPreviewMemoryAlert() {
    if (mCntlr.runPreviewAlert(PrescanLocalized("Memory Error Message"), PrescanLocalized("Memory Error Info"), false)) {
        // The window closes once the alert is over, outside the caller's stack.
        QPointer<QWidget> window(mCntlr.mainWindow());
        // The guarded pointer becomes null if the window is deleted within the delay of 1 ms, and
        // then nothing is closed.
        kd::Delayed::performAfterDelay(
            &mCntlr, QStringLiteral("performClose"),
            [window] {
                if (window != nullptr) window->close();
            },
            0.001);
    }
}

// Shows a critical message box on the main window, waits for the answer and returns true only when
// OK was the button clicked. With Cancel offered, both Return and Escape lead to Cancel and
// therefore to false.
bool ZQPrescanPanel::runPreviewAlert(const QString& message, const QString& info, bool withCancel) {
    QMessageBox box(mCntlr.mainWindow());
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
        box.setDefaultButton(ok);
    }
    kd::runModal(box);
    return box.clickedButton() == ok;
}

// Asked when prescan is switched on while page-type detection is active. False makes
// changePrescanControls() take the check mark back.
bool ZQPrescanPanel::confirmPrescanWithColorDetect() {
    return mCntlr.runPreviewAlert(PrescanLocalized("ColorModeDetectWarning Message"),
                                  PrescanLocalized("ColorModeDetectWarning Info"), true);
}

// Each request replaces the one still waiting, so a run of quick changes costs a single filter
// pass: requests at 0, 0.4 and 0.8 seconds give one pass at about 1.8 seconds.
void ZQPrescanPanel::requestImageFilter() {
    cancelImageFilterRequest();
    kd::Delayed::performAfterDelay(&mCntlr, kImageFilterRequestKey, [this] { mCntlr.applyImageFilter(); },
                                   kImageFilterDelaySeconds);
}

void ZQPrescanPanel::cancelImageFilterRequest() {
    kd::Delayed::cancelPreviousPerformRequests(&mCntlr, kImageFilterRequestKey);
}

// ---------------------------------------------------------------------------------------
// Synchronising
// ---------------------------------------------------------------------------------------

void ZQPrescanPanel::syncPrescanOtherPanels() {
    // Refreshes the panels after a new prescan image. The gamma controls are built first and only
    // then updated, changed and synced, and syncPrescanUI() comes after the settings panels.
    mCntlr.basic().syncBasicSettingUI();
    mCntlr.basic().syncAreaSelectionUI();
    mCntlr.enhance().syncImageEnhanceUI();
    mCntlr.tone().buildGammaControls();
    mCntlr.tone().updateGammaControls();
    mCntlr.tone().changeGammaControls(nullptr, true);
    mCntlr.tone().syncToneSettingUI();
    mCntlr.enhance().syncExtraSettingUI();
    mCntlr.syncPrescanUI();
    mCntlr.enhance().syncPreferencePalette();
    mCntlr.enhance().updateFavoriteControls();
}

// Brings buttons, strip and preview area into line with four facts: whether there is a scan image,
// whether prescan is on, whether this is a set-up sequence, and whether a custom area is allowed.
// It can be called after any change, because the layout methods it uses do nothing when their
// views already stand as asked.
void ZQPrescanPanel::syncPrescanUI() {
    QWidget* window = mCntlr.mainWindow();
    if (window == nullptr) return;
    const bool image = mCntlr.hasScanImage();
    const bool prescan = GetCapSIntValue(mCntlr.settings(), CCAP_KDI_PRESCAN) == 1;
    const bool setup = mCntlr.isSetupSequence();
    const bool area = CustomAreaAllowed(mCntlr.settings(), image);

    SetItemHidden(window, kZQTagCancel, !prescan && !setup);
    SetItemHidden(window, kZQTagOK, !prescan && !setup);
    // With prescan on, no image yet and no set-up sequence, OK and Cancel are visible but greyed
    // until the image arrives.
    SetItemEnabled(window, kZQTagCancel, image || setup);
    SetItemEnabled(window, kZQTagOK, image || setup);
    // Prescan cannot be switched while its image is held.
    SetItemEnabled(mCntlr.currentView(), kTagPrescanBox, !image);

    bool showArea = false;
    if (mCntlr.isSimpleMode()) {
        if (simPreviewControlSeparator2 != nullptr) simPreviewControlSeparator2->setHidden(!prescan);
        if (simPreviewControllerView != nullptr) simPreviewControllerView->setHidden(!prescan);
        // The two simple-mode buttons take turns: Scan works without an image, Continue Scan with
        // one.
        SetItemEnabled(mCntlr.currentView(), kZQTagSimpleScan, !image);
        SetItemEnabled(mCntlr.currentView(), kZQTagSimpleContinueScan, image);
        // The scan that continues after a prescan belongs to the prescan's controls: without
        // the prescan it could never be pressed.
        SetItemHidden(mCntlr.currentView(), kZQTagSimpleContinueScan, !prescan);
        // Simple mode has no custom area, so the strip is always taken out here.
        showScanAreaSettingView(false, prescan);
        showArea = prescan;
    } else {
        // In a set-up sequence the scan button stays hidden until there is an image.
        SetItemHidden(mCntlr.currentView(), kZQTagAdvancedScan, setup && !image);
        SetItemString(mCntlr.currentView(), kZQTagAdvancedScan,
                      PrescanLocalized(image ? "AdvContinueScanTitle" : "AdvScanTitle"));
        // A positioning preview is shown too: Preview that fed a sheet and showed nothing
        // (prescan box off, no custom area) would leave the user with no page at all.
        const bool positioning = mCntlr.mPositioningPrescanMode && previewFrameView != nullptr &&
                                 previewFrameView->hasPreviewImage();
        // Any one of the four reasons opens the preview area. In a set-up sequence prescan alone
        // is not enough: without an image, a custom area or a positioning preview the area stays
        // closed.
        const bool x = (prescan && !setup) || image || area || positioning;
        // Runs before showPreviewArea(), so when the box is still outside the window the strip is
        // put in at once, without animation, and the box then appears complete.
        showScanAreaSettingView(area, x);
        showArea = x;
    }
    showPreviewArea(showArea, true);
    RecalcKeyViewLoop(window);

    ComKestoElectronicsT20ZQPreviewFrameView* view = previewFrameView;
    const bool shown = view != nullptr && view->hasPreviewImage();
    const float zoom = view != nullptr ? view->zoomRatio() : 1.0f;
    // Zoom In is greyed at the largest ratio. Zoom Out and the drag mode are greyed at the
    // smallest.
    SetItemEnabled(window, kTagZoomIn, shown && zoom < zqpreview::kMaxZoom);
    SetItemEnabled(window, kTagZoomOut, shown && zoom > zqpreview::kMinZoom);
    SetItemEnabled(window, kTagDragImageMode, shown && zoom > zqpreview::kMinZoom);
    // CustomAreaAllowed() is false once there is a scan image, so cropping is offered only before
    // the prescan.
    SetItemEnabled(window, kTagCropMode, area);
    // With a scan image the zoom alone decides the mode: above 1 the image is dragged, at 1 it is
    // not. This has to precede updatePreviewMode(), which copies the mode to the buttons.
    if (image && view != nullptr) view->setDragImageMode(zoom > 1.0f);
    updatePreviewMode();
    ComKestoElectronicsT20FStaticTextField::syncStaticTextInView(mCntlr.currentView());
}

// Keeps exactly one of the two mode buttons on; without a frame view that is the crop button.
void ZQPrescanPanel::updatePreviewMode() {
    const bool drag = previewFrameView != nullptr && previewFrameView->dragImageMode();
    SetItemIntValue(toolView, kTagDragImageMode, drag ? 1 : 0);
    SetItemIntValue(toolView, kTagCropMode, drag ? 0 : 1);
}

// Sets the check box in both modes, so switching between them shows the same state. Only the value
// 1 counts as on.
void ZQPrescanPanel::updatePrescanControls() {
    const int on = GetCapSIntValue(mCntlr.settings(), CCAP_KDI_PRESCAN) == 1 ? 1 : 0;
    SetItemIntValue(mCntlr.simpleModeView(), kTagPrescanBox, on);
    SetItemIntValue(mCntlr.advanceModeView(), kTagPrescanBox, on);
}

// ---------------------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------------------

void ZQPrescanPanel::changePreviewZoom(int tag) {
    ComKestoElectronicsT20ZQPreviewFrameView* view = previewFrameView;
    if (view == nullptr) return;
    // Any tag other than Zoom In steps down.
    const int zoom = zqpreview::steppedZoom(view->zoomRatio(), tag == kTagZoomIn ? 1 : -1);
    view->setZoomRatio(static_cast<float>(zoom));
    view->update();
    // At the smallest zoom the drag button is greyed by syncPrescanUI(), so the mode must not stay
    // on.
    if (zoom == zqpreview::kMinZoom) view->setDragImageMode(false);
    updatePreviewMode();
    mCntlr.syncPrescanUI();
}

void ZQPrescanPanel::changePreviewMode(int tag) {
    if (previewFrameView != nullptr) previewFrameView->setDragImageMode(tag == kTagDragImageMode);
    updatePreviewMode();
    mCntlr.syncPrescanUI();
}

// Reads the box of the current view, stores the choice in the settings and then refreshes the
// panels from there. The store has to come first, because syncPrescanUI() reads prescan from the
// settings and not from the box.
void ZQPrescanPanel::changePrescanControls() {
    const int v = GetItemIntValue(mCntlr.currentView(), kTagPrescanBox) != 0 ? 1 : 0;
    if (v == 1 && GetCapSIntValue(mCntlr.settings(), CCAP_KDI_DETECTPAGETYPE) != 0 && !mCntlr.confirmPrescanWithColorDetect()) {
        // The setting has not been written yet, so clearing the check mark undoes everything.
        SetItemIntValue(mCntlr.currentView(), kTagPrescanBox, 0);
        return;
    }
    SetCapSIntValue(mCntlr.settings(), CCAP_KDI_PRESCAN, v);
    // Switching prescan off in simple mode also resets brightness and contrast for front and back
    // and the text enhancement values. In advanced mode they are kept.
    if (v == 0 && mCntlr.isSimpleMode()) {
        for (uint16_t capId : {ICAP_BRIGHTNESS, kdBackSideCap(ICAP_BRIGHTNESS), CCAP_KDIM_BACKBRIGHTNESSENABLED,
                               ICAP_CONTRAST, kdBackSideCap(ICAP_CONTRAST), CCAP_KDIM_BACKCONTRASTENABLED,
                               CCAP_KDI_TEXTENHANCE_BRIGHTNESS, CCAP_KDI_TEXTENHANCE_CONTRAST})
            ResetCapValue(mCntlr.settings(), capId);
    }
    mCntlr.basic().buildColorModeControls();
    mCntlr.basic().updateColorModeControls();
    mCntlr.basic().changeColorModeControls(nullptr);
    mCntlr.basic().syncBasicSettingUI();
    mCntlr.tone().syncToneSettingUI();
    mCntlr.syncPrescanUI();
    mCntlr.enhance().changeFavoriteControls(nullptr);
}

// ---------------------------------------------------------------------------------------
// Layout: the scan-area strip and the preview area
// ---------------------------------------------------------------------------------------

void ZQPrescanPanel::showScanAreaSettingView(bool show, bool animate) {
    // The strip's parent is the state: in the box it is shown, on the holder it is put away. A
    // call that asks for the present state changes nothing, and neither does one made while the
    // box, the preview or the strip is missing.
    QWidget* box = previewFrameBox;
    QWidget* preview = previewFrame;
    QWidget* strip = scanAreaSettingView;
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
    const QRectF bb = b.translated(-1, -1);
    const double s = strip->height();
    const bool inBox = strip->parentWidget() == box;
    // Movement makes sense only when the box stands in the visible main window; otherwise the
    // views go straight to their final places.
    const bool animated = animate && box->window() != nullptr && box->window()->isVisible() &&
                          mCntlr.mainWindow() != nullptr && box->window() == mCntlr.mainWindow();

    if (show && !inBox) {
        if (!animated) {
            // In a box 400 high with a strip of 60, the preview becomes 340 high and the strip
            // takes the 60 at the bottom.
            place(preview, QRectF(bb.x(), bb.y() + s, bb.width(), bb.height() - s));
            strip->setParent(box);
            place(strip, QRectF(b.x(), b.y(), b.width(), s));
            strip->show();
            return;
        }
        // Starting position of the animation: the preview fills the box and the strip lies just
        // below its lower edge, at -s. Both then move up together by the strip's height.
        place(preview, bb);
        strip->setParent(box);
        place(strip, QRectF(b.x(), b.y() - s, b.width(), s));
        // setParent() hides a widget, so it has to be shown again after each move to another
        // parent.
        strip->show();
        const QRectF p = upFrame(preview);
        AnimateFrames({{preview, zqpreview::flipRect(QRectF(p.x(), p.y() + s, p.width(), p.height() - s), boxHeight).toRect()},
                       {strip, zqpreview::flipRect(QRectF(b.x(), b.y(), b.width(), s), boxHeight).toRect()}});
        return;
    }
    if (!show && inBox) {
        if (!animated) {
            strip->hide();
            strip->setParent(views);
            place(preview, bb);
            return;
        }
        // The strip slides down by its own height while the preview grows over the room it leaves.
        // It changes its parent only afterwards, in animationDidEnd(), because it has to be seen
        // while it moves.
        const QRectF f = upFrame(strip);
        AnimateFrames({{preview, zqpreview::flipRect(bb, boxHeight).toRect()},
                       {strip, zqpreview::flipRect(QRectF(f.x(), f.y() - f.height(), f.width(), f.height()), boxHeight).toRect()}});
        animationDidEnd();
    }
}

// Parks the strip on the holder again. The parent is checked once more, since events handled
// during the animation may already have moved the strip.
void ZQPrescanPanel::animationDidEnd() {
    if (scanAreaSettingView != nullptr && scanAreaSettingView->parentWidget() == previewFrameBox) {
        scanAreaSettingView->hide();
        scanAreaSettingView->setParent(views);
    }
}

// The other views of the window keep their place against its right edge while it grows or
// shrinks on its left side. The window lays them out itself: its layout's left inset grows by
// the preview area's width (moving the views alone would last only until the layout ran, and
// the preview would be drawn over the settings).
void ZQPrescanPanel::shiftWindowContent(int dx) {
    QWidget* window = mCntlr.mainWindow();
    if (window == nullptr || dx == 0) return;
    if (QLayout* layout = window->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setLeft(std::max(0, margins.left() + dx));
        layout->setContentsMargins(margins);
        // Runs the layout now and not at the next event, so sizes and positions read after this
        // call already include the new inset.
        layout->activate();
        return;
    }
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The box and the tool view are placed by showPreviewArea() itself, and child windows such
        // as dialogs have positions of their own on the screen.
        if (child == previewFrameBox || child == toolView || child->isWindow()) continue;
        child->move(child->x() + dx, child->y());
    }
}

// The left inset of the window's own layout, without the preview area's share.
int ZQPrescanPanel::baseLeftInset() const {
    // With a left margin of 322 and a preview area of 310 the layout's own inset is 12. This holds
    // only while previewAreaWidth matches what shiftWindowContent() last added, so it must be read
    // before hiding resets that width to 0.
    QWidget* window = mCntlr.mainWindow();
    if (window == nullptr || window->layout() == nullptr) return 0;
    return window->layout()->contentsMargins().left() - previewAreaWidth;
}

// The preview area's views follow the window as views with autoresizing do: the box keeps its
// distances to the window's top and bottom edges, the preview fills the box above the
// scan-area strip.
void ZQPrescanPanel::followWindowResize() {
    QWidget* window = mCntlr.mainWindow();
    QWidget* box = previewFrameBox;
    if (window == nullptr || box == nullptr || box->parentWidget() != window) return;
    // Window height less the distances to top and bottom: 700 - 40 - 20 gives 640. A window too
    // small for both gives 0 and no negative height. The resize then starts layOutBox() through
    // the box's own follower.
    const int height = std::max(0, window->height() - box->y() - previewBoxFrame.y());
    if (height != box->height()) box->resize(box->width(), height);
}

void ZQPrescanPanel::layOutBox() {
    QWidget* box = previewFrameBox;
    QWidget* preview = previewFrame;
    if (box == nullptr || preview == nullptr) return;
    const QRect inner = QRect(QPoint(0, 0), box->size()).translated(-1, -1);
    QWidget* strip = scanAreaSettingView;
    // isVisibleTo() asks whether the strip would show once the box does, so the room for it is
    // kept even while the box itself is hidden.
    if (strip != nullptr && strip->parentWidget() == box && strip->isVisibleTo(box)) {
        const int s = strip->height();
        preview->setGeometry(inner.x(), inner.y(), inner.width(), inner.height() - s);
        strip->setGeometry(0, box->height() - s, box->width(), s);
    } else {
        preview->setGeometry(inner);
    }
}

// Widens the window to the left for the preview area, or takes that part away again. The parent of
// the box tells which state holds, so repeated calls do not widen the window twice. The right edge
// stays where it is in both directions, apart from what fitWindowToScreen() changes after showing.
void ZQPrescanPanel::showPreviewArea(bool show, bool adjustFrame) {
    QWidget* window = mCntlr.mainWindow();
    QWidget* box = previewFrameBox;
    if (window == nullptr || box == nullptr) return;
    const bool inWindow = box->parentWidget() == window;
    const QRect w = window->geometry();
    const int maxH = window->maximumHeight();
    const int minH = window->minimumHeight();

    if (show && !inWindow) {
        const QRect p = previewBoxFrame;  // bottom-up, kept from when the box was last in the window
        // A box at x 8 with width 300 needs 8 + 300 + 2 = 310 pixels on the left.
        const int d = p.x() + p.width() + 2;
        // The limits are opened before the geometry is set: hiding fixes the window to one width,
        // and setGeometry() could not go beyond that maximum.
        window->setMaximumSize(QWIDGETSIZE_MAX, maxH);
        window->setMinimumSize(std::max(0, minWindowWidth), minH);
        // Moving left by d and widening by d leaves the right edge in place.
        window->setGeometry(w.x() - d, w.y(), w.width() + d, w.height());
        previewAreaWidth = d;
        shiftWindowContent(d);
        // The settings keep the room they need beside the preview: at the set-up's minimum
        // width alone the preview would squeeze them over one another.
        if (window->layout() != nullptr)
            window->setMinimumSize(std::max(window->minimumWidth(), window->layout()->totalMinimumSize().width()), minH);
        // The height follows from the window as it is now: 700 high with 40 above and 20 below
        // gives 640.
        const int height = w.height() - (previewFramePos + p.y());
        const QRectF boxUp(p.x(), p.y(), p.width(), height);
        box->setParent(window);
        box->setGeometry(zqpreview::flipRect(boxUp, w.height()).toRect());
        box->show();
        if (toolView != nullptr) {
            // Bottom-up, the tool view stands on the upper edge of the box with a gap of 2 pixels.
            const QRectF toolUp(p.x(), p.y() + height + kToolViewGap, toolView->width(), toolView->height());
            toolView->setParent(window);
            toolView->setGeometry(zqpreview::flipRect(toolUp, w.height()).toRect());
            toolView->show();
        }
        if (adjustFrame) fitWindowToScreen();
        return;
    }
    if (!show && inWindow) {
        // The frame is saved while the box still stands in the window, since the next showing
        // starts from it.
        const QRectF boxUp = zqpreview::flipRect(QRectF(box->geometry()), w.height());
        previewBoxFrame = boxUp.toRect();
        box->hide();
        box->setParent(views);
        if (toolView != nullptr) {
            toolView->hide();
            toolView->setParent(views);
        }
        previewFramePos = static_cast<int>(w.height() - (boxUp.height() + boxUp.y()));
        QTabWidget* tab = mCntlr.settingModeTab();
        // The window loses what lies left of the settings, less its layout's own inset, which
        // stays (cutting it too would narrow the window by the inset at every hide).
        const int inset = baseLeftInset();
        // With the tab at x 322 and an inset of 12, 310 pixels are cut off on the left. Without a
        // tab nothing is cut.
        const int tabX = tab != nullptr ? tab->x() - inset : 0;
        const int nw = w.width() - tabX;
        // The minimum has to come down first, or it would stop the window from shrinking to the
        // new width.
        window->setMinimumSize(std::min(nw, window->minimumWidth()), minH);
        window->setGeometry(w.x() + tabX, w.y(), nw, w.height());
        // Comes before previewAreaWidth is cleared, so margin and recorded width are reduced by
        // the same step.
        shiftWindowContent(-tabX);
        previewAreaWidth = 0;
        // Equal minimum and maximum hold the width fixed while no preview is shown; the height
        // keeps its earlier limits.
        window->setMaximumSize(nw, maxH);
        window->setMinimumSize(nw, minH);
    }
}

// Keeps the grown window on the main screen's visible part, worked out bottom-up as the
// screen's coordinates run there.
void ZQPrescanPanel::fitWindowToScreen() {
    QWidget* window = mCntlr.mainWindow();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (window == nullptr || screen == nullptr) return;
    const double screenHeight = screen->geometry().height();
    const QRectF v = zqpreview::flipRect(QRectF(screen->availableGeometry()), screenHeight);
    QRectF f = zqpreview::flipRect(QRectF(window->geometry()), screenHeight);
    // A window that reaches past the left or lower edge is moved inside first, and the
    // intersection then cuts off only what is still too large. Bottom-up, moveTop() sets the lower
    // edge: -50 becomes 0 when the visible part starts at 0.
    f.moveLeft(std::max(f.x(), v.x()));
    f.moveTop(std::max(f.y(), v.y()));
    QRectF r = v.intersected(f);
    // Cutting may have gone below the window's minimum size, so that size is restored here even if
    // the window then reaches past the screen.
    r.setWidth(std::max<double>(r.width(), window->minimumWidth()));
    r.setHeight(std::max<double>(r.height(), window->minimumHeight()));
    // If the restored height passes the upper end of the visible part, the window is moved down so
    // that its top edge stays in reach.
    if (r.y() + r.height() > v.y() + v.height()) r.moveTop(v.y() + v.height() - r.height());
    window->setGeometry(zqpreview::flipRect(r, screenHeight).toRect());
}
