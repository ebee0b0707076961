// The settings window controller: the basic settings panel (colour mode, paper size,
// resolution, scan side, skew correction, moire reduction, scan option) with its page-type
// and blank-skip sheets. Every control is filled from the capability pool and every change
// goes straight back into it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QWindow>

#include <cmath>
#include <limits>

#include "CCapPool.h"
#include "CapValueFunctions.h"
#include "Foundation/Bundle.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQBasicPanel.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPaperList.h"
#include "ui/ZQPaperRecords.h"
#include "ui/ZQUIClasses.h"

namespace {

// These two names are data written to and compared with the ICAP_HALFTONES record, not display
// text, so they must stay untranslated. Reading back tests for the second name alone; whatever
// else the record holds counts as plain black and white.
constexpr const char* kHalftoneNone = "None";
constexpr const char* kHalftoneErrorDiffusion = "Error Diffusion";

// Tags carried by the colour mode items. changeColorModeControls accepts the range from
// kColorDetect to kColorColor, so a new mode must keep those two as the lowest and highest values.
enum EColorModeTag : int { kColorDetect = 0, kColorBW = 1, kColorED = 2, kColorQLRT2 = 3, kColorGray = 4, kColorColor = 5 };

// Resolution items in dpi; the automatic item follows them.
constexpr int kResolutions[] = {100, 150, 200, 300, 400, 600};

// A value slider of a sheet and the label that shows its number.
struct SheetSlider {
    int control;
    int display;
    // Read when the sheet opens, to load the slider from the pool.
    uint16_t capId;
};
// Drives the loading of the sheet and the live number labels. Saving does not use this table:
// detectPageTypeSheetDidEnd lists its capabilities by hand, so a new row here needs a matching
// write there.
constexpr SheetSlider kPageTypeSliders[] = {
    {+ZQTag::PageTypeThreshold, +ZQTag::PageTypeThresholdValue, CCAP_KDI_DETECTPAGETYPE_THRESHOLD},
    {+ZQTag::PageTypeAmount, +ZQTag::PageTypeAmountValue, CCAP_KDI_DETECTPAGETYPE_AMOUNT},
    {+ZQTag::PageTypeTextBrightness, +ZQTag::PageTypeTextBrightnessValue, CCAP_KDI_TEXTENHANCE_BRIGHTNESS},
    {+ZQTag::PageTypeTextContrast, +ZQTag::PageTypeTextContrastValue, CCAP_KDI_TEXTENHANCE_CONTRAST},
    {+ZQTag::PageTypeGrayThreshold, +ZQTag::PageTypeGrayThresholdValue, CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD},
    {+ZQTag::PageTypeGrayAmount, +ZQTag::PageTypeGrayAmountValue, CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT},
};
// Kept apart from the page-type table because it belongs to the other sheet. Here capId serves
// both loading and saving.
constexpr SheetSlider kBlankSkipSlider = {+ZQTag::BlankSkipSensitivity, +ZQTag::BlankSkipSensitivityValue, CCAP_KDI_BLANKSKIPSLICE3};

constexpr int kTagPageTypeMode = +ZQTag::PageTypeMode;
constexpr int kTagPageTypeBWMode = +ZQTag::PageTypeBWMode;

// Gives null both when no view has the tag and when the view found is not a combo box, so callers
// test the result before using it.
QComboBox* Combo(QWidget* container, int tag) { return qobject_cast<QComboBox*>(ViewWithTag(container, tag)); }

// The tag goes on the item just appended, which is why the index is count() - 1. Code that looks
// items up by tag is then independent of their position and of the translated title.
void AddItem(QComboBox* combo, const QString& title, int tag) {
    combo->addItem(title);
    combo->setItemData(combo->count() - 1, tag, kMenuItemTagRole);
}

// Answers true whenever it cannot tell: another kind of model, a negative index or no item at that
// row. An empty selection (index -1) therefore does not count as disabled in
// updatePaperSizeControls.
bool ItemEnabled(QComboBox* combo, int index) {
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (model == nullptr || index < 0 || model->item(index) == nullptr) return true;
    return model->item(index)->isEnabled();
}

// Disabling a single row needs the item of a QStandardItemModel, since QComboBox has no call for
// it. With another model, or a row without an item, nothing happens.
void SetItemEnabledAt(QComboBox* combo, int index, bool enabled) {
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (model != nullptr && model->item(index) != nullptr) model->item(index)->setEnabled(enabled);
}

// The label is written as well as the slider because valueChanged is not emitted when the slider
// already holds the value; relying on the signal could leave an old number beside it.
void SetSheetSlider(QWidget* sheet, const SheetSlider& slider, int value) {
    SetItemIntValue(sheet, slider.control, value);
    SetItemIntValue(sheet, slider.display, value);
}

}  // namespace

// Finds the bundle through the address of this very function, so the strings come from the module
// that contains this code and not from the application that loaded it. The main bundle serves as
// the fallback.
QString ZQBasicLocalized(const QString& key) {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&ZQBasicLocalized));
    return (bundle != nullptr ? *bundle : kd::Bundle::main()).localizedString(key, QString());
}

// ---------------------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------------------

// The preview frame reports its crop rectangle by notifications; the panel follows them from
// its set-up on, until it goes.
void ZQBasicPanel::observeCrop() {
    // initBasicSettingUI calls this each time it runs; a token other than zero means the observers
    // are already in place, so a crop is not reported twice.
    if (mCropChanging.token() != 0) return;
    auto& center = kd::NotificationCenter::defaultCenter();
    // The choice of member at the end of the loop compares pointers, not text. That works because
    // name is copied from the same constants that it is compared with.
    for (const char* name : {kZQBasicCropChangingNotification, kZQBasicCropChangedNotification}) {
        const QString notification = QString::fromLatin1(name);
        kd::ObserverRegistration registration(
            center, center.addObserver(this, notification, [this, notification](kd::Notification& n) {
                // The notification carries the address of a QVariant, and the cast below is
                // unchecked, so whoever posts under these two names must pass exactly that. A null
                // object, or a variant that is not a rectangle, is ignored.
                if (n.object == nullptr) return;
                const QVariant& rect = *static_cast<const QVariant*>(n.object);
                if (rect.canConvert<QRectF>()) handlePreviewFrameCropChange(notification, rect.toRectF());
            }));
        (name == kZQBasicCropChangingNotification ? mCropChanging : mCropChanged) = std::move(registration);
    }
}

