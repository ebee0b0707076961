// The tone panel: the gamma palette. Its controls and the curve view load
// from the gamma capabilities and write back to them at once; a custom gamma set chosen in
// the gamma-mode pop-up loads all eight channels from the set.
#include "ui/ZQTonePanel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>

#include <array>
#include <cmath>

#include "CapValueFunctions.h"
#include "Foundation/NotificationCenter.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQGammaCurveView.h"
#include "CDataSourcePreferences.h"
#include "ui/ZQToneCustomGamma.h"
#include "ui/ZQToneStrings.h"

namespace {

enum : int {
    kTagGammaMode = +ZQTag::GammaMode,
    kTagGammaSlider = +ZQTag::GammaSlider,
    kTagGammaText = +ZQTag::GammaValueText,
    kTagGammaChannel = +ZQTag::GammaChannel,
    kTagGammaMethod = +ZQTag::GammaMethod,
    kTagInputBar = +ZQTag::GammaInputBar,
    kTagOutputBar = +ZQTag::GammaOutputBar,
};

// Tags of the gamma-mode pop-up's items.
enum : int { kModeNormal = 0, kModeCustom = 1, kModeCustomSet = 2, kModeAddRemove = -1 };

// The index is the channel number used throughout the palette: 0 to 3 are gray, red, green and
// blue of the front, and a back channel is its front channel plus 4. The order must also match the
// bits of the gamma method.
const char* const kChannelTitles[kZQGammaChannelCount] = {
    "GammaChannel FrontGray", "GammaChannel FrontRed", "GammaChannel FrontGreen", "GammaChannel FrontBlue",
    "GammaChannel BackGray",  "GammaChannel BackRed",  "GammaChannel BackGreen",  "GammaChannel BackBlue",
};

int Tag(const QWidget* w) { return w != nullptr ? w->property("tag").toInt() : 0; }

QString GammaText(float gamma) { return QString::asprintf("%.01f", double(gamma)); }

}  // namespace

// The pop-ups use activated, which fires only for a choice by the user. The slider's valueChanged
// also fires when code moves it, so code that sets the slider has to block its signals first.
void ZQTonePanel::wireGammaActions() {
    if (gammaPalette == nullptr) return;
    for (int tag : {kTagGammaMode, kTagGammaChannel}) {
        if (auto* combo = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, tag)))
            QObject::connect(combo, &QComboBox::activated, combo, [this, combo] { changeGammaControls(combo); });
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(ViewWithTag(gammaPalette, kTagGammaSlider)))
        QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [this, slider] { changeGammaControls(slider); });
    if (QWidget* matrix = ViewWithTag(gammaPalette, kTagGammaMethod)) {
        // The buttons pass the matrix as sender, not themselves, since changeGammaControls picks
        // its branch by the sender's tag and expects the one of the matrix.
        for (QAbstractButton* row : matrix->findChildren<QAbstractButton*>())
            QObject::connect(row, &QAbstractButton::clicked, matrix, [this, matrix] { changeGammaControls(matrix); });
    }
    // The view's edits reach the palette through the notification center. The registration
    // goes with the palette, which the controller owns.
    QPointer<QWidget> palette(gammaPalette);
    auto& center = kd::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(this, QString::fromLatin1(kZQGammaViewCurveEditNotification),
                                          [this, palette](kd::Notification& n) {
                                              // The observer is registered apart from the widget,
                                              // so the guarded pointer is tested before the
                                              // palette is used. A poster of this notification has
                                              // to pass a QVariant pointer, or null, as its
                                              // object.
                                              if (!palette) return;
                                              handleGammaViewCurveEdit(static_cast<const QVariant*>(n.object));
                                          });
    QObject::connect(gammaPalette, &QObject::destroyed, [token] {
        kd::NotificationCenter::defaultCenter().removeObserver(token);
    });
}

// Gives the list itself, not a copy: replacing its content through the pointer changes what other
// holders of the pointer see. The result is null when the parameter is absent or of another type,
// so callers must test it.
QVariantList* ZQTonePanel::userGammaDatas() const {
    return mModel.uiParameters().value(QStringLiteral("UserGammaDatas")).value<QVariantList*>();
}

