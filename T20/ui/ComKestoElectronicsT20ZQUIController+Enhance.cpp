// The settings window controller: the image enhancement palette, and what the image,
// preference, information, maintenance and favourite windows share (loading them, the
// preferences file, the scanner and the alerts).
#include "ui/ComKestoElectronicsT20ZQUIController.h"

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
// The unary plus yields a value that converts to int, the type in which SenderTag returns a
// control's tag for comparison.
constexpr int kTagImageRotate = +ZQTag::ImageRotate;
constexpr int kTagInverse = +ZQTag::Inverse;
constexpr int kTagRecognizeDirection = +ZQTag::TextDirection;
constexpr int kTagBleedThrough = +ZQTag::BleedThrough;
constexpr int kTagBleedThroughThreshold = +ZQTag::BleedThroughThreshold;
constexpr int kTagColorSaturation = +ZQTag::ColorSaturation;
constexpr int kTagRemoveShadow = +ZQTag::RemoveShadow;
constexpr int kTagDropOutFront = +ZQTag::ColorDropOutFront;
constexpr int kTagDropOutBack = +ZQTag::ColorDropOutBack;
constexpr int kTagEPubFilter = +ZQTag::EPubFilter;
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

// Both enhanceReadPreferences and enhanceWritePreferences build their path from this identifier,
// so they work on the same file.
const QString kDataSourcePreferencesIdentifier = QStringLiteral("com.kestoElectronics.t20");

// A null sender and a sender without a "tag" property both give 0; handlers that compare the
// result with one tag then take their other branch.
int SenderTag(const QWidget* sender) { return sender != nullptr ? sender->property("tag").toInt() : 0; }

// Pop-ups that show "on" at index 0 and "off" at index 1 for a capability where 0 is off.
int OnOffIndexFor(int32_t value) { return value == 0 ? 1 : 0; }
// Reverses OnOffIndexFor: index 0 stores 1 and every other index stores 0. The pair keeps only on
// and off, so a capability holding 2 shows index 0 and would be stored again as 1.
int32_t ValueForOnOffIndex(int index) { return index == 0 ? 1 : 0; }

