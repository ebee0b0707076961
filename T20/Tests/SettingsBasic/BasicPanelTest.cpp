// The basic settings panel: every control read from and written to the capability pool.
#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>
#include <QStandardItemModel>

#include "BasicTestSupport.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPaperRecords.h"

namespace {

// Works the basic settings controls by their numeric tags and compares the result with the
// capability pool, in both directions. Capabilities and paper records set before Make show what a
// window loads; controls used after it show what gets written. Some tests destroy the window and
// build another over the same pool to prove that a choice survives. Sheets opened by a choice are
// confirmed or cancelled by clicking their buttons, tags 1 and 2.
QString HalftoneName(CCapPool* pool) {
    ZQHalftoneRecord record{};
    GetCapStrValueBounded(pool, ICAP_HALFTONES, record.data(), record.size());
    // The record holds its length in byte 0 and its text from byte 1, so the text is read by count
    // and not up to a terminator.
    return QString::fromLatin1(reinterpret_cast<const char*>(record.data() + 1), record[0]);
}

// False also covers a missing combo box, another kind of model or a row that does not exist, so
// check the number of rows before relying on a false result.
bool ItemEnabled(QWidget* container, int tag, int index) {
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
    auto* model = combo != nullptr ? qobject_cast<QStandardItemModel*>(combo->model()) : nullptr;
    return model != nullptr && model->item(index) != nullptr && model->item(index)->isEnabled();
}

}  // namespace

// One colour-mode choice and the capability values expected after it. Null and -1 mean that the
// choice must leave the value set at the start of the test.
struct ColorModeCase {
    const char* name;
    int tag;
    int pixelType;
    const char* halftone;  // null: left as it was
    int textEnhance;       // -1: left as it was
    int detect;
};

class ColorMode : public BasicTest, public ::testing::WithParamInterface<ColorModeCase> {};

TEST_P(ColorMode, ChoiceIsWrittenAndReadBack) {
    const ColorModeCase& c = GetParam();
    auto window = Make();
    // Start from a state every row changes.
    SetCap(CCAP_KDI_TEXTENHANCE, 1);
    const ZQHalftoneRecord diffusion = ZQPaperMakeHalftoneRecord("Error Diffusion");
    SetCapStrValueBounded(pool, ICAP_HALFTONES, diffusion.data(), diffusion.size());
    // Starts at the opposite of the expected result: 0 for the Detect row, which must end at 1,
    // and 1 for the others, which must end at 0.
    SetCap(CCAP_KDI_DETECTPAGETYPE, c.tag == 0 ? 0 : 1);

    Choose(window->currentView(), 100, c.tag);
    EXPECT_EQ(Cap(ICAP_PIXELTYPE), c.pixelType);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGETYPE), c.detect);
    EXPECT_EQ(HalftoneName(pool), QString::fromLatin1(c.halftone != nullptr ? c.halftone : "Error Diffusion"));
    // For rows with -1 the expected value is the 1 written at the start, not a default.
    EXPECT_EQ(Cap(CCAP_KDI_TEXTENHANCE), c.textEnhance < 0 ? 1 : c.textEnhance);
    EXPECT_EQ(window->favoriteClears, 1);

    // Reading the capabilities back selects the same item.
    SetMenuItemIntValue(window->currentView(), 100, c.tag == 5 ? 1 : 5);
    // The menu was just moved to another item, 1 for tag 5 and 5 for the rest, so the right tag
    // can only come from the capabilities.
    window->basic().updateColorModeControls();
    EXPECT_EQ(GetMenuItemIntValue(window->currentView(), 100), c.tag);
}

