// Favourite settings: the pop-up, the favourite-name capability and the favourite panel.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "EnhanceTestSupport.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQUIClasses.h"

namespace {

// Exercises favourites from the preferences file through the pop-up and the panel to the
// capability pool. Snapshot flattens the pool into a stored entry, and choosing that entry in the
// pop-up must bring its values back. The panel runs modally inside ChooseItem, so its steps have
// to be queued with WhilePanelRuns before the Add/Remove item is chosen. Checks on the file, the
// name and the alerts follow once the panel has closed.
class Favorite : public EnhanceTest {
protected:
    QComboBox* PopUp(EnhanceController& c) { return qobject_cast<QComboBox*>(ViewWithTag(c.advanceModeView(), 50)); }
    QStringList PopUpItems(EnhanceController& c) {
        QStringList items;
        QComboBox* popUp = PopUp(c);
        // A missing pop-up gives an empty list. A separator counts as an item with empty text.
        for (int i = 0; popUp != nullptr && i < popUp->count(); ++i) items << popUp->itemText(i);
        return items;
    }
    // Finds the row by its title, so tests do not depend on how many favourites stand above it.
    // activated is sent by hand because setCurrentIndex does not emit it. For the Add/Remove item
    // the call returns after the panel has closed.
    void ChooseItem(EnhanceController& c, const QString& title) {
        QComboBox* popUp = PopUp(c);
        ASSERT_NE(popUp, nullptr);
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    }
    // A stored favourite made from the pool as it is now.
    QVariantMap Snapshot(const QString& name, int version = 1) {
        int32_t written = 0;
        // Takes the pool at the moment of the call: tests set the capabilities they want stored
        // first and change them afterwards.
        const QByteArray data = FlatteningCaps(pool, &written);
        return {{"Name", name}, {"DataVersion", version}, {"Data", data}};
    }
    // Runs `inPanel` inside the favourite panel's modal run, then presses the button tagged
    // `exitTag` there.
    void WhilePanelRuns(EnhanceController& c, std::function<void()> inPanel, int exitTag) {
        // A zero timer fires when the event loop next runs, which is the panel's own modal loop.
        // The steps are copied into the timer, but what they capture by reference must live until
        // ChooseItem returns.
        QTimer::singleShot(0, c.enhance().favoritePanel, [&c, inPanel, exitTag] {
            inPanel();
            if (QWidget* exit = ViewWithTag(c.enhance().favoritePanel, exitTag)) {
                // click() is ignored on a disabled button, and the panel would then stay open and
                // the test would hang. Enabling the button first guarantees the way out, even when
                // the steps saved nothing.
                static_cast<QAbstractButton*>(exit)->setEnabled(true);
                static_cast<QAbstractButton*>(exit)->click();
            }
        });
    }
    void TypeName(EnhanceController& c, const QString& name) {
        auto* field = qobject_cast<QLineEdit*>(ViewWithTag(c.enhance().favoritePanel, 930));
        ASSERT_NE(field, nullptr);
        field->setText(name);
        // setText does not emit textEdited, which Qt keeps for typing, so the panel is told by
        // hand.
        emit field->textEdited(name);
    }
    // Unlike the exit in WhilePanelRuns, this leaves a disabled button disabled, so pressing it
    // then has no effect.
    void Press(EnhanceController& c, int tag) {
        auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(c.enhance().favoritePanel, tag));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    QTableWidget* Table(EnhanceController& c) {
        return qobject_cast<QTableWidget*>(ViewWithTag(c.enhance().favoritePanel, 933));
    }
    QStringList StoredNames() {
        QStringList names;
        // Read from the preferences file and not from the controller, so these are the names that
        // were really saved.
        for (const QVariant& entry : ReadPreferences().value("FavoriteSettings").toList())
            names << entry.toMap().value("Name").toString();
        return names;
    }
};

TEST_F(Favorite, PopUpListsTheCurrentVersionFavouritesBetweenTheFixedItems) {
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Office"), Snapshot("Old", 0), Snapshot("Home")}}});
    auto c = MakeAdvanced();
    // "Old" has version 0 and is left out. The empty string is the separator before the Add/Remove
    // item.
    EXPECT_EQ(PopUpItems(*c), (QStringList{Text("FavoriteSetting"), Text("FavoriteSetting FullAuto"), "Office", "Home",
                                           QString(), Text("FavoriteSetting Add/Remove")}));
    EXPECT_EQ(PopUp(*c)->currentIndex(), 0);
}

TEST_F(Favorite, ANameChosenBeforeTheWindowOpenedStillShows) {
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Office")}}});
    // The name is already in the pool when the controller is built; building it must select that
    // name and not clear it.
    SetFavoriteName("Office");
    auto c = MakeAdvanced();
    EXPECT_EQ(PopUp(*c)->currentText(), "Office");
    EXPECT_EQ(FavoriteName(), "Office");
}

TEST_F(Favorite, ChoosingAStoredFavouriteAppliesItsSettings) {
    SetCap(CCAP_KDI_EDGEEMPHASIS, 5);
    SetCap(CCAP_KDI_EPUBFILTER, 3);
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Sharp")}}});
    // The pool moves away from the stored 5 and 3, so those values can come back only by applying
    // the favourite.
    SetCap(CCAP_KDI_EDGEEMPHASIS, 2);
    SetCap(CCAP_KDI_EPUBFILTER, 1);
    auto c = MakeAdvanced();
    ChooseItem(*c, "Sharp");
    EXPECT_EQ(Cap(CCAP_KDI_EDGEEMPHASIS), 5);
    EXPECT_EQ(Cap(CCAP_KDI_EPUBFILTER), 3);
    EXPECT_EQ(FavoriteName(), "Sharp");
    EXPECT_EQ(PopUp(*c)->currentText(), "Sharp");
    // The panels show the applied values.
    EXPECT_EQ(GetItemIntValue(c->enhance().imagePalette, 302), 5);
    EXPECT_EQ(GetItemIntValue(c->enhance().imagePalette, 370), 3);
}

TEST_F(Favorite, AnyChangeAfterwardsClearsTheName) {
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Sharp")}}});
    auto c = MakeAdvanced();
    ChooseItem(*c, "Sharp");
    // Without a name in place first, the count of 0 below would prove nothing about the change
    // clearing it.
    ASSERT_EQ(FavoriteName(), "Sharp");
    auto* edge = qobject_cast<QComboBox*>(ViewWithTag(c->enhance().imagePalette, 302));
    edge->setCurrentIndex(2);
    emit edge->activated(2);
    EXPECT_EQ(FavoriteCount(), 0);
    EXPECT_EQ(PopUp(*c)->currentText(), Text("FavoriteSetting"));
}

TEST_F(Favorite, FullAutoWritesTheFullAutoSettingsAndTheMarker) {
    auto c = MakeAdvanced();
    ChooseItem(*c, Text("FavoriteSetting FullAuto"));
    // 255 marks full auto here; it stands in the same count that is 0 when no favourite is chosen.
    EXPECT_EQ(FavoriteCount(), 255);
    EXPECT_EQ(Cap(ICAP_PIXELTYPE), 2);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGETYPE), 1);
    EXPECT_EQ(Cap(CAP_DUPLEXENABLED), 1);
    EXPECT_EQ(Cap(CCAP_KDI_RECOGNIZE_DIRECTION), 1);
    EXPECT_EQ(PopUp(*c)->currentText(), Text("FavoriteSetting FullAuto"));
    // The window shows the settings it applied.
    EXPECT_EQ(GetItemIntValue(c->currentView(), 330), 1);
}

