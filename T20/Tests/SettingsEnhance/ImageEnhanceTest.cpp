// The image enhancement palette: what each control shows and writes, and when it is enabled.
#include <QAbstractButton>
#include <QComboBox>
#include <QListView>
#include <QStandardItemModel>
#include <QWidget>

#include <cstring>

#include "EnhanceTestSupport.h"
#include "EntryPoints.h"
#include "KestZQFilterRecords.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"

namespace {

// Checks the image enhancement palette in both directions: capability values set in the pool must
// show in the right rows, and choices must write the right values back. syncImageEnhanceUI is
// called after pool changes to see which controls become enabled, and initImageEnhanceUI to see
// what they show. One helper runs the real filter on a small page, so that the offered edge levels
// are tested against what the filter accepts.
class ImageEnhance : public EnhanceTest {
protected:
    // Chooses an item as the user does and runs the control's action.
    void Choose(EnhanceController& c, QWidget* container, int tag, int index) {
        auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
        ASSERT_NE(combo, nullptr) << "no pop-up " << tag;
        // Selecting a row past the end would clear the selection, so it is stopped here; the
        // calling test still continues.
        ASSERT_LT(index, combo->count());
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        (void)c;
    }
    bool Enabled(QWidget* container, int tag) {
        QWidget* control = ViewWithTag(container, tag);
        EXPECT_NE(control, nullptr) << "no control " << tag;
        // The null check keeps a missing control from being dereferenced; the failure is already
        // recorded above.
        return control != nullptr && control->isEnabled();
    }
};

TEST_F(ImageEnhance, ControlsShowTheirCapabilitiesThroughTheirConversions) {
    SetCap(CCAP_KDI_EDGEEMPHASIS, 5);
    SetCap(CCAP_KDI_DATAORIENTATION, 1);
    SetCap(CCAP_KDI_REVERSESCANTYPE, 0);
    SetCap(CCAP_KDI_BLEEDTHROUGH, 1);
    SetCap(CCAP_KDI_BLEEDTHROUGH_THRESHOLD, 6);
    SetCap(CCAP_KDI_COLORSATURATION, 1);
    SetCap(CCAP_KDI_REMOVESHADOW, 0);
    SetCap(CCAP_KDI_EPUBFILTER, 2);
    SetCap(CCAP_KDI_DROPOUT, 2);
    SetCap(CCAP_KDI_COLORENHANCE, 1);  // colour enhancement wins over the drop-out colour
    SetCap(kdBackSideCap(CCAP_KDI_DROPOUT), 3);
    SetCap(CCAP_KDI_RECOGNIZE_DIRECTION, 1);
    auto c = MakeAdvanced();
    c->enhance().initImageEnhanceUI();
    QWidget* palette = c->enhance().imagePalette;
    ASSERT_NE(palette, nullptr);
    struct Row {
        int tag;
        int shown;
    };
    // Several controls do not show the raw value. Orientation counts from 1, so 1 shows row 0. The
    // on/off pop-ups list on first: bleed-through 1 shows row 0, while inversion 0 shows row 1.
    // The front drop-out shows row 4 for colour enhancement, although its colour is 2; the back
    // side shows its plain 3.
    for (const Row& row : {Row{302, 5}, Row{311, 0}, Row{320, 1}, Row{340, 0}, Row{341, 6}, Row{350, 0},
                           Row{351, 1}, Row{362, 4}, Row{364, 3}, Row{370, 2}})
        EXPECT_EQ(GetItemIntValue(palette, row.tag), row.shown) << "tag " << row.tag;
    // The text direction box sits in the current view and not in the palette.
    EXPECT_EQ(GetItemIntValue(c->currentView(), 330), 1);
}

TEST_F(ImageEnhance, ChoicesWriteTheirCapabilitiesAndClearTheFavourite) {
    auto c = MakeAdvanced();
    QWidget* palette = c->enhance().imagePalette;
    struct Row {
        const char* what;
        int tag;
        int index;
        uint16_t capId;
        int32_t written;
    };
    const Row rows[] = {{"edge emphasis", 302, 1, CCAP_KDI_EDGEEMPHASIS, 1},
                        {"orientation index 3 writes 4", 311, 3, CCAP_KDI_DATAORIENTATION, 4},
                        {"inversion on", 320, 0, CCAP_KDI_REVERSESCANTYPE, 1},
                        {"inversion off", 320, 1, CCAP_KDI_REVERSESCANTYPE, 0},
                        {"bleed-through on", 340, 0, CCAP_KDI_BLEEDTHROUGH, 1},
                        {"bleed-through level", 341, 7, CCAP_KDI_BLEEDTHROUGH_THRESHOLD, 7},
                        {"saturation on", 350, 0, CCAP_KDI_COLORSATURATION, 1},
                        {"shadow removal off", 351, 1, CCAP_KDI_REMOVESHADOW, 0},
                        {"e-book filter", 370, 3, CCAP_KDI_EPUBFILTER, 3}};
    for (const Row& row : rows) {
        // Every choice clears the name, so it is put back on each pass; otherwise later rows would
        // pass without clearing anything.
        SetFavoriteName(QStringLiteral("Office"));
        Choose(*c, palette, row.tag, row.index);
        EXPECT_EQ(Cap(row.capId), row.written) << row.what;
        EXPECT_EQ(FavoriteCount(), 0) << row.what;
    }
}

TEST_F(ImageEnhance, TheEBookFilterShowsItsDefaultAsOffAndOffersNoChoiceBelowOff) {
    auto c = MakeAdvanced();
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(c->enhance().imagePalette, 370));
    ASSERT_NE(combo, nullptr);
    // The driver gets the value less one, 0 meaning off; the default is off.
    EXPECT_EQ(Cap(CCAP_KDI_EPUBFILTER), 1);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Off"));
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    auto* list = qobject_cast<QListView*>(combo->view());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(list, nullptr);
    for (int index = 0; index < combo->count(); ++index) {
        // An item can be out of reach in two ways, disabled in the model or hidden in the list,
        // and both count as not offered.
        const bool offered = model->item(index)->isEnabled() && !list->isRowHidden(index);
        // Every item the user can reach gives the driver a level of 0 (off) or more.
        EXPECT_EQ(offered, index - 1 >= 0) << "item " << index;
    }
    EXPECT_GE(combo->count(), 3) << "off and at least two filter levels";
}