// Tags 1 to 3 all write pixel type 0 and differ only in halftone and text enhancement, so reading
// back needs all three values. Tags 0 and 5 share pixel type 2 and are told apart by the detect
// flag.
INSTANTIATE_TEST_SUITE_P(Rows, ColorMode,
                         ::testing::Values(ColorModeCase{"Detect", 0, 2, nullptr, -1, 1},
                                           ColorModeCase{"BlackAndWhite", 1, 0, "None", 0, 0},
                                           ColorModeCase{"ErrorDiffusion", 2, 0, "Error Diffusion", 0, 0},
                                           ColorModeCase{"TextEnhanced", 3, 0, "None", 1, 0},
                                           ColorModeCase{"Gray", 4, 1, nullptr, -1, 0},
                                           ColorModeCase{"Color", 5, 2, nullptr, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BasicTest, PrescanMarkerLeavesTheDetectItemOut) {
    SetCap(CCAP_KDI_PRESCAN, 1);
    auto window = Make();
    EXPECT_EQ(ItemTags(window->currentView(), 100), (QList<int>{1, 2, 3, 4, 5}));
    SetCap(CCAP_KDI_PRESCAN, 0);
    // The item list is made when the controls are built, so a changed marker shows only after this
    // call.
    window->basic().buildColorModeControls();
    EXPECT_EQ(ItemTags(window->currentView(), 100), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Titles(window->currentView(), 100).first(), ZQBasicLocalized(QStringLiteral("ColorMode Detect...")));
}

TEST_F(BasicTest, DetectSheetOpensOnlyInAdvancedModeAndWritesOnOK) {
    {
        // The inner scope destroys this window before the next one is made.
        auto simple = Make(true, false);
        Choose(simple->currentView(), 100, 0);
        EXPECT_FALSE(simple->basic().basicSheet("mDetectPageTypePanel")->isVisible());
        EXPECT_EQ(Titles(simple->currentView(), 100).first(), ZQBasicLocalized(QStringLiteral("ColorMode Detect")));
    }
    auto window = Make();
    // Set after the window exists: the sheet takes its values from the pool as it opens, so the
    // threshold of 3 appears in both the slider and its number field.
    SetCap(CCAP_KDI_DETECTPAGETYPE_MODE, 1);
    SetCap(CCAP_KDI_DETECTPAGETYPE_THRESHOLD, 3);
    Choose(window->currentView(), 100, 0);
    QWidget* sheet = window->basic().basicSheet("mDetectPageTypePanel");
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(GetItemIntValue(sheet, 160), 3);
    EXPECT_EQ(GetItemIntValue(sheet, 167), 3);
    // Mode 1 disables the black-and-white choices and the grey sliders.
    EXPECT_FALSE(ViewWithTag(sheet, 162)->isEnabled());
    EXPECT_FALSE(ViewWithTag(sheet, 500)->isEnabled());

    // Choosing index 2 in 169 and then in 162 unlocks 163 and 216, while 501 stays disabled. The
    // sheet's controls depend on each other, not just on the stored mode.
    ChooseIndex(sheet, 169, 2);
    ChooseIndex(sheet, 162, 2);
    EXPECT_TRUE(ViewWithTag(sheet, 163)->isEnabled());
    EXPECT_TRUE(ViewWithTag(sheet, 216)->isEnabled());
    EXPECT_FALSE(ViewWithTag(sheet, 501)->isEnabled());
    // Moving the slider updates its number field 168 at once, before anything is written to the
    // pool.
    qobject_cast<QSlider*>(ViewWithTag(sheet, 161))->setValue(4);
    EXPECT_EQ(GetItemIntValue(sheet, 168), 4);

    // Cancel writes nothing.
    qobject_cast<QAbstractButton*>(ViewWithTag(sheet, 2))->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGETYPE_MODE), 1);

    // The same choices are made again after the cancel, and this time OK carries them into the
    // pool.
    Choose(window->currentView(), 100, 0);
    ChooseIndex(sheet, 169, 2);
    ChooseIndex(sheet, 162, 2);
    qobject_cast<QSlider*>(ViewWithTag(sheet, 161))->setValue(4);
    qobject_cast<QAbstractButton*>(ViewWithTag(sheet, 1))->click();
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGETYPE_MODE), 2);
    EXPECT_EQ(Cap(CCAP_KDIM_DETECTPAGETYPE_BWMODE), 2);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGETYPE_AMOUNT), 4);
    // The threshold was not touched in the sheet, so OK must write back the 3 it was opened with.
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGETYPE_THRESHOLD), 3);
}

// ----- paper size -----

