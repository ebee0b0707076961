// The tone panel: brightness and contrast controls against the capabilities, their
// enabling, the advanced view's height in its scroll view, and the image-filter
// parameters of the preview.
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>

#include "Foundation/MainThread.h"
#include "ToneTestSupport.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQGammaCurveView.h"
#include "ui/ZQToneFilterParam.h"

namespace {

// The back side has capabilities of its own, derived from the front's identifiers, so the tests
// can tell a write to one side from a write to both.
const uint16_t kBackBrightness = kdBackSideCap(ICAP_BRIGHTNESS);
const uint16_t kBackContrast = kdBackSideCap(ICAP_CONTRAST);

// An assertion that fails in here leaves only this helper, not the calling test. Qt sends no
// valueChanged when the value stays the same, so a test must slide to a position other than the
// current one or the action will not run.
void Slide(QWidget* view, int tag, int value) {
    auto* slider = qobject_cast<QAbstractSlider*>(ViewWithTag(view, tag));
    ASSERT_NE(slider, nullptr) << tag;
    slider->setValue(value);  // the slider's signal runs the action, as a drag does
}

QStringList Keys(const QVariantMap& d) {
    QStringList keys = d.keys();
    keys.sort();
    return keys;
}

// The expected keys are sorted like the actual ones, so tests can list them in any order and still
// compare the exact set.
QStringList Sorted(QStringList keys) {
    keys.sort();
    return keys;
}

class TonePanel : public ToneTest {};

}  // namespace

TEST_F(TonePanel, ControlsShowTheSliderIndexesOfTheCapabilities) {
    // Both values go into the pool before the window is made, so the controls must pick them up
    // during set-up. -992 is 126 steps below the middle, 128 - 126 = 2; 333 is one contrast step
    // above it, 4 + 1 = 5.
    SetCapFloatValue(pool, ICAP_BRIGHTNESS, -992.0f);
    SetCapFloatValue(pool, ICAP_CONTRAST, 333.0f);
    auto c = MakeReady();
    QWidget* view = c->tone().simpleView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetItemIntValue(view, 202), 2);
    EXPECT_EQ(GetItemString(view, 204), QStringLiteral("2"));
    EXPECT_EQ(GetItemIntValue(view, 212), 5);
    EXPECT_EQ(GetItemString(view, 214), QStringLiteral("5"));
}

TEST_F(TonePanel, SimpleSliderWritesFrontAndBackBrightness) {
    auto c = MakeReady();
    QWidget* view = c->tone().simpleView;
    Slide(view, 202, 2);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), -992.0f);
    // The simple view has no separate back control in this test: one slider sets both sides. In
    // the advanced view the front slider leaves the back side alone.
    EXPECT_EQ(GetCapFloatValue(pool, kBackBrightness), -992.0f);
    EXPECT_EQ(GetItemString(view, 204), QStringLiteral("2"));
    Slide(view, 202, 255);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), 1000.0f);
    Slide(view, 212, 1);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_CONTRAST), -1000.0f);
    EXPECT_EQ(GetCapFloatValue(pool, kBackContrast), -1000.0f);
}

TEST_F(TonePanel, TypedNumberOutsideTheRangeIsStoredAsTheSliderKeepsIt) {
    auto c = MakeReady();
    QWidget* view = c->tone().simpleView;
    // The text is only put into the field; the action is then called directly with the field as
    // its sender. The number goes through the slider, which holds 999 at 255, and the field and
    // the capability both take the slider's result.
    SetItemString(view, 204, QStringLiteral("999"));
    c->tone().changeBrightnessControls(ViewWithTag(view, 204));
    EXPECT_EQ(GetItemIntValue(view, 202), 255);
    EXPECT_EQ(GetItemString(view, 204), QStringLiteral("255"));
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), 1000.0f);

    // The same at the lower end: 0 is below the first index, so the slider stays at 1, which
    // stands for -1000.
    SetItemString(view, 214, QStringLiteral("0"));
    c->tone().changeContrastControls(ViewWithTag(view, 214));
    EXPECT_EQ(GetItemString(view, 214), QStringLiteral("1"));
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_CONTRAST), -1000.0f);
}

