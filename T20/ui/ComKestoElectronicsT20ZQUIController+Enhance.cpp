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
constexpr int kTagEdgeEmphasis = 302;
constexpr int kTagImageRotate = 311;
constexpr int kTagInverse = 320;
constexpr int kTagRecognizeDirection = 330;
constexpr int kTagBleedThrough = 340;
constexpr int kTagBleedThroughThreshold = 341;
constexpr int kTagColorSaturation = 350;
constexpr int kTagRemoveShadow = 351;
constexpr int kTagDropOutFront = 362;
constexpr int kTagDropOutBack = 364;
constexpr int kTagEPubFilter = 370;
constexpr int kTagImagePaletteButton = 607;
constexpr int kTagInfoToolButton = 705;

// The drop-out pop-ups' last item stands for colour enhancement.
constexpr int kDropOutColorEnhanceIndex = 4;

// The edge emphasis pop-up shows the capability's value as its index, and the value is the
// image library's edge kernel level: 0 is no level (the edge step refuses it, so the page
// would fail), and colour pages take levels 1 to 5 only, so the pop-up offers 1 to 5.
constexpr int kEdgeEmphasisNoLevelIndex = 0;

// The e-book filter pop-up shows the capability's value as its index, and the driver gets
// that value less one, 0 meaning off: index 0 would send -1, so it is no choice.
constexpr int kEPubFilterNoSettingIndex = 0;

const QString kDataSourcePreferencesIdentifier = QStringLiteral("com.kestoElectronics.t20");

int SenderTag(const QWidget* sender) { return sender != nullptr ? sender->property("tag").toInt() : 0; }

// Pop-ups that show "on" at index 0 and "off" at index 1 for a capability where 0 is off.
int OnOffIndexFor(int32_t value) { return value == 0 ? 1 : 0; }
int32_t ValueForOnOffIndex(int index) { return index == 0 ? 1 : 0; }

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

