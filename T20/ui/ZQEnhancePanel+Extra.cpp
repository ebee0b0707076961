// The settings window controller: the preference palette, double-feed detection, and the
// scanner information and maintenance panels.
#include "ui/ZQEnhancePanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextEdit>

#include "CapValueFunctions.h"
#include "Foundation/Bundle.h"
#include "Foundation/Format.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQImages.h"
#include "ui/ZQEnhanceAlert.h"
#include "ui/ZQEnhanceControls.h"
#include "ui/ZQUIClasses.h"

namespace {

// The tags as plain int, the type ZQEnhanceConnect takes and SenderTag answers, so that handlers
// can compare them directly.
constexpr int kTagDoubleFeed = +ZQTag::DoubleFeed;
constexpr int kTagDoubleFeedKind = +ZQTag::DoubleFeedKind;
constexpr int kTagAdvanceExtra1 = +ZQTag::PreferencePaletteButton;
constexpr int kTagAdvanceExtra2 = +ZQTag::FeedingLabel;
constexpr int kTagFeederJamless = +ZQTag::FeederJamless;
constexpr int kTagManualFeed = +ZQTag::ManualFeed;
constexpr int kTagWaitTime = +ZQTag::ManualFeedWaitTime;
constexpr int kTagWaitTimeText = +ZQTag::ManualFeedWaitText;
constexpr int kTagUnit = +ZQTag::Unit;
constexpr int kTagMargin = +ZQTag::Margin;
constexpr int kTagMarginText = +ZQTag::MarginText;
constexpr int kTagRotateFeeding = +ZQTag::RotateFeedingDirection;
constexpr int kTagCompactPaletteMarker = +ZQTag::CompactPaletteMarker;

constexpr int kTagInfoName = +ZQTag::InfoScannerName;
constexpr int kTagInfoBundleVersion = +ZQTag::InfoBundleVersion;
constexpr int kTagInfoVersion = +ZQTag::InfoScannerVersion;
constexpr int kTagInfoTotalCount = +ZQTag::InfoTotalCount;
constexpr int kTagInfoRollerCount = +ZQTag::InfoRollerCount;
constexpr int kTagInfoPadCount = +ZQTag::InfoPadCount;
constexpr int kTagInfoPlaceholder = +ZQTag::InfoPlaceholder;
constexpr int kTagInfoCardCount = +ZQTag::InfoCardCount;
constexpr int kTagInfoMaintenanceButton = +ZQTag::InfoMaintenanceButton;

constexpr int kTagMaintRollerCount = +ZQTag::MaintenanceRollerCount;
constexpr int kTagMaintPadCount = +ZQTag::MaintenancePadCount;
constexpr int kTagMaintIcon = +ZQTag::MaintenanceIcon;
constexpr int kTagMaintRollerReset = +ZQTag::MaintenanceRollerReset;
constexpr int kTagMaintPadReset = +ZQTag::MaintenancePadReset;
constexpr int kTagMaintMaxLength = +ZQTag::MaintenanceMaxLength;
// Marks the view whose enclosing container layOutMaintenancePanel deletes.
constexpr int kTagMaintRemoved = +ZQTag::MaintenanceVerticalScaling;
constexpr int kTagMaintPadAnchor = +ZQTag::MaintenancePadAnchor;

// Manual feed pop-up: index 1 manual feed (2), index 2 manual feed with a wait time (3).
constexpr int kManualFeedOn = 2;
constexpr int kManualFeedWithWait = 3;

// Double-feed pop-up item tags: bit 0 ultrasonic sensor, bit 1 length.
constexpr int kDoubleFeedUltrasonic = 1;
// The values are bits, so 3 is both detections together; changeDoubleFeedControls takes them apart
// with a mask and updateDoubleFeedControls puts them together as ultrasonic + 2 * length.
constexpr int kDoubleFeedLength = 2;
constexpr int kDoubleFeedBoth = 3;

// Maximum scan lengths of the maintenance panel's rows, in micrometres.
constexpr uint32_t kMaxScanLengths[] = {355600, 1000000, 3000000};

// Answers 0 for a null sender and also for a widget without the property.
int SenderTag(const QWidget* sender) { return sender != nullptr ? sender->property("tag").toInt() : 0; }
// In these two-entry pop-ups index 0 stands for the value 1 and index 1 for 0. The two functions
// undo each other for 0 and 1; another non-zero value, say 5, shows as index 0 and would be stored
// as 1.
int OnOffIndexFor(int32_t value) { return value == 0 ? 1 : 0; }
int32_t ValueForOnOffIndex(int index) { return index == 0 ? 1 : 0; }

// Gives the row whose length is the largest not above the value: 355600 and 999999 give row 0,
// 1000000 gives row 1, 3000000 and more give row 2. Values below the first length, including the 0
// of a missing entry, also give row 0. The result is a valid index into kMaxScanLengths.
int MaxScanLengthRow(uint32_t micrometres) {
    if (micrometres < kMaxScanLengths[1]) return 0;
    if (micrometres < kMaxScanLengths[2]) return 1;
    return 2;
}

// The physical height, in 1/1200 inch, of a maximum scan length in micrometres.
float PhysicalHeightFor(uint32_t micrometres) {
    // An inch is 25400 micrometres, and 1200 / 25400 reduces to 6 / 127. So 355600 gives 16800,
    // which is 14 inches. The division is done in integers and drops the fraction: 1000000 gives
    // 47244. The 64-bit product keeps large lengths from wrapping.
    return static_cast<float>(static_cast<uint64_t>(micrometres) * 6u / 127u);
}

// A count the scanner information lacks gives a null string, so the field stays blank instead of
// claiming 0.
QString CountText(const QVariantMap& info, const char* key) {
    const QVariant value = info.value(QString::fromLatin1(key));
    return value.isValid() ? QString::number(value.toULongLong()) : QString();
}

// Uses the frame including the title bar, because move() places the frame's corner and not that of
// the content. The available area leaves out space the desktop reserves.
void CentreOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (window == nullptr || screen == nullptr) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// Moves every direct child of `view` whose top lies at or below `top` by dy.
void ShiftChildrenBelow(QWidget* view, int top, int dy, const QWidget* except = nullptr) {
    // Direct children are enough, since deeper widgets travel with their parents. The comparison
    // uses each child's position before its move, so no child is shifted twice.
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != except && child->y() >= top) child->move(child->x(), child->y() + dy);
    }
}