// Asked of the host by name on each call and not cached, so the palette may be created after the
// panel. Callers must be ready for null.
QWidget* ZQBasicPanel::basicImagePalette() const { return mHost.topLevelWindow(QStringLiteral("mImagePalette")); }

QWidget* ZQBasicPanel::basicPreferencePalette() const {
    return mHost.topLevelWindow(QStringLiteral("mPreferencePalette"));
}

// Returns null for an unknown name, and also for a known sheet that has not been loaded yet,
// because the members are filled by initBasicSettingUI.
QWidget* ZQBasicPanel::basicSheet(const char* objectName) const {
    const QString name = QString::fromLatin1(objectName);
    if (name == QLatin1String("mDetectPageTypePanel")) return detectPageTypePanel;
    if (name == QLatin1String("mBlankSkipPanel")) return blankSkipPanel;
    if (name == QLatin1String("mCustomPaperPanel")) return customPaperPanel;
    return nullptr;
}

// Shows the sheet and returns at once; the answer comes later, when a tagged push button of the
// sheet calls didEnd with its tag. There is one sheetDidEnd slot for both sheets, so opening a
// second sheet replaces the callback of the first.
void ZQBasicPanel::beginBasicSheet(QWidget* sheet, void (ZQBasicPanel::*didEnd)(int)) {
    if (sheet == nullptr) return;
    sheetDidEnd = didEnd;
    // The controller owns the sheet; the settings window is only its transient parent, so
    // the sheet blocks that window and nothing else.
    sheet->setWindowModality(Qt::WindowModal);
    // A widget has no window handle until its native window exists, so the parent is set only when
    // the settings window already has one.
    if (mainWindow() != nullptr && mainWindow()->windowHandle() != nullptr) {
        // Asking for winId() forces the native window to be created; without it windowHandle()
        // could still be null here and the sheet would have no transient parent.
        sheet->winId();
        if (QWindow* handle = sheet->windowHandle()) handle->setTransientParent(mainWindow()->windowHandle());
    }
    // Comes last because Qt applies a window's modality when it is shown; changing it on a visible
    // window has no effect until the window is hidden and shown again.
    sheet->show();
}

namespace {

// Wires a loaded view's controls to the controller's actions once.
template <typename Fn>
void OnCombo(QWidget* view, int tag, Fn action) {
    // activated is emitted for a choice by the user and not for setCurrentIndex. The build and
    // update methods can therefore fill and select freely without running the change handlers.
    // With currentIndexChanged, filling a combo box would write back to the pool.
    if (auto* combo = Combo(view, tag)) QObject::connect(combo, &QComboBox::activated, combo, [combo, action] { action(combo); });
}

// clicked is likewise not emitted by setChecked, so ticking a box from the pool does not count as
// a user change. For a check box it comes after the state has flipped, so the handler reads the
// new value.
template <typename Fn>
void OnButton(QWidget* view, int tag, Fn action) {
    if (auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(view, tag)))
        QObject::connect(button, &QAbstractButton::clicked, button, [button, action] { action(button); });
}

template <typename Fn>
void OnField(QWidget* view, int tag, Fn action) {
    // This field class reports through an action it is given, not through a Qt signal, hence the
    // cast to the concrete type.
    if (auto* field = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(view, tag)))
        field->setAction([field, action] { action(field); });
}

// The dpi number doubles as the item's tag: "300 dpi" carries 300, which changeResolutionControls
// writes as the resolution. The automatic item relies on its tag being negative, since that method
// takes any tag below zero as automatic. A combo box that already has items is left alone.
void FillResolutionItems(QWidget* view) {
    QComboBox* combo = Combo(view, +ZQTag::Resolution);
    if (combo == nullptr || combo->count() > 0) return;
    for (int dpi : kResolutions) AddItem(combo, QStringLiteral("%1 dpi").arg(dpi), dpi);
    AddItem(combo, ZQBasicLocalized(QStringLiteral("Resolution Auto")), kZQResolutionTagAuto);
}

// These items carry no tag; their position is the value. The order must match the cases 0, 1 and 2
// in changScanOptionControls and the index worked out in updateScanOptionControls.
void FillScanOptionItems(QWidget* view) {
    QComboBox* combo = Combo(view, +ZQTag::ScanOption);
    if (combo == nullptr || combo->count() > 0) return;
    for (const char* key : {"ScanOption Continuous", "ScanOption ContinuousWait", "ScanOption OnePage"})
        combo->addItem(ZQBasicLocalized(QString::fromLatin1(key)));
}

}  // namespace

