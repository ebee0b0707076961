// The tone panel: brightness and contrast of the simple and advanced views,
// the advanced tone view's scroll view, and the image-filter parameters of the preview.
#include "ui/ZQTonePanel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "CapValueFunctions.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQFocusViews.h"
#include "ui/ZQGammaCurveView.h"
#include "ui/ZQToneFilterParam.h"
#include "ui/ZQUIClasses.h"

namespace {

// Tags of the tone controls.
enum : int {
    kTagBrightness = +ZQTag::Brightness,
    kTagBrightnessNudge = +ZQTag::BrightnessNudge,
    kTagBrightnessField = +ZQTag::BrightnessField,
    kTagBackBrightnessEnabled = +ZQTag::BackBrightnessEnabled,
    kTagBackBrightness = +ZQTag::BackBrightness,
    kTagBackBrightnessValue = +ZQTag::BackBrightnessValue,
    kTagContrast = +ZQTag::Contrast,
    kTagContrastNudge = +ZQTag::ContrastNudge,
    kTagContrastField = +ZQTag::ContrastField,
    kTagBackContrastEnabled = +ZQTag::BackContrastEnabled,
    kTagBackContrast = +ZQTag::BackContrast,
    kTagBackContrastValue = +ZQTag::BackContrastValue,
    kTagColorMode = +ZQTag::ColorMode,
    kTagResolution = +ZQTag::Resolution,
    kTagTextDirection = +ZQTag::TextDirection,
    kTagGammaMode = +ZQTag::GammaMode,
    kTagGammaPaletteButton = +ZQTag::GammaPaletteButton,
    kTagGammaChannel = +ZQTag::GammaChannel,
    kTagGammaMethod = +ZQTag::GammaMethod,
    kTagGammaSlider = +ZQTag::GammaSlider,
    kTagEdgeEmphasis = +ZQTag::EdgeEmphasis,
    kTagOrientation = +ZQTag::ImageRotate,
    kTagReverse = +ZQTag::Inverse,
    kTagSaturation = +ZQTag::ColorSaturation,
    kTagEPubFilter = +ZQTag::EPubFilter,
};

// Colour modes by the tag of the colour-mode pop-up's item.
enum : int {
    kColorModeBW = 1,
    kColorModeErrorDiffusion = 2,
    kColorModeTextEnhance = 3,
    kColorModeColor = 5,
};

constexpr double kRefilterDelaySeconds = 1.0;

// One column of the tone controls: brightness or contrast.
struct ToneColumn {
    // Tags of the column's controls. The back members are the second side's check box, slider and
    // value text.
    int slider, nudge, field, backEnabled, backSlider, backValue;
    // cap and backCap hold tone values that are converted to slider indexes through their step
    // size; textEnhanceCap holds the index itself and stands in for cap while isTextEnhanceMode()
    // is true.
    uint16_t cap, textEnhanceCap, backCap, backEnabledCap;
};

// wireToneActions tells the two columns apart by this object's address, so loops there must point
// at the constants and not at copies.
constexpr ToneColumn kBrightness{kTagBrightness,
                                 kTagBrightnessNudge,
                                 kTagBrightnessField,
                                 kTagBackBrightnessEnabled,
                                 kTagBackBrightness,
                                 kTagBackBrightnessValue,
                                 ICAP_BRIGHTNESS,
                                 CCAP_KDI_TEXTENHANCE_BRIGHTNESS,
                                 kdBackSideCap(ICAP_BRIGHTNESS),
                                 CCAP_KDIM_BACKBRIGHTNESSENABLED};
constexpr ToneColumn kContrast{kTagContrast,
                               kTagContrastNudge,
                               kTagContrastField,
                               kTagBackContrastEnabled,
                               kTagBackContrast,
                               kTagBackContrastValue,
                               ICAP_CONTRAST,
                               CCAP_KDI_TEXTENHANCE_CONTRAST,
                               kdBackSideCap(ICAP_CONTRAST),
                               CCAP_KDIM_BACKCONTRASTENABLED};

// A null widget or one without the property gives 0, which matches no tag in a ToneColumn;
// changeToneControls then treats the sender like the front slider.
int Tag(const QWidget* w) { return w != nullptr ? w->property("tag").toInt() : 0; }

// A capability whose step size is not positive gives index 0.
int32_t SliderIndexOf(CCapPool* pool, uint16_t cap) {
    return ZQToneSliderIndex(double(GetCapFloatValue(pool, cap)), double(GetCapStepSize(pool, cap)));
}

void SetValueOfIndex(CCapPool* pool, uint16_t cap, int32_t index) {
    SetCapFloatValue(pool, cap, ZQToneValueOfIndex(index, GetCapStepSize(pool, cap)));
}

// A control's int value, or `fallback` when the container has no such control.
int ControlValue(QWidget* container, int tag, int fallback) {
    return ViewWithTag(container, tag) != nullptr ? GetItemIntValue(container, tag) : fallback;
}

void SetEnabledTags(QWidget* view, std::initializer_list<int> tags, bool enabled) {
    for (int tag : tags) SetItemEnabled(view, tag, enabled);
}

// Lets the view's captions follow the enabled state of the controls they describe: a
// caption of a tone row greys with its row's slider.
void SyncToneCaptions(QWidget* view) {
    static const std::pair<int, std::initializer_list<int>> rows[] = {
        {kTagBrightness, {+ZQTag::BrightnessDarkMark, +ZQTag::BrightnessLightMark}},
        {kTagBackBrightness, {+ZQTag::BackBrightnessDarkMark, +ZQTag::BackBrightnessLightMark}},
        {kTagContrast, {+ZQTag::ContrastLowMark, +ZQTag::ContrastHighMark}},
        {kTagBackContrast, {+ZQTag::BackContrastLowMark, +ZQTag::BackContrastHighMark}},
    };
    for (const auto& [control, captions] : rows) {
        QWidget* c = ViewWithTag(view, control);
        if (c == nullptr) continue;
        for (int caption : captions) SetItemEnabled(view, caption, c->isEnabled());
    }
}

// Keyboard use of the advanced view, once it is its scroll view's document and the scroll
// view sits in the window: the scroll view gets its focus ring frame, which takes its place
// among the mode view's panels, and a control inside that takes the focus is scrolled into
// sight. Only the first call does it, as each set-up holds a share of the process-wide hook.
void SetUpKeyboardScrolling(QWidget* view) {
    // A view of another class, or one that already has its ring, ends the set-up here, so
    // initToneSettingUI can call this repeatedly.
    auto* scrollable = dynamic_cast<ComKestoElectronicsT20KFScrollableContentView*>(view);
    if (scrollable == nullptr || scrollable->focusRingView() != nullptr) return;
    QScrollArea* area = scrollable->enclosingScrollArea();
    // A ring made for a scroll view outside any window would float as a window of its own.
    if (area == nullptr || area->parentWidget() == nullptr) return;
    // The panel mark is read before setup() and then copied to the ring, so that the ring carries
    // the same mark as the scroll view it frames.
    const QVariant panel = area->property("kdPanel");
    scrollable->setup();
    if (QWidget* ring = scrollable->focusRingView()) ring->setProperty("kdPanel", panel);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------------------

void ZQTonePanel::loadToneViews() {
    // The curve view's class is registered ahead of the load because the findChild below looks for
    // an instance of it in the loaded palette.
    RegisterZQGammaCurveView();
    const QList<QWidget*> views = mHost.loadPanelNib(QStringLiteral("KestZQUI+Tone"));
    // Views are recognised by object name alone. A name that is not listed is passed over, and a
    // view missing from the list leaves its member as it was.
    for (QWidget* view : views) {
        const QString name = view->objectName();
        if (name == QLatin1String("mToneSimpleView")) simpleView = view;
        else if (name == QLatin1String("mAdvToneSettingScroller")) advToneSettingScroller = qobject_cast<QScrollArea*>(view);
        else if (name == QLatin1String("mAdvImageSettingView")) advImageSettingView = view;
        else if (name == QLatin1String("mGammaPalette")) gammaPalette = view;
        else if (name == QLatin1String("mCustomGammaPanel")) customGammaPanel = view;
    }
    if (gammaPalette != nullptr) {
        gammaPalette->setWindowFlag(Qt::Tool, true);
        gammaView = gammaPalette->findChild<ComKestoElectronicsT20ZQGammaCurveView*>(QStringLiteral("mGammaView"));
    }
    // While it is shown, the panel blocks input to the application's other windows.
    if (customGammaPanel != nullptr) customGammaPanel->setWindowModality(Qt::ApplicationModal);
    // The wiring finds its controls through the members set above, so it has to follow the loop.
    wireToneActions();
    wireGammaActions();
    wireCustomGammaActions();
}

void ZQTonePanel::buildToneSettingView() {
    // Loads once: as soon as either view is there, a later call goes on with what was loaded.
    if (simpleView == nullptr && advImageSettingView == nullptr) loadToneViews();
    if (advToneSettingScroller == nullptr || advImageSettingView == nullptr) return;
    // The view is already in its scroll area. Going on would take its present, perhaps stretched,
    // height for the designed one and add a second ClipWatcher.
    if (advToneSettingScroller->widget() == advImageSettingView) return;
    // Taken before anything resizes the view, since adjustToneSettingView uses it as the lower
    // limit of the view's height.
    advToneDesignedHeight = advImageSettingView->height();
    advToneSettingScroller->verticalScrollBar()->setProperty("tag", advToneDesignedHeight);
    // The scroll area must not size the view itself; adjustToneSettingView decides the height.
    advToneSettingScroller->setWidgetResizable(false);
    // The window opens with the whole view in sight (its layout grows to this minimum); the
    // scroller still scrolls whatever a smaller frame would hide.
    const int frame = 2 * advToneSettingScroller->frameWidth();
    // The frame takes its width on both edges: a view of 300 by 500 with a frame of 1 needs 302 by
    // 502.
    advToneSettingScroller->setMinimumSize(advImageSettingView->width() + frame, advToneDesignedHeight + frame);
    // The scroll view owns its document view from now on.
    mHost.releaseTopLevelWindow(advImageSettingView);
    advToneSettingScroller->setWidget(advImageSettingView);
    // A widget given to a scroll area that is already visible stays hidden until it is shown
    // explicitly.
    advImageSettingView->show();

    // The view follows its scroll view's visible height, as the clip view's frame changes.
    class ClipWatcher : public QObject {
    public:
        // The scroll area owns the watcher as its parent, while the panel is held by a plain
        // pointer and so has to outlive the scroll area.
        ClipWatcher(QObject* parent, ZQTonePanel* owner) : QObject(parent), mOwner(owner) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // The viewport already has its new size when the resize event arrives, so the height
            // read by adjustToneSettingView is the current one.
            if (event->type() == QEvent::Resize) mOwner->adjustToneSettingView();
            // Returning false lets the event go on to the viewport.
            return false;
        }

    private:
        ZQTonePanel* mOwner;
    };
    // The viewport is watched, not the scroll area, because its height is the part of the view in
    // sight, without the frame.
    advToneSettingScroller->viewport()->installEventFilter(new ClipWatcher(advToneSettingScroller, this));
    // Fits the view to the present height without waiting for a first resize event.
    adjustToneSettingView();
    advToneSettingScroller->verticalScrollBar()->setValue(0);
}

// Keeps the view as tall as the visible part but not below its designed height. With a design of
// 500, a visible height of 600 stretches the view to 600, going back to 550 shrinks it to 550, and
// 400 leaves it at 500 with the rest reached by scrolling.
void ZQTonePanel::adjustToneSettingView() {
    if (advToneSettingScroller == nullptr || advImageSettingView == nullptr) return;
    const int visible = advToneSettingScroller->viewport()->height();
    const int height = advImageSettingView->height();
    const int width = advImageSettingView->width();
    if (visible > height) {
        advImageSettingView->resize(width, visible);
    } else if (height != advToneDesignedHeight) {
        advImageSettingView->resize(width, std::max(visible, advToneDesignedHeight));
    }
}

void ZQTonePanel::wireToneActions() {
    // The advanced tone view's button is the way to the gamma palette.
    if (auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(advImageSettingView, kTagGammaPaletteButton)))
        QObject::connect(button, &QAbstractButton::clicked, button, [this] { showHideGammaPalette(); });
    for (QWidget* view : {simpleView, advImageSettingView}) {
        if (view == nullptr) continue;
        for (const ToneColumn* column : {&kBrightness, &kContrast}) {
            const bool brightness = column == &kBrightness;
            // Each connection below takes its own copy of this function, as the local one ends
            // with the loop pass.
            auto act = [this, brightness](QWidget* sender) {
                if (brightness) changeBrightnessControls(sender);
                else changeContrastControls(sender);
            };
            for (int tag : {column->slider, column->backSlider}) {
                // valueChanged also fires when code moves a slider, so the methods that set
                // sliders from the settings block its signals first.
                if (auto* slider = qobject_cast<QAbstractSlider*>(ViewWithTag(view, tag)))
                    QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [act, slider] { act(slider); });
            }
            if (auto* nudge = qobject_cast<QSpinBox*>(ViewWithTag(view, column->nudge))) {
                // The spin box serves as a pair of step buttons: its value is the step to add, and
                // changeToneControls puts it back to 0. Zero is no step and is ignored.
                QObject::connect(nudge, &QSpinBox::valueChanged, nudge, [act, nudge](int value) {
                    if (value != 0) act(nudge);
                });
            }
            // clicked, unlike toggled, is not sent when setChecked changes the box, so showing a
            // setting does not count as a user's change.
            if (auto* check = qobject_cast<QAbstractButton*>(ViewWithTag(view, column->backEnabled)))
                QObject::connect(check, &QAbstractButton::clicked, check, [act, check] { act(check); });
            if (auto* field = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(view, column->field))) {
                // The action is kept by the field it refers to; the guarded pointer turns null
                // once the field is destroyed, and the action then does nothing.
                QPointer<QWidget> guarded(field);
                field->setAction([act, guarded] {
                    if (guarded) act(guarded.data());
                });
                // Return runs the action stored above, so both ways of ending an entry go through
                // changeToneControls.
                QObject::connect(field, &QLineEdit::returnPressed, field, [field] { field->performAction(); });
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Tone controls
// ---------------------------------------------------------------------------------------

void ZQTonePanel::initToneSettingUI() {
    // A view that already has a parent was placed by an earlier call and is not inserted again.
    if (simpleView != nullptr && simpleView->parentWidget() == nullptr)
        mHost.insertPanel(mHost.simpleModeView(), simpleView);
    if (advToneSettingScroller != nullptr && advToneSettingScroller->parentWidget() == nullptr)
        mHost.insertPanel(mHost.advanceModeView(), advToneSettingScroller);
    // Has to follow the insertion, because the set-up gives up while the scroll area has no
    // parent.
    SetUpKeyboardScrolling(advImageSettingView);
    updateBrightnessControls();
    updateContrastControls();
    if (simpleView != nullptr) {
        static const QRegularExpression digits(QStringLiteral("[0123456789]*"));
        for (int tag : {kTagBrightnessField, kTagContrastField}) {
            if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(simpleView, tag))) {
                // The validator is made once per field; without the test each call would leave
                // another one owned by the field.
                if (qobject_cast<const QRegularExpressionValidator*>(field->validator()) == nullptr)
                    field->setValidator(new QRegularExpressionValidator(digits, field));
                // Three digits are enough for 255. For the contrast field this is a starting value
                // that syncToneSettingUI, called last, replaces to suit the mode.
                field->setMaxLength(3);
            }
        }
    }
    buildGammaControls();
    updateGammaControls();
    syncToneSettingUI();
}