TEST_F(TonePanel, SimpleFieldsTakeDigitsOnly) {
    auto c = MakeReady();
    auto* field = qobject_cast<QLineEdit*>(ViewWithTag(c->tone().simpleView, 204));
    ASSERT_NE(field, nullptr);
    // Three digits are enough for 255 but also admit 999, so the length limit does not replace the
    // limit set by the slider.
    EXPECT_EQ(field->maxLength(), 3);
    ASSERT_NE(field->validator(), nullptr);
    QString text = QStringLiteral("1a");
    int pos = 0;
    // Invalid, not Intermediate: a line edit refuses such input at once, so the letter never gets
    // into the field.
    EXPECT_EQ(field->validator()->validate(text, pos), QValidator::Invalid);
    auto* contrast = qobject_cast<QLineEdit*>(ViewWithTag(c->tone().simpleView, 214));
    ASSERT_NE(contrast, nullptr);
    // The contrast indexes end at 7, so one digit is enough.
    EXPECT_EQ(contrast->maxLength(), 1);
}

TEST_F(TonePanel, NudgeMovesTheSliderOneStepAndReturnsToZero) {
    auto c = MakeReady();
    QWidget* view = c->tone().simpleView;
    auto* nudge = qobject_cast<QSpinBox*>(ViewWithTag(view, 203));
    ASSERT_NE(nudge, nullptr);
    // The spin box holds a change, not a position: 1 moves the slider from 128 to 129. It must
    // return to 0 afterwards, or the next click would no longer mean a single step.
    nudge->setValue(1);
    EXPECT_EQ(GetItemIntValue(view, 202), 129);
    EXPECT_EQ(nudge->value(), 0);
    // The expected value is worked out from the pool's own step size, so it follows the same cut
    // to a whole number as the panel's value.
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), ZQToneValueOfIndex(129, GetCapStepSize(pool, ICAP_BRIGHTNESS)));
}

TEST_F(TonePanel, BackSliderWritesAtOnceWithoutRefilteringThePreview) {
    auto c = MakeReady();
    ToAdvanced(*c);
    QWidget* view = c->tone().advImageSettingView;
    c->cancelPreviousPerformRequests();  // what the set-up and the mode switch asked for
    // Counted after the cancelling, as a baseline for the differences below; the test does not
    // rely on it being zero.
    const int before = kd::Delayed::pendingCount(c.get());
    Slide(view, 223, 2);
    EXPECT_EQ(GetCapFloatValue(pool, kBackBrightness), -992.0f);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), 0.0f);
    EXPECT_EQ(GetItemString(view, 225), QStringLiteral("2"));
    // The back side's capability is written at once, but no delayed re-filter is queued for it.
    EXPECT_EQ(kd::Delayed::pendingCount(c.get()), before);

    // The front slider asks for a re-filter, and a burst asks once.
    Slide(view, 202, 100);
    Slide(view, 202, 101);
    // Two moves leave one pending request, so a drag does not pile up filter runs.
    EXPECT_EQ(kd::Delayed::pendingCount(c.get()), before + 1);
    EXPECT_EQ(GetCapFloatValue(pool, kBackBrightness), -992.0f) << "the advanced view keeps the back side's own value";
}

TEST_F(TonePanel, BackCheckBoxWritesItsCapability) {
    auto c = MakeReady();
    ToAdvanced(*c);
    QWidget* view = c->tone().advImageSettingView;
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_GRAY);
    SetItemIntValue(view, 230, 1);
    // The action is called directly with the box as its sender; the box's tag 230 is what tells it
    // apart from the contrast slider and field, which use the same method.
    c->tone().changeContrastControls(ViewWithTag(view, 230));
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_BACKCONTRASTENABLED), 1u);
}

TEST_F(TonePanel, TextEnhancementShowsAndWritesTheRawLevels) {
    auto c = MakeReady();
    ToAdvanced(*c);
    QWidget* view = c->tone().advImageSettingView;
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_BW);
    // With black and white and text enhancement on, the contrast slider changes its meaning: it
    // runs up to 255 and shows the raw level, not one of the seven indexes. The pool is written
    // directly, so the controls follow only after syncToneSettingUI.
    SetCapUIntValue(pool, CCAP_KDI_TEXTENHANCE, 1);
    SetCapUIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST, 200);
    c->tone().syncToneSettingUI();
    auto* contrast = qobject_cast<QAbstractSlider*>(ViewWithTag(view, 212));
    ASSERT_NE(contrast, nullptr);
    EXPECT_EQ(contrast->maximum(), 255);
    EXPECT_EQ(contrast->value(), 200);
    const float frontContrast = GetCapFloatValue(pool, ICAP_CONTRAST);
    Slide(view, 212, 37);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST), 37u);
    // The raw level has a capability of its own. The ordinary contrast must stay as it was,
    // because it is shown again once text enhancement is off.
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_CONTRAST), frontContrast);

    SetCapUIntValue(pool, CCAP_KDI_TEXTENHANCE, 0);
    c->tone().syncToneSettingUI();
    // Switching the enhancement off brings back the range of 7 and index 4, which stands for the
    // untouched contrast of 0. The raw level 37 must not leak into this position.
    EXPECT_EQ(contrast->maximum(), 7);
    EXPECT_EQ(contrast->value(), 4);
}