int ZQTonePanel::selectedGammaChannel() const {
    return GetMenuItemIntValue(gammaPalette, kTagGammaChannel);
}

// Answers 0 when the matrix is missing or no button is checked, the same value a clear method bit
// has.
int ZQTonePanel::gammaMethodRow() const {
    QWidget* matrix = ViewWithTag(gammaPalette, kTagGammaMethod);
    if (matrix == nullptr) return 0;
    for (QAbstractButton* row : matrix->findChildren<QAbstractButton*>())
        if (row->isChecked()) return row->property("row").toInt();
    return 0;
}

// Checks the matching button but does not uncheck the others, so the buttons of the matrix have to
// be mutually exclusive.
void ZQTonePanel::selectGammaMethodRow(int row) {
    QWidget* matrix = ViewWithTag(gammaPalette, kTagGammaMethod);
    if (matrix == nullptr) return;
    for (QAbstractButton* button : matrix->findChildren<QAbstractButton*>()) {
        const QSignalBlocker quiet(button);
        if (button->property("row").toInt() == row) button->setChecked(true);
    }
}

// The slider counts in tenths: a gamma of 1.8 puts it at 18. Its signals are blocked because
// valueChanged would lead back into changeGammaControls, which itself calls this method.
void ZQTonePanel::showGammaValue(float gamma) {
    {
        const QSignalBlocker quiet(ViewWithTag(gammaPalette, kTagGammaSlider));
        SetItemIntValue(gammaPalette, kTagGammaSlider, int(std::trunc(gamma * 10.0f)));
    }
    SetItemString(gammaPalette, kTagGammaText, GammaText(gamma));
}

void ZQTonePanel::redrawGammaBar(int tag, bool isLinear) {
    auto* bar = qobject_cast<QLabel*>(ViewWithTag(gammaPalette, tag));
    if (bar == nullptr || gammaView == nullptr) return;
    bar->setPixmap(QPixmap::fromImage(gammaView->createGammaCurveBarWithSize(bar->size(), isLinear)));
}

// Fills both pop-ups from the model and the settings. Clearing them loses the current choice and
// the first item becomes current, so updateGammaControls should follow to restore the selection.
void ZQTonePanel::buildGammaControls() {
    if (gammaPalette == nullptr) return;
    if (auto* modes = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, kTagGammaMode))) {
        const QSignalBlocker quiet(modes);
        modes->clear();
        modes->addItem(ZQToneLocalized("Gamma Normal"), kModeNormal);
        modes->setItemData(0, kModeNormal, kMenuItemTagRole);
        modes->addItem(ZQToneLocalized("Gamma Custom"));
        modes->setItemData(1, kModeCustom, kMenuItemTagRole);
        if (const QVariantList* sets = userGammaDatas()) {
            for (const QVariant& set : *sets) {
                modes->addItem(set.toMap().value(ZQCustomGammaKey::Name).toString());
                // All user sets share one tag; only the item text tells them apart. That is why
                // the set is looked up by name both when it is chosen and when the selection is
                // restored.
                modes->setItemData(modes->count() - 1, kModeCustomSet, kMenuItemTagRole);
            }
        }
        modes->insertSeparator(modes->count());
        modes->addItem(ZQToneLocalized("Gamma Add/Remove"));
        modes->setItemData(modes->count() - 1, kModeAddRemove, kMenuItemTagRole);
    }
    if (auto* channels = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, kTagGammaChannel))) {
        const QSignalBlocker quiet(channels);
        channels->clear();
        QList<int> offered;
        // Without a prescan all eight channels are offered. With one, only those of the previewed
        // page are: 1 to 3 for RGB, otherwise just 0.
        if (!mPreview.hasScanImage()) offered = {0, 1, 2, 3, 4, 5, 6, 7};
        else if (GetCapSIntValue(settings(), ICAP_PIXELTYPE) == TWPT_RGB) offered = {1, 2, 3};
        else offered = {0};
        const uint32_t method = GetCapUIntValue(settings(), CCAP_KDIM_GAMMAMETHOD);
        for (int c : offered) {
            channels->addItem(ZQToneLocalized(kChannelTitles[c]));
            channels->setItemData(channels->count() - 1, c, kMenuItemTagRole);
            // Each item carries its channel's method bit. With method 0x12, bits 1 and 4 are set,
            // so front red and back gray get 1 and the rest 0. From here on the palette works with
            // this copy, and decideGammaSettings gathers the bits again.
            channels->setItemData(channels->count() - 1, int((method >> c) & 1u), kZQGammaMethodRole);
        }
    }
}

