// The gamma palette: its controls against the gamma capabilities, the curve view's edits,
// and the custom gamma sets kept in the preferences file.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include <array>

#include "CDataSourcePreferences.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "ToneTestSupport.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQGammaCurveView.h"
#include "ui/ZQToneCustomGamma.h"
#include "ui/ZQUIClasses.h"

namespace {

// The cast to char keeps the low eight bits, so distinct fills from 0 to 255 give distinct curves.
QByteArray Curve(int fill) { return QByteArray(256, char(fill)); }

// The buffer starts as zeros, so bytes the read does not fill compare as 0 and differ from the
// non-zero curves the tests expect.
QByteArray CapCurve(CCapPool* pool, uint16_t cap) {
    QByteArray bytes(256, '\0');
    GetCapStrValueBounded(pool, cap, bytes.data(), 256);
    return bytes;
}

// Decodes the raw record with the same helper the UI code supplies. The present flag is dropped,
// because the callers compare only the decoded name.
QString NameInCap(CCapPool* pool) {
    std::array<uint8_t, 66> record{};
    GetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMGAMMANAME, record.data(), record.size());
    bool present = false;
    return ZQCustomGammaNameFromRecord(record.data(), record.size(), &present);
}

// A set whose eight channels differ: gamma 1.1 + c/10, curve filled with 10 + c.
QVariantMap DistinctSet(const QString& name, uint32_t method) {
    // Front gammas run 1.1 to 1.4 and back gammas 1.5 to 1.8, with fills 10 to 13 and 14 to 17. No
    // value occurs twice within a kind, so a swapped side or channel shows up in the comparisons.
    QVariantMap set{{"Name", name}, {"GammaMethod", method}};
    for (int c = 0; c < 4; ++c) {
        set.insert(ZQCustomGammaKey::FrontGamma[c], 1.1 + c / 10.0);
        set.insert(ZQCustomGammaKey::BackGamma[c], 1.5 + c / 10.0);
        set.insert(ZQCustomGammaKey::FrontCurve[c], Curve(10 + c));
        set.insert(ZQCustomGammaKey::BackCurve[c], Curve(14 + c));
    }
    return set;
}

// Drives the palette the way a user would: set a control, then run the action with that control as
// sender. A test that opens the custom gamma panel must set panelUser before chooseAddRemove,
// because the callback runs inside that call; the results can be read as soon as it returns.
class GammaPalette : public ToneTest {
protected:
    QWidget* palette(ToneController& c) { return c.tone().gammaPalette; }
    // Setting a combo box index from code does not emit the activated signal of a user's choice,
    // so the action is called by hand with the pop-up as its sender.
    void chooseMode(ToneController& c, int index) {
        Combo(c.tone().gammaPalette, 240)->setCurrentIndex(index);
        c.tone().changeGammaControls(ViewWithTag(c.tone().gammaPalette, 240));
    }
    // Add/Remove is the last entry and moves down as sets are added, so its index comes from the
    // count: with one set there are five entries and it is index 4.
    void chooseAddRemove(ToneController& c) { chooseMode(c, Combo(c.tone().gammaPalette, 240)->count() - 1); }
    QWidget* panel(ToneController& c) { return c.tone().customGammaPanel; }
    void typeName(ToneController& c, const QString& name) { SetItemString(c.tone().customGammaPanel, 920, name); }
    void add(ToneController& c) { c.tone().changeCustomGammaItems(ViewWithTag(c.tone().customGammaPanel, 921)); }
    // The palette shows the capabilities set behind its back (as after a reset).
    void refresh(ToneController& c) {
        // The pop-up entries are rebuilt first, so that the update then selects and shows values
        // among the current ones.
        c.tone().buildGammaControls();
        c.tone().updateGammaControls();
    }
};

}  // namespace