TEST_F(Favorite, APreviewImageDisablesThePopUp) {
    auto c = MakeAdvanced();
    EXPECT_TRUE(PopUp(*c)->isEnabled());
    c->setPreviewImage(true);
    // The preview flag alone is not enough for this check: the controls are refreshed explicitly.
    c->enhance().updateFavoriteControls();
    EXPECT_FALSE(PopUp(*c)->isEnabled());
}

TEST_F(Favorite, SavingInThePanelStoresTheSnapshotAndSelectsIt) {
    // An outdated favourite and an unrelated key show what saving does to the rest of the file:
    // the first is dropped, the second is kept.
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Old", 0)}}, {"CapData", QByteArray("keep")}});
    SetCap(CCAP_KDI_EDGEEMPHASIS, 5);
    auto c = MakeAdvanced();
    WhilePanelRuns(
        *c,
        [&] {
            EXPECT_EQ(GetItemString(c->enhance().favoritePanel, 930), Text("FavoriteName"));
            // Button 1 accepts the panel and stays disabled until there is something to accept;
            // saving a favourite enables it.
            EXPECT_FALSE(ViewWithTag(c->enhance().favoritePanel, 1)->isEnabled());
            EXPECT_EQ(Table(*c)->rowCount(), 1);  // the full-auto row only: the old version is not offered
            // The spaces are trimmed on saving, so the name comes back as "Letters".
            TypeName(*c, "  Letters  ");
            Press(*c, 931);
            EXPECT_TRUE(ViewWithTag(c->enhance().favoritePanel, 1)->isEnabled());
            EXPECT_EQ(Table(*c)->rowCount(), 2);
        },
        1);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
    EXPECT_EQ(c->areaDecisions, 1);  // the snapshot holds the current area
    EXPECT_EQ(FavoriteName(), "Letters");
    EXPECT_EQ(PopUp(*c)->currentText(), "Letters");
    EXPECT_EQ(StoredNames(), QStringList{"Letters"});  // the old version is not kept
    const QVariantMap preferences = ReadPreferences();
    EXPECT_EQ(preferences.value("CapData").toByteArray(), QByteArray("keep"));
    const QVariantMap stored = preferences.value("FavoriteSettings").toList().value(0).toMap();
    EXPECT_EQ(stored.value("DataVersion").toInt(), 1);
    // Pins the size of the flattened settings, so a change in the stored layout shows up here.
    EXPECT_EQ(stored.value("Data").toByteArray().size(), 2532);
    // The snapshot holds the settings of the moment it was saved.
    SetCap(CCAP_KDI_EDGEEMPHASIS, 1);
    ChooseItem(*c, "Letters");
    EXPECT_EQ(Cap(CCAP_KDI_EDGEEMPHASIS), 5);
}

