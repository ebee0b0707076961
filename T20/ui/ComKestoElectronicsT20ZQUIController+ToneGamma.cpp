// The settings window controller: the gamma palette. Its controls and the curve view load
// from the gamma capabilities and write back to them at once; a custom gamma set chosen in
// the gamma-mode pop-up loads all eight channels from the set.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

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

// The unary plus turns each tag into a plain number, so it can be passed to ViewWithTag() and
// compared with the int that Tag() reads from a widget.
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

// The index is the channel number used throughout: 0 to 3 are gray, red, green and blue of the
// front, 4 to 7 the same for the back. It equals c + 4 * back in the loops below and is also the
// channel's bit in the gamma method mask, so the order must not change.
const char* const kChannelTitles[kZQGammaChannelCount] = {
    "GammaChannel FrontGray", "GammaChannel FrontRed", "GammaChannel FrontGreen", "GammaChannel FrontBlue",
    "GammaChannel BackGray",  "GammaChannel BackRed",  "GammaChannel BackGreen",  "GammaChannel BackBlue",
};

// Answers 0 for a null widget and for one without a "tag" property, so changeGammaControls() can
// read the tag before it looks at whether there is a sender.
int Tag(const QWidget* w) { return w != nullptr ? w->property("tag").toInt() : 0; }

QString GammaText(float gamma) { return QString::asprintf("%.01f", double(gamma)); }

}  // namespace

// Leads every control of the palette to changeGammaControls(), with the control itself as the
// sender. Each connection is bound to its widget and ends with it. A second call for the same
// palette would connect everything twice, and each action would then run twice.
void ComKestoElectronicsT20ZQUIController::wireGammaActions() {
    if (mTone->gammaPalette == nullptr) return;
    for (int tag : {kTagGammaMode, kTagGammaChannel}) {
        if (auto* combo = qobject_cast<QComboBox*>(ViewWithTag(mTone->gammaPalette, tag)))
            QObject::connect(combo, &QComboBox::activated, combo, [this, combo] { changeGammaControls(combo); });
    }
    // Unlike the pop-ups' activated, valueChanged also fires when code moves the slider. This is
    // why the code that sets the slider blocks its signals first.
    if (auto* slider = qobject_cast<QAbstractSlider*>(ViewWithTag(mTone->gammaPalette, kTagGammaSlider)))
        QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [this, slider] { changeGammaControls(slider); });
    // The buttons report the matrix, not themselves, as the sender: the matrix carries the tag
    // that selects the method branch, and the chosen row is then read from the checked button.
    if (QWidget* matrix = ViewWithTag(mTone->gammaPalette, kTagGammaMethod)) {
        for (QAbstractButton* row : matrix->findChildren<QAbstractButton*>())
            QObject::connect(row, &QAbstractButton::clicked, matrix, [this, matrix] { changeGammaControls(matrix); });
    }
    // The view's edits reach the palette through the notification center. The registration
    // goes with the palette, which the controller owns.
    QPointer<QWidget> palette(mTone->gammaPalette);
    auto& center = kd::NotificationCenter::defaultCenter();
    // The notification's object is cast without a check, so whoever posts it must pass a QVariant
    // or null. Null is allowed and is handled as a curve edit.
    const auto token = center.addObserver(this, QString::fromLatin1(kZQGammaViewCurveEditNotification),
                                          [this, palette](kd::Notification& n) {
                                              // The guarded pointer turns null when the palette is
                                              // destroyed; an edit that arrives after that is
                                              // dropped before mTone is used.
                                              if (!palette) return;
                                              handleGammaViewCurveEdit(static_cast<const QVariant*>(n.object));
                                          });
    // The lambda holds only the token and not the controller, so the removal does not depend on
    // what state the controller is in when the palette goes.
    QObject::connect(mTone->gammaPalette, &QObject::destroyed, [token] {
        kd::NotificationCenter::defaultCenter().removeObserver(token);
    });
}

// Hands out the pointer kept in the parameter dictionary, not a copy: what is assigned through it
// changes the list for everyone who holds it. Null when the dictionary has no such entry, so
// callers test it.
QVariantList* ComKestoElectronicsT20ZQUIController::userGammaDatas() const {
    return mUIParameters.value(QStringLiteral("UserGammaDatas")).value<QVariantList*>();
}