TEST_F(TonePanel, ResetReturnsEveryToneCapabilityToItsDefault) {
    auto c = MakeReady();
    // Front, back, a switch and a raw level are each moved off their defaults, so that a reset
    // which forgets one kind is noticed.
    SetCapFloatValue(pool, ICAP_BRIGHTNESS, 500.0f);
    SetCapFloatValue(pool, kBackContrast, 333.0f);
    SetCapUIntValue(pool, CCAP_KDIM_BACKBRIGHTNESSENABLED, 1);
    SetCapUIntValue(pool, CCAP_KDI_TEXTENHANCE_BRIGHTNESS, 10);
    c->tone().resetToneSettings();
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_BRIGHTNESS), 0.0f);
    EXPECT_EQ(GetCapFloatValue(pool, kBackContrast), 0.0f);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_BACKBRIGHTNESSENABLED), 0u);
    // This default is 128, so a reset that simply wrote zeros would fail here.
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDI_TEXTENHANCE_BRIGHTNESS), 128u);
    // No sync is called in between: the reset itself has to refresh the controls.
    EXPECT_EQ(GetItemIntValue(c->tone().simpleView, 202), 128);
}

TEST_F(TonePanel, EnablingFollowsPreviewGammaAndPrescan) {
    auto c = MakeReady();
    QWidget* simple = c->tone().simpleView;
    QWidget* adv = c->tone().advImageSettingView;
    c->tone().syncToneSettingUI();
    EXPECT_FALSE(ViewWithTag(simple, 202)->isEnabled()) << "the simple view's tone needs a preview";
    c->setPreviewImage(true);
    c->tone().syncToneSettingUI();
    EXPECT_TRUE(ViewWithTag(simple, 202)->isEnabled());
    // The image is taken away again, so the enabled advanced slider below shows that the advanced
    // view needs no preview.
    c->setPreviewImage(false);

    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_GRAY);
    SetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE, 0);
    SetCapUIntValue(pool, CCAP_KDI_PRESCAN, 0);
    // Only the back brightness gets its own value. That is why slider 223 is enabled below while
    // the back contrast slider 233 stays disabled.
    SetCapUIntValue(pool, CCAP_KDIM_BACKBRIGHTNESSENABLED, 1);
    c->tone().syncToneSettingUI();
    EXPECT_TRUE(ViewWithTag(adv, 202)->isEnabled());
    EXPECT_TRUE(ViewWithTag(adv, 220)->isEnabled());
    EXPECT_TRUE(ViewWithTag(adv, 223)->isEnabled());
    EXPECT_FALSE(ViewWithTag(adv, 233)->isEnabled()) << "back contrast is not its own";

    // Prescan disables the check box 220 as well as the slider, although the capability for a
    // separate back brightness is still 1.
    SetCapUIntValue(pool, CCAP_KDI_PRESCAN, 1);
    c->tone().syncToneSettingUI();
    EXPECT_FALSE(ViewWithTag(adv, 220)->isEnabled());
    EXPECT_FALSE(ViewWithTag(adv, 223)->isEnabled());
    // Back to 0 before the gamma step, so that the disabled controls below are due to the gamma
    // mode alone.
    SetCapUIntValue(pool, CCAP_KDI_PRESCAN, 0);

    SetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE, 1);
    c->tone().syncToneSettingUI();
    EXPECT_FALSE(ViewWithTag(adv, 202)->isEnabled()) << "a tone curve replaces brightness";
    EXPECT_FALSE(ViewWithTag(adv, 205)->isEnabled()) << "captions follow their slider";
    EXPECT_FALSE(ViewWithTag(adv, 220)->isEnabled());
    EXPECT_TRUE(ViewWithTag(c->tone().gammaPalette, 246)->isEnabled());
    EXPECT_TRUE(c->tone().gammaView->isEnabled());
}