// The record starts zeroed, so bytes the read does not fill are defined when the name is taken
// from it. Through present the caller learns whether there was a name.
QString ZQTonePanel::customGammaNameFromSettings(bool* present) const {
    std::array<uint8_t, ZQCustomGammaNameRecordSize> record{};
    GetCapStrValueBounded(settings(), CCAP_KDIM_CUSTOMGAMMANAME, record.data(), record.size());
    return ZQCustomGammaNameFromRecord(record.data(), record.size(), present);
}

void ZQTonePanel::writeCustomGammaName(const QString& name) {
    const QByteArray record = ZQCustomGammaNameRecord(name);
    SetCapStrValueBounded(settings(), CCAP_KDIM_CUSTOMGAMMANAME, record.constData(), size_t(record.size()));
}

// Carries the settings into the pop-ups, the method matrix, the curve view and the bars;
// decideGammaSettings goes the other way. After capabilities change outside the view, this must
// run first, or decideGammaSettings would overwrite them with the view's old values.
void ZQTonePanel::updateGammaControls() {
    if (gammaPalette == nullptr) return;
    auto* modes = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, kTagGammaMode));
    const int mode = GetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE);
    if (modes != nullptr) {
        const QSignalBlocker quiet(modes);
        if (mode == kModeCustomSet) {
            bool present = false;
            const QString name = customGammaNameFromSettings(&present);
            if (present) {
                int found = -1;
                // The tag is compared as well as the text, so a user set named like a built-in
                // entry is not confused with it. The search stops at the first match.
                for (int i = 0; i < modes->count() && found < 0; ++i)
                    if (modes->itemData(i, kMenuItemTagRole).toInt() == kModeCustomSet && modes->itemText(i) == name)
                        found = i;
                // A name that is no longer in the list shows as the plain custom mode. The
                // capability is not changed here, but the next decideGammaSettings stores the mode
                // that the pop-up shows.
                modes->setCurrentIndex(found >= 0 ? found : GetMenuItemWithTag(gammaPalette, kTagGammaMode, kModeCustom));
            }
        } else {
            SetMenuItemIntValue(gammaPalette, kTagGammaMode, mode);
        }
    }
    {
        const QSignalBlocker quiet(ViewWithTag(gammaPalette, kTagGammaChannel));
        SetMenuItemIntValue(gammaPalette, kTagGammaChannel, activeGammaChannel);
    }
    auto* channels = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, kTagGammaChannel));
    // Read back from the pop-up instead of using activeGammaChannel, since the remembered channel
    // may not be among those offered for the current preview.
    const int channel = selectedGammaChannel();
    const int method = channels != nullptr && channels->currentIndex() >= 0
                           ? channels->itemData(channels->currentIndex(), kZQGammaMethodRole).toInt()
                           : 0;
    selectGammaMethodRow(method);
    if (gammaView != nullptr) {
        if (channel >= 0) gammaView->setActiveChannel(channel);
        gammaView->setInputMethod(method);
        std::array<uint8_t, 256> curve{};
        for (uint16_t c = 0; c < 4; ++c) {
            gammaView->setGamma(GetCapFloatValue(settings(), uint16_t(CCAP_KDIM_GRAYGAMMA + c)), c);
            gammaView->setGamma(GetCapFloatValue(settings(), kdBackSideCap(uint16_t(CCAP_KDIM_GRAYGAMMA + c))), c + 4);
            // Back tables sit four places after the front ones: c = 2 with back = 1 gives channel
            // 6, back green. A table goes to the view only if the read returned all 256 bytes;
            // otherwise the view keeps the one it has.
            for (int back = 0; back < 2; ++back) {
                const uint16_t cap = uint16_t(CCAP_KDIM_GRAYCURVE + c);
                if (GetCapStrValueBounded(settings(), back != 0 ? kdBackSideCap(cap) : cap, curve.data(), curve.size()) ==
                    curve.size())
                    gammaView->setGammaTable(curve.data(), c + 4 * back, kZQGammaMethodCurve);
            }
        }
        showGammaValue(gammaView->gammaWithChannel(channel >= 0 ? channel : 0));
    }
    redrawGammaBar(kTagInputBar, true);
    redrawGammaBar(kTagOutputBar, mode == kModeNormal);
}