TEST_F(GammaPalette, PopUpsOfferModesSetsAndChannels) {
    *caps.UserGammaDatas() = {DistinctSet("Warm", 0)};
    auto c = MakeReady();
    QComboBox* modes = Combo(palette(*c), 240);
    ASSERT_EQ(modes->count(), 5);  // Normal, Custom, Warm, separator, Add/Remove
    EXPECT_EQ(modes->itemText(0), QStringLiteral("Normal"));
    EXPECT_EQ(modes->itemText(2), QStringLiteral("Warm"));
    // A set's tag equals its index in the pop-up, here 2 for the first set after Normal and
    // Custom. Add/Remove carries -1 instead, so it cannot be mistaken for a mode.
    EXPECT_EQ(modes->itemData(2, kMenuItemTagRole).toInt(), 2);
    EXPECT_EQ(modes->itemData(4, kMenuItemTagRole).toInt(), -1);
    // Four front channels come before four back ones, so index 5 is the second back channel, red.
    EXPECT_EQ(Combo(palette(*c), 246)->count(), 8);
    EXPECT_EQ(Combo(palette(*c), 246)->itemText(5), QStringLiteral("Back Red"));

    // With an RGB pixel type and a preview image the list shrinks to the three colour channels.
    // Their tags still run from 1 to 3, since gray keeps 0, so index and tag no longer agree.
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_RGB);
    c->setPreviewImage(true);
    c->tone().buildGammaControls();
    QComboBox* channels = Combo(palette(*c), 246);
    ASSERT_EQ(channels->count(), 3);
    EXPECT_EQ(channels->itemData(0, kMenuItemTagRole).toInt(), 1);
    EXPECT_EQ(channels->itemData(2, kMenuItemTagRole).toInt(), 3);
}

TEST_F(GammaPalette, EachPopUpHasItsCaptionBesideIt) {
    auto c = MakeReady();
    for (int tag : {240, 246}) {
        QComboBox* popUp = Combo(palette(*c), tag);
        ASSERT_NE(popUp, nullptr) << tag;
        // The caption is found through its buddy link rather than its position or text, so a label
        // that merely sits nearby does not count.
        const QLabel* caption = nullptr;
        for (const QLabel* label : palette(*c)->findChildren<QLabel*>())
            if (label->buddy() == popUp) caption = label;
        ASSERT_NE(caption, nullptr) << "pop-up " << tag << " has no caption";
        EXPECT_TRUE(caption->text().endsWith(QLatin1Char(':'))) << caption->text().toStdString();
        // Level with the pop-up, on its left.
        EXPECT_LE(caption->geometry().right(), popUp->geometry().left());
        // geometry() is relative to the parent widget, so these comparisons hold only while
        // caption and pop-up share a parent.
        EXPECT_EQ(caption->geometry().center().y(), popUp->geometry().center().y());
    }
}

TEST_F(GammaPalette, TheAdvancedToneViewsButtonShowsAndHidesThePalette) {
    auto c = MakeReady();
    ToAdvanced(*c);
    ASSERT_NE(palette(*c), nullptr);
    EXPECT_FALSE(palette(*c)->isVisible());
    // qobject_cast passes a null pointer through, so the assertion below catches both a missing
    // view and one that is not a button.
    auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(c->advanceView(), 241));
    ASSERT_NE(button, nullptr) << "the gamma palette has no way in";
    button->click();
    EXPECT_TRUE(palette(*c)->isVisible());
    button->click();
    EXPECT_FALSE(palette(*c)->isVisible());
}

TEST_F(GammaPalette, MovingTheSliderMakesTheGammaCustom) {
    auto c = MakeReady();
    ASSERT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 0u);
    // The slider counts in tenths of gamma: 15 stands for 1.5, which the text field and the
    // capability must both show.
    SetItemIntValue(palette(*c), 244, 15);  // the slider's signal runs the action
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 1u);
    EXPECT_EQ(GetItemIntValue(palette(*c), 244), 15);
    EXPECT_EQ(GetItemString(palette(*c), 245), QStringLiteral("1.5"));
    // 1.5 has an exact float form, so plain equality is enough here.
    EXPECT_EQ(GetCapFloatValue(pool, CCAP_KDIM_GRAYGAMMA), 1.5f);
    EXPECT_EQ(GetMenuItemIntValue(palette(*c), 240), 1);
}