TEST_F(TonePanel, AdvancedViewGrowsToATallScrollViewAndShrinksBack) {
    auto c = MakeReady();
    QScrollArea* scroller = c->tone().advToneSettingScroller;
    ASSERT_NE(scroller, nullptr);
    ASSERT_EQ(scroller->widget(), c->tone().advImageSettingView);
    // The height from the design is the lower limit: the view is as tall as the visible part or as
    // the design, whichever is greater.
    const int designed = c->tone().advToneDesignedHeight;
    ASSERT_GT(designed, 0);
    // On its own, so that its size is the test's; the view follows the visible height
    // as the scroll view's frame changes.
    QWidget* home = scroller->parentWidget();
    // Without a parent the scroll view is a window of its own, and no layout of the settings
    // window overrides the sizes set here.
    scroller->setParent(nullptr);
    scroller->show();
    scroller->resize(600, designed + 300);
    // Layout and resize events may still be queued, so they are delivered before the heights are
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(c->tone().advImageSettingView->height(), scroller->viewport()->height());
    EXPECT_GT(c->tone().advImageSettingView->height(), designed);
    scroller->resize(600, designed / 2);
    QCoreApplication::processEvents();
    // At half the designed height the view does not shrink any further; the rest is reached by
    // scrolling.
    EXPECT_EQ(c->tone().advImageSettingView->height(), designed);
    scroller->hide();
    // The scroll view goes back to its old parent, which owns and deletes it. The checks above do
    // not end the test when they fail, so this line is still reached.
    scroller->setParent(home);
}

// ----- the image-filter parameters of the preview -----

TEST_F(TonePanel, SimpleViewSendsOnlyToneBinarisationAndDirection) {
    auto c = MakeReady();
    ASSERT_TRUE(c->isSimpleMode());
    // The dictionary takes slider indexes, so 140 and 6 are expected again below, not the
    // capability values they stand for.
    SetItemIntValue(c->tone().simpleView, 202, 140);
    SetItemIntValue(c->tone().simpleView, 212, 6);
    SelectColorMode(*c, 2);
    const QVariantMap d = c->tone().currentImageFilterParam();
    EXPECT_EQ(Keys(d), Sorted({"Brightness", "Contrast", "GrayToBin", "TextImageDirection", "AutoResolution"}));
    EXPECT_EQ(d.value("Brightness").toInt(), 140);
    EXPECT_EQ(d.value("Contrast").toInt(), 6);
    // GrayToBin is not the colour mode's own number: mode 1 sends 0, mode 2 sends 1 and mode 3
    // sends 8, while modes 4 and 5 send no such key.
    EXPECT_EQ(d.value("GrayToBin").toInt(), 1);

    SelectColorMode(*c, 5);
    EXPECT_EQ(Keys(c->tone().currentImageFilterParam()), Sorted({"Brightness", "Contrast", "TextImageDirection", "AutoResolution"}));
}

TEST_F(TonePanel, GreyWithoutGammaSendsToneButNoBinarisation) {
    auto c = MakeReady();
    ToAdvanced(*c);
    SelectColorMode(*c, 4);
    // Entry 0 of this combo box means no gamma, so the brightness and contrast keys are sent;
    // entry 1 puts tables in their place.
    Combo(c->tone().gammaPalette, 240)->setCurrentIndex(0);
    const QVariantMap d = c->tone().currentImageFilterParam();
    EXPECT_TRUE(d.contains("Brightness"));
    // 4 is the middle index, the untouched contrast.
    EXPECT_EQ(d.value("Contrast").toInt(), 4);
    EXPECT_FALSE(d.contains("GrayToBin"));
    EXPECT_FALSE(d.contains("Inverse"));
    EXPECT_FALSE(d.contains("EPubFilter"));
    for (const char* key : {"EmphasisEdge", "Orientation", "ColorSaturation", "TextImageDirection", "AutoResolution"})
        EXPECT_TRUE(d.contains(key)) << key;
    // Only the lower 16 bits are compared, because the number carries a second value in its upper
    // half.
    EXPECT_EQ(d.value("EmphasisEdge").toInt() & 0xFFFF, 1);
    EXPECT_FALSE(d.contains("CheckBlankPage"));
}