// Runs the driver's filter with only edge emphasis at `level` on a small page of one or three
// samples; answers the filter's result (0: the page came through).
int FilterWithEdgeLevel(int level, int samples) {
    using namespace Kdi::Ipvex;
    CImg page;
    // -1 is not 0, so a page that could not be created is never taken for one that came through.
    if (!page.createImg(32, 32, 8, samples, Kdi::PIXEL_ORDER, 300, 300)) return -1;
    auto& info = *static_cast<Kdi::tagIMAGEINFO*>(page);
    // The upper 16 rows are dark (40) and the lower 16 light (220), which gives the filter one
    // horizontal edge. Rows are getSync() bytes apart, which may be more than the pixels need.
    for (int y = 0; y < 32; ++y) std::memset(info.pImage + y * page.getSync(), y < 16 ? 40 : 220, size_t(page.getSync()));
    SImageFilterParam filter;
    // The level goes into the upper 16 bits and 1 into the lower ones: level 5 gives 0x00050001.
    filter.EmphasisEdge = (uint32_t(level) << 16) | 1u;
    kestzq::SSideRecords records;
    ZQNimbo::tagSRGBCONVERSIONINFO srgb;
    ZQNimbo::tagFILTERSIMPLEXINFO record;
    kestzq::BuildFilterRecord(filter, page, records, srgb, record);
    CImg output;
    return ZQNimbo::NormalFilterSimplex(output, page, &record, true);
}