TEST_F(GammaPalette, ChannelAndMethodFollowThePopUpAndMatrix) {
    auto c = MakeReady();
    SetCapFloatValue(pool, CCAP_KDIM_GREENGAMMA, 2.2f);
    c->tone().updateGammaControls();
    QComboBox* channels = Combo(palette(*c), 246);
    // The channel is looked up by tag, not by index, because the two differ in the three-channel
    // list.
    channels->setCurrentIndex(channels->findData(2, kMenuItemTagRole));
    c->tone().changeGammaControls(channels);
    EXPECT_EQ(c->tone().gammaView->activeChannel(), 2);
    EXPECT_EQ(GetItemString(palette(*c), 245), QStringLiteral("2.2"));
    EXPECT_EQ(c->tone().activeGammaChannel, 2);

    QWidget* matrix = ViewWithTag(palette(*c), 247);
    // The matrix buttons carry their row number as a property; row 1 is the curve method. Checking
    // the button only changes its state, and the action call below applies it.
    for (QAbstractButton* row : matrix->findChildren<QAbstractButton*>())
        if (row->property("row").toInt() == 1) row->setChecked(true);
    c->tone().changeGammaControls(matrix);
    EXPECT_EQ(c->tone().gammaView->inputMethod(), kZQGammaMethodCurve);
    // The method capability holds one bit per channel, set when that channel uses a drawn curve.
    // Channel 2 alone gives 1 << 2 = 4, and the other channels stay on gamma values.
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMETHOD), 1u << 2);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 1u);
    EXPECT_FALSE(ViewWithTag(palette(*c), 244)->isEnabled()) << "a drawn curve has no gamma to slide";
}

TEST_F(GammaPalette, DraggedGammaEndsTheSameInSliderTextAndView) {
    auto c = MakeReady();
    QVariant dragged(1.57f);
    // The notification carries a pointer to the local variant, and the checks follow straight
    // after, so the observer must finish its work within post().
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kZQGammaViewCurveEditNotification), &dragged);
    // The gamma is cut to whole tenths, not rounded: 1.57 becomes 15 on the slider, where rounding
    // would give 16. The cut value is also written back to the view and the capability, so all
    // four agree.
    EXPECT_EQ(GetItemIntValue(palette(*c), 244), 15);
    EXPECT_EQ(GetItemString(palette(*c), 245), QStringLiteral("1.5"));
    EXPECT_EQ(c->tone().gammaView->gammaWithChannel(0), 1.5f);
    EXPECT_EQ(GetCapFloatValue(pool, CCAP_KDIM_GRAYGAMMA), 1.5f);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 1u);
}

TEST_F(GammaPalette, DrawnCurveIsStoredAsTheChannelsCurve) {
    auto c = MakeReady();
    c->tone().gammaView->setInputMethod(kZQGammaMethodCurve);
    const QByteArray drawn = Curve(77);
    // The table must be in the view before the post: the notification of a drawn curve carries no
    // data, so the palette fetches the curve from the view itself.
    c->tone().gammaView->setGammaTable(reinterpret_cast<const uint8_t*>(drawn.constData()), 0, kZQGammaMethodCurve);
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kZQGammaViewCurveEditNotification), nullptr);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 1u);
    EXPECT_EQ(CapCurve(pool, CCAP_KDIM_GRAYCURVE), drawn);
}