// The answer is the channel number from the item's tag, not its position: with a color page held,
// the first entry is channel 1. Callers take a negative number as no channel.
int ComKestoElectronicsT20ZQUIController::selectedGammaChannel() const {
    return GetMenuItemIntValue(mTone->gammaPalette, kTagGammaChannel);
}

// Takes the "row" property of the first checked button; without a matrix or a checked button the
// answer is row 0.
int ComKestoElectronicsT20ZQUIController::gammaMethodRow() const {
    QWidget* matrix = ViewWithTag(mTone->gammaPalette, kTagGammaMethod);
    if (matrix == nullptr) return 0;
    for (QAbstractButton* row : matrix->findChildren<QAbstractButton*>())
        if (row->isChecked()) return row->property("row").toInt();
    return 0;
}

// Only the matching button is checked; none is unchecked here, so a row that no button carries
// leaves the selection as it was.
void ComKestoElectronicsT20ZQUIController::selectGammaMethodRow(int row) {
    QWidget* matrix = ViewWithTag(mTone->gammaPalette, kTagGammaMethod);
    if (matrix == nullptr) return;
    for (QAbstractButton* button : matrix->findChildren<QAbstractButton*>()) {
        const QSignalBlocker quiet(button);
        if (button->property("row").toInt() == row) button->setChecked(true);
    }
}

// The slider counts in tenths and truncates, while the text rounds: a gamma of 1.28 puts the
// slider at 12 and shows "1.3". Without the blocker the slider's valueChanged would enter
// changeGammaControls() again from within its own final steps.
void ComKestoElectronicsT20ZQUIController::showGammaValue(float gamma) {
    {
        const QSignalBlocker quiet(ViewWithTag(mTone->gammaPalette, kTagGammaSlider));
        SetItemIntValue(mTone->gammaPalette, kTagGammaSlider, int(std::trunc(gamma * 10.0f)));
    }
    SetItemString(mTone->gammaPalette, kTagGammaText, GammaText(gamma));
}

// The picture is drawn for the label's size at this moment, so a bar that changes its size needs
// another call.
void ComKestoElectronicsT20ZQUIController::redrawGammaBar(int tag, bool isLinear) {
    auto* bar = qobject_cast<QLabel*>(ViewWithTag(mTone->gammaPalette, tag));
    if (bar == nullptr || mTone->gammaView == nullptr) return;
    bar->setPixmap(QPixmap::fromImage(mTone->gammaView->createGammaCurveBarWithSize(bar->size(), isLinear)));
}

// Fills both pop-ups anew from the user's sets and the settings. Clearing loses the selection and
// leaves the first entry current, so updateGammaControls() has to follow before
// decideGammaSettings() reads the pop-ups; otherwise the first entries would be stored as the
// user's choice.
void ComKestoElectronicsT20ZQUIController::buildGammaControls() {
    if (mTone->gammaPalette == nullptr) return;
    if (auto* modes = qobject_cast<QComboBox*>(ViewWithTag(mTone->gammaPalette, kTagGammaMode))) {
        const QSignalBlocker quiet(modes);
        modes->clear();
        modes->addItem(ZQToneLocalized("Gamma Normal"), kModeNormal);
        modes->setItemData(0, kModeNormal, kMenuItemTagRole);
        modes->addItem(ZQToneLocalized("Gamma Custom"));
        modes->setItemData(1, kModeCustom, kMenuItemTagRole);
        if (const QVariantList* sets = userGammaDatas()) {
            for (const QVariant& set : *sets) {
                modes->addItem(set.toMap().value(ZQCustomGammaKey::Name).toString());
                // All sets share one tag and differ only in their text, so a set is found again by
                // its name; of two sets with the same name the first one is taken.
                modes->setItemData(modes->count() - 1, kModeCustomSet, kMenuItemTagRole);
            }
        }
        // The separator takes an index of its own, so the position of the last entry is counted
        // again afterwards: with two sets they lie at 2 and 3, the separator at 4 and Add/Remove
        // at 5.
        modes->insertSeparator(modes->count());
        modes->addItem(ZQToneLocalized("Gamma Add/Remove"));
        modes->setItemData(modes->count() - 1, kModeAddRemove, kMenuItemTagRole);
    }
    if (auto* channels = qobject_cast<QComboBox*>(ViewWithTag(mTone->gammaPalette, kTagGammaChannel))) {
        const QSignalBlocker quiet(channels);
        channels->clear();
        // With a scanned page held, only the front channels that fit its pixel type are offered:
        // red, green and blue for RGB, otherwise gray. Without one, all eight can be set.
        QList<int> offered;
        if (!hasScanImage()) offered = {0, 1, 2, 3, 4, 5, 6, 7};
        else if (GetCapSIntValue(mSettings, ICAP_PIXELTYPE) == TWPT_RGB) offered = {1, 2, 3};
        else offered = {0};
        const uint32_t method = GetCapUIntValue(mSettings, CCAP_KDIM_GAMMAMETHOD);
        for (int c : offered) {
            channels->addItem(ZQToneLocalized(kChannelTitles[c]));
            channels->setItemData(channels->count() - 1, c, kMenuItemTagRole);
            // Each item carries its own channel's bit of the mask: a mask of 10 (binary 1010)
            // gives 1 to channels 1 and 3 and 0 to the others. From here on the item holds the
            // working value, until decideGammaSettings() packs the items into the mask again.
            channels->setItemData(channels->count() - 1, int((method >> c) & 1u), kZQGammaMethodRole);
        }
    }
}