void ComKestoElectronicsT20ZQUIController::loadEnhanceWindows() {
    if (mEnhanceWindowsLoaded) return;
    mEnhanceWindowsLoaded = true;
    for (QWidget* window : loadPanelNib(QStringLiteral("KestZQUI+Enhance"))) {
        const QString name = window->objectName();
        if (name == QLatin1String("mImagePalette")) mImagePalette = window;
        else if (name == QLatin1String("mPreferencePalette")) mPreferencePalette = window;
        else if (name == QLatin1String("mInfoPanel")) mInfoPanel = window;
        else if (name == QLatin1String("mMaintenancePanel")) mMaintenancePanel = window;
        else if (name == QLatin1String("mFavoritePanel")) mFavoritePanel = window;
        else if (name == QLatin1String("mScannerInfoView")) mScannerInfoView = window;
        else if (name == QLatin1String("mPadCountView")) mPadCountView = window;
        else if (name == QLatin1String("mEnhanceSimpleView")) mEnhanceSimpleView = window;
        else if (name == QLatin1String("mEnhanceAdvanceView")) mEnhanceAdvanceView = window;
    }
    for (QWidget* palette : {mImagePalette, mPreferencePalette}) {
        if (palette != nullptr) palette->setWindowFlag(Qt::Tool, true);
    }
    if (mMaintenancePanel != nullptr)
        mMaintenanceTextView = mMaintenancePanel->findChild<QWidget*>(QStringLiteral("mMaintenanceTextView"));
    ZQEnhanceWithholdItem(mImagePalette, kTagEdgeEmphasis, kEdgeEmphasisNoLevelIndex);
    ZQEnhanceWithholdItem(mImagePalette, kTagEPubFilter, kEPubFilterNoSettingIndex);
    insertPanel(simpleModeView(), mEnhanceSimpleView);
    insertPanel(advanceModeView(), mEnhanceAdvanceView);

    // Image palette and the text-direction boxes.
    auto wire = [this](QWidget* container, int tag, void (ComKestoElectronicsT20ZQUIController::*change)(QWidget*)) {
        ZQEnhanceConnect(container, tag, [this, change](QWidget* sender) { (this->*change)(sender); });
    };
    using C = ComKestoElectronicsT20ZQUIController;
    wire(mImagePalette, kTagEdgeEmphasis, &C::changeEdgeEmphasisControls);
    wire(mImagePalette, kTagImageRotate, &C::changeImageRotateControls);
    wire(mImagePalette, kTagInverse, &C::changeInverseControls);
    wire(mImagePalette, kTagBleedThrough, &C::changeBleedThroughControls);
    wire(mImagePalette, kTagBleedThroughThreshold, &C::changeBleedThroughControls);
    wire(mImagePalette, kTagColorSaturation, &C::changeColorSaturationControls);
    wire(mImagePalette, kTagRemoveShadow, &C::changeRemoveShadowControls);
    wire(mImagePalette, kTagDropOutFront, &C::changeColorDropOutControls);
    wire(mImagePalette, kTagDropOutBack, &C::changeColorDropOutControls);
    wire(mImagePalette, kTagEPubFilter, &C::changeEPubFilterControls);
    wire(mEnhanceSimpleView, kTagRecognizeDirection, &C::changeRecognizeDirectionDetectControls);
    wire(mEnhanceAdvanceView, kTagRecognizeDirection, &C::changeRecognizeDirectionDetectControls);
    wire(mEnhanceAdvanceView, kTagImagePaletteButton, &C::showHideImagePalette);
    wire(mainWindow(), kTagInfoToolButton, &C::showScannerInformationPanel);
    wireExtraControls();
    wireFavoriteControls();

    // The scanner information of the window's set-up; read here when the set-up has none.
    mEnhanceScannerInfo = scannerInfo();
    QVariantMap info;
    if (mEnhanceScannerInfo.isEmpty() && enhanceGetScannerInfo(&info)) mEnhanceScannerInfo = info;
}

// ---------------------------------------------------------------------------------------
// Image enhancement
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::initImageEnhanceUI() {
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

void ComKestoElectronicsT20ZQUIController::syncImageEnhanceUI() {
    const bool preview = hasScanImage();
    SetItemEnabled(currentView(), kTagRecognizeDirection, !preview);
    if (isSimpleMode()) return;

    const int32_t pixelType = GetCapSIntValue(mSettings, ICAP_PIXELTYPE);
    const bool textEnhance = pixelType == 0 && GetCapSIntValue(mSettings, CCAP_KDI_TEXTENHANCE) != 0;
    const bool detectPageType = GetCapSIntValue(mSettings, CCAP_KDI_DETECTPAGETYPE) != 0;
    const int32_t pageTypeMode = GetCapSIntValue(mSettings, CCAP_KDI_DETECTPAGETYPE_MODE);

    SetItemEnabled(mImagePalette, kTagEdgeEmphasis, !preview && !textEnhance);
    SetItemEnabled(mImagePalette, kTagImageRotate,
                   !preview && GetCapSIntValue(mSettings, CCAP_KDI_RECOGNIZE_DIRECTION) == 0);
    SetItemEnabled(mImagePalette, kTagInverse, !preview && (pixelType == 0 || detectPageType));
    const bool bleedThrough = !preview && !textEnhance && !detectPageType;
    SetItemEnabled(mImagePalette, kTagBleedThrough, bleedThrough);
    SetItemEnabled(mImagePalette, kTagBleedThroughThreshold,
                   bleedThrough && GetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH) != 0);
    const bool dropOut = !preview && pixelType != 2 && !detectPageType;
    SetItemEnabled(mImagePalette, kTagDropOutFront, dropOut);
    SetItemEnabled(mImagePalette, kTagDropOutBack, dropOut);
    SetItemEnabled(mImagePalette, kTagColorSaturation,
                   !preview && ((!detectPageType && (pixelType == 1 || pixelType == 2)) ||
                                (detectPageType && pageTypeMode == 1)));
    SetItemEnabled(mImagePalette, kTagRemoveShadow, !preview);
    SetItemEnabled(advanceModeView(), kTagImagePaletteButton, !preview);
    SetItemEnabled(mImagePalette, kTagEPubFilter, !preview && !detectPageType && pixelType == 0);
    ZQEnhanceSyncStaticLabels(mImagePalette);
}