TEST_F(GammaPalette, ChoosingASetLoadsAllEightChannelsAndItsMethod) {
    *caps.UserGammaDatas() = {DistinctSet("Warm", 0xA5)};
    auto c = MakeReady();
    // Index 2 is the first custom set, after Normal and Custom.
    chooseMode(*c, 2);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 2u);
    // 0xA5 has bits set in both its lower and upper four, so losing either half of the method
    // would show.
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMETHOD), 0xA5u);
    EXPECT_EQ(NameInCap(pool), QStringLiteral("Warm"));
    // The loop relies on the four channel capabilities having consecutive numbers from gray on.
    // For ch = 3 it expects gamma 1.4 and fill 13 on the front, 1.8 and fill 17 on the back.
    for (uint16_t ch = 0; ch < 4; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_FLOAT_EQ(GetCapFloatValue(pool, uint16_t(CCAP_KDIM_GRAYGAMMA + ch)), 1.1f + ch / 10.0f);
        EXPECT_FLOAT_EQ(GetCapFloatValue(pool, kdBackSideCap(uint16_t(CCAP_KDIM_GRAYGAMMA + ch))), 1.5f + ch / 10.0f);
        EXPECT_EQ(CapCurve(pool, uint16_t(CCAP_KDIM_GRAYCURVE + ch)), Curve(10 + ch));
        EXPECT_EQ(CapCurve(pool, kdBackSideCap(uint16_t(CCAP_KDIM_GRAYCURVE + ch))), Curve(14 + ch));
    }
    EXPECT_EQ(GetItemString(palette(*c), 240), QStringLiteral("Warm"));
}

TEST_F(GammaPalette, ASetWithA32CharacterNameLoadsButShowsCustom) {
    const QString longName(32, QLatin1Char('n'));
    *caps.UserGammaDatas() = {DistinctSet(longName, 0)};
    auto c = MakeReady();
    ASSERT_EQ(Combo(palette(*c), 240)->itemText(2), longName);
    chooseMode(*c, 2);
    // Red is channel 1, so 1.1 + 0.1 = 1.2 proves the set's values were loaded, even though the
    // mode ends as Custom and not as a chosen set.
    EXPECT_FLOAT_EQ(GetCapFloatValue(pool, CCAP_KDIM_REDGAMMA), 1.2f);
    EXPECT_EQ(GetMenuItemIntValue(palette(*c), 240), 1);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 1u);
}