// Moves the contents of a view loaded as a window of its own into a new view inside
// `parent` (the loaded window stays with the controller, which deletes it), and answers the
// new view.
QWidget* AdoptView(QWidget* loaded, QWidget* parent) {
    // The position is read before setParent, which moves a widget to the origin of its new parent
    // and hides it; hence the move and show afterwards. The new view itself is neither placed nor
    // shown here: callers do both.
    auto* view = new QWidget(parent);
    view->setObjectName(loaded->objectName());
    view->resize(loaded->size());
    for (QWidget* child : loaded->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QPoint at = child->pos();
        child->setParent(view);
        child->move(at);
        child->show();
    }
    return view;
}

// The minimum height is dropped first, because it would otherwise stop a negative dy from
// shrinking the window.
void GrowHeight(QWidget* window, int dy) {
    window->setMinimumHeight(0);
    window->resize(window->width(), std::max(0, window->height() + dy));
}

// Removes a value and the caption of its row (the labels level with it), and closes the gap
// it leaves: a caption left behind would name a value nobody shows.
void RemoveRowOf(QWidget* value, QWidget* window) {
    // A label belongs to the row when its vertical centre lies within the value's height. The
    // nearest top below the row then decides the shift: with the value at y 100 and the next
    // widget at 126, everything from 126 on moves up 26 and the window loses 26. With nothing
    // below, the window keeps its height.
    if (value == nullptr || value->parentWidget() == nullptr) return;
    QWidget* content = value->parentWidget();
    const QRect row = value->geometry();
    int next = -1;
    // findChildren answers a list of its own, so deleting a label in the loop does not disturb the
    // walk.
    for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == value) continue;
        if (qobject_cast<QLabel*>(child) != nullptr && child->geometry().center().y() >= row.top() &&
            child->geometry().center().y() <= row.bottom()) {
            delete child;
            continue;
        }
        if (child->y() > row.y() && (next < 0 || child->y() < next)) next = child->y();
    }
    delete value;
    if (next < 0) return;
    ShiftChildrenBelow(content, next, row.y() - next);
    GrowHeight(window, row.y() - next);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::wireExtraControls() {
    using C = ZQEnhancePanel;
    // Binds a member function as the action for one tagged control. ZQEnhanceConnect skips a tag
    // it does not find, so a form may lack some of these controls.
    auto wire = [this](QWidget* container, int tag, void (C::*change)(QWidget*)) {
        ZQEnhanceConnect(container, tag, [this, change](QWidget* sender) { (this->*change)(sender); });
    };
    // Both views' switches share one handler, which tells them apart by the current mode and not
    // by the sender.
    wire(simpleView, kTagDoubleFeed, &C::changeDoubleFeedControls);
    wire(advanceView, kTagDoubleFeed, &C::changeDoubleFeedControls);
    wire(advanceView, kTagDoubleFeedKind, &C::changeDoubleFeedControls);
    wire(advanceView, kTagAdvanceExtra1, &C::showHidePreferencePalette);
    wire(preferencePalette, kTagFeederJamless, &C::changeFeederJamlessControls);
    wire(preferencePalette, kTagManualFeed, &C::changeManualFeedControls);
    wire(preferencePalette, kTagWaitTime, &C::changeManualFeedControls);
    wire(preferencePalette, kTagUnit, &C::changeUnitControls);
    wire(preferencePalette, kTagMargin, &C::changeMarginControls);
    wire(preferencePalette, kTagRotateFeeding, &C::changeRotateFeedingDirectionControls);
    wire(infoPanel, kTagInfoMaintenanceButton, &C::showMaintenancePanel);
    wire(maintenancePanel, kTagMaintRollerReset, &C::resetRollerCounter);
    wire(maintenancePanel, kTagMaintPadReset, &C::resetRollerCounter);
    // padCountView is a window of its own until layOutMaintenancePanel takes over its contents, so
    // its button is looked up there. AdoptView moves the same button object, and the connection
    // goes with it.
    wire(padCountView, kTagMaintPadReset, &C::resetRollerCounter);
    wire(maintenancePanel, kTagMaintMaxLength, &C::changeMaxScanLength);
    for (QWidget* panel : {infoPanel, maintenancePanel}) {
        if (panel == nullptr) continue;
        // Buttons marked kdExitsPanel just close their panel. The ending work hangs on the close
        // event below, so it is the same for such a button and for the window's own close button.
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
            if (button->property("kdExitsPanel").toBool())
                QObject::connect(button, &QAbstractButton::clicked, panel, [panel] { panel->close(); });
        }
    }
    ZQEnhanceOnClose(infoPanel, [this] {
        ComKestoElectronicsT20FWindow::endModalWindow(infoPanel);
        // The palettes come back to life with the panel gone.
        for (QWidget* palette : {imagePalette, preferencePalette, mHost.topLevelWindow(QStringLiteral("mGammaPalette"))}) {
            // Undoes what showScannerInformationPanel did, and only for palettes carrying its
            // mark; a palette that had a shield before the panel opened keeps it.
            if (palette == nullptr || !palette->property("kdEnhanceShielded").toBool()) continue;
            palette->setProperty("kdEnhanceShielded", false);
            ComKestoElectronicsT20FWindow::removeShieldWindow(palette);
            if (auto* keyPanel = dynamic_cast<ComKestoElectronicsT20FKeyPanel*>(palette))
                keyPanel->setBecomesKeyOnlyIfNeeded(false);
        }
    });
    // The modal run is ended before exitMaintenancePanel, which talks to the scanner and may put
    // up an alert of its own.
    ZQEnhanceOnClose(maintenancePanel, [this] {
        ComKestoElectronicsT20FWindow::endModalWindow(maintenancePanel);
        exitMaintenancePanel();
    });
}