bool ZQTonePanel::isTextEnhanceMode() const {
    // Both conditions count: the text-enhance setting may stay on while the pixel type is grey or
    // colour, and the ordinary tone capabilities apply then.
    return GetCapSIntValue(settings(), ICAP_PIXELTYPE) == TWPT_BW && GetCapSIntValue(settings(), CCAP_KDI_TEXTENHANCE) != 0;
}

void ZQTonePanel::updateBrightnessControls() { updateToneControls(true); }
void ZQTonePanel::updateContrastControls() { updateToneControls(false); }

// Shows the stored levels in the controls and writes no setting. The front level goes to both
// views, the back side's to the advanced view.
void ZQTonePanel::updateToneControls(bool brightness) {
    const ToneColumn& column = brightness ? kBrightness : kContrast;
    // The text-enhance capability already holds a slider index; the ordinary one holds a value
    // from -1000 upwards that must be converted.
    const int32_t index = isTextEnhanceMode() ? GetCapSIntValue(settings(), column.textEnhanceCap)
                                              : SliderIndexOf(settings(), column.cap);
    for (QWidget* view : {simpleView, advImageSettingView}) {
        if (view == nullptr) continue;
        // Without the blocker, moving the slider would come back through valueChanged to
        // changeToneControls, which would write the settings again and report a user's change.
        const QSignalBlocker quietSlider(ViewWithTag(view, column.slider));
        SetItemIntValue(view, column.slider, index);
        SetItemString(view, column.field, QString::number(index));
    }
    if (advImageSettingView == nullptr) return;
    QWidget* view = advImageSettingView;
    const QSignalBlocker quietCheck(ViewWithTag(view, column.backEnabled));
    const QSignalBlocker quietBack(ViewWithTag(view, column.backSlider));
    SetItemIntValue(view, column.backEnabled, GetCapUIntValue(settings(), column.backEnabledCap) != 0 ? 1 : 0);
    const int32_t backIndex = SliderIndexOf(settings(), column.backCap);
    SetItemIntValue(view, column.backSlider, backIndex);
    // The text is read back from the slider, so it shows the position the slider took after
    // holding the index to its range.
    SetItemString(view, column.backValue, QString::number(GetItemIntValue(view, column.backSlider)));
}