void ShowOrHidePalette(QWidget* palette) {
    if (palette == nullptr) return;
    // Qt counts a window as visible even when others cover it, so a call on a covered palette
    // hides it instead of bringing it forward.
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

void ComKestoElectronicsT20ZQUIController::loadEnhanceWindows() {
    // The flag is set before loading starts, so the windows are loaded and the controls connected
    // once only. A load that yields no windows is therefore not repeated on a later call.
    if (mEnhance->windowsLoaded) return;
    mEnhance->windowsLoaded = true;
    for (QWidget* window : loadPanelNib(QStringLiteral("KestZQUI+Enhance"))) {
        // The object names in the .ui file are the link to these fields; renaming a top-level
        // widget there leaves its field unassigned here.
        const QString name = window->objectName();
        if (name == QLatin1String("mImagePalette")) mEnhance->imagePalette = window;
        else if (name == QLatin1String("mPreferencePalette")) mEnhance->preferencePalette = window;
        else if (name == QLatin1String("mInfoPanel")) mEnhance->infoPanel = window;
        else if (name == QLatin1String("mMaintenancePanel")) mEnhance->maintenancePanel = window;
        else if (name == QLatin1String("mFavoritePanel")) mEnhance->favoritePanel = window;
        else if (name == QLatin1String("mScannerInfoView")) mEnhance->scannerInfoView = window;
        else if (name == QLatin1String("mPadCountView")) mEnhance->padCountView = window;
        else if (name == QLatin1String("mEnhanceSimpleView")) mEnhance->simpleView = window;
        else if (name == QLatin1String("mEnhanceAdvanceView")) mEnhance->advanceView = window;
    }
    // Changing window flags makes Qt hide a visible window, so this has to happen before a palette
    // is first shown.
    for (QWidget* palette : {mEnhance->imagePalette, mEnhance->preferencePalette}) {
        if (palette != nullptr) palette->setWindowFlag(Qt::Tool, true);
    }
    if (mEnhance->maintenancePanel != nullptr)
        mEnhance->maintenanceTextView = mEnhance->maintenancePanel->findChild<QWidget*>(QStringLiteral("mMaintenanceTextView"));
    ZQEnhanceWithholdItem(mEnhance->imagePalette, kTagEdgeEmphasis, kEdgeEmphasisNoLevelIndex);
    ZQEnhanceWithholdItem(mEnhance->imagePalette, kTagEPubFilter, kEPubFilterNoSettingIndex);
    // The panels go into the mode views before controls are looked up through those views:
    // syncImageEnhanceUI, for instance, finds the image palette button through advanceModeView,
    // not through the panel itself.
    insertPanel(simpleModeView(), mEnhance->simpleView);
    insertPanel(advanceModeView(), mEnhance->advanceView);

    // Image palette and the text-direction boxes.
    auto wire = [this](QWidget* container, int tag, void (ComKestoElectronicsT20ZQUIController::*change)(QWidget*)) {
        // Binds one member function to the control with the given tag. The handler gets the sender
        // and can read its tag, which lets one handler serve several controls.
        ZQEnhanceConnect(container, tag, [this, change](QWidget* sender) { (this->*change)(sender); });
    };
    using C = ComKestoElectronicsT20ZQUIController;
    wire(mEnhance->imagePalette, kTagEdgeEmphasis, &C::changeEdgeEmphasisControls);
    wire(mEnhance->imagePalette, kTagImageRotate, &C::changeImageRotateControls);
    wire(mEnhance->imagePalette, kTagInverse, &C::changeInverseControls);
    // The switch and its threshold share a handler, which tells them apart by the sender's tag.
    wire(mEnhance->imagePalette, kTagBleedThrough, &C::changeBleedThroughControls);
    wire(mEnhance->imagePalette, kTagBleedThroughThreshold, &C::changeBleedThroughControls);
    wire(mEnhance->imagePalette, kTagColorSaturation, &C::changeColorSaturationControls);
    wire(mEnhance->imagePalette, kTagRemoveShadow, &C::changeRemoveShadowControls);
    // Front and back share a handler too; the tag selects the side whose capabilities are written.
    wire(mEnhance->imagePalette, kTagDropOutFront, &C::changeColorDropOutControls);
    wire(mEnhance->imagePalette, kTagDropOutBack, &C::changeColorDropOutControls);
    wire(mEnhance->imagePalette, kTagEPubFilter, &C::changeEPubFilterControls);
    // The direction box exists once in each mode view, so both copies are connected to the same
    // handler.
    wire(mEnhance->simpleView, kTagRecognizeDirection, &C::changeRecognizeDirectionDetectControls);
    wire(mEnhance->advanceView, kTagRecognizeDirection, &C::changeRecognizeDirectionDetectControls);
    wire(mEnhance->advanceView, kTagImagePaletteButton, &C::showHideImagePalette);
    wire(mainWindow(), kTagInfoToolButton, &C::showScannerInformationPanel);
    wireExtraControls();
    wireFavoriteControls();

    // The scanner information of the window's set-up; read here when the set-up has none.
    mEnhance->scannerInfo = scannerInfo();
    QVariantMap info;
    // The scanner is asked only when the set-up supplied nothing; if that fails as well, the
    // stored information stays empty.
    if (mEnhance->scannerInfo.isEmpty() && enhanceGetScannerInfo(&info)) mEnhance->scannerInfo = info;
}

// ---------------------------------------------------------------------------------------
// Image enhancement
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::initImageEnhanceUI() {
    // Loading comes first because the update methods address the loaded palette and panels. The
    // updates then copy capabilities into the controls, and the final sync decides which of them
    // are enabled. In simple mode all the updates except the text-direction one return without
    // doing anything.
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

// Derives the enabled states from the stored capabilities, not from what the controls show, so a
// handler must write its capability before calling this. A scan image on display disables every
// control handled here.
void ComKestoElectronicsT20ZQUIController::syncImageEnhanceUI() {
    const bool preview = hasScanImage();
    // This comes before the simple-mode return because both mode views have a direction box.
    SetItemEnabled(currentView(), kTagRecognizeDirection, !preview);
    if (isSimpleMode()) return;

    const int32_t pixelType = GetCapSIntValue(mSettings, ICAP_PIXELTYPE);
    // Text enhancement counts only for black-and-white (pixel type 0). With pixel type 1 and the
    // capability still at 1, this is false and edge emphasis stays available.
    const bool textEnhance = pixelType == 0 && GetCapSIntValue(mSettings, CCAP_KDI_TEXTENHANCE) != 0;
    const bool detectPageType = GetCapSIntValue(mSettings, CCAP_KDI_DETECTPAGETYPE) != 0;
    const int32_t pageTypeMode = GetCapSIntValue(mSettings, CCAP_KDI_DETECTPAGETYPE_MODE);

    SetItemEnabled(mEnhance->imagePalette, kTagEdgeEmphasis, !preview && !textEnhance);
    // Manual rotation is available only while direction recognition is off, which is why the
    // direction handler calls this method again.
    SetItemEnabled(mEnhance->imagePalette, kTagImageRotate,
                   !preview && GetCapSIntValue(mSettings, CCAP_KDI_RECOGNIZE_DIRECTION) == 0);
    // Inversion needs black-and-white output, or page type detection, where the pixel type setting
    // does not decide alone.
    SetItemEnabled(mEnhance->imagePalette, kTagInverse, !preview && (pixelType == 0 || detectPageType));
    const bool bleedThrough = !preview && !textEnhance && !detectPageType;
    SetItemEnabled(mEnhance->imagePalette, kTagBleedThrough, bleedThrough);
    // The threshold needs everything the switch needs, and the switch itself must be on.
    SetItemEnabled(mEnhance->imagePalette, kTagBleedThroughThreshold,
                   bleedThrough && GetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH) != 0);
    // Drop-out is offered for black-and-white and grey output: pixel types 0 and 1 pass, 2 does
    // not, and page type detection rules it out for all of them.
    const bool dropOut = !preview && pixelType != 2 && !detectPageType;
    SetItemEnabled(mEnhance->imagePalette, kTagDropOutFront, dropOut);
    SetItemEnabled(mEnhance->imagePalette, kTagDropOutBack, dropOut);
    // Without detection, grey and colour qualify; with detection the pixel type is ignored and
    // only mode 1 qualifies. Pixel type 0 with detection on and mode 1 is enabled, while pixel
    // type 2 with detection on and mode 2 is disabled.
    SetItemEnabled(mEnhance->imagePalette, kTagColorSaturation,
                   !preview && ((!detectPageType && (pixelType == 1 || pixelType == 2)) ||
                                (detectPageType && pageTypeMode == 1)));
    SetItemEnabled(mEnhance->imagePalette, kTagRemoveShadow, !preview);
    // This button sits in the advanced view, not in the palette, hence the different container.
    SetItemEnabled(advanceModeView(), kTagImagePaletteButton, !preview);
    // Unlike inversion, which detection also allows, the e-book filter needs black-and-white
    // chosen with detection off.
    SetItemEnabled(mEnhance->imagePalette, kTagEPubFilter, !preview && !detectPageType && pixelType == 0);
    ZQEnhanceSyncStaticLabels(mEnhance->imagePalette);
}

void ComKestoElectronicsT20ZQUIController::updateEdgeEmphasisControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagEdgeEmphasis, GetCapSIntValue(mSettings, CCAP_KDI_EDGEEMPHASIS));
}