// The order matters: the windows must be loaded before their controls are looked up, and the
// double-feed entries must exist before updateDoubleFeedControls can select one by tag. The two
// sync calls come last because they read values the update calls have just put into the controls.
void ZQEnhancePanel::initExtraSettingUI() {
    loadEnhanceWindows();
    layOutPreferencePalette();
    buildDoubleFeedControls();
    updateDoubleFeedControls();
    updateFeederJamlessControls();
    updateRotateFeedingDirectionControls();
    updateManualFeedControls();
    syncExtraSettingUI();
    syncPreferencePalette();
}

// A palette built with the compact-palette marker has no margin and feeding-direction rows: they go, and
// the palette closes the gap they leave above the unit row.
void ZQEnhancePanel::layOutPreferencePalette() {
    // The marker is deleted along with the rows, so a second call returns here and does not close
    // the gap twice.
    QWidget* marker = ViewWithTag(preferencePalette, kTagCompactPaletteMarker);
    if (marker == nullptr) return;
    QWidget* unit = ViewWithTag(preferencePalette, kTagUnit);
    QWidget* rotate = ViewWithTag(preferencePalette, kTagRotateFeeding);
    int removed = 0;
    // Measured while both rows still exist. With the feeding-direction control at y 60 and the
    // unit control at 120, 56 is removed and the unit control ends at 64, 4 pixels below the
    // deleted row's top.
    if (unit != nullptr && rotate != nullptr) removed = unit->y() - rotate->y() - 4;
    // Controls the palette lacks are null entries here, and deleting null does nothing.
    QList<QWidget*> doomed{marker, ViewWithTag(preferencePalette, kTagMarginText),
                           ViewWithTag(preferencePalette, kTagMargin), rotate};
    // The caption has no tag and is recognised by its buddy, so it has to be collected before that
    // control is deleted.
    if (rotate != nullptr) {
        for (QLabel* label : preferencePalette->findChildren<QLabel*>()) {
            if (label->buddy() == rotate) doomed << label;
        }
    }
    for (QWidget* view : doomed) delete view;
    if (removed > 0 && unit != nullptr) {
        QWidget* content = unit->parentWidget();
        ShiftChildrenBelow(content, unit->y(), -removed);
        GrowHeight(preferencePalette, -removed);
    }
}

// ---------------------------------------------------------------------------------------
// Double feed
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::buildDoubleFeedControls() {
    // Offers the kinds this scanner supports: all three with the ultrasonic sensor, length alone
    // without it. The index of an entry therefore varies (length is index 1 with the sensor and 0
    // without), and the rest of the code goes by the entry's tag instead.
    const bool ultrasonic = scannerInfo.value(QStringLiteral("SupportDfdByUSS")).toBool();
    if (auto* kind = qobject_cast<QComboBox*>(ViewWithTag(advanceView, kTagDoubleFeedKind))) {
        const QSignalBlocker quiet(kind);
        // The list is rebuilt from nothing, so building it again for other scanner information
        // leaves no old or doubled entries.
        kind->clear();
        auto add = [kind](const char* key, int tag) {
            kind->addItem(ZQEnhanceLocalized(QString::fromLatin1(key)));
            kind->setItemData(kind->count() - 1, tag, kMenuItemTagRole);
        };
        if (ultrasonic) add("DetectDoubleFeed UltraSonic", kDoubleFeedUltrasonic);
        add("DetectDoubleFeed Length", kDoubleFeedLength);
        if (ultrasonic) add("DetectDoubleFeed UltraSonic&Length", kDoubleFeedBoth);
    }
    // The simple view's switch stands for the ultrasonic detection alone, so it has no use without
    // the sensor.
    SetItemHidden(simpleView, kTagDoubleFeed, !ultrasonic);
}