TEST_F(TonePanel, BlackAndWhiteSendsTheEBookFilterLevelOfTheFinalPage) {
    auto c = MakeReady();
    ToAdvanced(*c);
    SelectColorMode(*c, 1);
    Combo(c->tone().gammaPalette, 240)->setCurrentIndex(0);
    const QVariantMap d = c->tone().currentImageFilterParam();
    ASSERT_TRUE(d.contains("EPubFilter"));
    // The final page gets the capability's value less one; by default that is off.
    EXPECT_EQ(d.value("EPubFilter").toInt(), GetCapSIntValue(pool, CCAP_KDI_EPUBFILTER) - 1);
    // Pins the default as well: the capability starts at 1, which becomes 0 for the final page.
    EXPECT_EQ(d.value("EPubFilter").toInt(), 0);
    EXPECT_EQ(d.value("GrayToBin").toInt(), 0);
    EXPECT_TRUE(d.contains("Inverse"));
}

TEST_F(TonePanel, ColourWithGammaSendsTheThreeColourTablesOnly) {
    auto c = MakeReady();
    ToAdvanced(*c);
    SelectColorMode(*c, 5);
    // Channel 2 is green. Only this one gets gamma 2, so its entry 64 becomes 127 while red keeps
    // 64; mixed-up channels would show at once.
    c->tone().gammaView->setGamma(2.0f, 2);
    Combo(c->tone().gammaPalette, 240)->setCurrentIndex(1);
    const QVariantMap d = c->tone().currentImageFilterParam();
    for (const char* key : {"RedGammaTable", "GreenGammaTable", "BlueGammaTable"}) {
        ASSERT_TRUE(d.contains(key)) << key;
        EXPECT_EQ(d.value(key).toByteArray().size(), 256);
    }
    EXPECT_EQ(uint8_t(d.value("GreenGammaTable").toByteArray()[64]), 127);
    EXPECT_EQ(uint8_t(d.value("RedGammaTable").toByteArray()[64]), 64);
    // The tables already carry the tone, so brightness and contrast are left out and cannot be
    // applied a second time.
    for (const char* key : {"Brightness", "Contrast", "GrayToBin", "Inverse", "GrayGammaTable"})
        EXPECT_FALSE(d.contains(key)) << key;
}

TEST_F(TonePanel, TextEnhancementWithGammaSendsTheGreyTableAndRawLevels) {
    auto c = MakeReady();
    ToAdvanced(*c);
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_BW);
    SetCapUIntValue(pool, CCAP_KDI_TEXTENHANCE, 1);
    // The sync widens the contrast slider to 255 first; with its usual range it would hold the 200
    // set below at 7.
    c->tone().syncToneSettingUI();
    SelectColorMode(*c, 3);
    SetItemIntValue(c->tone().advImageSettingView, 212, 200);
    Combo(c->tone().gammaPalette, 240)->setCurrentIndex(1);
    const QVariantMap d = c->tone().currentImageFilterParam();
    EXPECT_TRUE(d.contains("GrayGammaTable"));
    EXPECT_EQ(d.value("GrayToBin").toInt(), 8);
    // Unlike colour with gamma, text enhancement still sends the contrast next to the table, as
    // the raw level 200.
    EXPECT_EQ(d.value("Contrast").toInt(), 200);
    EXPECT_TRUE(d.contains("Inverse"));
    EXPECT_TRUE(d.contains("EPubFilter"));
}

TEST_F(TonePanel, TablesComeOnlyForOfferedChannelsInTheirInputMethod) {
    auto c = MakeReady();
    ToAdvanced(*c);
    SelectColorMode(*c, 4);
    std::array<uint8_t, 256> drawn{};
    // A flat table of 33 cannot come from a gamma value, whose table starts at 0 and ends at 255,
    // so finding it in the dictionary proves that the drawn curve was sent.
    drawn.fill(33);
    c->tone().gammaView->setGammaTable(drawn.data(), 0, kZQGammaMethodCurve);
    SetCapUIntValue(pool, CCAP_KDIM_GAMMAMETHOD, 1);  // channel 0 by curve
    // The method was written straight into the pool; the gamma controls have to be built again to
    // take it up.
    c->tone().buildGammaControls();
    Combo(c->tone().gammaPalette, 240)->setCurrentIndex(1);
    QVariantMap d = c->tone().currentImageFilterParam();
    EXPECT_EQ(d.value("GrayGammaTable").toByteArray(), QByteArray(256, char(33)));

    // A colour preview offers channels 1 to 3 only: no grey table to send.
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_RGB);
    c->setPreviewImage(true);
    c->tone().buildGammaControls();
    // Gamma is chosen again after the rebuild, so the missing grey table is due to the offered
    // channels and not to gamma being off.
    Combo(c->tone().gammaPalette, 240)->setCurrentIndex(1);
    d = c->tone().currentImageFilterParam();
    EXPECT_FALSE(d.contains("GrayGammaTable"));
}