QString ComKestoElectronicsT20ZQUIController::customGammaNameFromSettings(bool* present) const {
    // Zeroed beforehand, so that bytes the read does not fill are zero when the record is decoded.
    std::array<uint8_t, ZQCustomGammaNameRecordSize> record{};
    GetCapStrValueBounded(mSettings, CCAP_KDIM_CUSTOMGAMMANAME, record.data(), record.size());
    return ZQCustomGammaNameFromRecord(record.data(), record.size(), present);
}

void ComKestoElectronicsT20ZQUIController::writeCustomGammaName(const QString& name) {
    const QByteArray record = ZQCustomGammaNameRecord(name);
    SetCapStrValueBounded(mSettings, CCAP_KDIM_CUSTOMGAMMANAME, record.constData(), size_t(record.size()));
}

// Carries the settings into the pop-ups, the method matrix and the curve view;
// decideGammaSettings() goes the other way. The pop-ups must already be filled by
// buildGammaControls(), because the method is read from the channel item and not from the
// capability.
void ComKestoElectronicsT20ZQUIController::updateGammaControls() {
    if (mTone->gammaPalette == nullptr) return;
    auto* modes = qobject_cast<QComboBox*>(ViewWithTag(mTone->gammaPalette, kTagGammaMode));
    const int mode = GetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE);
    if (modes != nullptr) {
        const QSignalBlocker quiet(modes);
        if (mode == kModeCustomSet) {
            bool present = false;
            const QString name = customGammaNameFromSettings(&present);
            if (present) {
                int found = -1;
                for (int i = 0; i < modes->count() && found < 0; ++i)
                    if (modes->itemData(i, kMenuItemTagRole).toInt() == kModeCustomSet && modes->itemText(i) == name)
                        found = i;
                // A name that no set in the list carries shows as Custom. The capability is not
                // touched here, but the next decideGammaSettings() stores what the pop-up shows.
                modes->setCurrentIndex(found >= 0 ? found : GetMenuItemWithTag(mTone->gammaPalette, kTagGammaMode, kModeCustom));
            }
        } else {
            SetMenuItemIntValue(mTone->gammaPalette, kTagGammaMode, mode);
        }
    }
    {
        const QSignalBlocker quiet(ViewWithTag(mTone->gammaPalette, kTagGammaChannel));
        SetMenuItemIntValue(mTone->gammaPalette, kTagGammaChannel, mTone->activeGammaChannel);
    }
    auto* channels = qobject_cast<QComboBox*>(ViewWithTag(mTone->gammaPalette, kTagGammaChannel));
    // Read back from the pop-up, so the view, the matrix and the item data below all refer to the
    // channel that is really selected.
    const int channel = selectedGammaChannel();
    const int method = channels != nullptr && channels->currentIndex() >= 0
                           ? channels->itemData(channels->currentIndex(), kZQGammaMethodRole).toInt()
                           : 0;
    selectGammaMethodRow(method);
    if (mTone->gammaView != nullptr) {
        if (channel >= 0) mTone->gammaView->setActiveChannel(channel);
        mTone->gammaView->setInputMethod(method);
        std::array<uint8_t, 256> curve{};
        for (uint16_t c = 0; c < 4; ++c) {
            mTone->gammaView->setGamma(GetCapFloatValue(mSettings, uint16_t(CCAP_KDIM_GRAYGAMMA + c)), c);
            mTone->gammaView->setGamma(GetCapFloatValue(mSettings, kdBackSideCap(uint16_t(CCAP_KDIM_GRAYGAMMA + c))), c + 4);
            for (int back = 0; back < 2; ++back) {
                const uint16_t cap = uint16_t(CCAP_KDIM_GRAYCURVE + c);
                // Only a complete table of 256 bytes reaches the view; for anything else the view
                // keeps the table it has. The buffer is shared by all channels, so it must not be
                // used without this check.
                if (GetCapStrValueBounded(mSettings, back != 0 ? kdBackSideCap(cap) : cap, curve.data(), curve.size()) ==
                    curve.size())
                    mTone->gammaView->setGammaTable(curve.data(), c + 4 * back, kZQGammaMethodCurve);
            }
        }
        showGammaValue(mTone->gammaView->gammaWithChannel(channel >= 0 ? channel : 0));
    }
    redrawGammaBar(kTagInputBar, true);
    redrawGammaBar(kTagOutputBar, mode == kModeNormal);
}