// Writes the state of the palette to the capabilities. It covers all eight channels, not just the
// selected one, so the view must already hold the right values for the channels the user did not
// touch.
void ZQTonePanel::decideGammaSettings() {
    if (gammaPalette == nullptr) return;
    const int mode = GetMenuItemIntValue(gammaPalette, kTagGammaMode);
    // Add/Remove is a command in the pop-up and not a mode, so the stored mode stays in force
    // while it is the current item.
    if (mode != kModeAddRemove) SetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE, mode);
    const int channel = selectedGammaChannel();
    if (channel >= 0) activeGammaChannel = channel;
    if (auto* channels = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, kTagGammaChannel))) {
        // Starts from the stored bits and changes only those of the offered channels. If the
        // method is 0x12, an RGB preview offers channels 1 to 3 and channel 1 is switched to a
        // gamma value, the result is 0x10: bit 4 of the hidden back gray channel survives.
        uint32_t method = GetCapUIntValue(settings(), CCAP_KDIM_GAMMAMETHOD);
        for (int i = 0; i < channels->count(); ++i) {
            const int c = channels->itemData(i, kMenuItemTagRole).toInt();
            if (c < 0 || c >= kZQGammaChannelCount) continue;
            const uint32_t bit = 1u << c;
            method = channels->itemData(i, kZQGammaMethodRole).toInt() != 0 ? (method | bit) : (method & ~bit);
        }
        SetCapUIntValue(settings(), CCAP_KDIM_GAMMAMETHOD, method);
    }
    if (gammaView == nullptr) return;
    std::array<uint8_t, 256> curve{};
    for (uint16_t c = 0; c < 4; ++c) {
        SetCapFloatValue(settings(), uint16_t(CCAP_KDIM_GRAYGAMMA + c), gammaView->gammaWithChannel(c));
        SetCapFloatValue(settings(), kdBackSideCap(uint16_t(CCAP_KDIM_GRAYGAMMA + c)), gammaView->gammaWithChannel(c + 4));
        for (int back = 0; back < 2; ++back) {
            const uint16_t cap = uint16_t(CCAP_KDIM_GRAYCURVE + c);
            gammaView->gammaTable(curve.data(), c + 4 * back, kZQGammaMethodCurve);
            SetCapStrValueBounded(settings(), back != 0 ? kdBackSideCap(cap) : cap, curve.data(), curve.size());
        }
    }
}

// Writes the set to the capabilities only; the view and pop-ups are stale until the caller
// refreshes them. A missing number would read as 0, so it depends on customGammaSetFromSettings
// having put every key into the set.
void ZQTonePanel::loadCustomGammaSet(const QVariantMap& set) {
    SetCapUIntValue(settings(), CCAP_KDIM_GAMMAMETHOD, set.value(ZQCustomGammaKey::GammaMethod).toUInt());
    for (int c = 0; c < 4; ++c) {
        const uint16_t gammaCap = uint16_t(CCAP_KDIM_GRAYGAMMA + c);
        const uint16_t curveCap = uint16_t(CCAP_KDIM_GRAYCURVE + c);
        SetCapFloatValue(settings(), gammaCap, set.value(ZQCustomGammaKey::FrontGamma[c]).toFloat());
        SetCapFloatValue(settings(), kdBackSideCap(gammaCap), set.value(ZQCustomGammaKey::BackGamma[c]).toFloat());
        for (int back = 0; back < 2; ++back) {
            QByteArray curve = set.value(back != 0 ? ZQCustomGammaKey::BackCurve[c] : ZQCustomGammaKey::FrontCurve[c])
                                   .toByteArray();
            // A short curve is not loaded: only the first 256 bytes of a whole one count.
            if (curve.size() < 256) continue;
            curve.truncate(256);
            SetCapStrValueBounded(settings(), back != 0 ? kdBackSideCap(curveCap) : curveCap, curve.constData(), 256);
        }
    }
}