TEST_F(GammaPalette, AddingASetStoresItInThePreferencesFileAndChoosesIt) {
    // An unrelated key is written first, to prove that saving the sets merges into the file
    // instead of replacing it.
    ASSERT_TRUE(CDataSourcePreferences::Write({{"CustomPapers", QVariantList{QStringLiteral("kept")}}}));
    auto c = MakeReady();
    SetCapUIntValue(pool, CCAP_KDIM_GAMMAMETHOD, 0x02);  // front red by curve
    SetCapFloatValue(pool, CCAP_KDIM_GRAYGAMMA, 1.8f);
    SetCapFloatValue(pool, kdBackSideCap(CCAP_KDIM_BLUEGAMMA), 0.6f);
    const QByteArray red = Curve(99);
    SetCapStrValueBounded(pool, CCAP_KDIM_REDCURVE, red.constData(), 256);
    // The capabilities were set directly, so the palette must be brought up to date before the
    // panel opens.
    refresh(*c);

    // The callback's return value closes the panel: 1 accepts the working list, 0 cancels it.
    c->panelUser = [&] {
        EXPECT_EQ(GetItemString(panel(*c), 920), QStringLiteral("Untitled"));
        EXPECT_FALSE(ViewWithTag(panel(*c), 1)->isEnabled());
        // Surrounding spaces are trimmed before the name is stored, so the set is later found as
        // "Mine".
        typeName(*c, QStringLiteral("  Mine  "));
        add(*c);
        EXPECT_TRUE(ViewWithTag(panel(*c), 1)->isEnabled());
        // After an add the field offers a free default name again; "Untitled" is still free
        // because the set was called "Mine".
        EXPECT_EQ(GetItemString(panel(*c), 920), QStringLiteral("Untitled"));
        return 1;
    };
    chooseAddRemove(*c);
    // Without this check the expectations inside the callback could be skipped unnoticed if the
    // panel never ran.
    ASSERT_EQ(c->panelRuns, 1);

    // The file is read directly as a property list, so the check does not depend on the
    // preferences class that wrote it.
    const std::optional<QVariantMap> stored = kd::PropertyList::readDictionary(CDataSourcePreferences::FilePath());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("CustomPapers").toList(), QVariantList{QStringLiteral("kept")});
    const QVariantList sets = stored->value("UserGammaDatas").toList();
    ASSERT_EQ(sets.size(), 1);
    const QVariantMap set = sets[0].toMap();
    EXPECT_EQ(set.value("Name").toString(), QStringLiteral("Mine"));
    EXPECT_EQ(set.value("GammaMethod").toUInt(), 0x02u);
    EXPECT_FLOAT_EQ(set.value("FrontGrayGamma").toFloat(), 1.8f);
    EXPECT_FLOAT_EQ(set.value("BackBlueGamma").toFloat(), 0.6f);
    EXPECT_FLOAT_EQ(set.value("FrontRedGamma").toFloat(), 1.0f) << "a drawn channel keeps gamma 1.0";
    EXPECT_EQ(set.value("FrontRedCurve").toByteArray(), red);
    QByteArray identity(256, '\0');
    for (int i = 0; i < 256; ++i) identity[i] = char(i);
    // Each channel stores only the half its method uses: gray works by gamma, so it keeps 1.8 with
    // an identity curve, while red works by curve and keeps its drawn table with gamma 1.0.
    EXPECT_EQ(set.value("FrontGrayCurve").toByteArray(), identity);
    EXPECT_EQ(set.value("BackRedCurve").toByteArray(), identity);

    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 2u);
    EXPECT_EQ(NameInCap(pool), QStringLiteral("Mine"));
    // The list held by the capabilities must follow the file, since the mode pop-up offers its
    // sets from there.
    EXPECT_EQ(caps.UserGammaDatas()->size(), 1);
    EXPECT_EQ(GetItemString(palette(*c), 240), QStringLiteral("Mine"));
}

TEST_F(GammaPalette, ReservedNamesAreRefusedAndExistingNamesNeedOK) {
    *caps.UserGammaDatas() = {DistinctSet("Warm", 0)};
    ASSERT_TRUE(CDataSourcePreferences::Write({{"UserGammaDatas", *caps.UserGammaDatas()}}));
    auto c = MakeReady();
    SetCapFloatValue(pool, CCAP_KDIM_GRAYGAMMA, 2.5f);
    refresh(*c);
    c->panelUser = [&] {
        // Names of the fixed modes are refused outright, so the working list keeps its single set.
        typeName(*c, QStringLiteral("Custom"));  // the localized "Gamma Custom"
        add(*c);
        EXPECT_EQ(c->tone().customGammaWorkingList.size(), 1);
        typeName(*c, QStringLiteral("Warm"));
        add(*c);  // Return: the alternate answers
        EXPECT_FLOAT_EQ(c->tone().customGammaWorkingList[0].toMap().value("FrontGrayGamma").toFloat(), 1.1f);
        typeName(*c, QStringLiteral("Warm"));
        // One queued answer accepts the next alert. The add then replaces the set of that name in
        // place: the size stays 1 and gray gamma goes from 1.1 to 2.5.
        c->alertAnswers = {1};
        add(*c);
        EXPECT_EQ(c->tone().customGammaWorkingList.size(), 1);
        EXPECT_FLOAT_EQ(c->tone().customGammaWorkingList[0].toMap().value("FrontGrayGamma").toFloat(), 2.5f);
        return 0;  // cancelled after all
    };
    chooseAddRemove(*c);
    // One alert for the reserved name, one for the declined replacement and one for the accepted
    // one.
    ASSERT_EQ(c->alertMessages.size(), 3);
    EXPECT_TRUE(c->alertMessages[0].contains(QStringLiteral("\"Custom\" cannot be used")));
    EXPECT_TRUE(c->alertMessages[1].contains(QStringLiteral("\"Warm\" already exists")));

    // Cancelled: the file, the list and the gamma mode stay as they were.
    const std::optional<QVariantMap> stored = CDataSourcePreferences::Read();
    ASSERT_TRUE(stored.has_value());
    // The replacement reached only the working list, so after the cancel the file still holds 1.1.
    EXPECT_FLOAT_EQ(stored->value("UserGammaDatas").toList()[0].toMap().value("FrontGrayGamma").toFloat(), 1.1f);
    EXPECT_EQ(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 0u);
    // The pop-up must leave the Add/Remove entry and return to the mode in force before the panel
    // opened.
    EXPECT_EQ(GetMenuItemIntValue(palette(*c), 240), 0);
}