TEST_F(BasicTest, PaperItemsInOrderWithOversizedCustomPapersDisabled) {
    // The widths sit around the limit of 10208: 10208.9 loses its fraction and still fits, while
    // 10209 is one too many.
    papers->insert(QStringLiteral("CustomPapers"),
                   QVariantList{QVariantMap{{"Name", "Card"}, {"Width", 4200}, {"Height", 2600}},
                                QVariantMap{{"Name", "Wide"}, {"Width", 10208.9}, {"Height", 3000}},
                                QVariantMap{{"Name", "Huge"}, {"Width", 10209}, {"Height", 3000}}});
    auto window = Make();
    const QList<int> tags = ItemTags(window->currentView(), 102);
    const int originals = static_cast<int>(papers->value("OriginalPapers").toList().size());
    // The seven extra entries are -3 in front, -1 after the built-in papers, three custom papers,
    // one entry not looked at here, and -4 at the end.
    ASSERT_EQ(tags.size(), originals + 7);
    EXPECT_EQ(tags.first(), -3);
    EXPECT_EQ(tags.at(originals + 1), -1);
    // Custom papers all carry the tag -2, so only their name or position tells them apart.
    EXPECT_EQ(tags.mid(originals + 2, 3), (QList<int>{-2, -2, -2}));
    EXPECT_EQ(tags.last(), -4);
    const QStringList titles = Titles(window->currentView(), 102);
    EXPECT_EQ(titles.at(originals + 2), QStringLiteral("Card"));
    EXPECT_TRUE(ItemEnabled(window->currentView(), 102, originals + 2));
    EXPECT_TRUE(ItemEnabled(window->currentView(), 102, originals + 3));  // truncated to 10208
    // The row count asserted above proves that this row exists, so false here really means
    // disabled.
    EXPECT_FALSE(ItemEnabled(window->currentView(), 102, originals + 4));
}

TEST_F(BasicTest, DetectSetsTheMaximumAreaAndShowsAgain) {
    auto window = Make();
    // A leftover name is stored first, so that the empty name below shows it was cleared.
    SetCustomPaperName(QStringLiteral("Old"));
    Choose(window->currentView(), 102, -3);
    // Detect stores -2, the same number as a custom paper; the detect flag of 1 and the empty name
    // make the difference. That is why the reopened window can show -3 again.
    EXPECT_EQ(Cap(CCAP_KDIM_PAPERSIZE), -2);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGESIZE), 1);
    EXPECT_TRUE(CustomPaperName().isEmpty());
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_WIDTH), 10208);
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_HEIGHT), 16800);
    EXPECT_GE(window->favoriteClears, 1);
    window.reset();
    auto reopened = Make();
    EXPECT_EQ(GetMenuItemIntValue(reopened->currentView(), 102), -3);
}

TEST_F(BasicTest, BuiltInAndCustomPapersGiveTheirSize) {
    papers->insert(QStringLiteral("CustomPapers"), QVariantList{QVariantMap{{"Name", "Card"}, {"Width", 4200}, {"Height", 2600}}});
    auto window = Make();
    // The expected values come from the paper record itself, so the test does not depend on the
    // sizes in the list.
    const QVariantMap a5 = papers->value("OriginalPapers").toList().at(1).toMap();
    Choose(window->currentView(), 102, a5.value("ID").toInt());
    EXPECT_EQ(Cap(CCAP_KDIM_PAPERSIZE), a5.value("ID").toInt());
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGESIZE), 0);
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_WIDTH), a5.value("Width").toInt());
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_HEIGHT), a5.value("Height").toInt());

    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(window->currentView(), 102));
    // The tag -2 is shared by the custom papers, so the row is found by its title and chosen by
    // index.
    const int card = combo->findText(QStringLiteral("Card"));
    ChooseIndex(window->currentView(), 102, card);
    EXPECT_EQ(Cap(CCAP_KDIM_PAPERSIZE), -2);
    EXPECT_EQ(CustomPaperName(), QStringLiteral("Card"));
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_WIDTH), 4200);
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_HEIGHT), 2600);

    // Item -1 clears the custom name and returns the width to the full 10208, so nothing of the
    // previous 4200 remains.
    Choose(window->currentView(), 102, -1);
    EXPECT_EQ(Cap(CCAP_KDIM_PAPERSIZE), -1);
    EXPECT_TRUE(CustomPaperName().isEmpty());
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_WIDTH), 10208);
}