// Saving inside the panel changes a working list only. Leaving by button 2 discards it, so "Other"
// reaches neither the file nor the pop-up.
TEST_F(Favorite, CancelLeavesTheFileAndTheNameAlone) {
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Office")}}});
    SetFavoriteName("Office");
    auto c = MakeAdvanced();
    WhilePanelRuns(
        *c,
        [&] {
            TypeName(*c, "Other");
            Press(*c, 931);
        },
        2);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
    EXPECT_EQ(StoredNames(), QStringList{"Office"});
    EXPECT_EQ(FavoriteName(), "Office");
    EXPECT_EQ(PopUp(*c)->currentText(), "Office");
}

TEST_F(Favorite, ReservedNamesAreRefused) {
    auto c = MakeAdvanced();
    for (const char* reserved : {"FavoriteSetting", "FavoriteSetting FullAuto", "FavoriteSetting Add/Remove"}) {
        // The alerts are cleared per name; otherwise the later rounds would see those of the
        // earlier ones.
        c->alerts.clear();
        WhilePanelRuns(
            *c,
            [&] {
                TypeName(*c, Text(reserved));
                Press(*c, 931);
                // A refused name adds no row: the full-auto row stays alone.
                EXPECT_EQ(Table(*c)->rowCount(), 1) << reserved;
            },
            1);
        // The panel is left through button 1 although nothing was saved, and still no favourite
        // may be stored or selected.
        ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
        ASSERT_EQ(c->alertKeys(), QStringList{"FavoriteNotUsed Message"}) << reserved;
        EXPECT_EQ(c->alerts[0].name, Text(reserved));
        EXPECT_TRUE(StoredNames().isEmpty());
        EXPECT_EQ(FavoriteCount(), 0);
    }
}

TEST_F(Favorite, SavingUnderAnExistingNameAsksAndReplacesOnlyOnOK) {
    SetCap(CCAP_KDI_EDGEEMPHASIS, 1);
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Office")}}});
    // The file holds 1 and the pool now 6, which tells an old entry from a replaced one.
    SetCap(CCAP_KDI_EDGEEMPHASIS, 6);
    auto c = MakeAdvanced();
    // The answers are used in order: the first question is cancelled and the second accepted.
    c->alertAnswers = {kZQEnhanceAlertCancel, kZQEnhanceAlertOK};
    WhilePanelRuns(
        *c,
        [&] {
            TypeName(*c, "Office");
            Press(*c, 931);  // Cancel: nothing replaced
            TypeName(*c, "Office");
            Press(*c, 931);  // OK: replaced in place
            // Full auto and one "Office": replacing must not add a second row of the same name.
            EXPECT_EQ(Table(*c)->rowCount(), 2);
        },
        1);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
    EXPECT_EQ(c->alertKeys(), (QStringList{"FavoriteAlreadyExistence Message", "FavoriteAlreadyExistence Message"}));
    EXPECT_TRUE(c->alerts[0].returnOnCancel);
    EXPECT_EQ(StoredNames(), QStringList{"Office"});
    // Neither the old 1 nor the new 6, so the value read below must come from the stored
    // favourite.
    SetCap(CCAP_KDI_EDGEEMPHASIS, 2);
    ChooseItem(*c, "Office");
    EXPECT_EQ(Cap(CCAP_KDI_EDGEEMPHASIS), 6);
}