TEST_F(ImageEnhance, EveryEdgeEmphasisChoiceIsALevelTheFilterTakesOnGreyAndColourPages) {
    // The capability's value is the edge kernel level and the pop-up's index.
    ASSERT_NE(FilterWithEdgeLevel(0, 1), 0) << "level 0 is refused, so it must not be offered";
    // These two probes show that the helper can report a refusal. If it answered 0 for every
    // level, the loop below would prove nothing.
    ASSERT_NE(FilterWithEdgeLevel(6, 3), 0) << "colour pages take levels 1 to 5 only";
    auto c = MakeAdvanced();
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(c->enhance().imagePalette, 302));
    ASSERT_NE(combo, nullptr);
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    auto* list = qobject_cast<QListView*>(combo->view());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(list, nullptr);
    int offered = 0;
    for (int index = 0; index < combo->count(); ++index) {
        // Items the user cannot reach may hold levels the filter refuses, so they are passed over.
        if (!model->item(index)->isEnabled() || list->isRowHidden(index)) continue;
        ++offered;
        // The row is handed over as the level without conversion, because the two are the same
        // number for this pop-up.
        EXPECT_EQ(FilterWithEdgeLevel(index, 1), 0) << "grey page, item " << index;
        EXPECT_EQ(FilterWithEdgeLevel(index, 3), 0) << "colour page, item " << index;
    }
    // Keeps the loop from passing because nothing was offered.
    EXPECT_GE(offered, 3);
    // The default level is offered and shown.
    EXPECT_EQ(combo->currentIndex(), Cap(CCAP_KDI_EDGEEMPHASIS));
    EXPECT_TRUE(model->item(combo->currentIndex())->isEnabled());
}

TEST_F(ImageEnhance, DropOutIndexFourIsColourEnhancementOfItsOwnSide) {
    // A front value other than 0 shows that the back-side pop-up leaves the front side alone.
    SetCap(CCAP_KDI_DROPOUT, 2);
    auto c = MakeAdvanced();
    Choose(*c, c->enhance().imagePalette, 364, 4);
    // Row 4 is stored as two values: colour enhancement 1 and drop-out 0. Choosing a plain colour
    // below has to undo this, writing drop-out 1 and enhancement 0, so that the two never apply
    // together on that side.
    EXPECT_EQ(Cap(kdBackSideCap(CCAP_KDI_DROPOUT)), 0);
    EXPECT_EQ(Cap(kdBackSideCap(CCAP_KDI_COLORENHANCE)), 1);
    EXPECT_EQ(Cap(CCAP_KDI_DROPOUT), 2);
    EXPECT_EQ(Cap(CCAP_KDI_COLORENHANCE), 0);
    Choose(*c, c->enhance().imagePalette, 364, 1);
    EXPECT_EQ(Cap(kdBackSideCap(CCAP_KDI_DROPOUT)), 1);
    EXPECT_EQ(Cap(kdBackSideCap(CCAP_KDI_COLORENHANCE)), 0);
}

TEST_F(ImageEnhance, TextDirectionDetectionDisablesTheOrientationAndRefreshesTheArea) {
    auto c = MakeAdvanced();
    SetFavoriteName(QStringLiteral("Office"));
    auto* box = ViewWithTag(c->currentView(), 330);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Enabled(c->enhance().imagePalette, 311));
    SetItemIntValue(c->currentView(), 330, 1);
    // The action is called directly with the box as its sender, after the box has been given its
    // new state. It reads the state from there, writes the capability and refreshes the area once.
    c->enhance().changeRecognizeDirectionDetectControls(box);
    EXPECT_EQ(Cap(CCAP_KDI_RECOGNIZE_DIRECTION), 1);
    EXPECT_FALSE(Enabled(c->enhance().imagePalette, 311));
    EXPECT_EQ(c->areaChanges, 1);
    EXPECT_EQ(FavoriteCount(), 0);
}