// Reduces both settings to 0 or 1, then shows them as a switch and a kind. Ultrasonic 0 and length
// 1 turn the switch on and select the entry with tag 2. With both off no entry has tag 0, so the
// pop-up keeps its selection, and turning the switch on again brings that kind back.
void ZQEnhancePanel::updateDoubleFeedControls() {
    const int32_t ultrasonic = GetCapSIntValue(settings(), CCAP_KDI_DETECTDBLFEED_ULTRASONIC) != 0 ? 1 : 0;
    const int32_t length = GetCapSIntValue(settings(), CCAP_KDI_DETECTDBLFEED_LENGTH) != 0 ? 1 : 0;
    ZQEnhanceSetValue(simpleView, kTagDoubleFeed, ultrasonic);
    ZQEnhanceSetValue(advanceView, kTagDoubleFeed, (ultrasonic + 2 * length) != 0 ? 1 : 0);
    if (QWidget* kind = ViewWithTag(advanceView, kTagDoubleFeedKind)) {
        // Does for the selection by tag what ZQEnhanceSetValue does for plain values: the change
        // is shown without being announced.
        const QSignalBlocker quiet(kind);
        SetMenuItemIntValue(advanceView, kTagDoubleFeedKind, ultrasonic + 2 * length);
    }
}

// In simple mode just the ultrasonic setting is written and the length setting keeps its value. In
// advanced mode a change of the kind, or turning the switch on, writes both bits of the chosen
// kind: 3 sets both, 2 clears ultrasonic and sets length. Turning the switch off clears both.
void ZQEnhancePanel::changeDoubleFeedControls(QWidget* sender) {
    const int tag = SenderTag(sender);
    if (isSimpleMode()) {
        if (tag == kTagDoubleFeed)
            SetCapSIntValue(settings(), CCAP_KDI_DETECTDBLFEED_ULTRASONIC, GetItemIntValue(simpleView, kTagDoubleFeed));
    } else if (tag != kTagDoubleFeed || GetItemIntValue(advanceView, kTagDoubleFeed) != 0) {
        int kind = GetMenuItemIntValue(advanceView, kTagDoubleFeedKind);
        // With no item chosen the length detection, which every scanner has, is meant.
        if (kind <= 0) kind = kDoubleFeedLength;
        SetCapSIntValue(settings(), CCAP_KDI_DETECTDBLFEED_ULTRASONIC, (kind & kDoubleFeedUltrasonic) != 0 ? 1 : 0);
        SetCapSIntValue(settings(), CCAP_KDI_DETECTDBLFEED_LENGTH, (kind & kDoubleFeedLength) != 0 ? 1 : 0);
    } else {
        SetCapSIntValue(settings(), CCAP_KDI_DETECTDBLFEED_ULTRASONIC, 0);
        SetCapSIntValue(settings(), CCAP_KDI_DETECTDBLFEED_LENGTH, 0);
    }
    // Refreshed after the settings are stored, since the kind pop-up is enabled according to the
    // switch. changeFavoriteControls likewise runs last in the change handlers here, when the new
    // value is already in the settings.
    syncExtraSettingUI();
    changeFavoriteControls(nullptr);
}

// Enables the controls of the view now shown. Double feed is unavailable while there is a scan
// image and while CCAP_KDI_FOLDLARGESIZE is on.
void ZQEnhancePanel::syncExtraSettingUI() {
    const bool preview = mPreview.hasScanImage();
    QWidget* view = currentView();
    const bool doubleFeed = !preview && GetCapSIntValue(settings(), CCAP_KDI_FOLDLARGESIZE) == 0;
    SetItemEnabled(view, kTagDoubleFeed, doubleFeed);
    if (isSimpleMode()) return;
    // Reads the switch from the control and not from the settings, so the control must be up to
    // date before this call.
    SetItemEnabled(view, kTagDoubleFeedKind, doubleFeed && GetItemIntValue(view, kTagDoubleFeed) != 0);
    SetItemEnabled(view, kTagAdvanceExtra1, !preview);
    SetItemEnabled(view, kTagAdvanceExtra2, !preview);
}