// May be called repeatedly. Loading and wiring happen once, behind the loaded flag, while the
// second half refills and reselects the controls from the pool on each call.
void ZQBasicPanel::initBasicSettingUI() {
    observeCrop();
    ZQBasicPanel& state = *this;
    // A second pass through this block would connect each signal again and run its handler twice
    // per change.
    if (!state.loaded) {
        state.loaded = true;
        // Views are recognised by object name. A view the nib does not bring leaves its member as
        // it was, which is why the code below tests for null.
        for (QWidget* view : mHost.loadPanelNib(QStringLiteral("KestZQUI+Basic"))) {
            const QString name = view->objectName();
            if (name == QLatin1String("mBasicSimpleView")) state.simpleView = view;
            else if (name == QLatin1String("mBasicAdvanceView")) state.advanceView = view;
            else if (name == QLatin1String("mBasicAreaFields")) state.areaFields = view;
            else if (name == QLatin1String("mDetectPageTypePanel")) state.detectPageTypePanel = view;
            else if (name == QLatin1String("mBlankSkipPanel")) state.blankSkipPanel = view;
            else if (name == QLatin1String("mCustomPaperPanel")) state.customPaperPanel = view;
        }
        // A label named "<control>Label" greys with the control beside it.
        for (QWidget* view : {state.simpleView, state.advanceView, state.areaFields, state.detectPageTypePanel,
                              state.blankSkipPanel, state.customPaperPanel}) {
            if (view == nullptr) continue;
            for (auto* label : view->findChildren<ComKestoElectronicsT20FStaticTextField*>()) {
                const QString name = label->objectName();
                if (!name.endsWith(QLatin1String("Label"))) continue;
                // Five is the length of "Label": "ScanSideLabel" looks for a control named
                // "ScanSide" in the same view. A label without such a control keeps no relation.
                if (auto* control = view->findChild<QWidget*>(name.chopped(5))) label->setRelatedControl(control);
            }
        }
        mHost.insertPanel(mHost.simpleModeView(), state.simpleView);
        mHost.insertPanel(mHost.advanceModeView(), state.advanceView);
        // The size fields ride in the preview's strip under the page.
        mPreview.setScanAreaSettingView(state.areaFields);
        // Both mode views are wired in advance, whichever is showing. The handlers read their
        // controls through currentView() and not from the sender; for several of them the sender
        // serves to tell a user action from a call by other code, which passes null.
        for (QWidget* view : {state.simpleView, state.advanceView}) {
            if (view == nullptr) continue;
            OnCombo(view, +ZQTag::ColorMode, [this](QWidget* s) { changeColorModeControls(s); });
            OnCombo(view, +ZQTag::PaperSize, [this](QWidget* s) { changePaperSizeControls(s); });
            OnCombo(view, +ZQTag::Resolution, [this](QWidget* s) { changeResolutionControls(s); });
            OnCombo(view, +ZQTag::ScanSide, [this](QWidget* s) { changeScanSideControls(s); });
            OnButton(view, +ZQTag::SkewCorrection, [this](QWidget* s) { changeSkewCorrectionControls(s); });
            OnCombo(view, +ZQTag::ScanOption, [this](QWidget* s) { changScanOptionControls(s); });
            OnButton(view, +ZQTag::CustomArea, [this](QWidget* s) { changeScanAreaSettingControls(s); });
            FillResolutionItems(view);
            FillScanOptionItems(view);
        }
        for (int tag : {+ZQTag::AreaWidth, +ZQTag::AreaHeight}) OnField(state.areaFields, tag, [this](QWidget* s) { changeScanSize(s); });

        // The custom paper panel is left out on purpose: its buttons have actions of their own
        // below, and it is closed through exitPaperEditPanel.
        for (QWidget* sheet : {state.detectPageTypePanel, state.blankSkipPanel}) {
            if (sheet == nullptr) continue;
            sheet->hide();
            for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
                const QVariant tag = button->property("tag");
                // Only a push button with a tag ends the sheet. Check boxes and radio buttons are
                // also QAbstractButtons and must not close it.
                if (!tag.isValid() || qobject_cast<QPushButton*>(button) == nullptr) continue;
                QObject::connect(button, &QAbstractButton::clicked, button, [this, sheet, button] {
                    sheet->hide();
                    ZQBasicPanel& s = *this;
                    // The callback is copied and the slot cleared before the call. If the callback
                    // opens another sheet, the new entry in sheetDidEnd survives instead of being
                    // wiped afterwards. The button's tag becomes the return code that the
                    // callbacks compare with kZQBasicTagOK.
                    auto didEnd = s.sheetDidEnd;
                    s.sheetDidEnd = nullptr;
                    if (didEnd != nullptr) (this->*didEnd)(button->property("tag").toInt());
                });
            }
            // QAbstractSlider covers scroll bars too, so the tag decides which of them drive a
            // number label.
            for (const QAbstractSlider* slider : sheet->findChildren<QAbstractSlider*>()) {
                const int tag = slider->property("tag").toInt();
                for (const SheetSlider& s : kPageTypeSliders) {
                    // Moving a slider changes its label and nothing else; the pool is written when
                    // the sheet ends with OK. The table row is captured by value so the handler
                    // has its own copy of the display tag.
                    if (s.control == tag)
                        QObject::connect(slider, &QAbstractSlider::valueChanged, slider,
                                         [sheet, s](int value) { SetItemIntValue(sheet, s.display, value); });
                }
                if (tag == kBlankSkipSlider.control)
                    QObject::connect(slider, &QAbstractSlider::valueChanged, slider,
                                     [sheet](int value) { SetItemIntValue(sheet, kBlankSkipSlider.display, value); });
            }
        }
        // Both pop-ups run the same handler because the enabled state of the sheet's controls
        // depends on the two values together.
        OnCombo(state.detectPageTypePanel, kTagPageTypeMode, [this](QWidget* s) { changeDetectPageTypePanelControls(s); });
        OnCombo(state.detectPageTypePanel, kTagPageTypeBWMode, [this](QWidget* s) { changeDetectPageTypePanelControls(s); });

        if (QWidget* panel = state.customPaperPanel) {
            panel->hide();
            // The fields, the unit pop-up and the save and remove buttons share one handler, which
            // is given the control that was used.
            for (int tag : {+ZQTag::CustomPaperWidth, +ZQTag::CustomPaperHeight}) OnField(panel, tag, [this](QWidget* s) { changeCustomPaper(s); });
            OnCombo(panel, +ZQTag::CustomPaperUnit, [this](QWidget* s) { changeCustomPaper(s); });
            OnButton(panel, +ZQTag::CustomPaperSave, [this](QWidget* s) { changeCustomPaper(s); });
            OnButton(panel, +ZQTag::CustomPaperRemove, [this](QWidget* s) { changeCustomPaper(s); });
            OnButton(panel, kZQBasicTagOK, [this](QWidget* s) { exitPaperEditPanel(s); });
            OnButton(panel, +ZQTag::Cancel, [this](QWidget* s) { exitPaperEditPanel(s); });
            // textChanged is emitted for setText as well as for typing, so
            // customPaperControlTextDidChange also runs when code fills in the name.
            if (auto* name = qobject_cast<QLineEdit*>(ViewWithTag(panel, ZQTag::CustomPaperName))) {
                QObject::connect(name, &QLineEdit::textChanged, name, [this, name] { customPaperControlTextDidChange(name); });
            }
            if (auto* table = qobject_cast<QAbstractItemView*>(ViewWithTag(panel, ZQTag::CustomPaperTable))) {
                // A view has no selection model until it has a model, and setModel installs a new
                // one. This connection belongs to the selection model present now; replacing the
                // table's model later would drop it.
                if (table->selectionModel() != nullptr)
                    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                                     [this, table] { customPaperTableViewSelectionDidChange(table); });
            }
        }
    }
    // The mark is stored on the palette itself, outside the loaded block, so a palette that first
    // appears at a later call is still wired, and wired once.
    if (QWidget* palette = basicImagePalette(); palette != nullptr && !palette->property("kdBasicWired").toBool()) {
        palette->setProperty("kdBasicWired", true);
        // The moire pop-up goes under the image palette's own controls when the palette
        // brings none; the palette owns it.
        if (ViewWithTag(palette, ZQTag::ReduceMoire) == nullptr) {
            constexpr int kRowHeight = 32;
            // The old height is where the new row starts. A palette 200 high gets its controls at
            // y 204 and grows to 232. The pop-up is at least 120 wide: a palette 400 wide gives
            // 200, one 300 wide gives 120.
            const int top = palette->height();
            auto* label = new ComKestoElectronicsT20FStaticTextField(palette);
            label->setText(ZQBasicLocalized(QStringLiteral("ReduceMoire Title")));
            label->setGeometry(10, top + 4, 170, 24);
            auto* moire = new QComboBox(palette);
            // The tag is what lets the build, update and change methods find this pop-up. It stays
            // empty until buildReduceMoireControls fills it.
            moire->setProperty("tag", +ZQTag::ReduceMoire);
            moire->setGeometry(190, top + 4, std::max(120, palette->width() - 200), 24);
            palette->resize(palette->width(), top + kRowHeight);
        }
        OnCombo(palette, +ZQTag::ReduceMoire, [this](QWidget* s) { changeReduceMoireControls(s); });
    }

    // Each build call comes before its update call, because updating selects among the items that
    // building has just added.
    buildColorModeControls();
    updateColorModeControls();
    buildPaperSizeControls();
    // This can do more than select an item: when the stored paper is unknown or too large it
    // applies the default paper, which writes to the pool and emits the change signals during
    // set-up.
    updatePaperSizeControls();
    // Must run before buildReduceMoireControls, which reads the horizontal resolution; with
    // automatic resolution this call sets that value to 300 first.
    updateResolutionControls();
    buildScanSideControls();
    updateScanSideControls();
    QWidget* view = currentView();
    SetItemHidden(view, ZQTag::BasicSpare, true);
    QWidget* anchor = ViewWithTag(view, ZQTag::TextDirection);
    QWidget* skew = ViewWithTag(view, ZQTag::SkewCorrection);
    // The check box sits 2 points above the text-direction control when both share a view;
    // Qt measures y from the top.
    if (anchor != nullptr && skew != nullptr && anchor->parentWidget() == skew->parentWidget())
        skew->move(anchor->x(), anchor->y() - 2 - skew->height());
    updateSkewCorrectionControls();
    updateSkewMethodControls();
    buildReduceMoireControls();
    updateReduceMoireControls();
    updateScanOptionControls();
    // Last, because it decides what is enabled and lets the labels follow the final state.
    syncBasicSettingUI();
}

