// The preference palette and double-feed detection.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>

#include "EnhanceTestSupport.h"
#include "Foundation/Format.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"

namespace {

// Drives the double-feed controls and the preference palette by widget tag and checks which
// capability values reach the pool. Most tests put values in the pool, build an advanced or simple
// controller, act on a control as a user would and read the capabilities back. Where a test
// changes a capability behind the controller's back, it calls initExtraSettingUI afterwards so
// that the controls follow the pool.
class ExtraSettings : public EnhanceTest {
protected:
    // setCurrentIndex alone does not emit activated, which Qt keeps for user choices, so the
    // signal is sent by hand. A failed ASSERT leaves this helper and not the calling test.
    void Choose(QWidget* container, int tag, int index) {
        auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
        ASSERT_NE(combo, nullptr) << "no pop-up " << tag;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // click() does nothing on a disabled button, so a wrongly disabled control shows up as an
    // unwritten capability.
    void Click(QWidget* container, int tag) {
        auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(container, tag));
        ASSERT_NE(button, nullptr) << "no button " << tag;
        button->click();
    }
    // A missing control answers false but also records a failure, so an EXPECT_FALSE on this
    // result cannot pass for a tag that does not exist.
    bool Enabled(QWidget* container, int tag) {
        QWidget* control = ViewWithTag(container, tag);
        EXPECT_NE(control, nullptr) << "no control " << tag;
        return control != nullptr && control->isEnabled();
    }
    QStringList Items(QWidget* container, int tag) {
        QStringList items;
        if (auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag)))
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
};

TEST_F(ExtraSettings, AScannerWithoutUltrasonicDetectionOffersOnlyTheLength) {
    // The scanner's answer has to be in place before the controller is built, since the item list
    // is read straight after construction.
    scanner.info.insert("SupportDfdByUSS", false);
    auto advanced = MakeAdvanced();
    EXPECT_EQ(Items(advanced->currentView(), 412), QStringList{Text("DetectDoubleFeed Length")});
    auto simple = MakeSimple();
    // isHidden reports explicit hiding, whereas isVisible would also depend on the window being on
    // screen.
    EXPECT_TRUE(ViewWithTag(simple->currentView(), 411)->isHidden());
}

TEST_F(ExtraSettings, WithUltrasonicDetectionTheThreeKindsAreOffered) {
    auto c = MakeAdvanced();
    EXPECT_EQ(Items(c->currentView(), 412),
              (QStringList{Text("DetectDoubleFeed UltraSonic"), Text("DetectDoubleFeed Length"),
                           Text("DetectDoubleFeed UltraSonic&Length")}));
    auto simple = MakeSimple();
    EXPECT_FALSE(ViewWithTag(simple->currentView(), 411)->isHidden());
}

TEST_F(ExtraSettings, AdvancedDoubleFeedBoxWritesTheChosenKindAndOffWritesNeither) {
    auto c = MakeAdvanced();
    QWidget* view = c->currentView();
    // The kind is picked while detection is still off; switching the box on then has to write both
    // capabilities for row 2.
    Choose(view, 412, 2);  // ultrasonic and length
    Click(view, 411);      // on
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_ULTRASONIC), 1);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_LENGTH), 1);
    EXPECT_TRUE(Enabled(view, 412));
    Choose(view, 412, 1);  // length only
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_ULTRASONIC), 0);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_LENGTH), 1);
    // Set after the earlier choices, so the count of 0 below can come from nothing but switching
    // the box off.
    SetFavoriteName(QStringLiteral("Office"));
    Click(view, 411);  // off
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_ULTRASONIC), 0);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_LENGTH), 0);
    EXPECT_FALSE(Enabled(view, 412));
    EXPECT_EQ(FavoriteCount(), 0);
}

TEST_F(ExtraSettings, AdvancedBoxShowsEitherDetectionAndSelectsItsKind) {
    SetCap(CCAP_KDI_DETECTDBLFEED_ULTRASONIC, 0);
    SetCap(CCAP_KDI_DETECTDBLFEED_LENGTH, 1);
    auto c = MakeAdvanced();
    c->enhance().initExtraSettingUI();
    EXPECT_EQ(GetItemIntValue(c->currentView(), 411), 1);
    // Length alone is row 1 in the test above, yet 2 is expected here: this helper reads the
    // item's own value, not its row.
    EXPECT_EQ(GetMenuItemIntValue(c->currentView(), 412), 2);
}