void ComKestoElectronicsT20ZQUIController::changeEdgeEmphasisControls(QWidget* sender) {
    // The pop-up's index is stored unchanged, so the order of its items is part of the
    // capability's meaning.
    SetCapSIntValue(mSettings, CCAP_KDI_EDGEEMPHASIS, GetItemIntValue(mEnhance->imagePalette, SenderTag(sender)));
    // Every change handler in this group ends with this call, after its capability has been
    // written; a new handler should keep that order.
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateImageRotateControls() {
    if (isSimpleMode()) return;
    // The capability counts from 1 and the pop-up from 0, so orientation 3 shows index 2.
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagImageRotate, GetCapSIntValue(mSettings, CCAP_KDI_DATAORIENTATION) - 1);
}

void ComKestoElectronicsT20ZQUIController::changeImageRotateControls(QWidget* sender) {
    // Undoes the shift made in updateImageRotateControls: index 2 is stored as orientation 3.
    SetCapSIntValue(mSettings, CCAP_KDI_DATAORIENTATION, GetItemIntValue(mEnhance->imagePalette, SenderTag(sender)) + 1);
    // A new orientation also resets the scan area, once the new value is in the settings.
    mBasic->resetScanArea();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateInverseControls() {
    if (isSimpleMode()) return;
    // The pop-up lists "on" first, so a stored 1 shows index 0 and a stored 0 shows index 1.
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagInverse, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_REVERSESCANTYPE)));
}