TEST_F(GammaPalette, AddNeedsANameAndRoomInTheList) {
    QVariantList many;
    // 49 sets leave room for exactly one more below the limit of 50.
    for (int i = 0; i < 49; ++i) many << DistinctSet(QStringLiteral("set %1").arg(i), 0);
    ASSERT_TRUE(CDataSourcePreferences::Write({{"UserGammaDatas", many}}));
    auto c = MakeReady();
    c->panelUser = [&] {
        // The name field keeps its filter: any character, at most 32.
        auto* field = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(panel(*c), 920));
        // ASSERT macros return without a value and cannot be used in a lambda that returns int,
        // hence the expectation followed by an explicit null check.
        EXPECT_NE(field, nullptr);
        if (field != nullptr) {
            EXPECT_NE(field->validator(), nullptr);
            EXPECT_EQ(field->validLength(), 32);
            field->setText(QString(31, QChar('x')));
            // The length is judged after the edit: 31 + 1 = 32 characters is allowed, 32 + 1 = 33
            // is not.
            EXPECT_TRUE(field->shouldChangeText(31, 0, QStringLiteral("/")));
            field->setText(QString(32, QChar('x')));
            EXPECT_FALSE(field->shouldChangeText(32, 0, QStringLiteral("y")));
        }
        // A name of spaces only is empty once trimmed, so it cannot be added.
        typeName(*c, QStringLiteral("   "));
        EXPECT_FALSE(ViewWithTag(panel(*c), 921)->isEnabled());
        typeName(*c, QStringLiteral("fiftieth"));
        EXPECT_TRUE(ViewWithTag(panel(*c), 921)->isEnabled());
        add(*c);
        EXPECT_EQ(c->tone().customGammaWorkingList.size(), 50);
        typeName(*c, QStringLiteral("one more"));
        EXPECT_FALSE(ViewWithTag(panel(*c), 921)->isEnabled());
        // Calling the action directly bypasses the disabled button, so the action has to enforce
        // the limit itself.
        add(*c);
        EXPECT_EQ(c->tone().customGammaWorkingList.size(), 50);
        return 0;
    };
    chooseAddRemove(*c);
}