TEST_F(ExtraSettings, SimpleDoubleFeedBoxWritesOnlyTheUltrasonicDetection) {
    auto c = MakeSimple();
    // Length detection is turned on behind the simple view; it must still be 1 after the click,
    // unlike in the advanced view, whose box writes both capabilities.
    SetCap(CCAP_KDI_DETECTDBLFEED_LENGTH, 1);
    Click(c->currentView(), 411);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_ULTRASONIC), 1);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTDBLFEED_LENGTH), 1);
}

TEST_F(ExtraSettings, FoldedLargePagesAndPreviewsDisableDoubleFeedDetection) {
    auto c = MakeAdvanced();
    c->enhance().initExtraSettingUI();
    EXPECT_TRUE(Enabled(c->currentView(), 411));
    SetCap(CCAP_KDI_FOLDLARGESIZE, 1);
    c->enhance().initExtraSettingUI();
    EXPECT_FALSE(Enabled(c->currentView(), 411));
    // Folding is taken back first, so that the preview alone accounts for the disabled box.
    SetCap(CCAP_KDI_FOLDLARGESIZE, 0);
    c->setPreviewImage(true);
    c->enhance().initExtraSettingUI();
    EXPECT_FALSE(Enabled(c->currentView(), 411));
    EXPECT_FALSE(Enabled(c->currentView(), 605));
}

TEST_F(ExtraSettings, ManualFeedWithWaitEnablesTheWaitTimeAndShowsItsText) {
    SetCap(CCAP_KDI_AUTOSTARTDELAY, 7);
    auto c = MakeAdvanced();
    QWidget* p = c->enhance().preferencePalette;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetItemIntValue(p, 420), 0);
    EXPECT_FALSE(Enabled(p, 422));
    // Rows and values differ: row 2 writes 3, row 1 writes 2 and row 0 writes 0. The wait time is
    // usable with row 2 alone.
    Choose(p, 420, 2);
    EXPECT_EQ(Cap(CCAP_KDI_MANUALFEED), 3);
    EXPECT_TRUE(Enabled(p, 422));
    EXPECT_EQ(GetItemString(p, 423), kd::format(Text("WaitTimeSecond"), 7));
    // The literal pins the final wording, which the comparison with the formatted text would not
    // notice changing.
    EXPECT_EQ(GetItemString(p, 423), QStringLiteral("7 seconds"));
    Choose(p, 420, 1);
    EXPECT_EQ(Cap(CCAP_KDI_MANUALFEED), 2);
    EXPECT_FALSE(Enabled(p, 422));
    Choose(p, 420, 0);
    EXPECT_EQ(Cap(CCAP_KDI_MANUALFEED), 0);
}

TEST_F(ExtraSettings, ManualFeedValuesShowTheirIndex) {
    struct Row {
        int32_t value;
        int index;
    };
    // The reading direction has one more case than the writing one: value 1 shows row 0 just as 0
    // does, although choosing row 0 writes 0.
    for (const Row row : {Row{0, 0}, Row{1, 0}, Row{2, 1}, Row{3, 2}}) {
        SetCap(CCAP_KDI_MANUALFEED, row.value);
        auto c = MakeAdvanced();
        c->enhance().initExtraSettingUI();
        EXPECT_EQ(GetItemIntValue(c->enhance().preferencePalette, 420), row.index) << row.value;
    }
}

TEST_F(ExtraSettings, TypingAWaitTimeWritesIt) {
    auto c = MakeAdvanced();
    auto* wait = qobject_cast<QSpinBox*>(ViewWithTag(c->enhance().preferencePalette, 422));
    ASSERT_NE(wait, nullptr);
    // A spin box emits valueChanged from setValue when the value differs, so no signal has to be
    // sent by hand here.
    wait->setValue(12);
    EXPECT_EQ(Cap(CCAP_KDI_AUTOSTARTDELAY), 12);
    EXPECT_EQ(GetItemString(c->enhance().preferencePalette, 423), kd::format(Text("WaitTimeSecond"), 12));
}