void ComKestoElectronicsT20ZQUIController::changeInverseControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_REVERSESCANTYPE, ValueForOnOffIndex(GetItemIntValue(mEnhance->imagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateRecognizeDirectionDetectControls() {
    // There is no simple-mode return here, unlike in the other update methods of this group,
    // because the box is present in both modes.
    const int32_t value = GetCapSIntValue(mSettings, CCAP_KDI_RECOGNIZE_DIRECTION);
    // Both mode views carry the box; the hidden one is shown again only after a reset.
    ZQEnhanceSetValue(mEnhance->simpleView, kTagRecognizeDirection, value);
    ZQEnhanceSetValue(mEnhance->advanceView, kTagRecognizeDirection, value);
}

void ComKestoElectronicsT20ZQUIController::changeRecognizeDirectionDetectControls(QWidget* sender) {
    // A null sender is allowed and stands for the direction box itself.
    const int tag = sender != nullptr ? SenderTag(sender) : kTagRecognizeDirection;
    // The value is read from the view in use, since the copy in the hidden view still holds the
    // old state until the update below.
    SetCapSIntValue(mSettings, CCAP_KDI_RECOGNIZE_DIRECTION, GetItemIntValue(currentView(), tag));
    updateRecognizeDirectionDetectControls();
    // Recognition switches the manual rotation control off or on, so the enabled states are worked
    // out again before the scan area and the preference palette follow.
    syncImageEnhanceUI();
    enhanceChangeScanAreaSettingControls();
    syncPreferencePalette();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateBleedThroughControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagBleedThrough, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH)));
    // The threshold is filled in even while bleed-through is off, so the stored level is already
    // shown when the switch is turned on.
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagBleedThroughThreshold,
                      GetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH_THRESHOLD));
}

void ComKestoElectronicsT20ZQUIController::changeBleedThroughControls(QWidget* sender) {
    // Only the threshold's own tag selects this branch; any other sender, including null, stores
    // the on/off switch.
    if (SenderTag(sender) == kTagBleedThroughThreshold) {
        SetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH_THRESHOLD, GetItemIntValue(mEnhance->imagePalette, kTagBleedThroughThreshold));
    } else {
        SetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH,
                        ValueForOnOffIndex(GetItemIntValue(mEnhance->imagePalette, kTagBleedThrough)));
    }
    // Turning the switch changes whether the threshold can be used, so the states are derived
    // again.
    syncImageEnhanceUI();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateColorSaturationControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagColorSaturation, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_COLORSATURATION)));
}

void ComKestoElectronicsT20ZQUIController::changeColorSaturationControls(QWidget* sender) {
    // Index 0 ("on") is stored as 1 and index 1 as 0.
    SetCapSIntValue(mSettings, CCAP_KDI_COLORSATURATION, ValueForOnOffIndex(GetItemIntValue(mEnhance->imagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateRemoveShadowControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagRemoveShadow, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_REMOVESHADOW)));
}