// Writes the pop-ups and the curve view into the settings. Since the view supplies the gammas and
// curves of all eight channels, it must be up to date first: values put only into the settings are
// overwritten here by the view's older ones.
void ComKestoElectronicsT20ZQUIController::decideGammaSettings() {
    if (mTone->gammaPalette == nullptr) return;
    const int mode = GetMenuItemIntValue(mTone->gammaPalette, kTagGammaMode);
    // Add/Remove is a command and not a mode, so its tag never reaches the capability.
    if (mode != kModeAddRemove) SetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE, mode);
    const int channel = selectedGammaChannel();
    if (channel >= 0) mTone->activeGammaChannel = channel;
    if (auto* channels = qobject_cast<QComboBox*>(ViewWithTag(mTone->gammaPalette, kTagGammaChannel))) {
        // Starts from the stored mask, so channels the pop-up does not offer keep their bits. With
        // 0xF1 stored, channels 1 to 3 offered and only channel 2 set, the result is 0xF5.
        uint32_t method = GetCapUIntValue(mSettings, CCAP_KDIM_GAMMAMETHOD);
        for (int i = 0; i < channels->count(); ++i) {
            const int c = channels->itemData(i, kMenuItemTagRole).toInt();
            // Keeps the shift below within the mask's eight channel bits.
            if (c < 0 || c >= kZQGammaChannelCount) continue;
            const uint32_t bit = 1u << c;
            method = channels->itemData(i, kZQGammaMethodRole).toInt() != 0 ? (method | bit) : (method & ~bit);
        }
        SetCapUIntValue(mSettings, CCAP_KDIM_GAMMAMETHOD, method);
    }
    if (mTone->gammaView == nullptr) return;
    std::array<uint8_t, 256> curve{};
    for (uint16_t c = 0; c < 4; ++c) {
        SetCapFloatValue(mSettings, uint16_t(CCAP_KDIM_GRAYGAMMA + c), mTone->gammaView->gammaWithChannel(c));
        SetCapFloatValue(mSettings, kdBackSideCap(uint16_t(CCAP_KDIM_GRAYGAMMA + c)), mTone->gammaView->gammaWithChannel(c + 4));
        for (int back = 0; back < 2; ++back) {
            const uint16_t cap = uint16_t(CCAP_KDIM_GRAYCURVE + c);
            mTone->gammaView->gammaTable(curve.data(), c + 4 * back, kZQGammaMethodCurve);
            SetCapStrValueBounded(mSettings, back != 0 ? kdBackSideCap(cap) : cap, curve.data(), curve.size());
        }
    }
}