TEST_F(BasicTest, AStoredCustomPaperThatIsGoneFallsBackToTheDefault) {
    // The stored choice is made before the window, because the fallback happens while the window
    // loads it.
    SetCap(CCAP_KDIM_PAPERSIZE, -2);
    SetCustomPaperName(QStringLiteral("Gone"));
    auto window = Make();
    CCapability* paper = pool->GetCapability(CCAP_KDIM_PAPERSIZE);
    ASSERT_NE(paper, nullptr);
    // The default is learned by resetting the capability, and only after Make: a reset before it
    // would wipe out the stored -2 under test. The menu was filled earlier, so comparing it with
    // the default is still meaningful.
    ResetCapValue(pool, CCAP_KDIM_PAPERSIZE);
    const int fallback = Cap(CCAP_KDIM_PAPERSIZE);
    EXPECT_NE(fallback, -2);
    EXPECT_EQ(GetMenuItemIntValue(window->currentView(), 102), fallback);
    EXPECT_TRUE(CustomPaperName().isEmpty());
}

TEST_F(BasicTest, AnOversizedStoredCustomPaperFallsBackToTheDefault) {
    // The record exists under the stored name this time, so its width of 20000, above 10208, is
    // the only reason for the fallback.
    papers->insert(QStringLiteral("CustomPapers"), QVariantList{QVariantMap{{"Name", "Huge"}, {"Width", 20000}, {"Height", 3000}}});
    SetCap(CCAP_KDIM_PAPERSIZE, -2);
    SetCustomPaperName(QStringLiteral("Huge"));
    auto window = Make();
    EXPECT_NE(Cap(CCAP_KDIM_PAPERSIZE), -2);
    EXPECT_TRUE(CustomPaperName().isEmpty());
}

// ----- resolution and moire -----

// The moire pop-up in the window's own image palette.
class BasicPaletteTest : public BasicTest {
protected:
    // Keep the returned window alive while using palette: the pointer is taken from that window
    // and is not owned by the fixture.
    std::unique_ptr<BasicController> MakeWithPalette() {
        auto window = Make();
        palette = window->moirePalette();
        EXPECT_NE(palette, nullptr);
        EXPECT_NE(ViewWithTag(palette, 121), nullptr);
        return window;
    }
    QWidget* palette = nullptr;
};

TEST_F(BasicPaletteTest, MoireItemsFollowTheResolution) {
    auto window = MakeWithPalette();
    struct Row {
        int dpi;
        QList<int> tags;
    };
    // Each step up only removes items: 2 is gone at 300 dpi, and 3 as well from 400, which leaves
    // just 1.
    for (const Row& row : {Row{100, {1, 2, 3}}, Row{200, {1, 2, 3}}, Row{300, {1, 3}}, Row{400, {1}}, Row{600, {1}}}) {
        Choose(window->currentView(), 103, row.dpi);
        EXPECT_EQ(ItemTags(palette, 121), row.tags) << row.dpi;
    }
}

TEST_F(BasicPaletteTest, FourHundredDpiDropsFineMoireAndKeepsNoneAfterwards) {
    auto window = MakeWithPalette();
    Choose(window->currentView(), 103, 200);
    // Item 3 is offered at 200 dpi but not at 400, so the next change of resolution has to replace
    // it.
    Choose(palette, 121, 3);
    EXPECT_EQ(Cap(CCAP_KDI_REDUCE_MOIRE), 3);
    Choose(window->currentView(), 103, 400);
    EXPECT_EQ(Cap(CCAP_KDI_REDUCE_MOIRE), 1);
    Choose(window->currentView(), 103, 200);
    // Returning to 200 dpi offers item 3 again but does not bring the earlier choice back; the 1
    // written at 400 dpi stays.
    EXPECT_EQ(Cap(CCAP_KDI_REDUCE_MOIRE), 1);
    EXPECT_EQ(GetMenuItemIntValue(palette, 121), 1);
}