// Sets which controls can be used, without changing a setting. While the preview holds a scanned
// image the basic settings are locked.
void ZQBasicPanel::syncBasicSettingUI() {
    QWidget* view = currentView();
    const bool preview = mPreview.hasScanImage();
    for (int tag : {+ZQTag::ColorMode, +ZQTag::PaperSize, +ZQTag::ScanSide, +ZQTag::Resolution}) SetItemEnabled(view, tag, !preview);
    // Folding large sheets shows skew correction as on whatever its own setting says, so the box
    // is locked as long as folding is in force.
    SetItemEnabled(view, ZQTag::SkewCorrection, !preview && GetCapSIntValue(settings(), CCAP_KDI_FOLDLARGESIZE) == 0);
    // The moire pop-up and the scan option are handled in advanced mode only.
    if (!isSimpleMode()) {
        SetItemEnabled(basicImagePalette(), ZQTag::ReduceMoire, !preview);
        SetItemEnabled(view, ZQTag::ScanOption, !preview);
    }
    updateSkewCorrectionControls();
    // Must follow the enabling above, since the labels take their greyed look from the control
    // beside them.
    syncStaticText(view);
}

// ---------------------------------------------------------------------------------------
// Colour mode
// ---------------------------------------------------------------------------------------

void ZQBasicPanel::buildColorModeControls() {
    QComboBox* combo = Combo(currentView(), +ZQTag::ColorMode);
    if (combo == nullptr) return;
    combo->clear();
    // Page-type detection is not offered when CCAP_KDI_PRESCAN is 1. The dots in the advanced
    // title announce the sheet that opens there; simple mode opens none.
    if (GetCapSIntValue(settings(), CCAP_KDI_PRESCAN) != 1)
        AddItem(combo, ZQBasicLocalized(isSimpleMode() ? QStringLiteral("ColorMode Detect") : QStringLiteral("ColorMode Detect...")),
                kColorDetect);
    // Positions shift by one when the detect item is absent, black and white being item 1 or item
    // 0, so the colour mode is read and set by tag.
    AddItem(combo, ZQBasicLocalized(QStringLiteral("ColorMode BW")), kColorBW);
    AddItem(combo, ZQBasicLocalized(QStringLiteral("ColorMode ED")), kColorED);
    AddItem(combo, ZQBasicLocalized(QStringLiteral("ColorMode QLRT2")), kColorQLRT2);
    AddItem(combo, ZQBasicLocalized(QStringLiteral("ColorMode Gray")), kColorGray);
    AddItem(combo, ZQBasicLocalized(QStringLiteral("ColorMode Color")), kColorColor);
    // Leaves Color selected as the starting choice, whatever number of items was added.
    combo->setCurrentIndex(combo->count() - 1);
}

void ZQBasicPanel::updateColorModeControls() {
    CCapPool* pool = settings();
    int tag = kColorColor;
    // Tested first because choosing detection also stores pixel type 2, which would otherwise be
    // shown as Color.
    if (GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE) != 0) {
        tag = kColorDetect;
    } else {
        const int32_t pixelType = GetCapSIntValue(pool, ICAP_PIXELTYPE);
        // Pixel type 1 is gray and 0 covers three modes that the tests below tell apart; any other
        // value is shown as Color.
        if (pixelType == 1) {
            tag = kColorGray;
        } else if (pixelType != 0) {
            tag = kColorColor;
        } else if (GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE) != 0) {
            // Text enhancement is tested before the halftone name, as this mode is stored with the
            // same "None" halftone as plain black and white.
            tag = kColorQLRT2;
        } else {
            // For example, no detection, pixel type 0, no enhancement and the name "Error
            // Diffusion" select kColorED; with "None" the same values select kColorBW.
            ZQHalftoneRecord halftone{};
            GetCapStrValueBounded(pool, ICAP_HALFTONES, halftone.data(), halftone.size());
            tag = ZQPaperHalftoneRecordIs(halftone.data(), halftone.size(), kHalftoneErrorDiffusion) ? kColorED : kColorBW;
        }
    }
    SetMenuItemIntValue(currentView(), ZQTag::ColorMode, tag);
}