// Puts a set into the settings only; the method bits reach the pop-up through
// buildGammaControls(), gammas and curves reach the view through updateGammaControls(). A method
// or gamma the set lacks is written as 0, while a skipped curve leaves the earlier one in place.
void ComKestoElectronicsT20ZQUIController::loadCustomGammaSet(const QVariantMap& set) {
    SetCapUIntValue(mSettings, CCAP_KDIM_GAMMAMETHOD, set.value(ZQCustomGammaKey::GammaMethod).toUInt());
    for (int c = 0; c < 4; ++c) {
        const uint16_t gammaCap = uint16_t(CCAP_KDIM_GRAYGAMMA + c);
        const uint16_t curveCap = uint16_t(CCAP_KDIM_GRAYCURVE + c);
        SetCapFloatValue(mSettings, gammaCap, set.value(ZQCustomGammaKey::FrontGamma[c]).toFloat());
        SetCapFloatValue(mSettings, kdBackSideCap(gammaCap), set.value(ZQCustomGammaKey::BackGamma[c]).toFloat());
        for (int back = 0; back < 2; ++back) {
            QByteArray curve = set.value(back != 0 ? ZQCustomGammaKey::BackCurve[c] : ZQCustomGammaKey::FrontCurve[c])
                                   .toByteArray();
            // A short curve is not loaded: only the first 256 bytes of a whole one count.
            if (curve.size() < 256) continue;
            curve.truncate(256);
            SetCapStrValueBounded(mSettings, back != 0 ? kdBackSideCap(curveCap) : curveCap, curve.constData(), 256);
        }
    }
}

// The sender's tag picks the branch, and the branch settles g, the gamma of the current channel.
// The final steps then bring view, slider, bars and settings into line. A null sender stands for
// an edit made in the view itself; refreshOnly takes the channel branch whatever the sender is,
// and does not report a change by the user.
void ComKestoElectronicsT20ZQUIController::changeGammaControls(QWidget* sender, bool refreshOnly) {
    if (mTone->gammaPalette == nullptr) return;
    auto* channels = qobject_cast<QComboBox*>(ViewWithTag(mTone->gammaPalette, kTagGammaChannel));
    int channel = selectedGammaChannel();
    const int row = gammaMethodRow();
    const int mode = GetMenuItemIntValue(mTone->gammaPalette, kTagGammaMode);
    const int tag = Tag(sender);
    // Sets both the capability and the pop-up: decideGammaSettings() at the end stores the mode
    // the pop-up shows, and would undo a change made to the capability alone.
    auto selectCustom = [this] {
        SetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE, kModeCustom);
        const QSignalBlocker quiet(ViewWithTag(mTone->gammaPalette, kTagGammaMode));
        SetMenuItemIntValue(mTone->gammaPalette, kTagGammaMode, kModeCustom);
    };
    // Taken before any branch alters the view, so that the slider branch can compare the new value
    // with the old one.
    const float viewGamma = mTone->gammaView != nullptr && channel >= 0 ? mTone->gammaView->gammaWithChannel(channel) : 1.0f;
    float g = 1.0f;

    if (refreshOnly || tag == kTagGammaChannel) {
        const int method = channels != nullptr && channels->currentIndex() >= 0
                               ? channels->itemData(channels->currentIndex(), kZQGammaMethodRole).toInt()
                               : 0;
        if (mTone->gammaView != nullptr) {
            if (channel >= 0) mTone->gammaView->setActiveChannel(channel);
            mTone->gammaView->setInputMethod(method);
        }
        selectGammaMethodRow(method);
        g = viewGamma;
        redrawGammaBar(kTagInputBar, true);
    } else if (sender == nullptr) {
        // an edit in the gamma view: only the final steps
    } else if (tag == kTagGammaMode) {
        if (mode == kModeAddRemove) {
            // Stores the present state before the panel opens, because the controls are loaded
            // from the settings again afterwards.
            decideGammaSettings();
            QString name;
            if (runModalCustomGammaPanel(&name) == 1) {
                if (QVariantList* sets = userGammaDatas()) {
                    const std::optional<QVariantMap> stored = CDataSourcePreferences::Read();
                    *sets = stored ? stored->value(ZQCustomGammaKey::UserGammaDatas).toList() : QVariantList();
                }
                buildGammaControls();
                // A null name means that no set was chosen: the mode stays as stored, and
                // updateGammaControls() moves the pop-up off Add/Remove.
                if (!name.isNull()) {
                    writeCustomGammaName(name);
                    SetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE, kModeCustomSet);
                }
            }
        } else if (mode == kModeCustomSet) {
            SetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE, kModeCustomSet);
            // The name has to be read before buildGammaControls() clears the pop-up that holds it.
            const QString name = GetItemString(mTone->gammaPalette, kTagGammaMode);
            if (const QVariantList* sets = userGammaDatas()) {
                for (const QVariant& set : *sets) {
                    if (set.toMap().value(ZQCustomGammaKey::Name).toString() == name) {
                        loadCustomGammaSet(set.toMap());
                        break;
                    }
                }
            }
            writeCustomGammaName(name);
            // Rebuilt after the set is loaded, so that the channel items take over the set's
            // method bits; the old bits in the items would otherwise be stored again at the end.
            buildGammaControls();
        } else if (mode == kModeNormal || mode == kModeCustom) {
            SetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE, mode);
        }
        // Must come before the final decideGammaSettings(): it brings the loaded set into the
        // view, whose gammas and curves are then written back.
        updateGammaControls();
        channel = selectedGammaChannel();
        g = mTone->gammaView != nullptr && channel >= 0 ? mTone->gammaView->gammaWithChannel(channel) : 1.0f;
    } else if (tag == kTagGammaMethod) {
        // Compared before the view takes the new row, so clicking the row already in use does not
        // switch the mode to Custom.
        if (mTone->gammaView != nullptr && row != mTone->gammaView->inputMethod()) selectCustom();
        if (mTone->gammaView != nullptr) mTone->gammaView->setInputMethod(row);
        // The item must learn the row too, since decideGammaSettings() builds the method mask from
        // the items.
        if (channels != nullptr && channels->currentIndex() >= 0)
            channels->setItemData(channels->currentIndex(), row, kZQGammaMethodRole);
        g = viewGamma;
    } else if (tag == kTagGammaSlider) {
        g = float(GetItemIntValue(mTone->gammaPalette, kTagGammaSlider)) / 10.0f;
        if (g != viewGamma) selectCustom();
    }

    // After an edit in the view g is still its initial 1.0, and setting it would replace the gamma
    // of the channel just edited.
    if (sender != nullptr || refreshOnly) {
        if (mTone->gammaView != nullptr && channel >= 0) mTone->gammaView->setGamma(g, channel);
        showGammaValue(g);
    }
    int modeInEffect = GetMenuItemIntValue(mTone->gammaPalette, kTagGammaMode);
    if (modeInEffect == kModeAddRemove) modeInEffect = GetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE);
    redrawGammaBar(kTagOutputBar, modeInEffect == kModeNormal);
    decideGammaSettings();
    toneRequestImageFilter();
    syncToneSettingUI();
    if (!refreshOnly) toneUserChanged();
}