void ZQTonePanel::changeBrightnessControls(QWidget* sender) { changeToneControls(sender, true); }
void ZQTonePanel::changeContrastControls(QWidget* sender) { changeToneControls(sender, false); }

// Handles a change of one control: finds the view it belongs to, brings slider and text into line,
// stores the level, and lets syncToneSettingUI refresh both views from the settings.
void ZQTonePanel::changeToneControls(QWidget* sender, bool brightness) {
    const ToneColumn& column = brightness ? kBrightness : kContrast;
    // The sender's own view: the simple or the advanced tone view.
    QWidget* view = nullptr;
    for (QWidget* candidate : {simpleView, advImageSettingView}) {
        if (candidate != nullptr && sender != nullptr && (candidate == sender || candidate->isAncestorOf(sender)))
            view = candidate;
    }
    // A null sender, or one outside both views, is taken to belong to the view of the current
    // mode.
    if (view == nullptr) view = mHost.isSimpleMode() ? simpleView : advImageSettingView;
    if (view == nullptr) return;
    const int tag = Tag(sender);

    // A back side change sends no filterChanged, because currentImageFilterParam takes its levels
    // from the front sliders.
    if (tag == column.backSlider) {
        SetValueOfIndex(settings(), column.backCap, GetItemIntValue(view, column.backSlider));
        SetItemString(view, column.backValue, QString::number(GetItemIntValue(view, column.backSlider)));
    } else if (tag == column.backEnabled) {
        SetCapUIntValue(settings(), column.backEnabledCap, GetItemIntValue(view, column.backEnabled) != 0 ? 1u : 0u);
    } else {
        QWidget* slider = ViewWithTag(view, column.slider);
        {
            // The slider is moved silently so that the change is handled once, by the lines after
            // this block, and not a second time through valueChanged.
            const QSignalBlocker quiet(slider);
            if (tag == column.nudge) {
                // With the slider at 4 and a nudge of 1 the slider goes to 5, and the spin box
                // returns to 0 so that the next click is again a step of one.
                const int nudge = GetItemIntValue(view, column.nudge);
                SetItemIntValue(view, column.slider, GetItemIntValue(view, column.slider) + nudge);
                const QSignalBlocker quietNudge(ViewWithTag(view, column.nudge));
                SetItemIntValue(view, column.nudge, 0);
            } else if (tag == column.field) {
                // Text that is not a number, an empty field included, reads as 0. The slider holds
                // the number to its range: with contrast at 1 to 7, "9" becomes 7 and an empty
                // field 1.
                SetItemIntValue(view, column.slider, GetItemString(view, column.field).trimmed().toInt());
            }
        }
        // Read back after the slider has applied its range, so the field and the stored setting
        // get the position really taken.
        const int index = GetItemIntValue(view, column.slider);
        SetItemString(view, column.field, QString::number(index));
        if (!isTextEnhanceMode()) {
            SetValueOfIndex(settings(), column.cap, index);
            // The simple view sets both sides to one level; in the advanced view the back side
            // keeps the level of its own slider.
            if (view == simpleView) SetValueOfIndex(settings(), column.backCap, index);
        } else {
            SetCapSIntValue(settings(), column.textEnhanceCap, index);
        }
        emit filterChanged();
    }
    // Rereads the settings into both views, so the view that was not touched follows the change.
    syncToneSettingUI();
    emit userChanged();
}