// The exact reverse of updateColorModeControls: it turns the selected tag into pixel type,
// halftone, text enhancement and the detection flag. A null sender means a call from code, which
// stores the mode but does not open the sheet.
void ZQBasicPanel::changeColorModeControls(QWidget* sender) {
    CCapPool* pool = settings();
    const int tag = GetMenuItemIntValue(currentView(), ZQTag::ColorMode);
    auto writeHalftone = [pool](const char* name) {
        const ZQHalftoneRecord record = ZQPaperMakeHalftoneRecord(name);
        SetCapStrValueBounded(pool, ICAP_HALFTONES, record.data(), record.size());
    };
    switch (tag) {
    // Detection is stored with the colour pixel type; the flag written after the switch is what
    // distinguishes it from Color.
    case kColorDetect: SetCapSIntValue(pool, ICAP_PIXELTYPE, 2); break;
    case kColorBW:
    case kColorED:
    case kColorQLRT2:
        // The three modes share pixel type 0, so each writes both the halftone and the
        // enhancement. Going from error diffusion to plain black and white would otherwise keep
        // the old halftone and be read back as kColorED.
        SetCapSIntValue(pool, ICAP_PIXELTYPE, 0);
        writeHalftone(tag == kColorED ? kHalftoneErrorDiffusion : kHalftoneNone);
        SetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE, tag == kColorQLRT2 ? 1 : 0);
        break;
    case kColorGray: SetCapSIntValue(pool, ICAP_PIXELTYPE, 1); break;
    case kColorColor: SetCapSIntValue(pool, ICAP_PIXELTYPE, 2); break;
    default: break;
    }
    // A tag outside 0 to 5 matches no case above and leaves the detection flag alone too.
    if (tag >= kColorDetect && tag <= kColorColor) SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE, tag == kColorDetect ? 1 : 0);
    syncBasicSettingUI();
    // The mode is already applied and announced before the sheet opens, so cancelling the sheet
    // drops its values but keeps detection on.
    emit othersAffected(true, true, false, false);
    emit userChanged();

    QWidget* sheet = detectPageTypePanel;
    if (sender == nullptr || isSimpleMode() || tag != kColorDetect || sheet == nullptr) return;
    // Loaded from the pool at each opening, so values moved and then cancelled last time do not
    // reappear.
    for (const SheetSlider& slider : kPageTypeSliders) SetSheetSlider(sheet, slider, GetCapSIntValue(pool, slider.capId));
    SetItemIntValue(sheet, kTagPageTypeMode, GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_MODE));
    SetItemIntValue(sheet, kTagPageTypeBWMode, GetCapSIntValue(pool, CCAP_KDIM_DETECTPAGETYPE_BWMODE));
    // Selecting in the pop-ups from code does not emit activated, so the enabled states have to be
    // worked out here.
    changeDetectPageTypePanelControls(nullptr);
    beginBasicSheet(sheet, &ZQBasicPanel::detectPageTypeSheetDidEnd);
}

// Adjusts what can be used in the sheet from its two pop-ups and leaves the pool alone.
void ZQBasicPanel::changeDetectPageTypePanelControls(QWidget* sender) {
    (void)sender;
    QWidget* sheet = detectPageTypePanel;
    if (sheet == nullptr) return;
    const int mode = GetItemIntValue(sheet, kTagPageTypeMode);
    const int bwMode = GetItemIntValue(sheet, kTagPageTypeBWMode);
    // Mode 1 disables the black-and-white pop-up, the text controls and the gray sliders alike.
    SetItemEnabled(sheet, kTagPageTypeBWMode, mode != 1);
    // The text sliders and their end marks need the black-and-white value 2 as well as a mode
    // other than 1.
    for (int tag : {+ZQTag::PageTypeTextBrightness, +ZQTag::BrightnessDarkMark, +ZQTag::BrightnessLightMark, +ZQTag::PageTypeTextContrast, +ZQTag::ContrastLowMark, +ZQTag::ContrastHighMark}) SetItemEnabled(sheet, tag, mode != 1 && bwMode == 2);
    // The gray sliders are also off in mode 2. With mode 2 and black-and-white value 2 the text
    // sliders work and the gray ones do not; with mode 0 and value 0 it is the other way round.
    for (int tag : {+ZQTag::PageTypeGrayThreshold, +ZQTag::PageTypeGrayAmount}) SetItemEnabled(sheet, tag, mode != 1 && mode != 2);
    syncStaticText(sheet);
}

// Any code but OK returns before a write, so the pool keeps the earlier sheet values.
void ZQBasicPanel::detectPageTypeSheetDidEnd(int returnCode) {
    QWidget* sheet = detectPageTypePanel;
    if (returnCode != kZQBasicTagOK || sheet == nullptr) return;
    CCapPool* pool = settings();
    // Disabled controls are read like the others, so all eight values are stored whatever the
    // mode.
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_THRESHOLD, GetItemIntValue(sheet, ZQTag::PageTypeThreshold));
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_AMOUNT, GetItemIntValue(sheet, ZQTag::PageTypeAmount));
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_MODE, GetItemIntValue(sheet, kTagPageTypeMode));
    SetCapSIntValue(pool, CCAP_KDIM_DETECTPAGETYPE_BWMODE, GetItemIntValue(sheet, kTagPageTypeBWMode));
    SetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_BRIGHTNESS, GetItemIntValue(sheet, ZQTag::PageTypeTextBrightness));
    SetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST, GetItemIntValue(sheet, ZQTag::PageTypeTextContrast));
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD, GetItemIntValue(sheet, ZQTag::PageTypeGrayThreshold));
    SetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT, GetItemIntValue(sheet, ZQTag::PageTypeGrayAmount));
    emit othersAffected(true, false, false, false);
    // Announced through a signal of its own; userChanged was already emitted when the mode was
    // chosen.
    emit sheetSettingsTaken();
}

// ---------------------------------------------------------------------------------------
// Paper size
// ---------------------------------------------------------------------------------------