TEST_F(Favorite, RemovingTheJustSavedFavouriteReturnsNoNameAndKeepsTheEarlierState) {
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot("Office")}}});
    SetFavoriteName("Office");
    auto c = MakeAdvanced();
    WhilePanelRuns(
        *c,
        [&] {
            TypeName(*c, "Fresh");
            Press(*c, 931);
            // Row 0 is full auto and row 1 "Office", so the new favourite is row 2. Selecting it
            // copies its name into the field and enables the remove button.
            Table(*c)->selectRow(2);
            EXPECT_EQ(GetItemString(c->enhance().favoritePanel, 930), "Fresh");
            EXPECT_TRUE(ViewWithTag(c->enhance().favoritePanel, 932)->isEnabled());
            Press(*c, 932);
            // No answer is queued here, and the removal goes ahead, leaving full auto and
            // "Office".
            EXPECT_EQ(Table(*c)->rowCount(), 2);
        },
        1);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
    EXPECT_EQ(c->alertKeys(), QStringList{"RemoveFavoriteMessage"});
    EXPECT_EQ(c->alerts[0].name, "Fresh");
    EXPECT_TRUE(c->alerts[0].withCancel);
    EXPECT_TRUE(c->alerts[0].returnOnCancel) << "removing loses the favourite: Return means Cancel";
    EXPECT_EQ(StoredNames(), QStringList{"Office"});
    // The favourite saved last no longer exists, so accepting the panel falls back to the name
    // that was set before it opened.
    EXPECT_EQ(FavoriteName(), "Office");
    EXPECT_EQ(PopUp(*c)->currentText(), "Office");
}

TEST_F(Favorite, TheFullAutoRowCannotBeRemoved) {
    auto c = MakeAdvanced();
    WhilePanelRuns(
        *c,
        [&] {
            Table(*c)->selectRow(0);
            EXPECT_EQ(GetItemString(c->enhance().favoritePanel, 930), Text("FavoriteSetting FullAuto"));
            EXPECT_FALSE(ViewWithTag(c->enhance().favoritePanel, 932)->isEnabled());
            // Calling the action directly gets past the disabled button and checks that the action
            // itself also refuses the row. No question may be asked either.
            c->enhance().changeFavoriteItems(ViewWithTag(c->enhance().favoritePanel, 932));
            EXPECT_EQ(Table(*c)->rowCount(), 1);
        },
        2);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
    EXPECT_TRUE(c->alerts.empty());
}

TEST_F(Favorite, WithFiftyFavouritesTheSaveButtonStaysDisabled) {
    QVariantList fifty;
    // Fifty is the limit for stored favourites; the full-auto row is not one of them.
    for (int i = 0; i < 50; ++i) fifty << Snapshot(QStringLiteral("F%1").arg(i));
    WritePreferences({{"FavoriteSettings", fifty}});
    auto c = MakeAdvanced();
    WhilePanelRuns(
        *c,
        [&] {
            TypeName(*c, "One more");
            EXPECT_FALSE(ViewWithTag(c->enhance().favoritePanel, 931)->isEnabled());
            // Row 5 is "F4", since row 0 is full auto. Removing it leaves 49 and makes room for
            // one more.
            Table(*c)->selectRow(5);
            Press(*c, 932);
            // Selecting the row replaced the typed text, so the name is entered again.
            TypeName(*c, "One more");
            EXPECT_TRUE(ViewWithTag(c->enhance().favoritePanel, 931)->isEnabled());
        },
        2);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
}

TEST_F(Favorite, SaveIsDisabledForABlankName) {
    auto c = MakeAdvanced();
    WhilePanelRuns(
        *c,
        [&] {
            // The name field filters typing: any character, at most 32.
            auto* field = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(c->enhance().favoritePanel, 930));
            EXPECT_NE(field, nullptr);
            if (field != nullptr) {
                EXPECT_EQ(field->validLength(), 32);
                field->setText(QString(31, QChar('x')));
                // The 32nd character is still accepted, even a slash; the 33rd below is refused.
                EXPECT_TRUE(field->shouldChangeText(31, 0, QStringLiteral("/")));
                field->setText(QString(32, QChar('x')));
                EXPECT_FALSE(field->shouldChangeText(32, 0, QStringLiteral("y")));
            }
            // The name is judged after trimming: three spaces leave nothing to save, while " x "
            // leaves "x".
            TypeName(*c, "   ");
            EXPECT_FALSE(ViewWithTag(c->enhance().favoritePanel, 931)->isEnabled());
            TypeName(*c, " x ");
            EXPECT_TRUE(ViewWithTag(c->enhance().favoritePanel, 931)->isEnabled());
        },
        2);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
}

TEST_F(Favorite, UntitledNameCountsPastTakenNames) {
    WritePreferences({{"FavoriteSettings", QVariantList{Snapshot(Text("FavoriteName")),
                                                        Snapshot(Text("FavoriteName") + "-2")}}});
    auto c = MakeAdvanced();
    WhilePanelRuns(
        *c, [&] { EXPECT_EQ(GetItemString(c->enhance().favoritePanel, 930), Text("FavoriteName") + "-3"); }, 2);
    ChooseItem(*c, Text("FavoriteSetting Add/Remove"));
}

}  // namespace