TEST_F(GammaPalette, RemoveAsksFirstAndDropsTheSelectedSet) {
    // Only the file is filled here, and the working list still starts with both sets.
    ASSERT_TRUE(CDataSourcePreferences::Write({{"UserGammaDatas", QVariantList{DistinctSet("A", 0), DistinctSet("B", 0)}}}));
    auto c = MakeReady();
    c->panelUser = [&] {
        auto* list = qobject_cast<QListWidget*>(ViewWithTag(panel(*c), 923));
        EXPECT_FALSE(ViewWithTag(panel(*c), 922)->isEnabled());
        list->setCurrentRow(0);
        EXPECT_TRUE(ViewWithTag(panel(*c), 922)->isEnabled());
        c->tone().changeCustomGammaItems(ViewWithTag(panel(*c), 922));  // answered Cancel
        EXPECT_EQ(c->tone().customGammaWorkingList.size(), 2);
        // The row is selected again before the second attempt, so that the removal does not depend
        // on the selection surviving the declined alert.
        list->setCurrentRow(0);
        c->alertAnswers = {1};
        c->tone().changeCustomGammaItems(ViewWithTag(panel(*c), 922));
        EXPECT_EQ(c->tone().customGammaWorkingList.size(), 1);
        return 1;
    };
    chooseAddRemove(*c);
    const QVariantList sets = CDataSourcePreferences::Read()->value("UserGammaDatas").toList();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].toMap().value("Name").toString(), QStringLiteral("B"));
    EXPECT_NE(GetCapUIntValue(pool, CCAP_KDIM_GAMMAMODE), 2u) << "no set was added, so none is chosen";
}

TEST_F(GammaPalette, WithAColourPreviewASetCarriesTheFrontColourChannelsOnBothSides) {
    auto c = MakeReady();
    SetCapUIntValue(pool, ICAP_PIXELTYPE, TWPT_RGB);
    c->setPreviewImage(true);
    SetCapFloatValue(pool, CCAP_KDIM_GRAYGAMMA, 3.0f);
    SetCapFloatValue(pool, CCAP_KDIM_GREENGAMMA, 1.7f);
    // The back side gets a different green so that the stored set shows which side it was taken
    // from.
    SetCapFloatValue(pool, kdBackSideCap(CCAP_KDIM_GREENGAMMA), 0.4f);
    refresh(*c);
    c->panelUser = [&] {
        typeName(*c, QStringLiteral("Colour"));
        add(*c);
        return 1;
    };
    chooseAddRemove(*c);
    // value(0) gives an empty variant when the list is empty, so a set that was not saved fails
    // the comparisons below instead of crashing.
    const QVariantMap set = CDataSourcePreferences::Read()->value("UserGammaDatas").toList().value(0).toMap();
    EXPECT_FLOAT_EQ(set.value("FrontGreenGamma").toFloat(), 1.7f);
    // The front's 1.7 replaces the back's own 0.4. Gray has no part in a colour preview, so its
    // 3.0 is dropped and both sides store 1.0.
    EXPECT_FLOAT_EQ(set.value("BackGreenGamma").toFloat(), 1.7f);
    EXPECT_FLOAT_EQ(set.value("FrontGrayGamma").toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(set.value("BackGrayGamma").toFloat(), 1.0f);
}

TEST_F(GammaPalette, UntitledNamesCountUpPastTakenOnes) {
    ASSERT_TRUE(CDataSourcePreferences::Write(
        {{"UserGammaDatas", QVariantList{DistinctSet("Untitled", 0), DistinctSet("Untitled-2", 0)}}}));
    auto c = MakeReady();
    c->panelUser = [&] {
        // The bare name counts as the first, so numbering starts at 2; with "Untitled" and
        // "Untitled-2" taken, the next free one is "Untitled-3".
        EXPECT_EQ(c->tone().untitledGammaDataName(), QStringLiteral("Untitled-3"));
        EXPECT_EQ(c->tone().containsCustomGammaDataNames(QStringLiteral("Untitled-2")), 1);
        // The result is the index of the matching set, -1 for no match, or 1000 for a reserved
        // name. As the list stops at 50 sets, 1000 cannot be a real index.
        EXPECT_EQ(c->tone().containsCustomGammaDataNames(QStringLiteral("Normal")), 1000);
        EXPECT_EQ(c->tone().containsCustomGammaDataNames(QStringLiteral("other")), -1);
        return 0;
    };
    chooseAddRemove(*c);
}