TEST_F(ImageEnhance, EnablingFollowsColourModeAndPageTypeDetection) {
    auto c = MakeAdvanced();
    QWidget* p = c->enhance().imagePalette;
    // Text-enhanced black and white: no edge emphasis and no bleed-through reduction.
    SetCap(ICAP_PIXELTYPE, 0);
    SetCap(CCAP_KDI_TEXTENHANCE, 1);
    SetCap(CCAP_KDI_DETECTPAGETYPE, 0);
    // SetCap changes the pool behind the controller, so the enabled states are checked only after
    // this refresh.
    c->enhance().syncImageEnhanceUI();
    EXPECT_FALSE(Enabled(p, 302));
    EXPECT_FALSE(Enabled(p, 340));
    EXPECT_FALSE(Enabled(p, 341));
    EXPECT_TRUE(Enabled(p, 320));
    EXPECT_TRUE(Enabled(p, 370));

    // Colour detection: no drop-out, bleed-through or e-book filter; inversion stays.
    SetCap(ICAP_PIXELTYPE, 2);
    SetCap(CCAP_KDI_TEXTENHANCE, 0);
    SetCap(CCAP_KDI_DETECTPAGETYPE, 1);
    SetCap(CCAP_KDI_DETECTPAGETYPE_MODE, 1);
    c->enhance().syncImageEnhanceUI();
    for (int tag : {362, 364, 340, 370}) EXPECT_FALSE(Enabled(p, tag)) << tag;
    EXPECT_TRUE(Enabled(p, 320));
    EXPECT_TRUE(Enabled(p, 302));
    EXPECT_TRUE(Enabled(p, 350));  // detection in mode 1
    // Nothing but the detection mode changes here, so it alone decides whether saturation can be
    // used during detection.
    SetCap(CCAP_KDI_DETECTPAGETYPE_MODE, 0);
    c->enhance().syncImageEnhanceUI();
    EXPECT_FALSE(Enabled(p, 350));

    // Grey: drop-out and saturation, no inversion; the threshold follows its switch.
    SetCap(ICAP_PIXELTYPE, 1);
    SetCap(CCAP_KDI_DETECTPAGETYPE, 0);
    SetCap(CCAP_KDI_BLEEDTHROUGH, 0);
    c->enhance().syncImageEnhanceUI();
    EXPECT_TRUE(Enabled(p, 362));
    EXPECT_TRUE(Enabled(p, 350));
    EXPECT_FALSE(Enabled(p, 320));
    // The bleed-through switch itself stays usable while it is off; only its level is disabled
    // until the switch is on.
    EXPECT_TRUE(Enabled(p, 340));
    EXPECT_FALSE(Enabled(p, 341));
    SetCap(CCAP_KDI_BLEEDTHROUGH, 1);
    c->enhance().syncImageEnhanceUI();
    EXPECT_TRUE(Enabled(p, 341));
    // Back to colour with page type detection still off: drop-out is disabled there as well, so
    // detection was not the only reason above.
    SetCap(ICAP_PIXELTYPE, 2);
    c->enhance().syncImageEnhanceUI();
    EXPECT_FALSE(Enabled(p, 362));
}

TEST_F(ImageEnhance, APreviewImageDisablesThePaletteAndTheTextDirectionBox) {
    auto c = MakeAdvanced();
    c->setPreviewImage(true);
    c->enhance().syncImageEnhanceUI();
    for (int tag : {302, 311, 320, 340, 341, 350, 351, 362, 364, 370}) EXPECT_FALSE(Enabled(c->enhance().imagePalette, tag)) << tag;
    EXPECT_FALSE(Enabled(c->currentView(), 330));
    // The button that opens the palette is disabled as well, not just the controls inside it.
    EXPECT_FALSE(Enabled(c->advanceModeView(), 607));
}

TEST_F(ImageEnhance, InSimpleModeOnlyTheTextDirectionBoxFollowsTheSettings) {
    SetCap(CCAP_KDI_EDGEEMPHASIS, 6);
    SetCap(CCAP_KDI_RECOGNIZE_DIRECTION, 1);
    auto c = MakeSimple();
    c->enhance().initImageEnhanceUI();
    // The pool held 6 before the controller was built, so a palette filled in simple mode would
    // show it. The text direction box below is filled all the same.
    EXPECT_NE(GetItemIntValue(c->enhance().imagePalette, 302), 6);
    EXPECT_EQ(GetItemIntValue(c->currentView(), 330), 1);
    c->setPreviewImage(true);
    c->enhance().syncImageEnhanceUI();
    EXPECT_FALSE(Enabled(c->currentView(), 330));
}

TEST_F(ImageEnhance, ThePaletteButtonShowsAndHidesThePalette) {
    auto c = MakeAdvanced();
    ASSERT_NE(c->enhance().imagePalette, nullptr);
    // The palette exists from the start but is hidden. The second click hides it again without
    // destroying it, so the same pointer stays valid throughout.
    EXPECT_FALSE(c->enhance().imagePalette->isVisible());
    auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(c->advanceModeView(), 607));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(c->enhance().imagePalette->isVisible());
    button->click();
    EXPECT_FALSE(c->enhance().imagePalette->isVisible());
}

}  // namespace