void ComKestoElectronicsT20ZQUIController::updateEdgeEmphasisControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mImagePalette, kTagEdgeEmphasis, GetCapSIntValue(mSettings, CCAP_KDI_EDGEEMPHASIS));
}

void ComKestoElectronicsT20ZQUIController::changeEdgeEmphasisControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_EDGEEMPHASIS, GetItemIntValue(mImagePalette, SenderTag(sender)));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateImageRotateControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mImagePalette, kTagImageRotate, GetCapSIntValue(mSettings, CCAP_KDI_DATAORIENTATION) - 1);
}

void ComKestoElectronicsT20ZQUIController::changeImageRotateControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_DATAORIENTATION, GetItemIntValue(mImagePalette, SenderTag(sender)) + 1);
    resetScanArea();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateInverseControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mImagePalette, kTagInverse, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_REVERSESCANTYPE)));
}

void ComKestoElectronicsT20ZQUIController::changeInverseControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_REVERSESCANTYPE, ValueForOnOffIndex(GetItemIntValue(mImagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateRecognizeDirectionDetectControls() {
    const int32_t value = GetCapSIntValue(mSettings, CCAP_KDI_RECOGNIZE_DIRECTION);
    // Both mode views carry the box; the hidden one is shown again only after a reset.
    ZQEnhanceSetValue(mEnhanceSimpleView, kTagRecognizeDirection, value);
    ZQEnhanceSetValue(mEnhanceAdvanceView, kTagRecognizeDirection, value);
}

void ComKestoElectronicsT20ZQUIController::changeRecognizeDirectionDetectControls(QWidget* sender) {
    const int tag = sender != nullptr ? SenderTag(sender) : kTagRecognizeDirection;
    SetCapSIntValue(mSettings, CCAP_KDI_RECOGNIZE_DIRECTION, GetItemIntValue(currentView(), tag));
    updateRecognizeDirectionDetectControls();
    syncImageEnhanceUI();
    enhanceChangeScanAreaSettingControls();
    syncPreferencePalette();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateBleedThroughControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mImagePalette, kTagBleedThrough, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH)));
    ZQEnhanceSetValue(mImagePalette, kTagBleedThroughThreshold,
                      GetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH_THRESHOLD));
}

void ComKestoElectronicsT20ZQUIController::changeBleedThroughControls(QWidget* sender) {
    if (SenderTag(sender) == kTagBleedThroughThreshold) {
        SetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH_THRESHOLD, GetItemIntValue(mImagePalette, kTagBleedThroughThreshold));
    } else {
        SetCapSIntValue(mSettings, CCAP_KDI_BLEEDTHROUGH,
                        ValueForOnOffIndex(GetItemIntValue(mImagePalette, kTagBleedThrough)));
    }
    syncImageEnhanceUI();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateColorSaturationControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mImagePalette, kTagColorSaturation, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_COLORSATURATION)));
}

void ComKestoElectronicsT20ZQUIController::changeColorSaturationControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_COLORSATURATION, ValueForOnOffIndex(GetItemIntValue(mImagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateRemoveShadowControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mImagePalette, kTagRemoveShadow, OnOffIndexFor(GetCapSIntValue(mSettings, CCAP_KDI_REMOVESHADOW)));
}

