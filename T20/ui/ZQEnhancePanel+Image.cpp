// The settings window controller: the image enhancement palette, and what the image,
// preference, information, maintenance and favourite windows share (loading them, the
// preferences file, the scanner and the alerts).
#include "ui/ZQEnhancePanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>

#include "CapValueFunctions.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQEnhanceAlert.h"
#include "ui/ZQEnhanceControls.h"

namespace {

// Tags of the image palette and the mode views.
constexpr int kTagEdgeEmphasis = +ZQTag::EdgeEmphasis;
constexpr int kTagImageRotate = +ZQTag::ImageRotate;
constexpr int kTagInverse = +ZQTag::Inverse;
// Both mode views have a control with this tag, so a lookup has to name the right container.
constexpr int kTagRecognizeDirection = +ZQTag::TextDirection;
constexpr int kTagBleedThrough = +ZQTag::BleedThrough;
constexpr int kTagBleedThroughThreshold = +ZQTag::BleedThroughThreshold;
constexpr int kTagColorSaturation = +ZQTag::ColorSaturation;
constexpr int kTagRemoveShadow = +ZQTag::RemoveShadow;
constexpr int kTagDropOutFront = +ZQTag::ColorDropOutFront;
constexpr int kTagDropOutBack = +ZQTag::ColorDropOutBack;
constexpr int kTagEPubFilter = +ZQTag::EPubFilter;
// This button is found in the advanced mode view and the next one in the main window, not in the
// palette itself.
constexpr int kTagImagePaletteButton = +ZQTag::ImagePaletteButton;
constexpr int kTagInfoToolButton = +ZQTag::Info;

// The drop-out pop-ups' last item stands for colour enhancement.
constexpr int kDropOutColorEnhanceIndex = 4;

// The edge emphasis pop-up shows the capability's value as its index, and the value is the
// image library's edge kernel level: 0 is no level (the edge step refuses it, so the page
// would fail), and colour pages take levels 1 to 5 only, so the pop-up offers 1 to 5.
constexpr int kEdgeEmphasisNoLevelIndex = 0;

// The e-book filter pop-up shows the capability's value as its index, and the driver gets
// that value less one, 0 meaning off: index 0 would send -1, so it is no choice.
constexpr int kEPubFilterNoSettingIndex = 0;

// Reading and writing build the file's path from this one identifier, so both reach the same file.
const QString kDataSourcePreferencesIdentifier = QStringLiteral("com.kestoElectronics.t20");

int SenderTag(const QWidget* sender) { return sender != nullptr ? sender->property("tag").toInt() : 0; }

// Pop-ups that show "on" at index 0 and "off" at index 1 for a capability where 0 is off.
int OnOffIndexFor(int32_t value) { return value == 0 ? 1 : 0; }
// Any index but 0 counts as off, including -1 for no selection. Going through both functions
// reduces a value to 0 or 1: a stored 2 shows at index 0, which is written back as 1.
int32_t ValueForOnOffIndex(int index) { return index == 0 ? 1 : 0; }

// Toggles the palette. One that is already visible but covered is hidden, not raised.
void ShowOrHidePalette(QWidget* palette) {
    if (palette == nullptr) return;
    if (palette->isVisible()) {
        palette->hide();
        return;
    }
    palette->show();
    palette->raise();
    palette->activateWindow();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Windows of this concern
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::loadEnhanceWindows() {
    // The flag is set before the loading starts, so a nested call made while the windows are being
    // set up returns instead of loading them twice.
    if (windowsLoaded) return;
    windowsLoaded = true;
    // Windows are recognised by object name. A missing one leaves its member unset, which is why
    // the code below and the wiring check several of them for null.
    for (QWidget* window : mHost.loadPanelNib(QStringLiteral("KestZQUI+Enhance"))) {
        const QString name = window->objectName();
        if (name == QLatin1String("mImagePalette")) imagePalette = window;
        else if (name == QLatin1String("mPreferencePalette")) preferencePalette = window;
        else if (name == QLatin1String("mInfoPanel")) infoPanel = window;
        else if (name == QLatin1String("mMaintenancePanel")) maintenancePanel = window;
        else if (name == QLatin1String("mFavoritePanel")) favoritePanel = window;
        else if (name == QLatin1String("mScannerInfoView")) scannerInfoView = window;
        else if (name == QLatin1String("mPadCountView")) padCountView = window;
        else if (name == QLatin1String("mEnhanceSimpleView")) simpleView = window;
        else if (name == QLatin1String("mEnhanceAdvanceView")) advanceView = window;
    }
    // Tool windows stay above the window they belong to. Changing the flag hides a visible widget,
    // so it is done here, before either palette is first shown.
    for (QWidget* palette : {imagePalette, preferencePalette}) {
        if (palette != nullptr) palette->setWindowFlag(Qt::Tool, true);
    }
    if (maintenancePanel != nullptr)
        maintenanceTextView = maintenancePanel->findChild<QWidget*>(QStringLiteral("mMaintenanceTextView"));
    // The other items have to keep their positions, because the update and change methods use the
    // capability's value directly as the index.
    ZQEnhanceWithholdItem(imagePalette, kTagEdgeEmphasis, kEdgeEmphasisNoLevelIndex);
    ZQEnhanceWithholdItem(imagePalette, kTagEPubFilter, kEPubFilterNoSettingIndex);
    mHost.insertPanel(mHost.simpleModeView(), simpleView);
    mHost.insertPanel(mHost.advanceModeView(), advanceView);

    // Image palette and the text-direction boxes.
    auto wire = [this](QWidget* container, int tag, void (ZQEnhancePanel::*change)(QWidget*)) {
        ZQEnhanceConnect(container, tag, [this, change](QWidget* sender) { (this->*change)(sender); });
    };
    using C = ZQEnhancePanel;
    wire(imagePalette, kTagEdgeEmphasis, &C::changeEdgeEmphasisControls);
    wire(imagePalette, kTagImageRotate, &C::changeImageRotateControls);
    wire(imagePalette, kTagInverse, &C::changeInverseControls);
    // The switch and the threshold share one handler, which tells them apart by the sender's tag.
    // The two drop-out pop-ups do the same for front and back.
    wire(imagePalette, kTagBleedThrough, &C::changeBleedThroughControls);
    wire(imagePalette, kTagBleedThroughThreshold, &C::changeBleedThroughControls);
    wire(imagePalette, kTagColorSaturation, &C::changeColorSaturationControls);
    wire(imagePalette, kTagRemoveShadow, &C::changeRemoveShadowControls);
    wire(imagePalette, kTagDropOutFront, &C::changeColorDropOutControls);
    wire(imagePalette, kTagDropOutBack, &C::changeColorDropOutControls);
    wire(imagePalette, kTagEPubFilter, &C::changeEPubFilterControls);
    wire(simpleView, kTagRecognizeDirection, &C::changeRecognizeDirectionDetectControls);
    wire(advanceView, kTagRecognizeDirection, &C::changeRecognizeDirectionDetectControls);
    wire(advanceView, kTagImagePaletteButton, &C::showHideImagePalette);
    wire(mainWindow(), kTagInfoToolButton, &C::showScannerInformationPanel);
    // These two calls use the window members, so they come after the loop that fills them.
    wireExtraControls();
    wireFavoriteControls();

    // The scanner information of the window's set-up; read here when the set-up has none.
    scannerInfo = mScanner.scannerInfo();
    QVariantMap info;
    // The scanner is asked only when the set-up has no information. If it gives none, scannerInfo
    // stays empty.
    if (scannerInfo.isEmpty() && mScanner.enhanceGetScannerInfo(&info)) scannerInfo = info;
}

// ---------------------------------------------------------------------------------------
// Image enhancement
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::initImageEnhanceUI() {
    // Fills the controls from the settings and then sets which are enabled. In simple mode the
    // palette updates return at once, and only the text-direction boxes are set.
    loadEnhanceWindows();
    updateEPubFilterControls();
    updateEdgeEmphasisControls();
    updateImageRotateControls();
    updateInverseControls();
    updateColorSaturationControls();
    updateRemoveShadowControls();
    updateRecognizeDirectionDetectControls();
    updateBleedThroughControls();
    updateColorDropOutControls();
    syncImageEnhanceUI();
}

void ZQEnhancePanel::syncImageEnhanceUI() {
    const bool preview = mPreview.hasScanImage();
    // The text-direction box is the one control here that exists in both modes, so it is handled
    // before simple mode returns. A scanned image in the preview disables it, as it does the
    // palette's controls below.
    SetItemEnabled(currentView(), kTagRecognizeDirection, !preview);
    if (isSimpleMode()) return;

    // The values follow TWAIN's pixel types: 0 is black and white, 1 is grey and 2 is RGB colour.
    const int32_t pixelType = GetCapSIntValue(settings(), ICAP_PIXELTYPE);
    // Text enhancement counts only for black and white. Its capability may still be set with
    // another pixel type and then locks nothing.
    const bool textEnhance = pixelType == 0 && GetCapSIntValue(settings(), CCAP_KDI_TEXTENHANCE) != 0;
    const bool detectPageType = GetCapSIntValue(settings(), CCAP_KDI_DETECTPAGETYPE) != 0;
    const int32_t pageTypeMode = GetCapSIntValue(settings(), CCAP_KDI_DETECTPAGETYPE_MODE);

    SetItemEnabled(imagePalette, kTagEdgeEmphasis, !preview && !textEnhance);
    // Manual rotation is open only while the direction is not recognised automatically.
    SetItemEnabled(imagePalette, kTagImageRotate,
                   !preview && GetCapSIntValue(settings(), CCAP_KDI_RECOGNIZE_DIRECTION) == 0);
    // With page type detection the pixel type alone does not decide, so inverting is offered for
    // any pixel type.
    SetItemEnabled(imagePalette, kTagInverse, !preview && (pixelType == 0 || detectPageType));
    const bool bleedThrough = !preview && !textEnhance && !detectPageType;
    SetItemEnabled(imagePalette, kTagBleedThrough, bleedThrough);
    // The threshold needs everything the switch needs, and bleed-through turned on as well.
    SetItemEnabled(imagePalette, kTagBleedThroughThreshold,
                   bleedThrough && GetCapSIntValue(settings(), CCAP_KDI_BLEEDTHROUGH) != 0);
    // Drop-out is closed for colour pages and while the page type is detected; both sides follow
    // the same rule.
    const bool dropOut = !preview && pixelType != 2 && !detectPageType;
    SetItemEnabled(imagePalette, kTagDropOutFront, dropOut);
    SetItemEnabled(imagePalette, kTagDropOutBack, dropOut);
    // Without detection, grey and colour pages allow saturation. With detection only the mode
    // counts: mode 1 enables it even for pixel type 0, while any other mode disables it even for
    // pixel type 2.
    SetItemEnabled(imagePalette, kTagColorSaturation,
                   !preview && ((!detectPageType && (pixelType == 1 || pixelType == 2)) ||
                                (detectPageType && pageTypeMode == 1)));
    SetItemEnabled(imagePalette, kTagRemoveShadow, !preview);
    // The palette can be opened from this button only while there is no scanned image in the
    // preview.
    SetItemEnabled(mHost.advanceModeView(), kTagImagePaletteButton, !preview);
    SetItemEnabled(imagePalette, kTagEPubFilter, !preview && !detectPageType && pixelType == 0);
    ZQEnhanceSyncStaticLabels(imagePalette);
}

void ZQEnhancePanel::updateEdgeEmphasisControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(imagePalette, kTagEdgeEmphasis, GetCapSIntValue(settings(), CCAP_KDI_EDGEEMPHASIS));
}

void ZQEnhancePanel::changeEdgeEmphasisControls(QWidget* sender) {
    // The sender's tag finds the control in the palette, and its index is stored unchanged as the
    // value.
    SetCapSIntValue(settings(), CCAP_KDI_EDGEEMPHASIS, GetItemIntValue(imagePalette, SenderTag(sender)));
    // The null sender clears the favourite name, as the settings no longer match the favourite
    // they came from. The other change methods end the same way.
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateImageRotateControls() {
    if (isSimpleMode()) return;
    // The capability counts from 1 and the pop-up from 0: value 1 shows at index 0, and choosing
    // index 3 stores 4. The change method adds the 1 back.
    ZQEnhanceSetValue(imagePalette, kTagImageRotate, GetCapSIntValue(settings(), CCAP_KDI_DATAORIENTATION) - 1);
}

void ZQEnhancePanel::changeImageRotateControls(QWidget* sender) {
    SetCapSIntValue(settings(), CCAP_KDI_DATAORIENTATION, GetItemIntValue(imagePalette, SenderTag(sender)) + 1);
    // Sent after the new orientation is stored, so listeners that read the settings find it there.
    emit areaOutdated();
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateInverseControls() {
    if (isSimpleMode()) return;
    // The pop-up lists "on" first, so the value has to be turned round: 0 shows at index 1,
    // anything else at index 0.
    ZQEnhanceSetValue(imagePalette, kTagInverse, OnOffIndexFor(GetCapSIntValue(settings(), CCAP_KDI_REVERSESCANTYPE)));
}

void ZQEnhancePanel::changeInverseControls(QWidget* sender) {
    SetCapSIntValue(settings(), CCAP_KDI_REVERSESCANTYPE, ValueForOnOffIndex(GetItemIntValue(imagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateRecognizeDirectionDetectControls() {
    // There is no check for simple mode here, because both modes show this setting.
    const int32_t value = GetCapSIntValue(settings(), CCAP_KDI_RECOGNIZE_DIRECTION);
    // Both mode views carry the box; the hidden one is shown again only after a reset.
    ZQEnhanceSetValue(simpleView, kTagRecognizeDirection, value);
    ZQEnhanceSetValue(advanceView, kTagRecognizeDirection, value);
}

void ZQEnhancePanel::changeRecognizeDirectionDetectControls(QWidget* sender) {
    // May be called without a sender; the box is then looked up by its usual tag.
    const int tag = sender != nullptr ? SenderTag(sender) : kTagRecognizeDirection;
    // The value is read from the view in use, and the update below copies it to the box in the
    // other view.
    SetCapSIntValue(settings(), CCAP_KDI_RECOGNIZE_DIRECTION, GetItemIntValue(currentView(), tag));
    updateRecognizeDirectionDetectControls();
    // Manual rotation depends on this setting, so the palette is synced after the value is stored.
    syncImageEnhanceUI();
    emit areaControlsChanged();
    syncPreferencePalette();
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateBleedThroughControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(imagePalette, kTagBleedThrough, OnOffIndexFor(GetCapSIntValue(settings(), CCAP_KDI_BLEEDTHROUGH)));
    ZQEnhanceSetValue(imagePalette, kTagBleedThroughThreshold,
                      GetCapSIntValue(settings(), CCAP_KDI_BLEEDTHROUGH_THRESHOLD));
}

void ZQEnhancePanel::changeBleedThroughControls(QWidget* sender) {
    // Only the control that was used is stored, so switching bleed-through off keeps the threshold
    // for the next time.
    if (SenderTag(sender) == kTagBleedThroughThreshold) {
        SetCapSIntValue(settings(), CCAP_KDI_BLEEDTHROUGH_THRESHOLD, GetItemIntValue(imagePalette, kTagBleedThroughThreshold));
    } else {
        SetCapSIntValue(settings(), CCAP_KDI_BLEEDTHROUGH,
                        ValueForOnOffIndex(GetItemIntValue(imagePalette, kTagBleedThrough)));
    }
    // The threshold is enabled or disabled to follow the switch just changed.
    syncImageEnhanceUI();
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateColorSaturationControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(imagePalette, kTagColorSaturation, OnOffIndexFor(GetCapSIntValue(settings(), CCAP_KDI_COLORSATURATION)));
}

void ZQEnhancePanel::changeColorSaturationControls(QWidget* sender) {
    SetCapSIntValue(settings(), CCAP_KDI_COLORSATURATION, ValueForOnOffIndex(GetItemIntValue(imagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateRemoveShadowControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(imagePalette, kTagRemoveShadow, OnOffIndexFor(GetCapSIntValue(settings(), CCAP_KDI_REMOVESHADOW)));
}

void ZQEnhancePanel::changeRemoveShadowControls(QWidget* sender) {
    SetCapSIntValue(settings(), CCAP_KDI_REMOVESHADOW, ValueForOnOffIndex(GetItemIntValue(imagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateColorDropOutControls() {
    if (isSimpleMode()) return;
    // Each side has its own pair of capabilities, and kdBackSideCap turns the front side's number
    // into the back side's.
    for (const bool back : {false, true}) {
        const uint16_t dropOut = back ? kdBackSideCap(CCAP_KDI_DROPOUT) : CCAP_KDI_DROPOUT;
        const uint16_t enhance = back ? kdBackSideCap(CCAP_KDI_COLORENHANCE) : CCAP_KDI_COLORENHANCE;
        // One pop-up shows two capabilities, with colour enhancement taking precedence. If it is
        // on, index 4 is shown whatever the drop-out value is; otherwise the drop-out value is the
        // index.
        const int index = GetCapSIntValue(settings(), enhance) != 0 ? kDropOutColorEnhanceIndex
                                                                    : GetCapSIntValue(settings(), dropOut);
        ZQEnhanceSetValue(imagePalette, back ? kTagDropOutBack : kTagDropOutFront, index);
    }
}

void ZQEnhancePanel::changeColorDropOutControls(QWidget* sender) {
    const bool back = SenderTag(sender) == kTagDropOutBack;
    const uint16_t dropOut = back ? kdBackSideCap(CCAP_KDI_DROPOUT) : CCAP_KDI_DROPOUT;
    const uint16_t enhance = back ? kdBackSideCap(CCAP_KDI_COLORENHANCE) : CCAP_KDI_COLORENHANCE;
    const int index = GetItemIntValue(imagePalette, back ? kTagDropOutBack : kTagDropOutFront);
    // Both capabilities are written each time, so that this pop-up never leaves the two on
    // together. Index 4 stores drop-out 0 and enhancement 1; index 2 stores drop-out 2 and
    // enhancement 0.
    if (index == kDropOutColorEnhanceIndex) {
        SetCapSIntValue(settings(), dropOut, 0);
        SetCapSIntValue(settings(), enhance, 1);
    } else {
        SetCapSIntValue(settings(), dropOut, index);
        SetCapSIntValue(settings(), enhance, 0);
    }
    syncImageEnhanceUI();
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateEPubFilterControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(imagePalette, kTagEPubFilter, GetCapSIntValue(settings(), CCAP_KDI_EPUBFILTER));
}

void ZQEnhancePanel::changeEPubFilterControls(QWidget* sender) {
    // The index is stored as it is, to match the update method; the value is not reduced by one
    // here.
    SetCapSIntValue(settings(), CCAP_KDI_EPUBFILTER, GetItemIntValue(imagePalette, SenderTag(sender)));
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::showHideImagePalette(QWidget*) { ShowOrHidePalette(imagePalette); }

// ---------------------------------------------------------------------------------------
// The preferences file
// ---------------------------------------------------------------------------------------

bool ZQEnhancePanel::readPreferences(QVariantMap* preferences) {
    const std::optional<QVariantMap> read =
        kd::PropertyList::readDictionary(kd::UserDefaults::pathForIdentifier(kDataSourcePreferencesIdentifier));
    // On failure the caller's map is left untouched. Callers can thus start with an empty map, or
    // keep an earlier one when a second read fails.
    if (!read || preferences == nullptr) return false;
    *preferences = *read;
    return true;
}

// The given map becomes the whole dictionary of the file, so a caller has to pass the keys it
// wants to keep as well. That is why the favourite panel reads the file first and replaces only
// its own key.
bool ZQEnhancePanel::writePreferences(const QVariantMap& preferences) {
    return kd::PropertyList::writeDictionary(kd::UserDefaults::pathForIdentifier(kDataSourcePreferencesIdentifier),
                                             preferences);
}