void ComKestoElectronicsT20ZQUIController::changeRemoveShadowControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_REMOVESHADOW, ValueForOnOffIndex(GetItemIntValue(mEnhance->imagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateColorDropOutControls() {
    if (isSimpleMode()) return;
    for (const bool back : {false, true}) {
        const uint16_t dropOut = back ? kdBackSideCap(CCAP_KDI_DROPOUT) : CCAP_KDI_DROPOUT;
        const uint16_t enhance = back ? kdBackSideCap(CCAP_KDI_COLORENHANCE) : CCAP_KDI_COLORENHANCE;
        // One pop-up shows two capabilities, and colour enhancement wins: with enhancement at 1
        // the index is 4 whatever the drop-out value, and with enhancement at 0 a drop-out value
        // of 2 shows index 2.
        const int index = GetCapSIntValue(mSettings, enhance) != 0 ? kDropOutColorEnhanceIndex
                                                                    : GetCapSIntValue(mSettings, dropOut);
        ZQEnhanceSetValue(mEnhance->imagePalette, back ? kTagDropOutBack : kTagDropOutFront, index);
    }
}

void ComKestoElectronicsT20ZQUIController::changeColorDropOutControls(QWidget* sender) {
    // Any sender other than the back pop-up counts as the front. Only that side's two capabilities
    // are written; the other side keeps its values.
    const bool back = SenderTag(sender) == kTagDropOutBack;
    const uint16_t dropOut = back ? kdBackSideCap(CCAP_KDI_DROPOUT) : CCAP_KDI_DROPOUT;
    const uint16_t enhance = back ? kdBackSideCap(CCAP_KDI_COLORENHANCE) : CCAP_KDI_COLORENHANCE;
    const int index = GetItemIntValue(mEnhance->imagePalette, back ? kTagDropOutBack : kTagDropOutFront);
    if (index == kDropOutColorEnhanceIndex) {
        // The two capabilities exclude each other, so choosing enhancement clears the drop-out
        // colour. Index 4 itself is never stored as a drop-out value.
        SetCapSIntValue(mSettings, dropOut, 0);
        SetCapSIntValue(mSettings, enhance, 1);
    } else {
        // The other indexes are drop-out values as they stand, and enhancement must be cleared, or
        // updateColorDropOutControls would go on showing index 4.
        SetCapSIntValue(mSettings, dropOut, index);
        SetCapSIntValue(mSettings, enhance, 0);
    }
    syncImageEnhanceUI();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateEPubFilterControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mEnhance->imagePalette, kTagEPubFilter, GetCapSIntValue(mSettings, CCAP_KDI_EPUBFILTER));
}

void ComKestoElectronicsT20ZQUIController::changeEPubFilterControls(QWidget* sender) {
    // The index is stored as it is, so index 2 becomes value 2; the subtraction of one described
    // at the top of the file is not done here.
    SetCapSIntValue(mSettings, CCAP_KDI_EPUBFILTER, GetItemIntValue(mEnhance->imagePalette, SenderTag(sender)));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::showHideImagePalette(QWidget*) { ShowOrHidePalette(mEnhance->imagePalette); }

// ---------------------------------------------------------------------------------------
// What this concern reaches elsewhere
// ---------------------------------------------------------------------------------------

bool ComKestoElectronicsT20ZQUIController::enhanceReadPreferences(QVariantMap* preferences) const {
    // An absent result, or a null target, returns false and leaves the caller's map as it was.
    const std::optional<QVariantMap> read =
        kd::PropertyList::readDictionary(kd::UserDefaults::pathForIdentifier(kDataSourcePreferencesIdentifier));
    if (!read || preferences == nullptr) return false;
    *preferences = *read;
    return true;
}

bool ComKestoElectronicsT20ZQUIController::enhanceWritePreferences(const QVariantMap& preferences) {
    // Whether the write succeeded is passed straight back, so the caller has to check it.
    return kd::PropertyList::writeDictionary(kd::UserDefaults::pathForIdentifier(kDataSourcePreferencesIdentifier),
                                             preferences);
}

bool ComKestoElectronicsT20ZQUIController::enhanceGetScannerInfo(QVariantMap* info) {
    // The scanner is queried before the target is checked, so a null target still costs a query.
    // On failure the caller's map is left unchanged.
    const std::optional<QVariantMap> read = getScannerInfo();
    if (!read || info == nullptr) return false;
    *info = *read;
    return true;
}

bool ComKestoElectronicsT20ZQUIController::enhanceClearRollerCount(bool pad) { return clearRollerCount(pad); }

bool ComKestoElectronicsT20ZQUIController::enhanceSetMaxScanLength(uint32_t micrometres) {
    return setMaxScanLength(micrometres);
}

void ComKestoElectronicsT20ZQUIController::enhanceChangeScanAreaSettingControls() {
    // The null sender marks a call made from code, not by a control of the scan area.
    mBasic->changeScanAreaSettingControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::enhanceSyncAreaSelectionUI() { mBasic->syncAreaSelectionUI(); }

void ComKestoElectronicsT20ZQUIController::enhanceRefreshPaperSizes() {
    // The list is built first so that the update works on the controls as rebuilt.
    mBasic->buildPaperSizeControls();
    mBasic->updatePaperSizeControls();
}

void ComKestoElectronicsT20ZQUIController::enhanceDecideScanArea() { mBasic->decideScanArea(false); }

int ComKestoElectronicsT20ZQUIController::runEnhanceAlert(const ZQEnhanceAlert& alert) {
    // The main window is handed over with the alert, and the alert's result goes back to the
    // caller unchanged.
    return RunZQEnhanceAlert(alert, mainWindow());
}