QVariantMap* ZQBasicPanel::supportedPapers() {
    // The parameter may hold a pointer to a paper map or the map itself. With a pointer, callers
    // work on the shared map, so the list that changePaperSizeControls inserts is seen by its
    // other users.
    const QVariant value = mModel.uiParameters().value(kZQPaperSupportedPapersKey);
    if (value.canConvert<QVariantMap*>()) {
        if (QVariantMap* papers = value.value<QVariantMap*>()) return papers;
    }
    ZQBasicPanel& state = *this;
    // A map held by value is copied into the panel, and again only while that copy is empty. Edits
    // then stay in the copy and later changes to the parameter are not picked up. The result is
    // never null in either case.
    if (state.localPapers.isEmpty()) state.localPapers = value.toMap();
    return &state.localPapers;
}

// A missing key gives an empty list, so the paper menu simply has no entries of that kind.
QVariantList ZQBasicPanel::originalPapers() {
    return supportedPapers()->value(kZQPaperOriginalPapersKey).toList();
}

QVariantList ZQBasicPanel::customPapers() {
    return supportedPapers()->value(kZQPaperCustomPapersKey).toList();
}

void ZQBasicPanel::buildPaperSizeControls() {
    QComboBox* combo = Combo(currentView(), +ZQTag::PaperSize);
    if (combo == nullptr) return;
    combo->clear();
    AddItem(combo, ZQBasicLocalized(QStringLiteral("DETECT")), kZQPaperTagDetect);
    for (const QVariant& entry : originalPapers()) {
        const QVariantMap paper = entry.toMap();
        // Built-in papers are identified by their ID as the tag, so their names can be translated
        // freely.
        AddItem(combo, ZQBasicLocalized(paper.value(kZQPaperNameKey).toString()), paper.value(kZQPaperIDKey).toInt());
    }
    AddItem(combo, ZQBasicLocalized(QStringLiteral("MAXSIZE")), kZQPaperTagMaxSize);
    const float physicalWidth = GetCapFloatValue(settings(), ICAP_PHYSICALWIDTH);
    const float physicalHeight = GetCapFloatValue(settings(), ICAP_PHYSICALHEIGHT);
    for (const QVariant& entry : customPapers()) {
        const QVariantMap paper = entry.toMap();
        // Custom papers all share one tag and are told apart by name. The name is added
        // untranslated because updatePaperSizeControls searches for that text and
        // changePaperSizeControls takes it back from the combo box.
        AddItem(combo, paper.value(kZQPaperNameKey).toString(), kZQPaperTagCustom);
        // Fractions are dropped so that a small excess does not rule a paper out: with a physical
        // width of 216, a paper of 216.4 counts as 216 and stays enabled, while 217 is disabled.
        const double width = std::trunc(paper.value(kZQPaperWidthKey).toDouble());
        const double height = std::trunc(paper.value(kZQPaperHeightKey).toDouble());
        SetItemEnabledAt(combo, combo->count() - 1, width <= physicalWidth && height <= physicalHeight);
    }
    combo->insertSeparator(combo->count());
    // The separator is no paper; keep it from answering to tag 0 (a built-in paper's ID).
    combo->setItemData(combo->count() - 1, std::numeric_limits<int>::min(), kMenuItemTagRole);
    AddItem(combo, ZQBasicLocalized(QStringLiteral("CUSTOMIZE")), kZQPaperTagCustomize);
}

void ZQBasicPanel::updatePaperSizeControls() {
    QWidget* view = currentView();
    QComboBox* combo = Combo(view, +ZQTag::PaperSize);
    CCapPool* pool = settings();
    bool reset = false;
    // The detection flag is tested before the paper size because detection stores
    // kZQPaperTagCustom as the size too; the other order would go looking for a custom paper.
    if (GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) != 0) {
        SetMenuItemIntValue(view, ZQTag::PaperSize, kZQPaperTagDetect);
    } else {
        const int32_t paper = GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE);
        if (paper == kZQPaperTagCustom) {
            ZQNameRecord record{};
            GetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, record.data(), record.size());
            const QString name = ZQPaperNameFromRecord(record.data(), record.size());
            // The shared tag cannot say which custom paper is meant, so the stored name is matched
            // against the item texts. An empty name, or a paper since removed, gives -1 and leads
            // to the fallback.
            const int index = combo != nullptr && !name.isEmpty() ? combo->findText(name, Qt::MatchExactly) : -1;
            if (index < 0) reset = true;
            else combo->setCurrentIndex(index);
        } else {
            SetMenuItemIntValue(view, ZQTag::PaperSize, paper);
        }
    }
    // A paper can also be listed but disabled, when it is larger than the physical size; that
    // takes the fallback as well.
    if (!reset && (combo == nullptr || ItemEnabled(combo, combo->currentIndex()))) return;
    // The stored paper cannot be shown or used: fall back to the default and apply it as a
    // user change would.
    ResetCapValue(pool, CCAP_KDIM_PAPERSIZE);
    // The default is read back from the pool after the reset, so the selection and the stored
    // value agree before the change is applied.
    SetMenuItemIntValue(view, ZQTag::PaperSize, GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE));
    // Passing the combo box as sender makes this run in full, with signals and a reset scan area;
    // null would stop after the pool writes.
    changePaperSizeControls(combo);
}