// ---------------------------------------------------------------------------------------
// Preference palette
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::syncPreferencePalette() {
    // Brings enabled states, captions and the wait-time text in line with the controls and
    // settings. It changes no setting, so it can be called after any change.
    const bool preview = mPreview.hasScanImage();
    for (int tag : {kTagFeederJamless, kTagManualFeed, kTagUnit, kTagRotateFeeding})
        SetItemEnabled(preferencePalette, tag, !preview);
    // This 2 is the pop-up's index for manual feed with a wait time, whose setting value is 3. It
    // is not kManualFeedOn, which happens to be 2 as well.
    SetItemEnabled(preferencePalette, kTagWaitTime, !preview && GetItemIntValue(preferencePalette, kTagManualFeed) == 2);
    // The margin can be set only while deskew, CCAP_KDI_FOLDLARGESIZE and page size detection are
    // all off; one of them being on is enough to disable it.
    SetItemEnabled(preferencePalette, kTagMargin,
                   !preview && GetCapSIntValue(settings(), CCAP_KDI_DESKEW) == 0 &&
                       GetCapSIntValue(settings(), CCAP_KDI_FOLDLARGESIZE) == 0 &&
                       GetCapSIntValue(settings(), CCAP_KDI_DETECTPAGESIZE) == 0);
    // Has to follow the SetItemEnabled calls, because the labels copy the state their controls
    // have at this moment.
    ZQEnhanceSyncStaticLabels(preferencePalette);
    SetItemString(preferencePalette, kTagWaitTimeText,
                  kd::format(ZQEnhanceLocalized(QStringLiteral("WaitTimeSecond")),
                             GetItemIntValue(preferencePalette, kTagWaitTime)));
}

void ZQEnhancePanel::updateFeederJamlessControls() {
    // The setting's value is the control's value without any mapping, unlike the manual feed and
    // feeding-direction pop-ups.
    ZQEnhanceSetValue(preferencePalette, kTagFeederJamless, GetCapSIntValue(settings(), CCAP_KDI_FEEDER_JAMLESS));
}

void ZQEnhancePanel::changeFeederJamlessControls(QWidget*) {
    SetCapSIntValue(settings(), CCAP_KDI_FEEDER_JAMLESS, GetItemIntValue(preferencePalette, kTagFeederJamless));
    changeFavoriteControls(nullptr);
}

// Maps the stored value to the pop-up's index: 2 gives 1, 3 gives 2, and everything else, 1
// included, gives 0. The delay is shown whatever the mode is, so it is still there when the wait
// mode is chosen again.
void ZQEnhancePanel::updateManualFeedControls() {
    const int32_t manual = GetCapSIntValue(settings(), CCAP_KDI_MANUALFEED);
    ZQEnhanceSetValue(preferencePalette, kTagManualFeed,
                      manual == kManualFeedOn ? 1 : (manual == kManualFeedWithWait ? 2 : 0));
    ZQEnhanceSetValue(preferencePalette, kTagWaitTime, GetCapSIntValue(settings(), CCAP_KDI_AUTOSTARTDELAY));
}