void ZQTonePanel::resetToneSettings() {
    // These are the eight capabilities named in kBrightness and kContrast; a capability added to
    // ToneColumn has to be added here to be reset with the others.
    for (uint16_t cap : {ICAP_BRIGHTNESS, kdBackSideCap(ICAP_BRIGHTNESS), CCAP_KDIM_BACKBRIGHTNESSENABLED, ICAP_CONTRAST,
                         kdBackSideCap(ICAP_CONTRAST), CCAP_KDIM_BACKCONTRASTENABLED, CCAP_KDI_TEXTENHANCE_BRIGHTNESS,
                         CCAP_KDI_TEXTENHANCE_CONTRAST})
        ResetCapValue(settings(), cap);
    updateBrightnessControls();
    updateContrastControls();
    syncToneSettingUI();
    emit userChanged();
    emit filterChanged();
}

// Derives enabled states, the contrast range and the shown levels from the settings and the
// preview. It emits no change signals and does not call the change methods, so they can end with
// it without a loop.
void ZQTonePanel::syncToneSettingUI() {
    const bool image = mPreview.hasScanImage();
    const bool text = isTextEnhanceMode();
    const bool gamma = GetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE) != 0;
    const bool prescan = GetCapSIntValue(settings(), CCAP_KDI_PRESCAN) == 1;
    const uint32_t method = GetCapUIntValue(settings(), CCAP_KDIM_GAMMAMETHOD);

    // The front side's brightness and contrast rows, in both views.
    const std::initializer_list<int> frontTone = {
        +ZQTag::Brightness,         +ZQTag::BrightnessNudge, +ZQTag::BrightnessField, +ZQTag::BrightnessDarkMark,
        +ZQTag::BrightnessLightMark, +ZQTag::Contrast,        +ZQTag::ContrastNudge,   +ZQTag::ContrastField,
        +ZQTag::ContrastLowMark,    +ZQTag::ContrastHighMark};
    // In the simple view the front controls work while the preview has a scanned image.
    if (simpleView != nullptr) SetEnabledTags(simpleView, frontTone, image);
    if (QWidget* view = advImageSettingView) {
        // Gamma takes the place of brightness and contrast except in text-enhance mode, where
        // currentImageFilterParam sends the levels along with the gamma table.
        SetEnabledTags(view, frontTone, text || !gamma);
        const bool backChoice = !gamma && !text && !prescan;
        SetEnabledTags(view, {kTagBackBrightnessEnabled, kTagBackContrastEnabled}, backChoice);
        // The back side's sliders are further shut off while an image is shown, although their
        // check boxes stay usable.
        const bool back = backChoice && !image;
        SetEnabledTags(view,
                       {kTagBackBrightness, kTagBackBrightnessValue, +ZQTag::BackBrightnessDarkMark,
                        +ZQTag::BackBrightnessLightMark},
                       back && GetCapUIntValue(settings(), CCAP_KDIM_BACKBRIGHTNESSENABLED) != 0);
        SetEnabledTags(view,
                       {kTagBackContrast, kTagBackContrastValue, +ZQTag::BackContrastLowMark,
                        +ZQTag::BackContrastHighMark},
                       back && GetCapUIntValue(settings(), CCAP_KDIM_BACKCONTRASTENABLED) != 0);
    }
    if (gammaPalette != nullptr) {
        SetItemEnabled(gammaPalette, kTagGammaChannel, gamma);
        SetItemEnabled(gammaPalette, kTagGammaMethod, gamma);
        const int channel = selectedGammaChannel();
        // The method setting has one bit per channel, and a set bit turns the slider and value
        // text off. With 4, channel 2 is off and channel 1 stays on. No selected channel is tested
        // first, as a shift by a negative count is undefined.
        const bool byValue = channel < 0 || ((method >> channel) & 1u) == 0;
        SetItemEnabled(gammaPalette, kTagGammaSlider, gamma && byValue);
        SetItemEnabled(gammaPalette, ZQTag::GammaValueText, gamma && byValue);
        if (gammaView != nullptr) gammaView->setEnabled(gamma);
    }

    for (QWidget* view : {simpleView, advImageSettingView}) {
        if (view == nullptr) continue;
        if (auto* slider = qobject_cast<QSlider*>(ViewWithTag(view, kTagContrast))) {
            // Narrowing the range can move the slider and send valueChanged, which would store the
            // cut value: a text-enhance level of 200 would become 7.
            const QSignalBlocker quiet(slider);
            if (text) {
                slider->setRange(0, 255);
                // Integer division puts a tick at every 25 levels.
                slider->setTickInterval(255 / 10);
            } else {
                slider->setRange(1, 7);
                slider->setTickInterval(1);
            }
            slider->setTickPosition(QSlider::TicksBelow);
        }
    }
    if (simpleView != nullptr) {
        // The field's length follows the range: up to 255 needs three digits, up to 7 needs one.
        if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(simpleView, kTagContrastField)))
            field->setMaxLength(text ? 3 : 1);
    }
    // Must follow the new ranges. An index of 128 set while the slider still ran from 1 to 7 would
    // stop at 7.
    updateBrightnessControls();
    updateContrastControls();
    for (QWidget* view : {simpleView, advImageSettingView})
        if (view != nullptr) SyncToneCaptions(view);
}