void ZQBasicPanel::changePaperSizeControls(QWidget* sender) {
    CCapPool* pool = settings();
    QWidget* view = currentView();
    // The full physical size is the starting value and stays in force for detection and for the
    // maximum size; the named and built-in papers replace it below.
    float width = GetCapFloatValue(pool, ICAP_PHYSICALWIDTH);
    float height = GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT);
    QString recordName;
    int tag = GetMenuItemIntValue(view, ZQTag::PaperSize);
    bool detect = false;

    // Customize is a command and not a paper, so this branch has to end with a real paper or with
    // detection.
    if (tag == kZQPaperTagCustomize) {
        decideScanArea(false);
        QString chosen;
        if (runModalPaperEditPanel(&chosen) != kZQBasicTagOK) {
            // The combo box still shows the command after a cancel; this puts back the paper that
            // the pool holds.
            updatePaperSizeControls();
            return;
        }
        // The editor may have added or removed papers, so the list is read again and the menu
        // rebuilt before a name is looked up in it.
        supportedPapers()->insert(kZQPaperCustomPapersKey, ZQPaperReadStoredPapers());
        buildPaperSizeControls();
        if (!chosen.isEmpty()) {
            // The chosen paper is first stored and then selected by updatePaperSizeControls, which
            // finds it by the stored name.
            const ZQNameRecord record = ZQPaperMakeNameRecord(chosen);
            SetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, record.data(), record.size());
            SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, kZQPaperTagCustom);
            SetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE, 0);
        }
        updatePaperSizeControls();
        // Read back from the pool instead of assuming the chosen paper, because the update may
        // have fallen back to the default. Without this, tag would still be the customize command.
        if (GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) != 0) detect = true;
        else tag = GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE);
    }

    // Any tag below kZQPaperTagCustom is treated as detection. It is stored as the custom size
    // plus the flag, which is why readers must look at the flag first.
    if (detect || tag < kZQPaperTagCustom) {
        SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, kZQPaperTagCustom);
        SetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE, 1);
    } else {
        SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, tag);
        SetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE, 0);
        if (tag == kZQPaperTagCustom) {
            // The tag is the same for each custom paper, so the current text is what identifies
            // the size to look up.
            if (QComboBox* combo = Combo(view, +ZQTag::PaperSize)) recordName = combo->currentText();
            ZQPaperSizeByName(customPapers(), recordName, false, &width, &height);
        } else if (tag != kZQPaperTagMaxSize) {
            ZQPaperSizeByID(originalPapers(), tag, true, &width, &height);
        }
    }

    // Written for each kind of paper. Unless a custom paper was chosen the name is still empty
    // here, which clears the name of an earlier one.
    const ZQNameRecord record = ZQPaperMakeNameRecord(recordName);
    SetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, record.data(), record.size());
    // A new paper starts with a scan area at the origin that covers it completely, replacing any
    // area set before.
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_X, 0.0f);
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_Y, 0.0f);
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_WIDTH, width);
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_HEIGHT, height);

    // Calls from code stop here with the pool up to date; the area controls, the preview and the
    // signals follow for a user change.
    if (sender == nullptr) return;
    changeScanAreaSettingControls(nullptr);
    emit othersAffected(false, false, true, false);
    resetScanArea();
    syncBasicSettingUI();
    emit userChanged();
}

// ---------------------------------------------------------------------------------------
// Resolution
// ---------------------------------------------------------------------------------------

void ZQBasicPanel::updateResolutionControls() {
    CCapPool* pool = settings();
    // Automatic resolution still stores 300 in both directions, the same figure
    // changeResolutionControls uses, so code that reads the resolution finds a definite number.
    if (GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION) != 0) {
        SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
        SetCapFloatValue(pool, ICAP_YRESOLUTION, 300.0f);
        SetMenuItemIntValue(currentView(), ZQTag::Resolution, kZQResolutionTagAuto);
        return;
    }
    // The horizontal value stands for both, as this panel writes the two together.
    SetMenuItemIntValue(currentView(), ZQTag::Resolution, GetCapSIntValue(pool, ICAP_XRESOLUTION));
}

void ZQBasicPanel::changeResolutionControls(QWidget* sender) {
    (void)sender;
    CCapPool* pool = settings();
    const int tag = GetMenuItemIntValue(currentView(), ZQTag::Resolution);
    // A tag of -1 is also below zero and would be taken as automatic. Without a combo box it means
    // that nothing was read, so the settings are left as they are.
    if (tag == -1 && Combo(currentView(), +ZQTag::Resolution) == nullptr) return;
    // For example, tag 200 stores 200 dpi with the automatic flag off, and a negative tag stores
    // 300 dpi with the flag on.
    SetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION, tag < 0 ? 1 : 0);
    const float dpi = tag < 0 ? 300.0f : static_cast<float>(tag);
    SetCapFloatValue(pool, ICAP_XRESOLUTION, dpi);
    SetCapFloatValue(pool, ICAP_YRESOLUTION, dpi);
    // The moire choices depend on the resolution, so the list is rebuilt, the stored method
    // selected again, and whatever the pop-up then shows written back to the pool.
    buildReduceMoireControls();
    updateReduceMoireControls();
    changeReduceMoireControls(nullptr);
    resetScanArea();
    syncBasicSettingUI();
    syncAreaSelectionUI();
    emit userChanged();
}

// ---------------------------------------------------------------------------------------
// Scan side
// ---------------------------------------------------------------------------------------

void ZQBasicPanel::buildScanSideControls() {
    QComboBox* combo = Combo(currentView(), +ZQTag::ScanSide);
    if (combo == nullptr) return;
    combo->clear();
    combo->addItem(ZQBasicLocalized(QStringLiteral("ScanSide OneSide")));
    // With a transfer count of 1, a single page, there is no second side to offer. These items
    // have no tag: position 0, 1 or 2 is the value the other two methods work with.
    if (GetCapSIntValue(settings(), CAP_XFERCOUNT) != 1) {
        combo->addItem(ZQBasicLocalized(QStringLiteral("ScanSide Duplex")));
        combo->addItem(ZQBasicLocalized(isSimpleMode() ? QStringLiteral("ScanSide Skip") : QStringLiteral("ScanSide Skip...")));
    }
}

void ZQBasicPanel::updateScanSideControls() {
    CCapPool* pool = settings();
    int index = 0;
    // Blank skip comes first because it is stored together with duplex; testing duplex first would
    // show item 1 for a setting made with item 2.
    if (GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP) != 0) index = 2;
    else if (GetCapSIntValue(pool, CAP_DUPLEXENABLED) != 0) index = 1;
    else if (GetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE) != 0) index = 3;
    SetItemIntValue(currentView(), ZQTag::ScanSide, index);
}

void ZQBasicPanel::changeScanSideControls(QWidget* sender) {
    CCapPool* pool = settings();
    const int index = GetItemIntValue(currentView(), ZQTag::ScanSide);
    // The three flags are written together so that no earlier choice lingers: item 1 sets duplex
    // alone, item 2 sets duplex and blank skip, item 3 sets folding alone, and any other index
    // clears them.
    SetCapSIntValue(pool, CAP_DUPLEXENABLED, index == 1 || index == 2 ? 1 : 0);
    SetCapSIntValue(pool, CCAP_KDI_BLANKSKIP, index == 2 ? 1 : 0);
    SetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE, index == 3 ? 1 : 0);
    changeScanAreaSettingControls(nullptr);
    emit othersAffected(false, false, true, false);
    syncBasicSettingUI();
    emit othersAffected(false, false, false, true);
    emit userChanged();

    QWidget* sheet = blankSkipPanel;
    // The sheet opens for a user's choice of blank skip in advanced mode. The flags are stored by
    // then, so cancelling it leaves blank skip on with the earlier sensitivity.
    if (sender == nullptr || isSimpleMode() || index != 2 || sheet == nullptr) return;
    SetSheetSlider(sheet, kBlankSkipSlider, GetCapSIntValue(pool, kBlankSkipSlider.capId));
    beginBasicSheet(sheet, &ZQBasicPanel::blankSkipSheetDidEnd);
}