// A gamma value dragged in the view is passed on as if the slider had moved, and so snaps to
// tenths: 1.87 gives slider position 18 and a gamma of 1.8. Any other edit counts as a change to
// the curve, which the view already holds.
void ComKestoElectronicsT20ZQUIController::handleGammaViewCurveEdit(const QVariant* object) {
    if (mTone->gammaPalette == nullptr || mTone->gammaView == nullptr) return;
    QWidget* slider = ViewWithTag(mTone->gammaPalette, kTagGammaSlider);
    if (mTone->gammaView->inputMethod() == kZQGammaMethodValue && object != nullptr && object->canConvert<float>()) {
        const int s = int(std::trunc(object->toFloat() * 10.0f));
        const int previous = GetItemIntValue(mTone->gammaPalette, kTagGammaSlider);
        {
            // Blocked so that the move does not run changeGammaControls() by itself; the explicit
            // call below runs it exactly once, even when the position has not changed.
            const QSignalBlocker quiet(slider);
            SetItemIntValue(mTone->gammaPalette, kTagGammaSlider, s);
        }
        if (s != previous) {
            SetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE, kModeCustom);
            const QSignalBlocker quiet(ViewWithTag(mTone->gammaPalette, kTagGammaMode));
            SetMenuItemIntValue(mTone->gammaPalette, kTagGammaMode, kModeCustom);
        }
        changeGammaControls(slider);
        return;
    }
    SetCapSIntValue(mSettings, CCAP_KDIM_GAMMAMODE, kModeCustom);
    {
        const QSignalBlocker quiet(ViewWithTag(mTone->gammaPalette, kTagGammaMode));
        SetMenuItemIntValue(mTone->gammaPalette, kTagGammaMode, kModeCustom);
    }
    // Without a sender the view's gamma is left alone, and its curve goes into the settings
    // through decideGammaSettings().
    changeGammaControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::showHideGammaPalette() {
    if (mTone->gammaPalette == nullptr) return;
    // A palette that is merely covered by another window also counts as visible, so the call hides
    // it instead of bringing it to the front.
    if (mTone->gammaPalette->isVisible()) {
        mTone->gammaPalette->hide();
        return;
    }
    mTone->gammaPalette->show();
    mTone->gammaPalette->raise();
    mTone->gammaPalette->activateWindow();
}