// ---------------------------------------------------------------------------------------
// The image-filter parameters of the preview
// ---------------------------------------------------------------------------------------

QVariantMap ZQTonePanel::currentImageFilterParam() {
    // Collects what the controls show now and falls back to the stored settings where a palette
    // control does not exist. A key left out here makes the driver's record keep its default.
    QVariantMap d;
    const bool simple = mHost.isSimpleMode();
    QWidget* view = mHost.currentView();
    QWidget* toneView = simple ? simpleView : advImageSettingView;
    QWidget* imagePalette = mHost.topLevelWindow(QStringLiteral("mImagePalette"));
    const int colorMode = GetMenuItemIntValue(view, kTagColorMode);
    const int gammaIndex = GetItemIntValue(gammaPalette, kTagGammaMode);
    const bool gammaOn = gammaIndex > 0;

    auto putToneLevels = [&] {
        // The front sliders' positions are sent as they are, as indexes and not as capability
        // values.
        d.insert(ZQToneKey::Brightness, GetItemIntValue(toneView, kTagBrightness));
        d.insert(ZQToneKey::Contrast, GetItemIntValue(toneView, kTagContrast));
    };
    auto putTable = [&](int channel) {
        auto* channels = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, kTagGammaChannel));
        if (channels == nullptr || gammaView == nullptr) return;
        // The item is found by its channel tag, so the order of the pop-up does not matter.
        // Without such an item no table is sent for the channel.
        const int item = channels->findData(channel, kMenuItemTagRole);
        if (item < 0) return;
        const int method = channels->itemData(item, kZQGammaMethodRole).toInt();
        // The size must be exactly 256, because ZQToneImageFilterParam leaves out a table of
        // another length.
        QByteArray table(256, '\0');
        gammaView->gammaTable(reinterpret_cast<uint8_t*>(table.data()), channel, method);
        d.insert(ZQToneGammaTableKey(channel), table);
    };

    // The steps run on from where each case leaves: binarisation, inversion, the image
    // palette's settings, then what both views send.
    enum Step { Binarise, Invert, Palette, Common };
    // Later steps run when their turn comes at or after this mark, so moving it forward skips the
    // steps before it.
    Step from = Binarise;
    if (simple) {
        putToneLevels();
    } else {
        if (colorMode == kColorModeBW || colorMode == kColorModeErrorDiffusion || colorMode == kColorModeTextEnhance)
            d.insert(ZQToneKey::EPubFilter,
                     ControlValue(imagePalette, kTagEPubFilter, GetCapSIntValue(settings(), CCAP_KDI_EPUBFILTER)) - 1);
        if (gammaOn) {
            if (colorMode != kColorModeColor) {
                // Every mode but colour uses the grey table. Black-and-white and error diffusion
                // then go on to binarisation without brightness and contrast.
                putTable(0);
                if (colorMode == kColorModeTextEnhance) {
                    putToneLevels();
                    // Text enhancement sends its levels as well as the table and sets its
                    // binarisation here, so it goes straight on to inversion.
                    d.insert(ZQToneKey::GrayToBin, 8);
                    from = Invert;
                }
            } else {
                putTable(1);
                putTable(2);
                putTable(3);
                // Colour has a table for red, green and blue and needs neither binarisation nor
                // inversion.
                from = Palette;
            }
        } else {
            putToneLevels();
        }
    }
    if (from == Binarise) {
        // Modes 1, 2 and 3 are sent as 0, 1 and 8. Another mode gets no GrayToBin key and skips
        // inversion.
        switch (colorMode) {
        case kColorModeBW: d.insert(ZQToneKey::GrayToBin, 0); from = Invert; break;
        case kColorModeErrorDiffusion: d.insert(ZQToneKey::GrayToBin, 1); from = Invert; break;
        case kColorModeTextEnhance: d.insert(ZQToneKey::GrayToBin, 8); from = Invert; break;
        default: from = Palette; break;
        }
    }
    // The simple view sends none of these keys; for it the step reached above has no further
    // effect.
    if (!simple) {
        if (from == Invert) {
            // The control counts the other way round from the setting: 1 means not reversed. A
            // stored setting of 1 gives 0 here and is sent as Inverse 1.
            const int notReversed =
                ControlValue(imagePalette, kTagReverse, GetCapSIntValue(settings(), CCAP_KDI_REVERSESCANTYPE) == 0 ? 1 : 0);
            d.insert(ZQToneKey::Inverse, notReversed == 0 ? 1 : 0);
        }
        const int edge = ControlValue(imagePalette, kTagEdgeEmphasis, GetCapSIntValue(settings(), CCAP_KDI_EDGEEMPHASIS));
        // The edge level fills the upper 16 bits and the lowest bit is set, so level 2 gives
        // 0x00020001. The shift is done unsigned to keep it defined for a negative number.
        d.insert(ZQToneKey::EmphasisEdge, int32_t((uint32_t(edge) << 16) | 1u));
        d.insert(ZQToneKey::Orientation,
                 ControlValue(imagePalette, kTagOrientation, GetCapSIntValue(settings(), CCAP_KDI_DATAORIENTATION) - 1) + 1);
        // This control too is the inverse of its setting: a value of 0 is sent as ColorSaturation
        // 1.
        const int noSaturation =
            ControlValue(imagePalette, kTagSaturation, GetCapSIntValue(settings(), CCAP_KDI_COLORSATURATION) == 0 ? 1 : 0);
        d.insert(ZQToneKey::ColorSaturation, noSaturation == 0 ? 1 : 0);
    }
    d.insert(ZQToneKey::TextImageDirection,
             ControlValue(view, kTagTextDirection, GetCapSIntValue(settings(), CCAP_KDI_RECOGNIZE_DIRECTION)));
    const int resolution = GetMenuItemIntValue(view, kTagResolution);
    // A negative resolution alone is not enough; the pop-up must also hold an item with that
    // number.
    d.insert(ZQToneKey::AutoResolution,
             resolution < 0 && GetMenuItemWithTag(view, kTagResolution, resolution) >= 0 ? 1 : 0);
    return d;
}