void ZQBasicPanel::blankSkipSheetDidEnd(int returnCode) {
    QWidget* sheet = blankSkipPanel;
    if (returnCode != kZQBasicTagOK || sheet == nullptr) return;
    // Reached with OK only; the slider moves before that changed nothing but the label.
    SetCapSIntValue(settings(), kBlankSkipSlider.capId, GetItemIntValue(sheet, kBlankSkipSlider.control));
    emit sheetSettingsTaken();
}

// ---------------------------------------------------------------------------------------
// Skew correction
// ---------------------------------------------------------------------------------------

void ZQBasicPanel::updateSkewCorrectionControls() {
    CCapPool* pool = settings();
    // Folding shows the box ticked without touching the stored skew setting, so the box returns to
    // that setting once folding is off.
    const bool on = GetCapSIntValue(pool, CCAP_KDI_DESKEW) != 0 || GetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE) != 0;
    SetItemIntValue(currentView(), ZQTag::SkewCorrection, on ? 1 : 0);
}

void ZQBasicPanel::changeSkewCorrectionControls(QWidget* sender) {
    (void)sender;
    // Without the check box there is no value to read, and the stored setting must not be
    // overwritten.
    if (ViewWithTag(currentView(), ZQTag::SkewCorrection) == nullptr) return;
    SetCapSIntValue(settings(), CCAP_KDI_DESKEW, GetItemIntValue(currentView(), ZQTag::SkewCorrection));
    changeScanAreaSettingControls(nullptr);
    emit othersAffected(false, false, true, false);
    emit userChanged();
}

// The scanner has one skew method; the pair stays for callers that run every panel's pair.
void ZQBasicPanel::updateSkewMethodControls() {}

void ZQBasicPanel::changeSkewMethodControls(QWidget* sender) { (void)sender; }

// ---------------------------------------------------------------------------------------
// Moire reduction (image palette, advanced mode)
// ---------------------------------------------------------------------------------------

void ZQBasicPanel::buildReduceMoireControls() {
    // The pop-up lives in the image palette, which this panel uses for moire reduction in advanced
    // mode only.
    if (isSimpleMode()) return;
    QComboBox* combo = Combo(basicImagePalette(), +ZQTag::ReduceMoire);
    if (combo == nullptr) return;
    const float dpi = GetCapFloatValue(settings(), ICAP_XRESOLUTION);
    combo->clear();
    AddItem(combo, ZQBasicLocalized(QStringLiteral("ReduceMoire None")), 1);
    // The finer the resolution, the fewer methods are offered: 200 dpi gets all three, 300 dpi
    // loses Fast and keeps Fine, and 400 dpi leaves None alone. Tags start at 1, so zero or less
    // can stand for no selection.
    if (dpi <= 299.0f) AddItem(combo, ZQBasicLocalized(QStringLiteral("ReduceMoire Fast")), 2);
    if (dpi <= 300.0f) AddItem(combo, ZQBasicLocalized(QStringLiteral("ReduceMoire Fine")), 3);
    // Starts on the last method offered; updateReduceMoireControls then selects the stored one by
    // its tag.
    combo->setCurrentIndex(combo->count() - 1);
}

void ZQBasicPanel::updateReduceMoireControls() {
    if (isSimpleMode()) return;
    SetMenuItemIntValue(basicImagePalette(), ZQTag::ReduceMoire, GetCapSIntValue(settings(), CCAP_KDI_REDUCE_MOIRE));
}

void ZQBasicPanel::changeReduceMoireControls(QWidget* sender) {
    (void)sender;
    if (!isSimpleMode()) {
        const int tag = GetMenuItemIntValue(basicImagePalette(), ZQTag::ReduceMoire);
        // Skips the write when no valid item could be read, so a missing palette does not
        // overwrite the stored method.
        if (tag > 0) SetCapSIntValue(settings(), CCAP_KDI_REDUCE_MOIRE, tag);
    }
    // Sent in simple mode too, although nothing has been written there.
    emit userChanged();
}

// ---------------------------------------------------------------------------------------
// Scan option (advanced mode)
// ---------------------------------------------------------------------------------------

void ZQBasicPanel::updateScanOptionControls() {
    CCapPool* pool = settings();
    const int32_t count = GetCapSIntValue(pool, CAP_XFERCOUNT);
    int index = 2;
    // A count of -1 or above 1 is continuous scanning, and automatic feeding picks between its two
    // items: -1 with feeding on gives item 1, with feeding off item 0. Any other count, such as 1,
    // shows the single-page item.
    if (count == -1 || count > 1) index = GetCapSIntValue(pool, CAP_AUTOFEED) != 0 ? 1 : 0;
    SetItemIntValue(currentView(), ZQTag::ScanOption, index);
}

void ZQBasicPanel::changScanOptionControls(QWidget* sender) {
    (void)sender;
    CCapPool* pool = settings();
    // Stores the pair that updateScanOptionControls reads back. Both continuous items write -1, so
    // a count such as 5 is shown as continuous but replaced once the user picks an item.
    switch (GetItemIntValue(currentView(), ZQTag::ScanOption)) {
    case 0:
        SetCapSIntValue(pool, CAP_XFERCOUNT, -1);
        SetCapSIntValue(pool, CAP_AUTOFEED, 0);
        break;
    case 1:
        SetCapSIntValue(pool, CAP_XFERCOUNT, -1);
        SetCapSIntValue(pool, CAP_AUTOFEED, 1);
        break;
    case 2:
        SetCapSIntValue(pool, CAP_XFERCOUNT, 1);
        SetCapSIntValue(pool, CAP_AUTOFEED, 0);
        break;
    default: break;
    }
    // The sides on offer depend on the transfer count just written, so the list is rebuilt and
    // reselected, and the side then shown is stored. The null sender keeps the blank-skip sheet
    // from opening.
    buildScanSideControls();
    updateScanSideControls();
    changeScanSideControls(nullptr);
    emit userChanged();
}

void ZQBasicPanel::syncStaticText(QWidget* view) {
    if (view != nullptr) ComKestoElectronicsT20FStaticTextField::syncStaticTextInView(view);
}