// The common path for palette edits: the sender's tag picks a branch, then the view, the bars and
// the capabilities are brought into line and the signals go out. A null sender means the curve
// view was edited. With refreshOnly the controls are reloaded as for a channel change, and
// userChanged is not emitted.
void ZQTonePanel::changeGammaControls(QWidget* sender, bool refreshOnly) {
    if (gammaPalette == nullptr) return;
    auto* channels = qobject_cast<QComboBox*>(ViewWithTag(gammaPalette, kTagGammaChannel));
    int channel = selectedGammaChannel();
    const int row = gammaMethodRow();
    const int mode = GetMenuItemIntValue(gammaPalette, kTagGammaMode);
    const int tag = Tag(sender);
    // A manual change means that the values no longer stand for Normal or for a named set, so both
    // the capability and the pop-up move to the custom mode.
    auto selectCustom = [this] {
        SetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE, kModeCustom);
        const QSignalBlocker quiet(ViewWithTag(gammaPalette, kTagGammaMode));
        SetMenuItemIntValue(gammaPalette, kTagGammaMode, kModeCustom);
    };
    // Taken before any branch changes the view, so that the slider branch can tell whether the
    // value really differs. After a channel change the pop-up already shows the new channel, so
    // this is that channel's gamma.
    const float viewGamma = gammaView != nullptr && channel >= 0 ? gammaView->gammaWithChannel(channel) : 1.0f;
    float g = 1.0f;

    if (refreshOnly || tag == kTagGammaChannel) {
        const int method = channels != nullptr && channels->currentIndex() >= 0
                               ? channels->itemData(channels->currentIndex(), kZQGammaMethodRole).toInt()
                               : 0;
        if (gammaView != nullptr) {
            if (channel >= 0) gammaView->setActiveChannel(channel);
            gammaView->setInputMethod(method);
        }
        selectGammaMethodRow(method);
        g = viewGamma;
        redrawGammaBar(kTagInputBar, true);
    } else if (sender == nullptr) {
        // an edit in the gamma view: only the final steps
    } else if (tag == kTagGammaMode) {
        if (mode == kModeAddRemove) {
            // The panel builds new sets from the capabilities, so what the palette shows must be
            // stored there before it opens.
            decideGammaSettings();
            QString name;
            if (runModalCustomGammaPanel(&name) == 1) {
                // The list in the model is read again from the preferences, where the panel has
                // just stored it, and must be replaced before buildGammaControls fills the pop-up
                // from it.
                if (QVariantList* sets = userGammaDatas()) {
                    const std::optional<QVariantMap> stored = CDataSourcePreferences::Read();
                    *sets = stored ? stored->value(ZQCustomGammaKey::UserGammaDatas).toList() : QVariantList();
                }
                buildGammaControls();
                // A null name means there is no newly added set to select, so the mode and the
                // stored set name stay as they are.
                if (!name.isNull()) {
                    writeCustomGammaName(name);
                    SetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE, kModeCustomSet);
                }
            }
        } else if (mode == kModeCustomSet) {
            SetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE, kModeCustomSet);
            const QString name = GetItemString(gammaPalette, kTagGammaMode);
            if (const QVariantList* sets = userGammaDatas()) {
                for (const QVariant& set : *sets) {
                    if (set.toMap().value(ZQCustomGammaKey::Name).toString() == name) {
                        loadCustomGammaSet(set.toMap());
                        break;
                    }
                }
            }
            writeCustomGammaName(name);
            // The set has brought its own method bits. The channel items must be rebuilt to carry
            // them, or decideGammaSettings below would write the old bits back over them.
            buildGammaControls();
        } else if (mode == kModeNormal || mode == kModeCustom) {
            SetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE, mode);
        }
        // Brings the new capabilities into the view before the common steps write the view back.
        // After a cancelled panel it also takes the pop-up from Add/Remove back to the stored
        // mode. The channel and its gamma are read again because the selection and the view may
        // have changed.
        updateGammaControls();
        channel = selectedGammaChannel();
        g = gammaView != nullptr && channel >= 0 ? gammaView->gammaWithChannel(channel) : 1.0f;
    } else if (tag == kTagGammaMethod) {
        // Compared before the view takes the new row; afterwards the two would be equal. Clicking
        // the row already in use thus leaves the mode alone.
        if (gammaView != nullptr && row != gammaView->inputMethod()) selectCustom();
        if (gammaView != nullptr) gammaView->setInputMethod(row);
        // Only the item's copy of the bit changes here; the call of decideGammaSettings below
        // turns it into the capability.
        if (channels != nullptr && channels->currentIndex() >= 0)
            channels->setItemData(channels->currentIndex(), row, kZQGammaMethodRole);
        g = viewGamma;
    } else if (tag == kTagGammaSlider) {
        // The slider position is in tenths, so 18 becomes 1.8.
        g = float(GetItemIntValue(gammaPalette, kTagGammaSlider)) / 10.0f;
        if (g != viewGamma) selectCustom();
    }

    // After an edit in the view g is still its initial 1.0, and passing it on would overwrite the
    // gamma the user has just set there.
    if (sender != nullptr || refreshOnly) {
        if (gammaView != nullptr && channel >= 0) gammaView->setGamma(g, channel);
        showGammaValue(g);
    }
    int modeInEffect = GetMenuItemIntValue(gammaPalette, kTagGammaMode);
    // While Add/Remove is still the current item it says nothing about the curve, so the stored
    // mode decides how the output bar is drawn.
    if (modeInEffect == kModeAddRemove) modeInEffect = GetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE);
    redrawGammaBar(kTagOutputBar, modeInEffect == kModeNormal);
    // Comes before the signals, so that a receiver reading the capabilities finds the new values.
    decideGammaSettings();
    emit filterChanged();
    syncToneSettingUI();
    if (!refreshOnly) emit userChanged();
}