TEST_F(BasicTest, AutomaticResolutionWritesThreeHundredDpi) {
    auto window = Make();
    // The negative tag marks the automatic choice: it sets the flag to 1 and still writes a real
    // 300 to both axes.
    Choose(window->currentView(), 103, -300);
    EXPECT_EQ(Cap(CCAP_KDI_AUTORESOLUTION), 1);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_XRESOLUTION), 300.0f);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_YRESOLUTION), 300.0f);
    window.reset();
    // Changed while no window exists. With the automatic flag still set, the next window shows
    // -300 and puts 300 back over this 200.
    SetCapFloatValue(pool, ICAP_XRESOLUTION, 200.0f);
    auto reopened = Make();
    EXPECT_EQ(GetMenuItemIntValue(reopened->currentView(), 103), -300);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_XRESOLUTION), 300.0f);
    Choose(reopened->currentView(), 103, 600);
    EXPECT_EQ(Cap(CCAP_KDI_AUTORESOLUTION), 0);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_YRESOLUTION), 600.0f);
}

// ----- scan side, scan option, skew -----

TEST_F(BasicTest, SinglePageTransfersOfferOneSideOnly) {
    // The side list is built with the window, so the transfer count has to be set first.
    SetCap(CAP_XFERCOUNT, 1);
    auto window = Make();
    EXPECT_EQ(Titles(window->currentView(), 110), QStringList{ZQBasicLocalized(QStringLiteral("ScanSide OneSide"))});
}

TEST_F(BasicTest, ScanSideWritesDuplexSkipAndFold) {
    auto window = Make();
    // Set after the window is built, so that the 0 below is the work of the side choice and not of
    // loading.
    SetCap(CCAP_KDI_FOLDLARGESIZE, 1);
    ChooseIndex(window->currentView(), 110, 1);
    EXPECT_EQ(Cap(CAP_DUPLEXENABLED), 1);
    EXPECT_EQ(Cap(CCAP_KDI_BLANKSKIP), 0);
    EXPECT_EQ(Cap(CCAP_KDI_FOLDLARGESIZE), 0);
    // Index 1 and index 2 both switch duplex on; they differ only in blank skip, which goes from 0
    // to 1.
    ChooseIndex(window->currentView(), 110, 2);
    EXPECT_EQ(Cap(CAP_DUPLEXENABLED), 1);
    EXPECT_EQ(Cap(CCAP_KDI_BLANKSKIP), 1);
}

TEST_F(BasicTest, OnePageOptionSwitchesDuplexAndBlankSkipOff) {
    auto window = Make();
    ChooseIndex(window->currentView(), 110, 2);
    QWidget* sheet = window->basic().basicSheet("mBlankSkipPanel");
    ASSERT_TRUE(sheet->isVisible());
    // Cancel closes the sheet but leaves blank skip at 1, because the side choice wrote it before
    // the sheet was answered.
    qobject_cast<QAbstractButton*>(ViewWithTag(sheet, 2))->click();
    ASSERT_EQ(Cap(CCAP_KDI_BLANKSKIP), 1);
    // One page means a transfer count of 1 with no automatic feed. As only one side is then
    // offered, duplex and blank skip have to fall to 0 too.
    ChooseIndex(window->currentView(), 122, 2);
    EXPECT_EQ(Cap(CAP_XFERCOUNT), 1);
    EXPECT_EQ(Cap(CAP_AUTOFEED), 0);
    EXPECT_EQ(Cap(CAP_DUPLEXENABLED), 0);
    EXPECT_EQ(Cap(CCAP_KDI_BLANKSKIP), 0);
    EXPECT_EQ(Titles(window->currentView(), 110).size(), 1);
    // Back at index 1 the count is -1, the feeder is on and all three side choices return.
    ChooseIndex(window->currentView(), 122, 1);
    EXPECT_EQ(Cap(CAP_XFERCOUNT), -1);
    EXPECT_EQ(Cap(CAP_AUTOFEED), 1);
    EXPECT_EQ(Titles(window->currentView(), 110).size(), 3);
}

TEST_F(BasicTest, BlankSkipSheetWritesSensitivityOnOK) {
    auto window = Make();
    ChooseIndex(window->currentView(), 110, 2);
    QWidget* sheet = window->basic().basicSheet("mBlankSkipPanel");
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(GetItemIntValue(sheet, 170), 10);
    EXPECT_EQ(GetItemIntValue(sheet, 171), 10);
    qobject_cast<QSlider*>(ViewWithTag(sheet, 170))->setValue(25);
    // The number field follows the slider while the sheet is open; the pool gets the value only on
    // OK.
    EXPECT_EQ(GetItemIntValue(sheet, 171), 25);
    qobject_cast<QAbstractButton*>(ViewWithTag(sheet, 1))->click();
    EXPECT_EQ(Cap(CCAP_KDI_BLANKSKIPSLICE3), 25);
}