void ComKestoElectronicsT20ZQUIController::changeRemoveShadowControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_REMOVESHADOW, ValueForOnOffIndex(GetItemIntValue(mImagePalette, SenderTag(sender))));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateColorDropOutControls() {
    if (isSimpleMode()) return;
    for (const bool back : {false, true}) {
        const uint16_t dropOut = back ? kdBackSideCap(CCAP_KDI_DROPOUT) : CCAP_KDI_DROPOUT;
        const uint16_t enhance = back ? kdBackSideCap(CCAP_KDI_COLORENHANCE) : CCAP_KDI_COLORENHANCE;
        const int index = GetCapSIntValue(mSettings, enhance) != 0 ? kDropOutColorEnhanceIndex
                                                                    : GetCapSIntValue(mSettings, dropOut);
        ZQEnhanceSetValue(mImagePalette, back ? kTagDropOutBack : kTagDropOutFront, index);
    }
}

void ComKestoElectronicsT20ZQUIController::changeColorDropOutControls(QWidget* sender) {
    const bool back = SenderTag(sender) == kTagDropOutBack;
    const uint16_t dropOut = back ? kdBackSideCap(CCAP_KDI_DROPOUT) : CCAP_KDI_DROPOUT;
    const uint16_t enhance = back ? kdBackSideCap(CCAP_KDI_COLORENHANCE) : CCAP_KDI_COLORENHANCE;
    const int index = GetItemIntValue(mImagePalette, back ? kTagDropOutBack : kTagDropOutFront);
    if (index == kDropOutColorEnhanceIndex) {
        SetCapSIntValue(mSettings, dropOut, 0);
        SetCapSIntValue(mSettings, enhance, 1);
    } else {
        SetCapSIntValue(mSettings, dropOut, index);
        SetCapSIntValue(mSettings, enhance, 0);
    }
    syncImageEnhanceUI();
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::updateEPubFilterControls() {
    if (isSimpleMode()) return;
    ZQEnhanceSetValue(mImagePalette, kTagEPubFilter, GetCapSIntValue(mSettings, CCAP_KDI_EPUBFILTER));
}

void ComKestoElectronicsT20ZQUIController::changeEPubFilterControls(QWidget* sender) {
    SetCapSIntValue(mSettings, CCAP_KDI_EPUBFILTER, GetItemIntValue(mImagePalette, SenderTag(sender)));
    changeFavoriteControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::showHideImagePalette(QWidget*) { ShowOrHidePalette(mImagePalette); }

// ---------------------------------------------------------------------------------------
// What this concern reaches elsewhere
// ---------------------------------------------------------------------------------------

bool ComKestoElectronicsT20ZQUIController::enhanceReadPreferences(QVariantMap* preferences) const {
    const std::optional<QVariantMap> read =
        kd::PropertyList::readDictionary(kd::UserDefaults::pathForIdentifier(kDataSourcePreferencesIdentifier));
    if (!read || preferences == nullptr) return false;
    *preferences = *read;
    return true;
}

bool ComKestoElectronicsT20ZQUIController::enhanceWritePreferences(const QVariantMap& preferences) {
    return kd::PropertyList::writeDictionary(kd::UserDefaults::pathForIdentifier(kDataSourcePreferencesIdentifier),
                                             preferences);
}

bool ComKestoElectronicsT20ZQUIController::enhanceGetScannerInfo(QVariantMap* info) {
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
    changeScanAreaSettingControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::enhanceSyncAreaSelectionUI() { syncAreaSelectionUI(); }

void ComKestoElectronicsT20ZQUIController::enhanceRefreshPaperSizes() {
    buildPaperSizeControls();
    updatePaperSizeControls();
}

void ComKestoElectronicsT20ZQUIController::enhanceDecideScanArea() { decideScanArea(false); }

int ComKestoElectronicsT20ZQUIController::runEnhanceAlert(const ZQEnhanceAlert& alert) {
    return RunZQEnhanceAlert(alert, mainWindow());
}