// An edit of a gamma value is turned into a slider change, so it takes the same path as the
// slider. Any other edit concerns the curve and only needs the custom mode and the final steps of
// changeGammaControls.
void ZQTonePanel::handleGammaViewCurveEdit(const QVariant* object) {
    if (gammaPalette == nullptr || gammaView == nullptr) return;
    QWidget* slider = ViewWithTag(gammaPalette, kTagGammaSlider);
    if (gammaView->inputMethod() == kZQGammaMethodValue && object != nullptr && object->canConvert<float>()) {
        // Cuts to whole tenths: 1.87 gives position 18, and changeGammaControls then reads 1.8
        // from the slider and sets that in the view.
        const int s = int(std::trunc(object->toFloat() * 10.0f));
        // Must be read before the slider is moved, as the test below needs the old position.
        const int previous = GetItemIntValue(gammaPalette, kTagGammaSlider);
        {
            // Left unblocked, the move would run changeGammaControls through valueChanged, and the
            // explicit call below would run it a second time.
            const QSignalBlocker quiet(slider);
            SetItemIntValue(gammaPalette, kTagGammaSlider, s);
        }
        if (s != previous) {
            SetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE, kModeCustom);
            const QSignalBlocker quiet(ViewWithTag(gammaPalette, kTagGammaMode));
            SetMenuItemIntValue(gammaPalette, kTagGammaMode, kModeCustom);
        }
        changeGammaControls(slider);
        return;
    }
    SetCapSIntValue(settings(), CCAP_KDIM_GAMMAMODE, kModeCustom);
    {
        const QSignalBlocker quiet(ViewWithTag(gammaPalette, kTagGammaMode));
        SetMenuItemIntValue(gammaPalette, kTagGammaMode, kModeCustom);
    }
    // The null sender keeps the view's curve and gamma as edited; they are only stored and
    // announced.
    changeGammaControls(nullptr);
}

// Only toggles the window. The controls are not reloaded here, so they show whatever the last
// update gave them.
void ZQTonePanel::showHideGammaPalette() {
    if (gammaPalette == nullptr) return;
    if (gammaPalette->isVisible()) {
        gammaPalette->hide();
        return;
    }
    gammaPalette->show();
    gammaPalette->raise();
    gammaPalette->activateWindow();
}