TEST_F(BasicTest, SimpleModeSkipOpensNoSheet) {
    auto window = Make(true, false);
    ChooseIndex(window->currentView(), 110, 2);
    // The choice itself writes blank skip, so simple mode gets the function without the sheet that
    // adjusts it.
    EXPECT_EQ(Cap(CCAP_KDI_BLANKSKIP), 1);
    EXPECT_FALSE(window->basic().basicSheet("mBlankSkipPanel")->isVisible());
}

TEST_F(BasicTest, FoldedLargePagesForceTheSkewBoxOnUntilTheScanSideChanges) {
    SetCap(CCAP_KDI_FOLDLARGESIZE, 1);
    auto window = Make();
    QWidget* skew = ViewWithTag(window->currentView(), 120);
    ASSERT_NE(skew, nullptr);
    // The tick and the disabled state come from the fold setting alone; the deskew capability was
    // not set by this test.
    EXPECT_EQ(GetItemIntValue(window->currentView(), 120), 1);
    EXPECT_FALSE(skew->isEnabled());
    ChooseIndex(window->currentView(), 110, 0);
    EXPECT_EQ(Cap(CCAP_KDI_FOLDLARGESIZE), 0);
    EXPECT_TRUE(skew->isEnabled());
    // Once folding is off, the box drops the forced tick and shows 0, so the click below turns it
    // on and writes 1.
    EXPECT_EQ(GetItemIntValue(window->currentView(), 120), 0);
    qobject_cast<QAbstractButton*>(skew)->click();
    EXPECT_EQ(Cap(CCAP_KDI_DESKEW), 1);
}

TEST_F(BasicTest, APreviewDisablesTheBasicControls) {
    auto window = Make();
    window->setPreviewImage(true);
    // The preview flag does not reach the controls by itself; the sync call applies it.
    window->basic().syncBasicSettingUI();
    for (int tag : {100, 102, 103, 110, 120, 122}) EXPECT_FALSE(ViewWithTag(window->currentView(), tag)->isEnabled()) << tag;
    // The labels grey with their controls.
    QWidget* label = window->currentView()->findChild<QWidget*>(QStringLiteral("mBasicAdvanceViewColorModeLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isEnabled());
    // The preview image is still set here, so this flag overrides it: a prescan made for
    // positioning leaves the settings open to change.
    window->setPositioningPrescan(true);
    window->basic().syncBasicSettingUI();
    for (int tag : {100, 102, 103, 110, 120, 122}) EXPECT_TRUE(ViewWithTag(window->currentView(), tag)->isEnabled()) << tag;
    EXPECT_TRUE(label->isEnabled());
}

TEST_F(BasicTest, SkewBoxSitsJustAboveTheTextDirectionControl) {
    auto window = Make();
    QWidget* skew = ViewWithTag(window->currentView(), 120);
    ASSERT_NE(skew, nullptr);
    // A text-direction control beside the box, as a layout with both in one view has it.
    auto* anchor = new QWidget(skew->parentWidget());
    // Position is looked up through this tag, so the plain widget can stand in for the real
    // control.
    anchor->setProperty("tag", 330);
    anchor->setGeometry(30, 150, 200, 20);
    // Only the first view tagged 330 counts; keep others from answering first.
    for (QWidget* other : window->mainWindow()->findChildren<QWidget*>()) {
        // An invalid QVariant removes the dynamic property, so the other view no longer answers to
        // 330.
        if (other != anchor && other->property("tag").toInt() == 330) other->setProperty("tag", QVariant());
    }
    // The box is placed during this call, so the anchor must have its tag and geometry before it.
    window->basic().initBasicSettingUI();
    EXPECT_EQ(skew->x(), 30);
    // The box takes the anchor's left edge and ends two pixels above its top: with the anchor at
    // 150, its lower edge must be at 148.
    EXPECT_EQ(skew->y() + skew->height() + 2, 150);
    EXPECT_TRUE(ViewWithTag(window->currentView(), 124)->isHidden());
}