// Writes just the setting of the control that changed, so switching the mode leaves the stored
// delay alone. An index other than 1 or 2, including -1 for no selection, stores 0.
void ZQEnhancePanel::changeManualFeedControls(QWidget* sender) {
    const int tag = SenderTag(sender);
    if (tag == kTagManualFeed) {
        const int index = GetItemIntValue(preferencePalette, kTagManualFeed);
        SetCapSIntValue(settings(), CCAP_KDI_MANUALFEED,
                        index == 1 ? kManualFeedOn : (index == 2 ? kManualFeedWithWait : 0));
    } else if (tag == kTagWaitTime) {
        SetCapSIntValue(settings(), CCAP_KDI_AUTOSTARTDELAY, GetItemIntValue(preferencePalette, kTagWaitTime));
    }
    // Needed for both senders: the mode decides whether the wait time is enabled, and the delay
    // appears in the text beside it.
    syncPreferencePalette();
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateUnitControls() {
    ZQEnhanceSetValue(preferencePalette, kTagUnit, GetCapSIntValue(settings(), CCAP_KDIM_UNIT));
}

void ZQEnhancePanel::changeUnitControls(QWidget*) {
    SetCapSIntValue(settings(), CCAP_KDIM_UNIT, GetItemIntValue(preferencePalette, kTagUnit));
    // Emitted after the new unit is stored, so that a directly connected receiver reading the
    // settings finds it.
    emit areaUnitChanged();
    syncPreferencePalette();
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateMarginControls() {
    ZQEnhanceSetValue(preferencePalette, kTagMargin, GetCapSIntValue(settings(), CCAP_KDI_MARGINLENGTH));
}

void ZQEnhancePanel::changeMarginControls(QWidget*) {
    SetCapSIntValue(settings(), CCAP_KDI_MARGINLENGTH, GetItemIntValue(preferencePalette, kTagMargin));
    // A new margin is announced with the same signal as a new unit, so whatever is connected to it
    // runs for both.
    emit areaUnitChanged();
    syncPreferencePalette();
    changeFavoriteControls(nullptr);
}

void ZQEnhancePanel::updateRotateFeedingDirectionControls() {
    ZQEnhanceSetValue(preferencePalette, kTagRotateFeeding,
                      OnOffIndexFor(GetCapSIntValue(settings(), CCAP_KDI_ROTATEFEEDINGDIRECTION)));
}

// Needs no syncPreferencePalette, as no enabled state or text there depends on this setting.
void ZQEnhancePanel::changeRotateFeedingDirectionControls(QWidget*) {
    SetCapSIntValue(settings(), CCAP_KDI_ROTATEFEEDINGDIRECTION,
                    ValueForOnOffIndex(GetItemIntValue(preferencePalette, kTagRotateFeeding)));
    changeFavoriteControls(nullptr);
}

// One button both opens and closes the palette. On opening it is also raised and activated, so
// that it does not come up behind another window.
void ZQEnhancePanel::showHidePreferencePalette(QWidget*) {
    if (preferencePalette == nullptr) return;
    if (preferencePalette->isVisible()) {
        preferencePalette->hide();
        return;
    }
    preferencePalette->show();
    preferencePalette->raise();
    preferencePalette->activateWindow();
}

// ---------------------------------------------------------------------------------------
// Scanner information
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::initScannerInformationPanel() {
    loadEnhanceWindows();
    // Once the view has been adopted the panel is its ancestor, so calling this again does not
    // rebuild the panel.
    if (infoPanel != nullptr && scannerInfoView != nullptr && !infoPanel->isAncestorOf(scannerInfoView)) {
        // Goes first because closing the row's gap can move the placeholder, whose frame is read
        // next.
        RemoveRowOf(ViewWithTag(infoPanel, kTagInfoRollerCount), infoPanel);
        if (QWidget* placeholder = ViewWithTag(infoPanel, kTagInfoPlaceholder)) {
            const QRect frame = placeholder->geometry();
            QWidget* content = placeholder->parentWidget();
            delete placeholder;
            // The difference may be negative. For a placeholder 100 high and a view 140 high,
            // everything below moves down 40 and the panel grows by 40; for a view 80 high both go
            // the other way by 20.
            const int grow = scannerInfoView->height() - frame.height();
            ShiftChildrenBelow(content, frame.y() + frame.height(), grow);
            // From here on the member points to the new view inside the panel, no longer to the
            // emptied window it was loaded as.
            scannerInfoView = AdoptView(scannerInfoView, content);
            scannerInfoView->move(frame.x(), frame.y());
            scannerInfoView->show();
            GrowHeight(infoPanel, grow);
        }
    }
    // This check matters more than the one above: layOutMaintenancePanel deletes the last row of
    // the length choice on each run, so a second run would remove a row that is in use.
    if (maintenancePanel != nullptr && padCountView != nullptr && !maintenancePanel->isAncestorOf(padCountView))
        layOutMaintenancePanel();
    if (maintenanceTextView != nullptr) {
        maintenanceTextView->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        if (auto* text = qobject_cast<QTextEdit*>(maintenanceTextView)) text->setReadOnly(true);
    }
}

// The pad counter row goes under the roller reset button; the spare row of the length
// choice and the vertical-scaling view go, and the panel closes the gaps they leave.
void ZQEnhancePanel::layOutMaintenancePanel() {
    // Works from top to bottom in three steps, each moving what lies below and resizing the panel
    // by the same amount. The frames are read afresh in every step, because the step before may
    // have moved them.
    QWidget* rollerReset = ViewWithTag(maintenancePanel, kTagMaintRollerReset);
    QWidget* anchor = ViewWithTag(maintenancePanel, kTagMaintPadAnchor);
    QWidget* content = rollerReset != nullptr ? rollerReset->parentWidget() : maintenancePanel;
    const int padHeight = padCountView->height();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a button at y 100 and
    // 30 high gives 130. Without a roller reset button the pad's row goes to the top and all else
    // moves down.
    const int padTop = rollerReset != nullptr ? rollerReset->geometry().bottom() + 1 : 0;
    ShiftChildrenBelow(content, padTop, padHeight);
    GrowHeight(maintenancePanel, padHeight);
    padCountView = AdoptView(padCountView, content);
    // The anchor gives just the horizontal position, which the vertical shift before has not
    // touched.
    padCountView->move(anchor != nullptr ? anchor->x() : 0, padTop);
    padCountView->show();
    // The anchor only marks where the pad's row goes; it shows nothing.
    if (anchor != nullptr) anchor->hide();

    if (QWidget* removed = ViewWithTag(maintenancePanel, kTagMaintRemoved)) {
        QWidget* enclosing = removed->parentWidget();
        // The whole container around the tagged view is deleted, and that view with it. When the
        // container is the panel or its content, the step is skipped, since deleting it would take
        // the other controls along.
        if (enclosing != nullptr && enclosing != content && enclosing != maintenancePanel) {
            const QRect frame = enclosing->geometry();
            QWidget* holder = enclosing->parentWidget();
            delete enclosing;
            ShiftChildrenBelow(holder, frame.y() + frame.height(), -frame.height());
            GrowHeight(maintenancePanel, -frame.height());
        }
    }

    if (QWidget* matrix = ViewWithTag(maintenancePanel, kTagMaintMaxLength)) {
        QList<QWidget*> rows = ZQMatrixRows(matrix);
        if (!rows.isEmpty()) {
            QWidget* last = rows.takeLast();
            // The distance between two rows, so the spacing goes along with the row: with the last
            // two rows at y 44 and 66 it is 22. A single row has no neighbour to measure against
            // and counts with its own height.
            const int cellHeight = rows.isEmpty() ? last->height() : last->y() - rows.last()->y();
            delete last;
            // Taken before the matrix shrinks, so the shift starts at the old lower edge, where
            // the widgets below still are.
            const int matrixBottom = matrix->geometry().bottom() + 1;
            matrix->resize(matrix->width(), matrix->height() - cellHeight);
            ShiftChildrenBelow(matrix->parentWidget(), matrixBottom, -cellHeight);
            GrowHeight(maintenancePanel, -cellHeight);
        }
    }
}

// Fills the panel from the scannerInfo already held and does not ask the scanner, so callers store
// fresh information first. Missing entries leave their fields empty.
void ZQEnhancePanel::updateScannerInformationPanelControls() {
    const QVariantMap& info = scannerInfo;
    SetItemString(infoPanel, kTagInfoName, info.value(QStringLiteral("ScannerName")).toString());
    const kd::Bundle* bundle = kd::Bundle::withIdentifier(QStringLiteral("com.kestoElectronics.t20"));
    if (bundle == nullptr) bundle = &kd::Bundle::main();
    SetItemString(infoPanel, kTagInfoBundleVersion,
                  bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString());
    SetItemString(infoPanel, kTagInfoVersion, info.value(QStringLiteral("ScannerVersion")).toString());
    SetItemString(infoPanel, kTagInfoTotalCount, CountText(info, "TotalScanCount"));
    SetItemString(infoPanel, kTagInfoRollerCount, CountText(info, "RollerCount"));
    SetItemString(infoPanel, kTagInfoPadCount, CountText(info, "PadCount"));
    SetItemString(infoPanel, kTagInfoCardCount, CountText(info, "TotalCardScanCount"));
}

void ZQEnhancePanel::showScannerInformationPanel(QWidget*) {
    // The answer goes into a local map, so a failed query leaves the information held before
    // untouched, and the panel is not opened.
    QVariantMap info;
    if (!mScanner.enhanceGetScannerInfo(&info)) {
        showDeviceNotFoundError();
        return;
    }
    scannerInfo = info;
    updateScannerInformationPanelControls();
    if (infoPanel == nullptr) return;
    // Open palettes are dead while the panel runs.
    for (QWidget* palette : {imagePalette, preferencePalette, mHost.topLevelWindow(QStringLiteral("mGammaPalette"))}) {
        // Hidden palettes and those already shielded are passed over and get no mark. The mark
        // tells the panel's close handler which shields are its own to remove.
        if (palette == nullptr || !palette->isVisible() || ComKestoElectronicsT20FWindow::shieldWindow(palette) != nullptr)
            continue;
        palette->setProperty("kdEnhanceShielded", true);
        ComKestoElectronicsT20FWindow::setShieldWindow(palette, false);
        if (auto* keyPanel = dynamic_cast<ComKestoElectronicsT20FKeyPanel*>(palette)) keyPanel->setBecomesKeyOnlyIfNeeded(true);
    }
    CentreOnScreen(infoPanel);
    ComKestoElectronicsT20FWindow::beginModalWindow(infoPanel, mainWindow());
}

// ---------------------------------------------------------------------------------------
// Maintenance
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::showMaintenancePanel(QWidget*) {
    if (maintenancePanel == nullptr) return;
    if (auto* icon = qobject_cast<QLabel*>(ViewWithTag(maintenancePanel, kTagMaintIcon)))
        icon->setPixmap(ZQAlertIcon(QSize(32, 32), false));
    // false selects the row of the length the scanner last reported, so each opening starts from
    // the scanner's state.
    updateMaintenancePanelControls(false);
    CentreOnScreen(maintenancePanel);
    ComKestoElectronicsT20FWindow::beginModalWindow(maintenancePanel, infoPanel);
}

// Greys the text through its palette and leaves the widget itself enabled, so a long text can
// still be scrolled. Neither set of interaction flags includes editing, so the text stays
// read-only in both states.
void ZQEnhancePanel::setMaintenanceTextEnabled(bool enabled) {
    auto* text = qobject_cast<QTextEdit*>(maintenanceTextView);
    if (text == nullptr) return;
    QPalette palette = text->palette();
    palette.setColor(QPalette::Text, enabled ? palette.color(QPalette::Active, QPalette::WindowText)
                                             : palette.color(QPalette::Disabled, QPalette::WindowText));
    text->setPalette(palette);
    text->setTextInteractionFlags(enabled ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                          : Qt::NoTextInteraction);
    // With interaction switched off the user could no longer clear a selection, so an existing one
    // is removed here.
    if (!enabled) {
        QTextCursor cursor = text->textCursor();
        cursor.clearSelection();
        text->setTextCursor(cursor);
    }
    text->setProperty("kdTextEnabled", enabled);
}

// With keepSelection the checked row stays as the user left it. That is needed after a counter
// reset, because a newly chosen length is not sent until the panel closes and would otherwise be
// lost.
void ZQEnhancePanel::updateMaintenancePanelControls(bool keepSelection) {
    const bool preview = mPreview.hasScanImage();
    if (auto* text = qobject_cast<QTextEdit*>(maintenanceTextView))
        text->setPlainText(ZQEnhanceLocalized(QStringLiteral("LongDocumentMode Info")));
    SetItemString(maintenancePanel, kTagMaintRollerCount, CountText(scannerInfo, "RollerCount"));
    SetItemString(maintenancePanel, kTagMaintPadCount, CountText(scannerInfo, "PadCount"));
    SetItemEnabled(maintenancePanel, kTagMaintRollerReset, !preview);
    SetItemEnabled(maintenancePanel, kTagMaintPadReset, !preview);
    QWidget* matrix = ViewWithTag(maintenancePanel, kTagMaintMaxLength);
    if (!keepSelection)
        ZQMatrixSelectRow(matrix, MaxScanLengthRow(scannerInfo.value(QStringLiteral("MaxScanLength")).toUInt()));
    // Follows the selection above because it depends on the checked row: the text about long
    // documents is greyed for row 0, the shortest length.
    setMaintenanceTextEnabled(!preview && ZQMatrixSelectedRow(matrix) != 0);
    SetItemEnabled(maintenancePanel, kTagMaintMaxLength, !preview);
    ZQEnhanceSyncStaticLabels(maintenancePanel);
}

// Adjusts just the look of the text. The scanner and the settings get the new length in
// exitMaintenancePanel.
void ZQEnhancePanel::changeMaxScanLength(QWidget*) {
    setMaintenanceTextEnabled(ZQMatrixSelectedRow(ViewWithTag(maintenancePanel, kTagMaintMaxLength)) != 0);
}

// Serves both counters; the sender's tag decides which one is cleared and which reminder comes
// back. The question put to the user is the same for both.
void ZQEnhancePanel::resetRollerCounter(QWidget* sender) {
    const bool pad = SenderTag(sender) == kTagMaintPadReset;
    ZQEnhanceAlert alert;
    alert.messageKey = QStringLiteral("ResetRollerCounter");
    alert.withCancel = true;
    alert.returnOnCancel = true;
    if (mDialogs.runEnhanceAlert(alert) != kZQEnhanceAlertOK) return;

    QVariantMap info;
    // The information is read again only after the counter was cleared. If either call fails, the
    // error is shown and the panel keeps the old counts.
    if (!mScanner.enhanceClearRollerCount(pad) || !mScanner.enhanceGetScannerInfo(&info)) {
        showDeviceNotFoundError();
        return;
    }
    scannerInfo = info;
    // The exchange reminder for the fresh part may appear again.
    QVariantMap preferences;
    if (readPreferences(&preferences)) {
        const QString key =
            pad ? QStringLiteral("PadExchangeMessageNotDisplayed") : QStringLiteral("RollerExchangeMessageNotDisplayed");
        // The preferences are written back only when the key was there, which spares a write that
        // would change nothing.
        if (preferences.remove(key) > 0) writePreferences(preferences);
    }
    updateMaintenancePanelControls(true);
}

// Runs when the maintenance panel has closed and sends the length if its row differs from the
// scanner's. With 355600 reported (row 0) and row 1 checked, 1000000 is sent and 47244 becomes the
// physical height. Comparing rows rather than lengths means that a reported length between two
// table values is not replaced unless the user picks another row.
void ZQEnhancePanel::exitMaintenancePanel() {
    const int selected = ZQMatrixSelectedRow(ViewWithTag(maintenancePanel, kTagMaintMaxLength));
    const int current = MaxScanLengthRow(scannerInfo.value(QStringLiteral("MaxScanLength")).toUInt());
    bool failed = false;
    // No row chosen means nothing to send.
    if (selected >= 0 && selected < 3 && selected != current) {
        const uint32_t length = kMaxScanLengths[selected];
        if (!mScanner.enhanceSetMaxScanLength(length)) {
            failed = true;
        } else {
            // Stored only after the scanner has accepted the length, so a refusal leaves the
            // settings as they were. The signals follow the store, so direct receivers read the
            // new height.
            SetCapFloatValue(settings(), ICAP_PHYSICALHEIGHT, PhysicalHeightFor(length));
            emit physicalHeightChanged();
            emit areaOutdated();
            if (GetCapSIntValue(settings(), CCAP_KDIM_PAPERSIZE) == -1) emit areaToBeTaken();
            QVariantMap info;
            // Read again so that the next comparison starts from the new length. A failure here is
            // reported too, although the length has already been set.
            if (mScanner.enhanceGetScannerInfo(&info)) scannerInfo = info;
            else failed = true;
        }
    }
    // The information panel is refreshed before the alert, so its fields are up to date while the
    // message is open.
    updateScannerInformationPanelControls();
    if (failed) showDeviceNotFoundError();
}

void ZQEnhancePanel::changeVerticalScalingControlValue(QWidget*) {}

// The alert has no Cancel button, so there is just one possible answer and it is ignored. With
// critical off the box shows the warning icon.
void ZQEnhancePanel::showDeviceNotFoundError() {
    ZQEnhanceAlert alert;
    alert.messageKey = QStringLiteral("Device Not Found Message");
    alert.infoKey = QStringLiteral("Device Not Found Info");
    alert.critical = false;
    mDialogs.runEnhanceAlert(alert);
}