TEST_F(ExtraSettings, MarginIsDisabledWithDeskewOrPaperSizeDetection) {
    auto c = MakeAdvanced();
    QWidget* p = c->enhance().preferencePalette;
    struct Row {
        const char* what;
        uint16_t capId;
    };
    for (const Row row : {Row{"deskew", CCAP_KDI_DESKEW}, Row{"size detection", CCAP_KDI_DETECTPAGESIZE},
                          Row{"fold", CCAP_KDI_FOLDLARGESIZE}}) {
        // All three switches are cleared on each pass. The margin must first come back to life
        // after the previous row, and then the one switch under test has to disable it alone.
        SetCap(CCAP_KDI_DESKEW, 0);
        SetCap(CCAP_KDI_DETECTPAGESIZE, 0);
        SetCap(CCAP_KDI_FOLDLARGESIZE, 0);
        c->enhance().initExtraSettingUI();
        EXPECT_TRUE(Enabled(p, 188)) << row.what;
        SetCap(row.capId, 1);
        c->enhance().initExtraSettingUI();
        EXPECT_FALSE(Enabled(p, 188)) << row.what;
    }
}

TEST_F(ExtraSettings, UnitMarginRotationAndJamlessWriteTheirCapabilities) {
    auto c = MakeAdvanced();
    QWidget* p = c->enhance().preferencePalette;
    SetFavoriteName(QStringLiteral("Office"));
    Choose(p, 187, 1);
    EXPECT_EQ(Cap(CCAP_KDIM_UNIT), 1);
    // areaSyncs adds up over the whole test: the unit change makes it 1 and the margin change
    // below makes it 2.
    EXPECT_EQ(c->areaSyncs, 1);
    EXPECT_EQ(FavoriteCount(), 0);

    auto* margin = qobject_cast<QSpinBox*>(ViewWithTag(p, 188));
    ASSERT_NE(margin, nullptr);
    // QSpinBox clamps to its range, so reading -3 back also shows that the margin accepts negative
    // values.
    margin->setValue(-3);
    EXPECT_EQ(Cap(CCAP_KDI_MARGINLENGTH), -3);
    EXPECT_EQ(c->areaSyncs, 2);

    // The rows run against the values: row 0 writes 1 and row 1 writes 0.
    Choose(p, 190, 0);
    EXPECT_EQ(Cap(CCAP_KDI_ROTATEFEEDINGDIRECTION), 1);
    Choose(p, 190, 1);
    EXPECT_EQ(Cap(CCAP_KDI_ROTATEFEEDINGDIRECTION), 0);

    Click(p, 400);
    EXPECT_EQ(Cap(CCAP_KDI_FEEDER_JAMLESS), 1);
}

TEST_F(ExtraSettings, LabelsGreyOutWithTheirControls) {
    auto c = MakeAdvanced();
    c->setPreviewImage(true);
    c->enhance().initExtraSettingUI();
    QWidget* p = c->enhance().preferencePalette;
    int greyed = 0;
    for (QLabel* label : p->findChildren<QLabel*>()) {
        // A label without a buddy belongs to no control, so its state is not checked.
        if (label->buddy() == nullptr) continue;
        EXPECT_FALSE(label->isEnabled()) << label->objectName().toStdString();
        ++greyed;
    }
    // Without this count the test would pass on a palette where no label has a buddy.
    EXPECT_GT(greyed, 0);
}

TEST_F(ExtraSettings, ACompactPaletteLosesTheMarginAndFeedingRowsAndGetsLower) {
    auto c = MakeAdvanced();
    QWidget* p = c->enhance().preferencePalette;
    QWidget* unit = ViewWithTag(p, 187);
    QWidget* rotate = ViewWithTag(p, 190);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(rotate, nullptr);
    const int height = p->height();
    const int unitTop = unit->y();
    // The expected shift leaves the unit row 4 pixels below the old top of the rotation control.
    // With unit at 100 and rotate at 40, 56 pixels go and unit lands at 44.
    const int removed = unitTop - rotate->y() - 4;
    auto* marker = new QWidget(p);
    // A child tagged 191 is what makes initExtraSettingUI treat the palette as compact. The marker
    // itself has to be gone afterwards too.
    marker->setProperty("tag", 191);
    c->enhance().initExtraSettingUI();
    // The rotation control is among the removed ones, so its pointer must not be used from here
    // on; unit survives and is only moved.
    for (int tag : {191, 190, 189, 188}) EXPECT_EQ(ViewWithTag(p, tag), nullptr) << tag;
    for (QLabel* label : p->findChildren<QLabel*>()) EXPECT_NE(label->objectName(), QStringLiteral("rotateLabel"));
    EXPECT_EQ(p->height(), height - removed);
    EXPECT_EQ(unit->y(), unitTop - removed);
    ASSERT_NE(ViewWithTag(p, 420), nullptr);  // rows above the feeding direction stay
}

}  // namespace
